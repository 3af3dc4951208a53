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
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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

// A video written with FFmpeg's own encoders: pictures of solid colours, one a colour, in a
// container and codec of the test's choice, with a tone beside them when asked.
struct TestVideo {
    // The muxer's name ("avi", "mp4", "mpeg", "3gp").
    const char* Format = "avi";
    // None: a sound alone, as long as the pictures would be.
    AVCodecID Codec = AV_CODEC_ID_MJPEG;
    QSize Size{64, 48};
    std::vector<QColor> Colours{QColor(Qt::red)};
    int Fps = 10;
    // A tone of about the pictures' length in this codec (AAC, MP2, PCM), none without.
    AVCodecID Sound = AV_CODEC_ID_NONE;
};

namespace mediafiles {

inline AVCodecContext* OpenEncoder(const AVCodec* codec, AVFormatContext* out, AVStream* stream,
                                   const std::function<void(AVCodecContext&)>& set) {
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    if (!encoder) return nullptr;
    set(*encoder);
    if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        avcodec_free_context(&encoder);
    else
        stream->time_base = encoder->time_base;
    return encoder;
}

// Fills `frame` with one colour.
inline bool FillColour(AVFrame* frame, const QColor& colour) {
    if (av_frame_make_writable(frame) < 0) return false;
    const double r = colour.red(), g = colour.green(), b = colour.blue();
    const int y = qBound(0, qRound(0.299 * r + 0.587 * g + 0.114 * b), 255);
    const int cb = qBound(0, qRound(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 255);
    const int cr = qBound(0, qRound(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 255);
    for (int row = 0; row < frame->height; ++row)
        memset(frame->data[0] + row * frame->linesize[0], y, size_t(frame->width));
    for (int row = 0; row < (frame->height + 1) / 2; ++row) {
        memset(frame->data[1] + row * frame->linesize[1], cb, size_t((frame->width + 1) / 2));
        memset(frame->data[2] + row * frame->linesize[2], cr, size_t((frame->width + 1) / 2));
    }
    return true;
}

}  // namespace mediafiles

inline bool WriteTestVideo(const QString& path, const TestVideo& v) {
    using namespace mediafiles;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, v.Format, name.constData()) < 0) return false;
    const bool pictures = v.Codec != AV_CODEC_ID_NONE;
    const AVCodec* codec = pictures ? avcodec_find_encoder(v.Codec) : nullptr;
    const AVCodec* soundCodec = v.Sound != AV_CODEC_ID_NONE ? avcodec_find_encoder(v.Sound) : nullptr;
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVStream* soundStream = soundCodec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* encoder = nullptr;
    AVCodecContext* soundEncoder = nullptr;
    if (stream)
        encoder = OpenEncoder(codec, out, stream, [&](AVCodecContext& e) {
            e.width = v.Size.width();
            e.height = v.Size.height();
            e.pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
            e.time_base = AVRational{1, v.Fps};
            e.framerate = AVRational{v.Fps, 1};
            e.flags |= AV_CODEC_FLAG_QSCALE;
            e.global_quality = FF_QP2LAMBDA * 2;
        });
    if (soundStream)
        soundEncoder = OpenEncoder(soundCodec, out, soundStream, [&](AVCodecContext& e) {
            e.sample_rate = 44100;
            e.sample_fmt = soundCodec->sample_fmts ? soundCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&e.ch_layout, 2);
            e.bit_rate = 128000;
            e.time_base = AVRational{1, 44100};
        });
    AVFrame* frame = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    bool ok = (!pictures || encoder) && frame && sound && (!soundStream || soundEncoder);
    if (ok)
        ok = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, nullptr) >= 0;
    if (ok && pictures) {
        frame->format = encoder->pix_fmt;
        frame->width = v.Size.width();
        frame->height = v.Size.height();
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (size_t i = 0; ok && pictures && i < v.Colours.size(); ++i) {
        ok = FillColour(frame, v.Colours[i]);
        frame->pts = int64_t(i);
        ok = ok && EncodeAndWrite(encoder, frame, out, stream);
    }
    ok = ok && (!pictures || EncodeAndWrite(encoder, nullptr, out, stream));
    if (ok && soundEncoder) {
        // A 440 Hz tone as long as the pictures.
        const int64_t samples = int64_t(v.Colours.size()) * 44100 / v.Fps;
        sound->format = soundEncoder->sample_fmt;
        sound->nb_samples = soundEncoder->frame_size > 0 ? soundEncoder->frame_size : 1024;
        sound->sample_rate = 44100;
        ok = av_channel_layout_copy(&sound->ch_layout, &soundEncoder->ch_layout) >= 0 &&
             av_frame_get_buffer(sound, 0) >= 0;
        for (int64_t at = 0; ok && at < samples; at += sound->nb_samples) {
            ok = av_frame_make_writable(sound) >= 0;
            for (int s = 0; ok && s < sound->nb_samples; ++s) {
                const double value = 0.25 * std::sin(2 * M_PI * 440 * double(at + s) / 44100);
                for (int c = 0; c < 2; ++c) {
                    if (sound->format == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(sound->extended_data[c])[s] = float(value);
                    else if (sound->format == AV_SAMPLE_FMT_S16)
                        reinterpret_cast<int16_t*>(sound->extended_data[0])[2 * s + c] =
                            int16_t(value * 32767);
                    else
                        ok = false;
                }
            }
            sound->pts = at;
            ok = ok && EncodeAndWrite(soundEncoder, sound, out, soundStream);
        }
        ok = ok && EncodeAndWrite(soundEncoder, nullptr, out, soundStream);
    }
    ok = ok && av_write_trailer(out) >= 0;
    av_frame_free(&frame);
    av_frame_free(&sound);
    avcodec_free_context(&encoder);
    avcodec_free_context(&soundEncoder);
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// Writes an AVI of Motion JPEG pictures of `size`, one of each colour, `fps` a second.
inline bool WriteColourVideo(const QString& path, const std::vector<QColor>& colours, QSize size, int fps) {
    TestVideo v;
    v.Size = size;
    v.Colours = colours;
    v.Fps = fps;
    return WriteTestVideo(path, v);
}

namespace mediafiles {

// A box of an MP4 file: its type and either its bytes after the header or the boxes it holds.
struct Mp4Box {
    QByteArray Type;
    QByteArray Payload;
    std::vector<Mp4Box> Children;
    bool Container = false;

    QByteArray Bytes() const {
        QByteArray body = Payload;
        for (const Mp4Box& c : Children) body += c.Bytes();
        return BigEndian32(quint32(body.size() + 8)) + Type + body;
    }
    Mp4Box* Child(const char* type) {
        for (Mp4Box& c : Children)
            if (c.Type == type) return &c;
        return nullptr;
    }
    static QByteArray BigEndian32(quint32 v) {
        QByteArray b(4, '\0');
        for (int k = 0; k < 4; ++k) b[k] = char((v >> (24 - 8 * k)) & 0xFF);
        return b;
    }
    static quint32 Read32(const QByteArray& b, qsizetype at) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 8) | quint8(b[at + k]);
        return v;
    }
    // The boxes of `bytes` (32-bit sizes only, as the muxer writes a small file).
    static std::vector<Mp4Box> Parse(const QByteArray& bytes) {
        static const QList<QByteArray> containers{"moov", "trak", "mdia", "minf", "stbl", "dinf"};
        std::vector<Mp4Box> boxes;
        for (qsizetype at = 0; at + 8 <= bytes.size();) {
            const quint32 size = Read32(bytes, at);
            if (size < 8 || at + size > bytes.size()) break;
            Mp4Box box;
            box.Type = bytes.mid(at + 4, 4);
            box.Container = containers.contains(box.Type);
            const QByteArray body = bytes.mid(at + 8, size - 8);
            if (box.Container)
                box.Children = Parse(body);
            else
                box.Payload = body;
            boxes.push_back(std::move(box));
            at += size;
        }
        return boxes;
    }
};

// Changes the boxes of the video track of the MP4 `path`, whose index is at the end (as the
// muxer writes it, so that no offset moves): `edit` gets the track's media box; false when it
// fails or there is no such track.
inline bool EditMp4VideoTrack(const QString& path, const std::function<bool(Mp4Box& mdia)>& edit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray bytes = f.readAll();
    std::vector<Mp4Box> top = Mp4Box::Parse(bytes);
    qsizetype moovAt = 0;
    Mp4Box* moov = nullptr;
    for (Mp4Box& b : top) {
        if (b.Type == "moov") {
            moov = &b;
            break;
        }
        moovAt += b.Bytes().size();
    }
    if (!moov || moovAt + moov->Bytes().size() != bytes.size()) return false;
    bool done = false;
    for (Mp4Box& trak : moov->Children) {
        Mp4Box* mdia = trak.Type == "trak" ? trak.Child("mdia") : nullptr;
        Mp4Box* hdlr = mdia ? mdia->Child("hdlr") : nullptr;
        if (!hdlr || hdlr->Payload.mid(8, 4) != "vide") continue;
        if (!edit(*mdia)) return false;
        done = true;
    }
    const QByteArray patched = bytes.left(moovAt) + moov->Bytes();
    return done && f.resize(0) && f.seek(0) && f.write(patched) == patched.size();
}

}  // namespace mediafiles

