// Shift registers through the bench: one place per falling clock in either direction, the serial
// inputs and the parallel data sampled in the step before the edge, reset, load during reset,
// outputs written only on change, the word kept in the side file.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"
#include "components/digital/ShiftRegisters.h"

namespace {

// The word on the outputs: output 0 is the top bit.
int Word(const ComponentBench& b, const TIOBauteil& c) {
    int value = 0;
    for (int j = 0; j < c.OutputCount; ++j) value = value * 2 + (b.High(j) ? 1 : 0);
    return value;
}

// "name=H name=L name=-", and "D=<number>" for all data inputs at once.
void Apply(ComponentBench& b, const QString& levels) {
    for (const QString& item : levels.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0), level = item.section(u'=', 1);
        if (name == u"D") {
            const int value = level.toInt(nullptr, 0);
            for (int bit = 0; bit < b.C().InputCount - TShiftRegister::kData0; ++bit)
                b.Level(TShiftRegister::kData0 + bit, (value >> bit) & 1);
            continue;
        }
        b.Level(name, level == u"H"   ? ComponentBench::H
                      : level == u"L" ? ComponentBench::L
                                      : ComponentBench::Open);
    }
}

struct Sequence {
    const char* Title;
    const char* Class;
    int State;  // the word in the side file; -1: none
    const char* Fixed;
    std::vector<const char*> Steps;
    const char* Words;  // after each step, in binary, top bit first
};

// clang-format off
const Sequence kSequences[] = {
    {"toward the top bit, DL entering bit 0", "TBTSREG", -1, "/RST=H L/R=H DL=H DR=L",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=L"},
     "0000 0001 0001 0011 0011 0111 0111 1111 1111 1111"},
    {"toward bit 0, DR entering the top bit", "TBTSREG", -1, "/RST=H L/R=L DL=L DR=H",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=L"},
     "0000 1000 1000 1100 1100 1110 1110 1111"},
    {"bits shifted out are lost", "TBTSREG", 0b1001, "/RST=H L/R=H DL=L DR=L",
     {"|CK=H", "|CK=L", "L/R=L |CK=H", "|CK=L", "|CK=H", "|CK=L"},
     "1001 0010 0010 0001 0001 0000"},
    {"DL changed in the edge step is not shifted in, but in the next", "TBTSREG", -1, "/RST=H L/R=H",
     {"DL=L |CK=H", "DL=H |CK=L", "|CK=H", "DL=L |CK=L"},
     "0000 0000 0000 0001"},
    {"reset clears and takes no samples", "TBTSREG", 0b0110, "L/R=H",
     {"/RST=H DL=L |CK=H", "/RST=L DL=H", "/RST=H |CK=L", "|CK=H", "|CK=L"},
     "0110 0000 0000 0000 0001"},
    {"/LD low during reset loads the sample taken before it", "TBTSREGL", -1, "L/R=H DL=L /LD=H",
     {"/RST=H D=5 |CK=H", "/RST=L D=10", "/LD=L", "/RST=H /LD=H D=3", "/LD=L"},
     "0000 0000 0101 0101 0011"},
    {"a load in a falling-edge step takes the data of the step before", "TBTSREGL", -1, "/RST=H L/R=H DL=H",
     {"D=6 |CK=H", "/LD=L D=9 |CK=L", "|CK=L", "/LD=H |CK=H", "|CK=L"},
     "0000 0110 1001 1001 0011"},
    {"16 bits toward bit 0", "TBTSREG16", 0x8001, "/RST=H L/R=L DR=L",
     {"|CK=H", "|CK=L"}, "1000000000000001 0100000000000000"},
    {"unconnected clock never shifts", "TBTSREG8", 0x81, "/RST=H L/R=H DL=H",
     {"", "", ""}, "10000001 10000001 10000001"},
};
// clang-format on

}  // namespace

TEST(ShiftRegisters, Sequences) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.Title);
        ComponentBench b(QString::fromLatin1(s.Class));
        if (s.State >= 0)
            b.WriteSideFile("[MAIN." + b.C().DesignatorPrefix.str().toLatin1() + "1]\r\nState=" +
                            QByteArray::number(s.State) + "\r\n");
        Apply(b, QString::fromLatin1(s.Fixed));
        b.Start();
        QStringList words;
        int changes = 0, last = Word(b, b.C());
        for (const char* step : s.Steps) {
            Apply(b, QString::fromLatin1(step));
            b.Step();
            const int word = Word(b, b.C());
            EXPECT_EQ(word, b.As<TShiftRegister>().Word);
            changes += word != last ? 1 : 0;
            last = word;
            words << QString::number(word, 2).rightJustified(b.C().OutputCount, u'0');
        }
        EXPECT_EQ(words.join(u' '), QString::fromLatin1(s.Words));
        // Outputs only in the steps in which the word changed.
        EXPECT_EQ(b.Writes(b.C().OutputCount - 1), changes);
    }
}

TEST(ShiftRegisters, RestoredWordShiftsWhenTheClockFellAcrossTheRestart) {
    ComponentBench b(QStringLiteral("TBTSREG"));
    Apply(b, QStringLiteral("/RST=H L/R=H DL=H |CK=H"));
    b.Start();
    b.Step();
    b.Stop();
    EXPECT_TRUE(b.SideFileBytes().contains("[MAIN.SR-1]\r\nState=0\r\n"));
    b.WriteSideFile("[MAIN.SR-1]\r\nState=3\r\n");
    // The samples were cleared at the start, so a 0 enters.
    Apply(b, QStringLiteral("|CK=L"));
    b.Start();
    EXPECT_EQ(Word(b, b.C()), 3);
    b.Step();
    EXPECT_EQ(Word(b, b.C()), 6);
    b.Stop();
    EXPECT_TRUE(b.SideFileBytes().contains("State=6\r\n"));
    // The stop clears the word after saving it.
    EXPECT_EQ(b.As<TShiftRegister>().Word, 0);
    EXPECT_FALSE(b.High(0));
}
