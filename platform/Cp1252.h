#pragma once
// Windows-1252, the byte encoding of files, streams, serial lines and byte sequences.
#include <QByteArray>
#include <QString>

namespace cp1252 {

QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// Characters without a Windows-1252 byte become '?'.
QByteArray encode(const QString& text);
char16_t toUnicode(uint8_t byte);
// -1 when the character has no Windows-1252 byte.
int fromUnicode(char16_t ch);

}  // namespace cp1252