// A short MP4 of MPEG-4 part 2 pictures of 160 x 120, red, 25 a second, with a tone beside them
// when asked.
inline TestVideo SmallMp4(int pictures, bool sound) {
    TestVideo video;
    video.Format = "mp4";
    video.Codec = AV_CODEC_ID_MPEG4;
    video.Size = QSize(160, 120);
    video.Colours = std::vector<QColor>(size_t(pictures), QColor(Qt::red));
    video.Fps = 25;
    video.Sound = sound ? AV_CODEC_ID_AAC : AV_CODEC_ID_NONE;
    return video;
}

// The video track of the MP4 `path` given a data reference to the file `other` beside it, as an
// alias record names a file: the track's samples are said to lie in that file (they still lie
// in `path` itself).
inline bool MakeMp4DataReference(const QString& path, const QByteArray& other) {
    using mediafiles::Mp4Box;
    // The alias record: a volume and a file name, the levels up from the alias and down to the
    // target (one each: the file beside it), then the absolute path ("volume:folder:file").
    QByteArray record(10, '\0');
    record += char(0) + QByteArray(27, '\0') + QByteArray(12, '\0');
    record += char(std::min<qsizetype>(other.size(), 63)) + other.left(63).leftJustified(63, '\0');
    record += QByteArray(16, '\0') + QByteArray("\x00\x01\x00\x01", 4) + QByteArray(16, '\0');
    QByteArray full = "folder:" + other;
    if (full.size() % 2) full += '\0';
    record += QByteArray("\x00\x02", 2) + char(full.size() >> 8) + char(full.size() & 0xFF) + full;
    record += QByteArray("\xFF\xFF\x00\x00", 4);
    // An entry that is not in this file (flags 0), then the table of one entry.
    const QByteArray entry =
        Mp4Box::BigEndian32(quint32(12 + record.size())) + "alis" + Mp4Box::BigEndian32(0) + record;
    return mediafiles::EditMp4VideoTrack(path, [&](Mp4Box& mdia) {
        Mp4Box* minf = mdia.Child("minf");
        Mp4Box* dinf = minf ? minf->Child("dinf") : nullptr;
        Mp4Box* dref = dinf ? dinf->Child("dref") : nullptr;
        if (!dref) return false;
        dref->Payload = Mp4Box::BigEndian32(0) + Mp4Box::BigEndian32(1) + entry;
        return true;
    });
}

