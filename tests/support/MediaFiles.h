#pragma once
// Media files for tests of the media stream: a video of solid colours written with FFmpeg's
// libraries (Motion JPEG in AVI), and the files a project sent by someone else may name as its
// medium to hold the program: a live playlist that never ends, a wave file whose header is
// followed by nothing but zeros, and a master playlist whose lines end with NUL bytes.
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QString>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediafiles {

// Sends `frame` (null: the end) to `encoder` and writes every packet it gives.
inline bool EncodeAndWrite(AVCodecContext* encoder, AVFrame* frame, AVFormatContext* out, AVStream* stream) {
    if (avcodec_send_frame(encoder, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

}  // namespace mediafiles

// Writes an AVI of Motion JPEG pictures of `size`, one of each colour, `fps` a second.
inline bool WriteColourVideo(const QString& path, const std::vector<QColor>& colours, QSize size, int fps) {
    using namespace mediafiles;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", name.constData()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* encoder = stream ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    bool ok = encoder && frame;
    if (ok) {
        encoder->width = size.width();
        encoder->height = size.height();
        encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        encoder->time_base = AVRational{1, fps};
        encoder->framerate = AVRational{fps, 1};
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * 2;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    }
    if (ok) {
        stream->time_base = encoder->time_base;
        ok = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    if (ok) {
        frame->format = encoder->pix_fmt;
        frame->width = size.width();
        frame->height = size.height();
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (size_t i = 0; ok && i < colours.size(); ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        const double r = colours[i].red(), g = colours[i].green(), b = colours[i].blue();
        const int y = qBound(0, qRound(0.299 * r + 0.587 * g + 0.114 * b), 255);
        const int cb = qBound(0, qRound(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 255);
        const int cr = qBound(0, qRound(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 255);
        for (int row = 0; ok && row < size.height(); ++row)
            memset(frame->data[0] + row * frame->linesize[0], y, size_t(size.width()));
        for (int row = 0; ok && row < (size.height() + 1) / 2; ++row) {
            memset(frame->data[1] + row * frame->linesize[1], cb, size_t((size.width() + 1) / 2));
            memset(frame->data[2] + row * frame->linesize[2], cr, size_t((size.width() + 1) / 2));
        }
        frame->pts = int64_t(i);
        ok = ok && EncodeAndWrite(encoder, frame, out, stream);
    }
    ok = ok && EncodeAndWrite(encoder, nullptr, out, stream) && av_write_trailer(out) >= 0;
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// A wave file of `bytes` (sparse on most file systems): a valid header of 44 bytes whose data
// chunk holds two samples, then zeros, which a reader of the format takes for empty chunks.
inline bool WriteZeroWave(const QString& path, qint64 bytes) {
    QByteArray wav("RIFF");
    const auto u32 = [&wav](quint32 v) {
        for (int k = 0; k < 4; ++k) wav.append(char((v >> (8 * k)) & 0xFF));
    };
    const auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
    u32(36 + 4);
    wav.append("WAVEfmt ");
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav.append("data");
    u32(4);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size() && f.resize(bytes);
}

// A live HLS playlist (no end tag) of one empty segment of 100,000 seconds, beside it.
inline bool WriteEndlessPlaylist(const QString& path) {
    QFile(QFileInfo(path).dir().filePath(QStringLiteral("live.ts"))).open(QIODevice::WriteOnly);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write("#EXTM3U\n#EXT-X-TARGETDURATION:100000\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:100000,\nlive.ts\n") > 0;
}

// A master playlist naming eight times (by its absolute name) a variant playlist beside it of
// `variantBytes` of segment entries: the first line of each ends with a line feed, every other
// line with a NUL byte, which the library takes for the end of a line as well.
inline bool WriteNulMasterPlaylist(const QString& path, qint64 variantBytes) {
    const QString variantPath = QFileInfo(path).dir().absoluteFilePath(QStringLiteral("variant.m3u8"));
    QByteArray master("#EXTM3U\n");
    for (int i = 0; i < 8; ++i)
        master += QByteArray("#EXT-X-STREAM-INF:BANDWIDTH=1") + '\0' + QFile::encodeName(variantPath) + '\0';
    QByteArray variant("#EXTM3U\n");
    variant += QByteArray("#EXT-X-TARGETDURATION:1") + '\0';
    const QByteArray entry = QByteArray("#EXTINF:1,") + '\0' + "s.ts" + '\0';
    variant.reserve(qsizetype(variantBytes) + entry.size());
    while (variant.size() < variantBytes) variant += entry;
    variant += QByteArray("#EXT-X-ENDLIST") + '\0';
    QFile m(path), v(variantPath);
    return m.open(QIODevice::WriteOnly) && m.write(master) == master.size() && v.open(QIODevice::WriteOnly) &&
           v.write(variant) == variant.size();
}
