// The recorder file of TFPGraf: a recording with its view, labels, comments, channels and
// annotations as Windows-1252 text lines ending in CR LF.
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "core/services/Files.h"
#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "instruments/YtRecorder.h"
#include "platform/Cp1252.h"
#include "platform/FileIO.h"
#include "platform/Rounding.h"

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

    explicit GrfReader(const QByteArray& bytes) {
        QList<QByteArray> lines = bytes.split('\n');
        // A final line end leaves an empty piece that is no line.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        for (QByteArray& l : lines) {
            if (l.endsWith('\r')) l.chop(1);
            lines_.append(cp1252::decode(l));
        }
    }

    QString Text() {
        if (line_ >= lines_.size()) return {};  // past the end a text reads empty
        return lines_[line_++];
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

    QString Token() {
        while (line_ < lines_.size()) {
            const QString trimmed = lines_[line_].trimmed();
            ++line_;
            if (trimmed.isEmpty()) continue;
            // The number is the first blank-separated token; the rest of the line is dropped.
            qsizetype end = 0;
            while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
            return trimmed.left(end);
        }
        throw Error{tr3("Lesefehler: Dateiende erreicht", "Read error: end of file reached",
                        "Erreur de lecture: fin de fichier")};
    }

    QStringList lines_;
    int line_ = 0;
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

bool TFPGraf::SaveGrfFile(const QString& name) {
    GrfWriter w;
    const TRaster& area = *Graf->PlotArea;
    w.Integer(TimebaseIndex);
    w.Line(Graf->XLabel->text());
    w.Line(Graf->YLabel->text());
    w.Real(area.ViewXLow);
    w.Real(area.ViewXHigh);
    w.Real(area.ViewYLow);
    w.Real(area.ViewYHigh);
    w.Real(Graf->XLimitLow);
    w.Real(Graf->XLimitHigh);
    w.Real(Graf->YLimitLow);
    w.Real(Graf->YLimitHigh);
    w.Line(Graf->Print.Headline + kVersionMark + QString::number(kFormat));
    w.Integer(Graf->TimeMode);
    w.Real(Graf->StartZeit);
    w.Integer(Graf->Print.CommentLines.size());
    for (const QString& line : Graf->Print.CommentLines) w.Line(line);
    w.Integer(Graf->Kurven.size());
    for (int i = 0; i < Graf->Kurven.size(); ++i) {
        const TKurve& curve = *Graf->Kurven[i];
        w.Line(curve.CurveUnit);
        w.Line(curve.CurveName);
        w.Integer(int32_t(curve.CurveColor));
        const std::deque<ChartPoint>* samples = i < int(SampleLists.size()) ? &SampleLists[i] : nullptr;
        w.Integer(samples ? qint64(samples->size()) : 0);
        if (samples)
            for (const ChartPoint& s : *samples) {
                w.Real(s.X);
                w.Real(s.Y);
            }
    }
    w.Integer(area.Kommentare.size());
    for (const TKommentar* k : area.Kommentare) {
        w.Line(k->text());
        w.Real(k->LabelX);
        w.Real(k->LabelY);
        w.Real(k->PointX);
        w.Real(k->PointY);
    }
    return SaveFileBytes(name, w.Bytes());
}

bool TFPGraf::LoadGrfFile(const QString& name) {
    QString error;
    QByteArray bytes;
    ClearRecording();
    if (const int e = ReadFileBytes(name, bytes)) {
        error = FileErrorText(e);
    } else {
        GrfReader r(bytes);
        try {
            const QString first = r.Text();
            int16_t index = 0;
            QString xLabel;
            if (ReadsAsIndex(first, index)) {
                TimebaseIndex = index;
                ApplyTimebase();
                xLabel = r.Text();
            } else {
                TimebaseIndex = 6;
                ApplyTimebase();
                xLabel = first;
            }
            Graf->SetXLabelText(xLabel);
            Graf->SetYLabelText(r.Text());
            double view[4];
            for (double& v : view) v = double(r.Real());
            Graf->XLimitLow = double(r.Real());
            Graf->XLimitHigh = double(r.Real());
            Graf->YLimitLow = double(r.Real());
            Graf->YLimitHigh = double(r.Real());
            const QString headline = r.Text();
            const qsizetype mark = headline.indexOf(kVersionMark);
            int format = 0;
            if (mark >= 0) {
                Graf->Print.Headline = headline.left(mark);
                const QString number = headline.mid(mark + kVersionMark.size(), 10).trimmed();
                bool ok = false;
                format = number.toInt(&ok);
                if (!ok)
                    throw GrfReader::Error{tr3("'%1' ist kein gültiger Zahlenwert",
                                               "'%1' is not a valid number",
                                               "'%1' n'est pas une valeur numérique valide")
                                               .arg(number)};
            } else {
                Graf->Print.Headline = headline;
            }
            if (format >= 40) {
                const qint64 mode = r.Integer();
                if (mode < tmNone || mode > tmUhrzeit)
                    throw GrfReader::Error{
                        tr3("Ungültiger Zeitmodus %1", "Invalid time mode %1", "Mode de temps invalide %1")
                            .arg(mode)};
                Graf->SetTimeMode(uint8_t(mode));
                Graf->SetStartZeit(double(r.Real()));
            }
            Graf->SetZoom(view[0], view[1], view[2], view[3]);
            Graf->Print.CommentLines.clear();
            const qint64 comments = r.Integer();
            for (qint64 i = 0; i < comments; ++i) Graf->Print.CommentLines.append(r.Text());
            const qint64 channels = r.Integer();
            for (qint64 i = 0; i < channels; ++i) {
                if (i >= Graf->Kurven.size())
                    throw GrfReader::Error{tr3("Die Datei enthält mehr als %1 Kanäle",
                                               "The file holds more than %1 channels",
                                               "Le fichier contient plus de %1 canaux")
                                               .arg(Graf->Kurven.size())};
                TKurve& curve = *Graf->Kurven[int(i)];
                curve.CurveUnit = r.Text();
                curve.CurveName = r.Text();
                curve.CurveColor = TColor(r.Integer());
                const qint64 m = r.Integer();
                for (qint64 k = 0; k < m; ++k) {
                    const double t = double(r.Real());
                    AddSample(int(i), t, double(r.Real()));
                }
            }
            const qint64 annotations = r.Integer();
            for (qint64 i = 0; i < annotations; ++i) {
                TKommentar* k = Graf->PlotArea->AddKommentar(0, 0);
                k->setText(r.Text());
                k->adjustSize();
                k->LabelX = r.Real();
                k->LabelY = r.Real();
                k->PointX = r.Real();
                k->PointY = r.Real();
            }
        } catch (const GrfReader::Error& e) {
            error = e.message;
        }
    }
    // What was read stays, placed and shown.
    Graf->ApplyRasterZoom();
    RepaintChart();
    if (error.isEmpty()) return true;
    const QString text = name + QStringLiteral(":\n") + error;
    if (ShowFileError)
        ShowFileError(text);
    else
        QMessageBox::warning(this, Hint, text);
    return false;
}

QString TFPGraf::AskGrfFileName(bool save) {
    if (AskFileName) return AskFileName(save);
    const QString filter = QStringLiteral("Graph (*.GRF *.grf)");
    QFileDialog dialog(this);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("GRF"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}
