#include "frontpanel/JpegDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontpanel/JpegErrors.h"
#include "platform/PictureSize.h"

namespace {

// How many scans libjpeg meets in `data`, counted up to `most + 1`, without decoding any: the
// markers are walked as the library walks them. A marker segment is passed by its length; after
// a scan's header comes its coded data, in which an 0xFF is followed by 0 or by a restart
// marker, up to the next marker.
int CountScans(const QByteArray& data, int most) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    int scans = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i++] != 0xFF) continue;
        // Any number of fill bytes may stand before the code.
        while (i < n && p[i] == 0xFF) ++i;
        if (i >= n) break;
        const unsigned char code = p[i++];
        // A stuffed byte or a restart marker in coded data; a start of picture, a temporary
        // marker: no length follows.
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD8) || code == 0x01) continue;
        if (code == 0xD9 || i + 2 > n) break;
        const qsizetype length = qsizetype(p[i]) << 8 | p[i + 1];
        if (length < 2) break;
        if (code == 0xDA && ++scans > most) break;
        i += length;
    }
    return scans;
}

// Room for the decoder's rows beside the picture and its coefficients: the rows of one band of
// blocks, a few times over (the main buffer with its context rows, the upsampled rows, the
// converted row), which for a picture of 8192 pixels a row take a few megabytes.
constexpr qint64 kJpegRowAllowance = qint64(16) << 20;

// The memory libjpeg takes for the picture whose header `info` holds, beyond the picture it
// gives: a progressive file, or one whose first scan holds not every component, keeps the
// coefficients of every block of every component (64 of 2 bytes) until its last scan; and
// every file needs the rows of one band of blocks of each component.
qint64 JpegWorkingMemory(const jpeg_decompress_struct& info) {
    const bool allCoefficients = info.progressive_mode || info.comps_in_scan < info.num_components;
    const qint64 width = info.image_width;
    const qint64 height = info.image_height;
    const qint64 maxH = std::max(1, info.max_h_samp_factor);
    const qint64 maxV = std::max(1, info.max_v_samp_factor);
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        const qint64 h = std::max(1, comp.h_samp_factor);
        const qint64 v = std::max(1, comp.v_samp_factor);
        // Blocks across and down, rounded up to whole units of the component's sampling.
        const qint64 across = ((width * h + maxH * 8 - 1) / (maxH * 8) + h - 1) / h * h;
        const qint64 down = ((height * v + maxV * 8 - 1) / (maxV * 8) + v - 1) / v * v;
        if (allCoefficients) bytes += across * down * qint64(sizeof(JBLOCK));
        bytes += across * 8 * v * 8 * 4;
    }
    // The full-width rows after upsampling and the converted row.
    bytes += width * info.num_components * maxV * 8 * 2;
    return bytes;
}

// libjpeg's progress monitor, called before each part of a pass: ends a decoding that was
// cancelled or has met more scans than allowed.
struct JpegProgress {
    jpeg_progress_mgr pub{};
    const std::atomic<bool>* cancel = nullptr;
    PictureRefusal refusal = PictureRefusal::None;
};

void OnProgress(j_common_ptr info) {
    auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans)
        progress->refusal = PictureRefusal::TooManyScans;
    else if (progress->cancel && progress->cancel->load(std::memory_order_relaxed))
        progress->refusal = PictureRefusal::Cancelled;
    else
        return;
    auto* err = reinterpret_cast<JpegErrorManager*>(info->err);
    std::strncpy(err->message,
                 progress->refusal == PictureRefusal::Cancelled ? "cancelled" : "too many scans",
                 JMSG_LENGTH_MAX);
    std::longjmp(err->jump, 1);
}

// Decodes into `image`; false with `message` and `refusal` filled when it does not. Kept apart
// from the caller so that the only objects alive across setjmp are plain data; `progress` lives
// in the caller, so that what the monitor set is still there after the jump.
bool Decode(const QByteArray& data, QImage& image, char* message, QSize& declared, PictureRefusal& refusal,
            JpegProgress& progress, const PictureAdmission* admit) {
    jpeg_decompress_struct info;
    JpegErrorManager err;
    progress.pub.progress_monitor = OnProgress;
    info.err = JpegErrors(err);
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        refusal = progress.refusal == PictureRefusal::None ? PictureRefusal::Damaged : progress.refusal;
        jpeg_destroy_decompress(&info);
        image = QImage();
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.pub;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The header may declare any size in a few bytes: checked before the decoder allocates for
    // it (a progressive file holds all its coefficients) and before the picture is.
    declared = QSize(int(info.image_width), int(info.image_height));
    const auto refuse = [&](PictureRefusal why, const char* words) {
        std::strncpy(message, words, JMSG_LENGTH_MAX);
        refusal = why;
        jpeg_destroy_decompress(&info);
        return false;
    };
    if (!PictureSizeAllowed(info.image_width, info.image_height))
        return refuse(PictureRefusal::TooLarge, "picture too large");
    // Counted before the first scan is decoded; the progress monitor counts again as the
    // library reads them.
    if (CountScans(data, kMaxJpegScans) > kMaxJpegScans)
        return refuse(PictureRefusal::TooManyScans, "too many scans");
    // The decoder's own memory counts: a progressive picture holds its coefficients beside the
    // picture, so it may have fewer pixels (one of colour about half as many).
    const qint64 pictureBytes = qint64(info.image_width) * info.image_height * 4;
    const qint64 working = JpegWorkingMemory(info);
    if (pictureBytes + working > kMaxPictureBytes + kJpegRowAllowance)
        return refuse(PictureRefusal::TooLarge, "picture too large");
    // Should the reckoning above fall short, the library stops at the bound itself: beyond it
    // a large buffer of its own has no backing store to go to, and the file does not decode.
    info.mem->max_memory_to_use = long(kMaxPictureBytes + kJpegRowAllowance - pictureBytes);
    if (admit && !(*admit)(pictureBytes + working))
        return refuse(PictureRefusal::OverBudget, "beyond the budget of pictures");
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);

    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int channels = info.output_components;
    // QImage answers a picture it cannot allocate with a null image.
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull() || (channels != 3 && channels != 4)) {
        const char* words =
            image.isNull() ? "not enough memory for the picture" : "unsupported colour layout";
        image = QImage();
        return refuse(PictureRefusal::Damaged, words);
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(channels), 1);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, row, 1);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const JSAMPLE* in = row[0];
        for (int x = 0; x < width; ++x, in += channels) {
            if (channels == 3) {
                out[x] = qRgb(in[0], in[1], in[2]);
            } else {
                // CMYK JPEG files store their inks inverted.
                const int k = in[3];
                out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error, QSize* size, PictureRefusal* refusal,
                  const std::atomic<bool>* cancel, const PictureAdmission& admit) {
    QImage image;
    char message[JMSG_LENGTH_MAX] = {};
    QSize declared;
    PictureRefusal why = PictureRefusal::None;
    if (size) *size = QSize();
    if (refusal) *refusal = PictureRefusal::None;
    if (data.isEmpty()) {
        if (error) *error = QStringLiteral("empty file");
        if (refusal) *refusal = PictureRefusal::Damaged;
        return image;
    }
    JpegProgress progress;
    progress.cancel = cancel;
    const bool decoded = Decode(data, image, message, declared, why, progress, admit ? &admit : nullptr);
    if (size) *size = declared;
    if (refusal) *refusal = why;
    if (!decoded) {
        if (error) *error = QString::fromLocal8Bit(message);
        return QImage();
    }
    if (error) error->clear();
    return image;
}
