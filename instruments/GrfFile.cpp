#include "instruments/GrfFile.h"

#include <QRegularExpression>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "instruments/ChartScales.h"
#include "platform/Cp1252.h"
#include "platform/FileIO.h"

namespace {

constexpr int kFormat = 40;
const QString kVersionMark = QStringLiteral("#FileVersion");

class GrfWriter {
public:
    void Line(const QString& text) {
        bytes_ += cp1252::encode(text);
        bytes_ += "\r\n";
    }
    void Integer(qint64 v) { Line(QString::number(v)); }
    void Real(Extended v) { Line(FloatToFileText(v)); }
    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads lines as text files are read: a text is the rest of the current line; a number skips
// blanks and line ends before it, must be one whole token, and the rest of its line is dropped.
class GrfReader {
public:
    struct Error {
        QString message;
    };

    // Appends the next bytes of the file to `buffer`; false at the end.
    using MoreBytes = std::function<bool(QByteArray& buffer)>;

    // The lines are taken one at a time as they are read: a file of nothing but line ends must
    // not become as many objects. From `bytes`, all there at once:
    GrfReader(const QByteArray& bytes, const GrfLimits& limits, const std::atomic<bool>* cancel)
        : GrfReader(LinesOf(bytes.constData(), bytes.size(), true), limits, cancel, {}) {
        buffer_ = bytes;
    }
    // From a file of `lines` lines, whose bytes `more` brings a piece at a time: no more than a
    // piece and a line are held.
    GrfReader(qint64 lines, const GrfLimits& limits, const std::atomic<bool>* cancel, MoreBytes more)
        : more_(std::move(more)), limits_(limits), cancel_(cancel), linesLeft_(lines) {}

    // The line ends in `size` bytes (eight at a time), and with `last` the line after the last
    // line end when it holds anything: a final line end leaves no line after it.
    static qint64 LinesOf(const char* data, qsizetype size, bool last) {
        qint64 n = 0;
        qsizetype i = 0;
        constexpr uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, data + i, 8);
            // A byte of x is zero where the byte was a line end; t has the top bit of exactly
            // those bytes set.
            const uint64_t x = word ^ kNewlines;
            const uint64_t t = ~(((x & kLow7) + kLow7) | x | kLow7);
            n += std::popcount(t);
        }
        for (; i < size; ++i) n += data[i] == '\n';
        if (last && size > 0 && data[size - 1] != '\n') ++n;
        return n;
    }

    // A text past the last line is a read error like a number there: an empty text would let
    // a damaged count read "lines" for ever.
    QString Text() {
        if (linesLeft_ == 0) throw Error{EndOfFile()};
        const QByteArrayView line = NextLine();
        return cp1252::decode(line.data(), line.size());
    }

    // A count of items of `linesEach` lines: more than the lines left can hold is damage, found
    // before anything is read for them; more than `most` is refused with `tooMany`.
    qint64 Count(int linesEach, qint64 most, const QString& tooMany) {
        const qint64 n = Integer();
        if (n > linesLeft_ / linesEach) throw Error{EndOfFile()};
        if (n > most) throw Error{tooMany};
        return n;
    }

    qint64 Integer() {
        const QString token = Decoded(Token());
        bool ok = false;
        const qint64 v = token.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw Error{ConversionError(token)};
        return v;
    }

    Extended Real() {
        const QByteArrayView token = Token();
        // The three texts the writer gives values that are not finite.
        if (token.compare("Nan", Qt::CaseInsensitive) == 0) return NAN;
        if (token.compare("+Inf", Qt::CaseInsensitive) == 0) return INFINITY;
        if (token.compare("-Inf", Qt::CaseInsensitive) == 0) return -INFINITY;
        if (!IsDecimal(token)) throw Error{ConversionError(Decoded(token))};
        // A token is shorter than a line, and a line is bounded.
        const std::string text(token.data(), size_t(token.size()));
        return std::strtold(text.c_str(), nullptr);
    }

private:
    static QString Decoded(QByteArrayView bytes) { return cp1252::decode(bytes.data(), bytes.size()); }

