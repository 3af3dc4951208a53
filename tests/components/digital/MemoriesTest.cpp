// The RAM and the ROM: the memory file, the step, the records and the hint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "components/digital/Memories.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

// Gives the bytes the parser reports as read, as integers so that a failed comparison prints
// numbers. The buffer starts at 0xEE, so a byte counted but not written would show up as 238.
std::vector<int> Parsed(const QByteArray& text, int size, int* count = nullptr) {
    std::vector<uint8_t> buffer(size_t(size), 0xEE);
    const int n = ParseMemoryFile(text, buffer.data(), size);
    if (count) *count = n;
    return std::vector<int>(buffer.begin(), buffer.begin() + n);
}

// The component record as the program writes it before the class's own fields, at version 1:
// no inversion flags, no run-time flag, no name.
QByteArray VersionOneHead(int inputs, int outputs) {
    // The order and the types of these fields are the record format, and the reader takes them in
    // just this sequence. The input count matters most here, since the memories derive their
    // number of address lines from it.
    ValueWriter w(StreamKind::Memory);
    w.WriteInteger(0);
    w.WriteInteger(300);
    w.WriteInteger(400);
    w.WriteInteger(inputs);
    w.WriteInteger(outputs);
    w.WriteBoolean(false);
    return w.Data();
}

// The whole record as bytes, the common head included, so that two components can be compared by
// what they store.
QByteArray Record(const TIOBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.SaveToStream(w);
    return w.Data();
}

}  // namespace

// Two digits must stand side by side to make a byte. In "0x1F" the 0 has no partner and only 1F
// counts, "ABC" leaves the C over, lower-case ff is passed over, and single digits on separate
// lines never join up.
TEST(MemoryFile, ReaderTakesPairsOfUpperCaseHexDigits) {
    const struct {
        const char* Text;
        std::vector<int> Bytes;
    } cases[] = {
        {"12 34\r\n", {0x12, 0x34}},
        {"1234\r\n", {0x12, 0x34}},
        {"0x1F\r\n", {0x1F}},
        {"FF ff\r\n", {0xFF}},
        {"ABC\r\n", {0xAB}},
        {"0A\n0B\n", {0x0A, 0x0B}},
        {"1\r\n2\r\n", {}},
        {"", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Text);
        EXPECT_EQ(Parsed(k.Text, 256), k.Bytes);
    }
}

TEST(MemoryFile, ReaderFillsAtMostTheMemoryAndClearsTheRest) {
    // Three bytes into 256: the rest stays 0.
    QTemporaryDir dir;
    const QString three = dir.filePath(QStringLiteral("three.hex"));
    QFile f(three);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01\r\n02\r\n03\r\n");
    f.close();
    // The filler 0x55 makes the clearing visible: bytes 3 to 255 must turn to 0, which are 253 of
    // them.
    std::vector<uint8_t> memory(256, 0x55);
    EXPECT_EQ(LoadMemoryFile(three, memory.data(), 256), 3);
    EXPECT_EQ(memory[2], 3);
    EXPECT_EQ(std::count(memory.begin() + 3, memory.end(), 0), 253);
    // 70,000 lines into 64 KB: the surplus is ignored.
    QByteArray many;
    for (int i = 0; i < 70000; ++i) many += QByteArray::number(i % 256, 16).toUpper().rightJustified(2, '0') + "\r\n";
    int count = 0;
    const std::vector<int> bytes = Parsed(many, 65536, &count);
    EXPECT_EQ(count, 65536);
    EXPECT_EQ(bytes[65535], 0xFF);
    // A file that cannot be read gives nothing and a cleared memory.
    std::fill(memory.begin(), memory.end(), 0x55);
    EXPECT_EQ(LoadMemoryFile(dir.filePath(QStringLiteral("missing.hex")), memory.data(), 256), 0);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), 256);
}

