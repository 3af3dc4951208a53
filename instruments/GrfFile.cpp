#include "instruments/GrfFile.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "instruments/ChartScales.h"
#include "platform/Cp1252.h"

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

    // The lines are taken from `bytes` (which must outlive the reader) one at a time as they are
    // read: a file of nothing but line ends must not become as many objects.
    explicit GrfReader(const QByteArray& bytes) : bytes_(bytes), linesLeft_(bytes.count('\n')) {
        // A final line end leaves no line after it; a last line without one is a line.
        if (!bytes.isEmpty() && !bytes.endsWith('\n')) ++linesLeft_;
    }

    // A text past the last line is a read error like a number there: an empty text would let
    // a damaged count read "lines" for ever.
    QString Text() {
        if (linesLeft_ == 0) throw Error{EndOfFile()};
        const QByteArrayView line = NextLine();
        return cp1252::decode(line.data(), line.size());
    }

    // A count of items of `linesEach` lines: more than the lines left can hold is damage, found
    // before anything is read for them.
    qint64 Count(int linesEach) {
        const qint64 n = Integer();
        if (n > linesLeft_ / linesEach) throw Error{EndOfFile()};
        return n;
    }

    qint64 Integer() {
        const QString token = Token();
        bool ok = false;
        const qint64 v = token.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw Error{ConversionError(token)};
        return v;
    }

    Extended Real() {
        const QString token = Token();
        // The three texts the writer gives values that are not finite.
        if (token.compare(QLatin1String("Nan"), Qt::CaseInsensitive) == 0) return NAN;
        if (token.compare(QLatin1String("+Inf"), Qt::CaseInsensitive) == 0) return INFINITY;
        if (token.compare(QLatin1String("-Inf"), Qt::CaseInsensitive) == 0) return -INFINITY;
        if (!IsDecimal(token)) throw Error{ConversionError(token)};
        const QByteArray latin = token.toLatin1();
        return std::strtold(latin.constData(), nullptr);
    }

private:
    static QString ConversionError(const QString& token) {
        return tr3("'%1' ist kein gültiger Zahlenwert", "'%1' is not a valid number",
                   "'%1' n'est pas une valeur numérique valide")
            .arg(token);
    }

    // [+-] digits [. digits] [E [+-] digits], at least one digit before the exponent.
    static bool IsDecimal(const QString& t) {
        int i = 0, digits = 0;
        const int n = int(t.size());
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
        if (i < n && t[i] == u'.') {
            ++i;
            while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
        }
        if (digits == 0) return false;
        if (i < n && (t[i] == u'E' || t[i] == u'e')) {
            ++i;
            if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
            int exponent = 0;
            while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++exponent;
            if (exponent == 0) return false;
        }
        return i == n;
    }

    // The next line without its line end (LF or CR LF); only while lines are left.
    QByteArrayView NextLine() {
        const qsizetype found = bytes_.indexOf('\n', next_);
        const qsizetype end = found < 0 ? bytes_.size() : found;
        QByteArrayView line(bytes_.constData() + next_, end - next_);
        next_ = end + 1;
        --linesLeft_;
        if (line.endsWith('\r')) line.chop(1);
        return line;
    }

    QString Token() {
        while (linesLeft_ > 0) {
            const QByteArrayView line = NextLine();
            if (line.isEmpty()) continue;
            const QString trimmed = cp1252::decode(line.data(), line.size()).trimmed();
            if (trimmed.isEmpty()) continue;
            // The number is the first blank-separated token; the rest of the line is dropped.
            qsizetype end = 0;
            while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
            return trimmed.left(end);
        }
        throw Error{EndOfFile()};
    }

    static QString EndOfFile() {
        return tr3("Lesefehler: Dateiende erreicht", "Read error: end of file reached",
                   "Erreur de lecture: fin de fichier");
    }

    const QByteArray& bytes_;
    qsizetype next_ = 0;
    qsizetype linesLeft_;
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

QString ReadGrfRecording(const QByteArray& bytes, int maxChannels, GrfRecording& g) {
    GrfReader r(bytes);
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
        const qint64 comments = r.Count(1);
        for (qint64 i = 0; i < comments; ++i) g.CommentLines->append(r.Text());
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
            const qint64 m = r.Count(2);
            for (qint64 k = 0; k < m; ++k) {
                const double t = double(r.Real());
                channel.Samples.push_back({t, double(r.Real())});
            }
        }
        const qint64 annotations = r.Count(5);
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
