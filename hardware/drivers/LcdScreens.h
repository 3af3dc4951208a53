#pragma once
// The programmable screens of the character LCD: a screen (TLCDScreen) is an ordered list of
// inserts (TInsert), each writing one piece of text at a line and column: a fixed text, one of
// the interface's eight values formatted in one of several ways, a bar graph, the time, the date
// or the text of an input. Rendering fills four lines of 50 characters; the LCD interface sends
// the part of each line that fits its display.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Extended.h"

class TIOPort;
class ValueReader;
class ValueWriter;

// The kinds of insert; the index is the stored kind and the item index of the editor's list.
enum InsertKind : int32_t {
    kInsertText = 0,
    kInsertInt,
    kInsertFixed,
    kInsertFloat,
    kInsertExp,
    kInsertHex,
    kInsertBool,
    kInsertBin,
    kInsertBar,
    kInsertTime,
    kInsertDate,
    kInsertString,
    kInsertKindCount
};

// The names of the kinds as the editor lists them ("TEXT" ... "STRING").
const QStringList& InsertKindNames();

class TInsert {
public:
    int32_t line = 1;    // display line 1 to 4
    int32_t column = 1;  // column of the first character, counted from 1
    int32_t kind = kInsertText;
    // During a run: the pin `input` of this port gives the value and the text. Without a link
    // the insert shows its sample value.
    const TIOPort* link = nullptr;
    QString text = QStringLiteral("ABC");
    int32_t input = 0;  // value input 0 to 7
    int32_t digits = 5;
    bool zeroFill = false;
    bool sign = true;
    bool flushRight = true;
    int32_t decimals = 2;
    QString highText = QStringLiteral("HIGH");
    QString lowText = QStringLiteral("LOW");

    // Every field, the link included.
    void Assign(const TInsert& other) { *this = other; }
    // The insert record: line, column, kind, text, input, digits, decimals, sign, zero fill,
    // flush right, high text, low text.
    void ReadFromStream(ValueReader& reader);
};

void WriteInsert(ValueWriter& writer, const TInsert& insert);

class TLCDScreen {
public:
    static constexpr int kLineCount = 4;
    static constexpr int kLineLength = 50;

    // One default insert.
    TLCDScreen();

    // What the last render left: four lines of 50 characters.
    std::array<QString, kLineCount> lines;
    std::vector<TInsert> inserts;
};

// The destination becomes a copy of the source: its lines and a copy of every insert in order.
void CopyScreen(TLCDScreen& destination, const TLCDScreen& source);
void ClearInserts(TLCDScreen& screen);
// Fills the four lines: blanks, then every insert's text from its line and column on, later
// inserts over earlier ones; characters past column 50 are dropped. An insert whose line is not
// 1 to 4 writes nothing, and characters left of column 1 are dropped (a damaged record).
void RenderInserts(TLCDScreen& screen);
// The screen record: the insert count, then each insert. Reading replaces every insert.
void WriteScreen(ValueWriter& writer, const TLCDScreen& screen);
void ReadScreen(ValueReader& reader, TLCDScreen& screen);

// The insert's text. An unlinked insert shows its sample value. A BIN insert with an empty high
// or low text gets "1" or "0" stored first.
QString FormatInsert(TInsert& insert);
// What the editor's program list shows: "TEXT("ABC")", "INT(IN0)", "???" for an unknown kind.
QString InsertCaption(const TInsert& insert);
// The kind uses an input (every kind but TEXT, TIME and DATE).
bool InsertUsesInput(int32_t kind);

// Links every insert of `screens` to `port` (its pin `input` gives value and text) or, with
// null, unlinks them.
void LinkInserts(std::vector<TLCDScreen>& screens, const TIOPort* port);