    static QString ConversionError(const QString& token) {
        return tr3("'%1' ist kein gültiger Zahlenwert", "'%1' is not a valid number",
                   "'%1' n'est pas une valeur numérique valide")
            .arg(token);
    }

    // [+-] digits [. digits] [E [+-] digits], at least one digit before the exponent.
    static bool IsDecimal(QByteArrayView t) {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        qsizetype i = 0, digits = 0;
        const qsizetype n = t.size();
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        while (i < n && digit(t[i])) ++i, ++digits;
        if (i < n && t[i] == '.') {
            ++i;
            while (i < n && digit(t[i])) ++i, ++digits;
        }
        if (digits == 0) return false;
        if (i < n && (t[i] == 'E' || t[i] == 'e')) {
            ++i;
            if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
            int exponent = 0;
            while (i < n && digit(t[i])) ++i, ++exponent;
            if (exponent == 0) return false;
        }
        return i == n;
    }

    // The bytes whose characters are blanks: tab to carriage return, the blank and the
    // no-break space (Windows-1252 maps no other byte to a blank).
    static bool IsBlank(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == 0x20 || (u >= 0x09 && u <= 0x0D) || u == 0xA0;
    }

    // The next line without its line end (LF or CR LF); only while lines are left.
    QByteArrayView NextLine() {
        // A cancel is seen within some ten thousand lines, a few milliseconds.
        if ((++linesRead_ & 0x3FFF) == 0 && cancel_ && cancel_->load(std::memory_order_relaxed))
            throw Error{
                tr3("Das Lesen wurde abgebrochen", "Reading was cancelled", "La lecture a été interrompue")};
        // An empty line is found without a search: a file may hold millions of them.
        qsizetype found =
            next_ < buffer_.size() && buffer_.at(next_) == '\n' ? next_ : buffer_.indexOf('\n', next_);
        while (found < 0 && more_) {
            // The rest is the start of the line: it moves to the front, the next piece follows.
            // A line beyond the bound needs no more bytes to be refused.
            const qsizetype rest = buffer_.size() - next_;
            if (rest > limits_.LineBytes + 1) break;
            buffer_.remove(0, next_);
            next_ = 0;
            if (!more_(buffer_)) more_ = nullptr;
            found = buffer_.indexOf('\n', rest);
        }
        // A file that became shorter since its lines were counted.
        if (found < 0 && next_ >= buffer_.size()) {
            linesLeft_ = 0;
            throw Error{EndOfFile()};
        }
        const qsizetype end = found < 0 ? buffer_.size() : found;
        QByteArrayView line(buffer_.constData() + next_, end - next_);
        next_ = end + 1;
        --linesLeft_;
        if (line.endsWith('\r')) line.chop(1);
        if (line.size() > limits_.LineBytes)
            throw Error{tr3("Zeile %1 ist länger als %2 Zeichen", "Line %1 is longer than %2 characters",
                            "La ligne %1 dépasse %2 caractères")
                            .arg(linesRead_)
                            .arg(limits_.LineBytes)};
        return line;
    }

    // The first blank-separated token of the next line that holds more than blanks.
    QByteArrayView Token() {
        while (linesLeft_ > 0) {
            const QByteArrayView line = NextLine();
            qsizetype begin = 0;
            while (begin < line.size() && IsBlank(line[begin])) ++begin;
            if (begin == line.size()) continue;
            qsizetype end = begin;
            while (end < line.size() && !IsBlank(line[end])) ++end;
            return line.sliced(begin, end - begin);
        }
        throw Error{EndOfFile()};
    }

    static QString EndOfFile() {
        return tr3("Lesefehler: Dateiende erreicht", "Read error: end of file reached",
                   "Erreur de lecture: fin de fichier");
    }

    QByteArray buffer_;
    MoreBytes more_;
    const GrfLimits& limits_;
    const std::atomic<bool>* cancel_;
    qsizetype next_ = 0;
    qsizetype linesLeft_;
    qint64 linesRead_ = 0;
};

