#pragma once
// What the LCD tests share: the record of the one insert a new screen holds, written by hand
// from the insert record.
#include <QByteArray>

// Line 1, column 1, kind TEXT, `text`, input 0, 5 digits, 2 decimals, sign, no zero fill, flush
// right, "HIGH", "LOW".
inline QByteArray DefaultInsertRecord(const QByteArray& text) {
    return QByteArray::fromHex("02 01  02 01  02 00  06") + char(text.size()) + text +
           QByteArray::fromHex("02 00  02 05  02 02  09 08 09  06 04") + "HIGH" +
           QByteArray::fromHex("06 03") + "LOW";
}
