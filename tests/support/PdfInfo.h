#pragma once
// What pdfinfo reports about a PDF file: one field of its summary ("Title", "Pages").
#include <QProcess>
#include <QRegularExpression>
#include <QString>

inline QString PdfInfoField(const QString& pdf, const QString& field) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished()) return QString();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field), QRegularExpression::MultilineOption)
            .match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