// Line 1 is a time-base index only when the whole trimmed line is an integer of 32 bits; an
// older file starts with the x label, which may hold digits ("Zeit 2").
bool ReadsAsIndex(const QString& line, int16_t& index) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = line.trimmed();
    if (!integer.match(t).hasMatch()) return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    index = int16_t(v);
    return true;
}

}  // namespace

QByteArray GrfFileBytes(const GrfRecording& g) {
    GrfWriter w;
    w.Integer(g.TimebaseIndex.value_or(0));
    w.Line(g.XLabel.value_or(QString()));
    w.Line(g.YLabel.value_or(QString()));
    const std::array<double, 4> view = g.View.value_or(std::array<double, 4>{});
    for (double v : view) w.Real(v);
    w.Real(g.XLimitLow.value_or(0));
    w.Real(g.XLimitHigh.value_or(0));
    w.Real(g.YLimitLow.value_or(0));
    w.Real(g.YLimitHigh.value_or(0));
    w.Line(g.Headline.value_or(QString()) + kVersionMark + QString::number(kFormat));
    w.Integer(g.TimeMode.value_or(0));
    w.Real(g.StartZeit.value_or(0));
    const QStringList comments = g.CommentLines.value_or(QStringList());
    w.Integer(comments.size());
    for (const QString& line : comments) w.Line(line);
    w.Integer(qint64(g.Channels.size()));
    for (const GrfRecording::Channel& channel : g.Channels) {
        w.Line(channel.Unit.value_or(QString()));
        w.Line(channel.Name.value_or(QString()));
        w.Integer(int32_t(channel.Colour.value_or(0)));
        w.Integer(qint64(channel.Samples.size()));
        for (const GrfRecording::Sample& s : channel.Samples) {
            w.Real(s.Time);
            w.Real(s.Value);
        }
    }
    w.Integer(qint64(g.Annotations.size()));
    for (const GrfRecording::Annotation& a : g.Annotations) {
        w.Line(a.Text.value_or(QString()));
        w.Real(a.LabelX.value_or(0));
        w.Real(a.LabelY.value_or(0));
        w.Real(a.PointX.value_or(0));
        w.Real(a.PointY.value_or(0));
    }
    return w.Bytes();
}

