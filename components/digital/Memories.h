#pragma once
// Byte-wide memories of 256 bytes to 64 KB: the RAM writes its data inputs at the falling edge
// of "|R/W", the ROM only reads. Both keep their bytes in the project and can read a memory
// file at every start: one byte per line as two upper-case hexadecimal digits.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>

#include "core/model/GrundBT.h"

// ---- the memory file ----

// Scans `text` line by line for pairs of adjacent hexadecimal digits ("0".."9", "A".."F";
// lower case does not count) and stores each pair as the next byte of `buffer`, at most
// `size` of them; everything else is skipped. Returns the number of bytes stored.
int ParseMemoryFile(const QByteArray& text, uint8_t* buffer, int size);
// Clears the first `size` bytes of `buffer` and reads the memory file `name` (found with
// FindDataFile) into them. A file that cannot be read gives 0 bytes, without a message.
int LoadMemoryFile(const QString& name, uint8_t* buffer, int size);
// The file of `size` bytes: one line each, two upper-case hexadecimal digits and CR LF.
QByteArray MemoryFileText(const uint8_t* bytes, int size);

class THexEditor;

class TMemory : public TGrundBT {
public:
    static constexpr int kMinAddressBits = 8;
    static constexpr int kMaxAddressBits = 16;
    static constexpr int kCapacity = 1 << kMaxAddressBits;
    // The view the memory editor showed last: hexadecimal, bits or decimal.
    enum View : uint8_t { kHexView, kBitView, kDecimalView };

    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    // The memory editor on a copy of the bytes; OK takes size, bytes, file and view over.
    int ShowProperties() override;
    // Runs the editor modally; replaceable for tests.
    static std::function<int(THexEditor&)> ExecEditor;

    // The number of address lines, from the input count.
    virtual int AddressBits() const = 0;
    int Size() const { return 1 << AddressBits(); }

    // The whole array; only the first Size() bytes are used, stored and shown.
    std::array<uint8_t, kCapacity> Memory{};
    bool LoadAtStart = false;
    QString FileName;
    uint8_t EditorView = kHexView;
    // The byte on the outputs; -1 after the start, so that the first step drives them.
    int32_t LastOutput = -1;

protected:
    TMemory(const char* caption, int helpContext);
    // Drives D7 .. D0 with the byte at `address` when it differs from the last one.
    void Show(uint32_t address);
    // The input count for `bits` address lines.
    virtual int InputsFor(int bits) const = 0;

private:
    const char* caption_;
};

class TBTRAM : public TMemory {
public:
    TBTRAM();
    const char* ClassName() const override { return "TBTRAM"; }
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveToStream(ValueWriter& writer) const override;
    void LoadFromStream(ValueReader& reader) override;
    PinCountRange InputCountRange() const override { return {kMinAddressBits + 9, kMaxAddressBits + 9}; }
    PinCountRange OutputCountRange() const override { return {8, 8}; }
    int AddressBits() const override { return InputCount - 9; }

    // "|R/W" in the previous step.
    bool PreviousReadWrite = false;

protected:
    int InputsFor(int bits) const override { return bits + 9; }
};

class TBTROM : public TMemory {
public:
    TBTROM();
    const char* ClassName() const override { return "TBTROM"; }
    void NameInputs() override;
    void Calculate() override;
    void SaveToStream(ValueWriter& writer) const override;
    void LoadFromStream(ValueReader& reader) override;
    PinCountRange InputCountRange() const override { return {kMinAddressBits, kMaxAddressBits}; }
    PinCountRange OutputCountRange() const override { return {8, 8}; }
    int AddressBits() const override { return InputCount; }

protected:
    int InputsFor(int bits) const override { return bits; }
};

class ClassRegistry;
void registerMemoryClasses(ClassRegistry& registry);
