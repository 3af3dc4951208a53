#include "components/digital/Memories.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "components/common/Conventions.h"
#include "components/digital/MemoryEditor.h"
#include "core/services/Files.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/FileIO.h"

namespace {

constexpr int kRamHelp = 18385;
constexpr int kRomHelp = 18390;
// Version 2 added the load-at-start flag and the file name.
constexpr int kVersionMemoryFile = 2;
// A memory file holds a byte per line ("3F" and its line end); a file written by hand may say
// more on a line. Beyond this much text per byte of the memory nothing is read: a device such
// as /dev/zero named as the file, or any huge file, must not fill the memory of the program.
constexpr qint64 kMemoryFileTextPerByte = 64;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int HexDigitValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

}  // namespace

// ---------------------------------------------------------------- the memory file

int ParseMemoryFile(const QByteArray& text, uint8_t* buffer, int size) {
    int count = 0;
    qsizetype lineStart = 0;
    while (count < size && lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        // A pair never spans two lines; the CR of a CR LF is no digit.
        for (qsizetype p = lineStart; p + 1 < lineEnd;) {
            if (IsHexDigit(text[p]) && IsHexDigit(text[p + 1])) {
                if (count < size) buffer[count++] = uint8_t(HexDigitValue(text[p]) * 16 + HexDigitValue(text[p + 1]));
                p += 2;
            } else {
                ++p;
            }
        }
        lineStart = lineEnd + 1;
    }
    return count;
}

int LoadMemoryFile(const QString& name, uint8_t* buffer, int size) {
    std::fill(buffer, buffer + size, uint8_t(0));
    QByteArray text;
    if (name.isEmpty() || ReadFileStart(FindDataFile(name), text, qint64(size) * kMemoryFileTextPerByte) != 0)
        return 0;
    return ParseMemoryFile(text, buffer, size);
}

QByteArray MemoryFileText(const uint8_t* bytes, int size) {
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(qsizetype(size) * 4);
    for (int a = 0; a < size; ++a) {
        text.append(kDigits[bytes[a] >> 4]);
        text.append(kDigits[bytes[a] & 15]);
        text.append("\r\n", 2);
    }
    return text;
}

// ---------------------------------------------------------------- both memories

TMemory::TMemory(const char* caption, int helpContext) : caption_(caption) {
    SetOutputCount(8);
    DesignatorPrefix = caption;
    HelpContext = helpContext;
    HasProperties = true;
}

std::function<int(THexEditor&)> TMemory::ExecEditor = [](THexEditor& editor) { return editor.exec(); };

int TMemory::ShowProperties() {
    THexEditor editor;
    editor.setWindowTitle(GetUserName());
    editor.HelpContext = HelpContext;
    editor.SetSizeIndex(AddressBits() - kMinAddressBits);
    editor.CB_AutoLoad->setChecked(LoadAtStart);
    editor.E_Datei->setText(FileName);
    std::copy(Memory.begin(), Memory.begin() + Size(), editor.Buffer.begin());
    editor.SetView(EditorView);
    // The size and the run-time flag are offered only in the editor while nothing runs.
    editor.SetRuntimeEdit(RuntimeAdjustable, PinCountsEditable());
    const int result = ExecEditor(editor);
    if (result == QDialog::Accepted) {
        RuntimeAdjustable = editor.RuntimeEdit();
        SetInputCount(InputsFor(editor.SizeIndex() + kMinAddressBits));
        LoadAtStart = editor.CB_AutoLoad->isChecked();
        FileName = editor.E_Datei->text();
        std::copy(editor.Buffer.begin(), editor.Buffer.begin() + Size(), Memory.begin());
        EditorView = editor.View();
    }
    return result;
}

QString TMemory::GetDefaultCaption() const {
    return QString::fromLatin1(caption_);
}

QString TMemory::GetHint() const {
    QString hint = TGrundBT::GetHint() + QLatin1Char('\r') + QString::number(Size()) + QStringLiteral(" Bytes");
    // The file's name without its folder, whichever system wrote the folder.
    const QString file = QString(FileName).replace(u'\\', u'/').section(u'/', -1);
    if (LoadAtStart && !file.isEmpty()) hint += QLatin1Char('\r') + file;
    return hint;
}

void TMemory::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QStringLiteral("D%1").arg(7 - j));
}

void TMemory::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, GetDefaultCaption(), MarkColour(*this));
}

void TMemory::SimStart() {
    LastOutput = -1;
    // Without a message: a missing file leaves the memory cleared.
    if (LoadAtStart) LoadMemoryFile(FileName, Memory.data(), Size());
}

void TMemory::Show(uint32_t address) {
    const int32_t out = Memory[address];
    if (out == LastOutput) return;
    for (int j = 0; j < 8; ++j) SetOutputBit(j, (out >> (7 - j)) & 1);
    LastOutput = out;
}

// ---------------------------------------------------------------- RAM

TBTRAM::TBTRAM() : TMemory("RAM", kRamHelp) {
    SetInputCount(kMinAddressBits + 9);
}

void TBTRAM::NameInputs() {
    const int k = AddressBits();
    for (int i = 0; i < InputCount; ++i) {
        const QString name = i < k       ? QStringLiteral("A%1").arg(i)
                             : i < k + 8 ? QStringLiteral("Di%1").arg(i - k)
                                         : QStringLiteral("|R/W");
        Inputs[size_t(i)].SetName(name);
    }
}

void TBTRAM::SimStart() {
    PreviousReadWrite = false;
    TMemory::SimStart();
}

void TBTRAM::Calculate() {
    const int k = AddressBits();
    const bool read = GetInputBit(k + 8);
    if (read) {
        Show(InputNumber(*this, 0, k));
    } else if (PreviousReadWrite) {
        // The falling edge writes; the outputs keep the byte read before it.
        Memory[InputNumber(*this, 0, k)] = uint8_t(InputNumber(*this, k, 8));
    }
    PreviousReadWrite = read;
}

void TBTRAM::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteBoolean(LoadAtStart);
    writer.WriteString(FileName);
    writer.WriteRaw(Memory.data(), Size());
}

void TBTRAM::LoadFromStream(ValueReader& reader) {
    // The input count read here sets the size: the pin-count range keeps it within 8 .. 16
    // address lines, so the bytes always fit the array.
    TGrundBT::LoadFromStream(reader);
    if (reader.Version() < kVersionMemoryFile) return;
    LoadAtStart = reader.ReadBoolean();
    FileName = reader.ReadString();
    reader.ReadRaw(Memory.data(), Size());
}

// ---------------------------------------------------------------- ROM

TBTROM::TBTROM() : TMemory("ROM", kRomHelp) {
    SetInputCount(10);
}

void TBTROM::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("A%1").arg(i));
}

void TBTROM::Calculate() {
    Show(InputNumber(*this, 0, AddressBits()));
}

void TBTROM::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRaw(Memory.data(), Size());
    writer.WriteBoolean(LoadAtStart);
    writer.WriteString(FileName);
}

void TBTROM::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    reader.ReadRaw(Memory.data(), Size());
    if (reader.Version() < kVersionMemoryFile) return;
    LoadAtStart = reader.ReadBoolean();
    FileName = reader.ReadString();
}

void registerMemoryClasses(ClassRegistry& registry) {
    registry.Register<TBTRAM>(QStringLiteral("TBTRAM"));
    registry.Register<TBTROM>(QStringLiteral("TBTROM"));
}