namespace {

QString ReadWith(GrfReader& r, int maxChannels, GrfRecording& g, const GrfLimits& limits) {
    try {
        const QString first = r.Text();
        int16_t index = 0;
        if (ReadsAsIndex(first, index)) {
            g.TimebaseIndex = index;
            g.XLabel = r.Text();
        } else {
            g.TimebaseIndex = 6;
            g.XLabel = first;
        }
        g.YLabel = r.Text();
        std::array<double, 4> view{};
        for (double& v : view) v = double(r.Real());
        g.XLimitLow = double(r.Real());
        g.XLimitHigh = double(r.Real());
        g.YLimitLow = double(r.Real());
        g.YLimitHigh = double(r.Real());
        const QString headline = r.Text();
        const qsizetype mark = headline.indexOf(kVersionMark);
        int format = 0;
        if (mark >= 0) {
            g.Headline = headline.left(mark);
            const QString number = headline.mid(mark + kVersionMark.size(), 10).trimmed();
            bool ok = false;
            format = number.toInt(&ok);
            if (!ok)
                throw GrfReader::Error{tr3("'%1' ist kein gültiger Zahlenwert", "'%1' is not a valid number",
                                           "'%1' n'est pas une valeur numérique valide")
                                           .arg(number)};
        } else {
            g.Headline = headline;
        }
        if (format >= 40) {
            const qint64 mode = r.Integer();
            if (mode < tmNone || mode > tmUhrzeit)
                throw GrfReader::Error{
                    tr3("Ungültiger Zeitmodus %1", "Invalid time mode %1", "Mode de temps invalide %1").arg(mode)};
            g.TimeMode = uint8_t(mode);
            g.StartZeit = double(r.Real());
        }
        g.View = view;
        g.CommentLines = QStringList();
        const qint64 comments = r.Count(
            1, limits.CommentLines,
            tr3("Die Datei enthält mehr als %1 Kommentarzeilen", "The file holds more than %1 comment lines",
                "Le fichier contient plus de %1 lignes de commentaire")
                .arg(limits.CommentLines));
        for (qint64 i = 0; i < comments; ++i) g.CommentLines->append(r.Text());
        qint64 samplesLeft = limits.Samples;
        const qint64 channels = r.Integer();
        for (qint64 i = 0; i < channels; ++i) {
            if (i >= maxChannels)
                throw GrfReader::Error{tr3("Die Datei enthält mehr als %1 Kanäle",
                                           "The file holds more than %1 channels",
                                           "Le fichier contient plus de %1 canaux")
                                           .arg(maxChannels)};
            GrfRecording::Channel& channel = g.Channels.emplace_back();
            channel.Unit = r.Text();
            channel.Name = r.Text();
            channel.Colour = TColor(r.Integer());
            const qint64 m =
                r.Count(2, samplesLeft,
                        tr3("Die Datei enthält mehr als %1 Messwerte", "The file holds more than %1 samples",
                            "Le fichier contient plus de %1 valeurs")
                            .arg(limits.Samples));
            samplesLeft -= m;
            for (qint64 k = 0; k < m; ++k) {
                const double t = double(r.Real());
                channel.Samples.push_back({t, double(r.Real())});
            }
        }
        const qint64 annotations = r.Count(
            5, limits.Annotations,
            tr3("Die Datei enthält mehr als %1 Anmerkungen", "The file holds more than %1 annotations",
                "Le fichier contient plus de %1 annotations")
                .arg(limits.Annotations));
        for (qint64 i = 0; i < annotations; ++i) {
            GrfRecording::Annotation& a = g.Annotations.emplace_back();
            a.Text = r.Text();
            a.LabelX = r.Real();
            a.LabelY = r.Real();
            a.PointX = r.Real();
            a.PointY = r.Real();
        }
    } catch (const GrfReader::Error& e) {
        return e.message;
    }
    return {};
}

}  // namespace

QString ReadGrfRecording(const QByteArray& bytes, int maxChannels, GrfRecording& g, const GrfLimits& limits,
                         const std::atomic<bool>* cancel) {
    GrfReader r(bytes, limits, cancel);
    return ReadWith(r, maxChannels, g, limits);
}

QString ReadGrfFile(const QString& path, qint64 maxBytes, int maxChannels, GrfRecording& g, int& fileError,
                    const GrfLimits& limits, const std::atomic<bool>* cancel) {
    constexpr qint64 kPiece = qint64(1) << 20;
    fileError = 0;
    FilePieces file(path);
    if ((fileError = file.Error())) return {};
    if (file.Size() > maxBytes) {
        fileError = EFBIG;
        return {};
    }
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // The lines are counted first, so that a count in the file that the lines left cannot hold
    // is refused before anything is read for it.
    QByteArray piece;
    qint64 total = 0, lines = 0;
    char last = '\n';
    for (;;) {
        if (cancelled()) {
            fileError = ECANCELED;
            return {};
        }
        piece.resize(0);
        const qint64 n = file.Append(piece, kPiece);
        if (n < 0) {
            fileError = int(-n);
            return {};
        }
        if (n == 0) break;
        if ((total += n) > maxBytes) {
            fileError = EFBIG;
            return {};
        }
        lines += GrfReader::LinesOf(piece.constData(), piece.size(), false);
        last = piece.back();
    }
    if (total > 0 && last != '\n') ++lines;
    if ((fileError = file.Rewind())) return {};
    // Then read again, no further than counted.
    qint64 left = total;
    GrfReader r(lines, limits, cancel, [&](QByteArray& buffer) {
        if (left == 0 || cancelled()) return false;
        const qint64 n = file.Append(buffer, std::min(kPiece, left));
        if (n < 0) fileError = int(-n);
        if (n <= 0) return false;
        left -= n;
        return true;
    });
    const QString error = ReadWith(r, maxChannels, g, limits);
    if (fileError) return {};
    if (cancelled()) fileError = ECANCELED;
    return error;
}
