/*
 * Declares text gates that share one frame: TBTStringBase paints the symbol, and each class
 * supplies its short text through SymbolText, its pin names and its reaction to a step. The Input
 * and Output enums are pin indexes, so their order has to match the order of names in NameInputs
 * and NameOutputs. Classes whose pin count can vary state the limits in InputCountRange and
 * OutputCountRange. Those with settings override the stream methods, and those that remember text
 * between steps override SimStart, SaveState and LoadState.
 */
#pragma once
// The text components: they build, take apart, compare, convert, store and show the texts that
// "$" pins carry. Positions count characters from 1; numeric controls are read as words
// (rounded, 0..65535), so a negative or open control reads 0. Each recomputes and drives its
// outputs in every step.
#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/services/props/Format.h"

// The common frame of the one-kind text classes: the symbol text centred on the body.
class TBTStringBase : public TGrundBT {
public:
    // Shared by the derived classes, so a new gate needs no painting code, just a SymbolText.
    void Paint(QPainter& canvas) override;

protected:
    // Read again at each Paint. It is pure, so a derived class cannot be created without it.
    virtual QString SymbolText() const = 0;
};

// A source without inputs. It has no Calculate of its own, since the text does not depend on other
// pins.
class TBT_Str_Fest : public TBTStringBase {
public:
    TBT_Str_Fest();
    const char* ClassName() const override { return "TBT_Str_Fest"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameOutputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    // The output's only drive: at start and at stop.
    void SimStart() override;

    // The text to output; it is stored in the stream, shown in the hint and edited on the property
    // page.
    QString Text;

protected:
    void LoadFromStream(ValueReader& reader) override;
    QString SymbolText() const override { return QStringLiteral("CNST"); }
};

// Turns a text into a number; the number format gate below goes the other way.
class TBT_Str_Value : public TBTStringBase {
public:
    TBT_Str_Value();
    const char* ClassName() const override { return "TBT_Str_Value"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("VAL"); }
};

// Joins 2 to 16 texts into one.
class TBTStrPlus : public TBTStringBase {
public:
    TBTStrPlus();
    const char* ClassName() const override { return "TBTStrPlus"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    int ShowProperties() override;
    void Calculate() override;
    // The same limits are given to the input count page in ShowProperties, so change both
    // together.
    PinCountRange InputCountRange() const override { return {2, 16}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

protected:
    QString SymbolText() const override { return QStringLiteral("ADD"); }
};

// Copy and delete: a text, a position "P" and a count "N".
class TBTStrCopy : public TBTStringBase {
public:
    // Pin indexes in the order "$", "P", "N". A position past the end gives an empty text here,
    // whereas delete leaves its text unchanged.
    enum Input { kText, kPos, kCount };
    TBTStrCopy();
    const char* ClassName() const override { return "TBTStrCopy"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("COPY"); }
};

// Replaces the first occurrence, or each one while "All" is high. Letter case matters only while
// "CS" is high.
class TBTStrReplace : public TBTStringBase {
public:
    // Pin order "$", "$Old", "$New", "All", "CS": the first three carry texts, the last two are
    // read as levels.
    enum Input { kText, kOld, kNew, kAll, kCaseSensitive };
    TBTStrReplace();
    const char* ClassName() const override { return "TBTStrReplace"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("RPLCE"); }
};

// Compares two texts and reports the order on three separate bit outputs.
class TBTStrCompare : public TBTStringBase {
public:
    // Follows the pin names "A>B", "A=B", "A<B".
    enum Output { kGreater, kEqual, kLess };
    TBTStrCompare();
    const char* ClassName() const override { return "TBTStrCompare"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("CMP"); }
};

// Turns a number into the one character of that code; it is the counterpart of the class that
// follows.
class TBTStrChr : public TBTStringBase {
public:
    TBTStrChr();
    const char* ClassName() const override { return "TBTStrChr"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("CHR"); }
};

// Gives the code of a text's first character, and 0 for an empty text. A character of code 0 reads
// 0 as well, so the two cannot be told apart at the output.
class TBTStrASCII : public TBTStringBase {
public:
    TBTStrASCII();
    const char* ClassName() const override { return "TBTStrASCII"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("ASC"); }
};

class TBTStrInsert : public TBTStringBase {
public:
    // The text to insert comes before the position, unlike in copy and delete, where the position
    // is the second pin.
    enum Input { kText, kInsert, kPos };
    TBTStrInsert();
    const char* ClassName() const override { return "TBTStrInsert"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("INS"); }
};

// Gives the number of characters, blanks included; an empty text gives 0.
class TBTStrLength : public TBTStringBase {
public:
    TBTStrLength();
    const char* ClassName() const override { return "TBTStrLength"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("LEN"); }
};

// Finds the first place where "$S" occurs in "$M", with case respected. The result 0 means not
// found, which is free for this because positions start at 1.
class TBTStrPos : public TBTStringBase {
public:
    enum Input { kMain, kSearch };
    TBTStrPos();
    const char* ClassName() const override { return "TBTStrPos"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("POS"); }
};

// Removes blanks from the start, the end or both, each side switched by its own level. With both
// low the text passes unchanged, and blanks inside the text always stay.
class TBTStrTrim : public TBTStringBase {
public:
    enum Input { kText, kLeft, kRight };
    TBTStrTrim();
    const char* ClassName() const override { return "TBTStrTrim"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("TRIM"); }
};

// Changes letter case through a helper; the level on "U/L" picks the direction.
class TBTStrUpper : public TBTStringBase {
public:
    enum Input { kText, kUpper };
    TBTStrUpper();
    const char* ClassName() const override { return "TBTStrUpper"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("UPP"); }
};

// Picks a single character by its position; outside the text the result is empty and no error is
// raised.
class TBTStrIndex : public TBTStringBase {
public:
    enum Input { kText, kIndex };
    TBTStrIndex();
    const char* ClassName() const override { return "TBTStrIndex"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("INDX"); }
};

class TBTStrDelete : public TBTStringBase {
public:
    // The same pin layout as in copy, but this class outputs what remains and not the part cut
    // out.
    enum Input { kText, kPos, kCount };
    TBTStrDelete();
    const char* ClassName() const override { return "TBTStrDelete"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;

protected:
    QString SymbolText() const override { return QStringLiteral("DEL"); }
};

// A first-in first-out store of characters: a falling "|W" appends "$", a falling "|R" moves
// the first N characters to "$Data"; a write and a read in one step append first.
class TBTStrBuffer : public TBTStringBase {
public:
    // The clear input "/CLR" works on its low level, while write and read work on edges. The count
    // N comes last, behind the control pins.
    enum Input { kText, kWrite, kRead, kClear, kCount };
    enum Output { kBuf, kData };
    TBTStrBuffer();
    const char* ClassName() const override { return "TBTStrBuffer"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    // Characters written but not yet read, oldest first. Calculate sets no upper limit on its
    // length.
    QString Buffer;
    // The piece taken by the latest read; it stays until the next read or clear.
    QString Data;
    // Each control pin needs its own memory of the previous level, so that a write and a read can
    // be detected independently in one step.
    EdgeMemory WriteEdge;
    EdgeMemory ReadEdge;

protected:
    QString SymbolText() const override { return QStringLiteral("BUFFER"); }
};

// Passes one of 2, 4, 8 or 16 texts to the output, chosen by the select inputs; the output is
// empty while "EN" is low.
class TBTStrMux : public TBTStringBase {
public:
    TBTStrMux();
    const char* ClassName() const override { return "TBTStrMux"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    int ShowProperties() override;
    void SimStart() override;
    void Calculate() override;

    // Kind k: 2^(k+1) channels; "EN", k+1 select inputs, "$0".. the data inputs. -1 for a count
    // that is no kind.
    int KanalTyp() const;
    // Rebuilds the pins and their names for a kind of 0..3; other values would index outside the
    // table of input counts.
    void SetKanaele(int kind);
    // Only the outer bounds: 5 lies within them but is no kind, so KanalTyp remains the real test.
    PinCountRange InputCountRange() const override { return {4, 21}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

protected:
    // Reports a failure to the reader if the loaded input count fits no kind.
    void LoadFromStream(ValueReader& reader) override;
    QString SymbolText() const override { return QStringLiteral("MUX"); }
};

// A latch for one text, controlled by a level and not by an edge: the output follows the input
// until the control goes low.
class TBTStrHold : public TBTStringBase {
public:
    enum Input { kText, kHold };
    TBTStrHold();
    const char* ClassName() const override { return "TBTStrHold"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void SimStart() override;
    // Takes "$" while "/Hld" reads high (also when it is open).
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    // The text last taken, which is also what the output shows. It is emptied at SimStart and kept
    // in the saved state.
    QString Held;

protected:
    QString SymbolText() const override { return QStringLiteral("HOLD"); }
};

// Turns a number into text by a format that the user can set.
class TBTStrFormat : public TBTStringBase {
public:
    TBTStrFormat();
    const char* ClassName() const override { return "TBTStrFormat"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void Calculate() override;

    // Holds the whole setting: it is edited on the property page, stored behind the base data and
    // applied to the input in Calculate.
    TFormat Format;

protected:
    void LoadFromStream(ValueReader& reader) override;
    QString SymbolText() const override { return QStringLiteral("FMT"); }
};

// Splits "$" at a separator character: "$1" gets the first field, "$2" the second; the last
// output gets only its own field, the rest is dropped.
class TBTStrParts : public TBTStringBase {
public:
    TBTStrParts();
    const char* ClassName() const override { return "TBTStrParts"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    // At least two outputs, since a split needs two parts. The upper limit matches the list
    // offered in ShowProperties, which runs from 2 to 16.
    PinCountRange OutputCountRange() const override { return {2, 16}; }

    // A character code 0..255.
    int32_t Separator = ';';

protected:
    void LoadFromStream(ValueReader& reader) override;
    QString SymbolText() const override { return QStringLiteral("PART"); }
};

// The items of the splitter's separator row: "$HH - c" for every code 0..255.
QStringList SeparatorItems();

// Naming the class is enough for a reference parameter, so users of this header need not include
// the registry's own header.
class ClassRegistry;
void registerStringClasses(ClassRegistry& registry);