TEST(MemoryFile, ADeviceOrAFifoIsAFileThatCannotBeReadAndAHugeFileIsReadOnlyAsFarAsItCanFill) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::vector<uint8_t> memory(256, 0x55);
    // Endless, and waiting for a writer that never comes: neither may hold the start.
    for (const QString& name : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom"), fifo}) {
        // Filled anew for each name, so that the clearing is proved for each of them and not left
        // over from the one before.
        std::fill(memory.begin(), memory.end(), 0x55);
        EXPECT_EQ(LoadMemoryFile(name, memory.data(), 256), 0) << name.toStdString();
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), 256);
    }
    // Blanks without a digit: what lies beyond the bound is never read (and could give no byte).
    const QString padded = dir.filePath(QStringLiteral("padded.hex"));
    QFile f(padded);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 256 * 64 = 16384 blanks stand before the only pair of digits. Getting no byte shows that
    // reading stopped before AB, because a full read would have returned 1.
    f.write(QByteArray(256 * 64, ' ') + "AB\r\n");
    f.close();
    EXPECT_EQ(LoadMemoryFile(padded, memory.data(), 256), 0);
}

TEST(MemoryFile, WriterGivesOneLineWithCrLfPerByte) {
    std::vector<uint8_t> memory(256, 0);
    memory[1] = 0xA5;
    memory[255] = 0x0F;
    const QByteArray text = MemoryFileText(memory.data(), 256);
    // Two digits, CR and LF make four characters for each byte, so 256 bytes give 1024.
    EXPECT_EQ(text.size(), 1024);
    EXPECT_TRUE(text.startsWith("00\r\nA5\r\n00\r\n"));
    EXPECT_TRUE(text.endsWith("00\r\n0F\r\n"));
    // Starting from 0xEE, the many zeros must really come out of the text for the two memories to
    // be equal.
    std::vector<uint8_t> back(256, 0xEE);
    EXPECT_EQ(ParseMemoryFile(text, back.data(), 256), 256);
    EXPECT_EQ(back, memory);
}

// The inputs are numbered 0 to 7 for the address, 8 to 15 for the data and 16 for read/write.
// Writing needs a fall of the last one, while the outputs are refreshed only while it is high.
TEST(Ram, WritesOnTheFallingReadWriteEdgeAndReadsWhileHigh) {
    ComponentBench b(QStringLiteral("TBTRAM"));
    auto& ram = b.As<TBTRAM>();
    ASSERT_EQ(ram.AddressBits(), 8);
    // Address 5: A0 and A2 high, the other lines low; data 0x3C.
    for (int a = 0; a < 8; ++a) b.Level(a, a == 0 || a == 2 ? ComponentBench::H : ComponentBench::L);
    for (int d = 0; d < 8; ++d) b.Level(8 + d, (0x3C >> d) & 1 ? ComponentBench::H : ComponentBench::L);
    auto outputs = [&] {
        int byte = 0;
        // Output 0 carries the top bit. The test byte 0x3C is 0011 1100 and reads the same from
        // both ends.
        for (int j = 0; j < 8; ++j) byte |= int(b.High(j)) << (7 - j);
        return byte;
    };
    const int rw = 16;
    b.Start();
    b.Level(rw, ComponentBench::H);
    b.Step();
    EXPECT_EQ(outputs(), 0);
    EXPECT_EQ(b.Writes(0), 1) << "the first step drives the outputs even for a 0";
    b.Level(rw, ComponentBench::L);
    b.Step();
    EXPECT_EQ(ram.Memory[5], 0x3C);
    EXPECT_EQ(outputs(), 0) << "the outputs keep the byte read before the edge";
    EXPECT_EQ(b.Writes(0), 1);
    // Held low: no second write.
    b.Level(8, ComponentBench::H);
    b.Step();
    EXPECT_EQ(ram.Memory[5], 0x3C);
    b.Level(rw, ComponentBench::H);
    b.Step();
    EXPECT_EQ(outputs(), 0x3C);
    b.Stop();
}