// Rewrites the sample tables of the MP4 `path`'s video track to claim `samples` samples of one
// byte in one chunk, with no table data behind them: a few bytes that make a reader of the
// format build an index of that many entries.
inline bool MakeMp4IndexBomb(const QString& path, quint32 samples) {
    using mediafiles::Mp4Box;
    const auto full = [](std::initializer_list<quint32> words) {
        QByteArray b = Mp4Box::BigEndian32(0);
        for (quint32 w : words) b += Mp4Box::BigEndian32(w);
        return b;
    };
    return mediafiles::EditMp4VideoTrack(path, [&](Mp4Box& mdia) {
        Mp4Box* minf = mdia.Child("minf");
        Mp4Box* stbl = minf ? minf->Child("stbl") : nullptr;
        Mp4Box* stco = stbl ? stbl->Child("stco") : nullptr;
        if (!stco || stco->Payload.size() < 12) return false;
        const quint32 firstChunk = Mp4Box::Read32(stco->Payload, 8);
        std::vector<Mp4Box> kept;
        for (Mp4Box& c : stbl->Children)
            if (c.Type == "stsd") kept.push_back(c);
        const auto add = [&kept](const char* type, QByteArray payload) {
            Mp4Box b;
            b.Type = type;
            b.Payload = std::move(payload);
            kept.push_back(std::move(b));
        };
        add("stts", full({1, samples, 1}));
        add("stsc", full({1, 1, samples, 1}));
        add("stsz", full({1, samples}));
        add("stco", full({1, firstChunk}));
        stbl->Children = std::move(kept);
        return true;
    });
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