// Open inputs read high, so the address is all ones, which is the last byte. The RAM's read/write
// line is open as well and never falls, so nothing is written.
TEST(Memories, UnconnectedLinesReadTheTopAddressAndTheRamOnlyReads) {
    for (const char* name : {"TBTRAM", "TBTROM"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        auto& m = b.As<TMemory>();
        // 0x81 is 1000 0001: the outputs at both ends go high and those between stay low.
        m.Memory[size_t(m.Size() - 1)] = 0x81;
        b.Start();
        b.Step(3);
        EXPECT_TRUE(b.High(0));
        EXPECT_TRUE(b.High(7));
        EXPECT_FALSE(b.High(3));
        // Three steps with an unchanged byte drive the output just once.
        EXPECT_EQ(b.Writes(0), 1);
        EXPECT_EQ(m.Memory[size_t(m.Size() - 1)], 0x81);
        b.Stop();
    }
}

TEST(Memories, MemoryFileReadAtEveryStartAndNoMessageWithoutIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rom.hex"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("7E\r\n");
    f.close();
    ComponentBench b(QStringLiteral("TBTROM"));
    auto& rom = b.As<TBTROM>();
    rom.Memory[0] = 1;
    rom.Memory[1] = 2;
    rom.FileName = file;
    b.Start();
    EXPECT_EQ(rom.Memory[0], 1) << "the flag is off";
    b.Stop();
    rom.LoadAtStart = true;
    b.Start();
    EXPECT_EQ(rom.Memory[0], 0x7E);
    EXPECT_EQ(rom.Memory[1], 0) << "the rest of the memory is cleared";
    rom.FileName = dir.filePath(QStringLiteral("gone.hex"));
    // The file name was changed to a missing file before this stop, so the reload it brings clears
    // the byte 7E that the earlier start had read.
    b.Stop();
    EXPECT_EQ(rom.Memory[0], 0) << "the stop starts again and reads the file again";
}

TEST(Memories, RecordsAtTheCurrentVersionByteExact) {
    LanguageScope german(0);
    auto ram = CreateComponent(QStringLiteral("TBTRAM"));
    auto& r = dynamic_cast<TBTRAM&>(*ram);
    r.LoadAtStart = true;
    r.FileName = QStringLiteral("a.hex");
    r.Memory[0] = 0x11;
    r.Memory[255] = 0x22;
    r.Memory[256] = 0x33;  // beyond the size: not stored
    const QByteArray bytes = Record(r);
    // The RAM stores the flag, then the name with its length 5, and its raw bytes last. They
    // number 1 + 254 + 1 = 256, so the 0x33 beyond them must not appear.
    QByteArray tail = QByteArray::fromHex("09 06 05") + "a.hex";
    tail += char(0x11) + QByteArray(254, 0) + char(0x22);
    EXPECT_TRUE(bytes.endsWith(tail));
    auto copy = CreateComponent(QStringLiteral("TBTRAM"));
    ValueReader reader(bytes, StreamKind::Memory, 42);
    copy->ReadRecord(reader);
    EXPECT_TRUE(reader.AtEnd());
    // Writing the copy again and comparing the bytes covers each stored field without naming it.
    EXPECT_EQ(Record(*copy), bytes);

    auto rom = CreateComponent(QStringLiteral("TBTROM"));
    auto& o = dynamic_cast<TBTROM&>(*rom);
    o.Memory[1023] = 0x44;
    const QByteArray romBytes = Record(o);
    // 1024 bytes, then the flag and the empty name.
    EXPECT_TRUE(romBytes.endsWith(char(0x44) + QByteArray::fromHex("08 06 00")));
    // The 0x44 fixes where the match lies, so the distance to the end counts the 1024 memory bytes
    // plus one byte for the flag and two for the empty name.
    EXPECT_EQ(romBytes.size() - romBytes.indexOf(QByteArray(1023, 0) + char(0x44)), 1024 + 3);
}

TEST(Memories, VersionOneRecords) {
    // A RAM of version 1 has nothing of its own: empty, flag off.
    auto ram = CreateComponent(QStringLiteral("TBTRAM"));
    // 17 inputs are 8 address lines, 8 data lines and read/write.
    ValueReader r1(VersionOneHead(17, 8), StreamKind::Memory, 1);
    ram->ReadRecord(r1);
    EXPECT_TRUE(r1.AtEnd());
    EXPECT_FALSE(dynamic_cast<TBTRAM&>(*ram).LoadAtStart);
    // A ROM of version 1 has its bytes but no flag and no name.
    QByteArray rom = VersionOneHead(8, 8);
    // A new ROM holds 1024 bytes, but the 8 inputs in this head mean 2^8 = 256. The reader must
    // take the size from the record, or it would ask for more bytes than there are.
    for (int i = 0; i < 256; ++i) rom += char(i);
    auto c = CreateComponent(QStringLiteral("TBTROM"));
    ValueReader r2(rom, StreamKind::Memory, 1);
    c->ReadRecord(r2);
    EXPECT_TRUE(r2.AtEnd());
    auto& read = dynamic_cast<TBTROM&>(*c);
    EXPECT_EQ(read.Size(), 256);
    EXPECT_EQ(read.Memory[200], 200);
    EXPECT_TRUE(read.FileName.isEmpty());
}

TEST(Memories, AddressCountsOutsideEightToSixteenAreReadErrors) {
    // The stored input count sizes the raw bytes: a count beyond the array would write past
    // it, one below the data pins would shift by a negative count.
    const struct {
        const char* Name;
        int Inputs;
        bool Valid;
    } cases[] = {
        {"TBTRAM", 30, false}, {"TBTRAM", 26, false}, {"TBTRAM", 25, true}, {"TBTRAM", 16, false},
        {"TBTRAM", 8, false},  {"TBTROM", 17, false}, {"TBTROM", 16, true}, {"TBTROM", 7, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.Name).arg(k.Inputs).toStdString());
        // The fifth letter tells RAM from ROM. A RAM has 9 inputs besides its address lines, so 25
        // inputs give the allowed 16 and 26 give 17. The clamp keeps the shift below within range
        // for the bad counts too.
        const int k2 = std::clamp(k.Inputs - (k.Name[4] == 'A' ? 9 : 0), 0, 16);
        QByteArray bytes = VersionOneHead(k.Inputs, 8);
        // Only the ROM has bytes of its own at version 1. For 7 inputs all 128 bytes are supplied,
        // so the expected error must come from the count and not from the data running out.
        if (k.Name[4] == 'O') bytes += QByteArray(1 << k2, 0);
        auto c = CreateComponent(QString::fromLatin1(k.Name));
        ValueReader r(bytes, StreamKind::Memory, 1);
        if (k.Valid)
            EXPECT_NO_THROW(c->ReadRecord(r));
        else
            EXPECT_THROW(c->ReadRecord(r), StreamError);
    }
}

TEST(Memories, HintShowsTheSizeAndTheFileName) {
    LanguageScope german(0);
    auto c = CreateComponent(QStringLiteral("TBTROM"));
    auto& rom = dynamic_cast<TBTROM&>(*c);
    rom.Number = 1;
    // 11 address lines give 2^11 = 2048 bytes, the size the hint shows.
    rom.SetInputCount(11);
    EXPECT_EQ(rom.GetHint(), QStringLiteral("ROM 1\rROM\r2048 Bytes"));
    // The hint shows only the part behind the last backslash, even on a system where the backslash
    // does not separate folders.
    rom.FileName = QStringLiteral("C:\\Daten\\tabelle.hex");
    EXPECT_EQ(rom.GetHint(), QStringLiteral("ROM 1\rROM\r2048 Bytes")) << "the flag is off";
    rom.LoadAtStart = true;
    EXPECT_EQ(rom.GetHint(), QStringLiteral("ROM 1\rROM\r2048 Bytes\rtabelle.hex"));
}
