// Multiplexers and demultiplexers through the bench: selection walks, the enable, unconnected
// inputs, which output carries which channel, and the demultiplexer's writes only on change.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"

namespace {

// "EN=H", "EN=L", "EN=-", "S=<number>" for all select lines, "D=<number>" for all data inputs,
// "D2=L" for one input; "S=-" or "D=-" leaves a group unconnected.
void Apply(ComponentBench& b, const QString& levels) {
    const TIOBauteil& c = b.C();
    int selectLines = 0;
    while (selectLines < c.InputCount - 1 && c.Inputs[size_t(1 + selectLines)].Name().startsWith(u'S'))
        ++selectLines;
    const int data = c.InputCount - 1 - selectLines;
    for (const QString& item : levels.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0), level = item.section(u'=', 1);
        if (name == u"S" || name == u"D") {
            const int first = name == u"S" ? 1 : 1 + selectLines, count = name == u"S" ? selectLines : data;
            for (int k = 0; k < count; ++k)
                b.Level(first + k, level == u"-" ? ComponentBench::Open : (level.toInt(nullptr, 0) >> k) & 1);
            continue;
        }
        b.Level(name, level == u"H"   ? ComponentBench::H
                      : level == u"L" ? ComponentBench::L
                                      : ComponentBench::Open);
    }
}

// The outputs as a text: "1" or "0" per output, in index order.
QString Outputs(ComponentBench& b) {
    QString s;
    for (int j = 0; j < int(b.C().Outputs.size()); ++j) s += b.High(j) ? u'1' : u'0';
    return s;
}

struct Sequence {
    const char* Title;
    const char* Class;
    std::vector<const char*> Steps;
    std::vector<const char*> Out;  // the outputs after each step, output 0 first
};

// clang-format off
const Sequence kMux[] = {
    {"MUX4 walks its channels", "TBTMUX4",
     {"EN=H D=0b0101 S=0", "S=1", "S=2", "S=3"}, {"01", "10", "01", "10"}},
    {"MUX4 with EN low gives Q low whatever the data", "TBTMUX4",
     {"EN=L D=15 S=0", "S=3", "EN=H"}, {"10", "10", "01"}},
    {"MUX4 with everything unconnected passes D3, which reads high", "TBTMUX4", {"D=-"}, {"01"}},
    {"an unselected data input changes nothing, the selected one both outputs at once", "TBTMUX8",
     {"EN=H S=6 D=0", "D0=H D7=H D5=H", "D6=H", "D6=L"}, {"10", "10", "01", "10"}},
    {"MUX2", "TBTMUX2", {"EN=H S=0 D=0b10", "S=1", "EN=L"}, {"10", "01", "10"}},
    {"MUX16 selects D15 and D9", "TBTMUX16",
     {"EN=H D=0x8000 S=15", "S=14", "D=0x0200 S=9", "S=8"}, {"01", "10", "01", "10"}},
};
// clang-format on

}  // namespace

TEST(Multiplexers, Sequences) {
    for (const Sequence& s : kMux) {
        SCOPED_TRACE(s.Title);
        ComponentBench b(QString::fromLatin1(s.Class));
        b.Start();
        // "/Q" high and "Q" low from the start.
        EXPECT_EQ(Outputs(b), QStringLiteral("10"));
        for (size_t k = 0; k < s.Steps.size(); ++k) {
            Apply(b, QString::fromLatin1(s.Steps[k]));
            b.Step();
            EXPECT_EQ(Outputs(b), QString::fromLatin1(s.Out[k])) << "step " << k + 1;
        }
        // Both outputs in every step.
        EXPECT_EQ(b.Writes(0), int(s.Steps.size()));
        EXPECT_EQ(b.Writes(1), int(s.Steps.size()));
    }
}

TEST(Multiplexers, EveryChannelReachesQAndNoOtherDoes) {
    for (const char* name : {"TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        int channels = 0;
        for (const TBauteilPin& p : b.C().Inputs) channels += p.Name().startsWith(u'D') ? 1 : 0;
        b.Start();
        for (int high = 0; high < channels; ++high)
            for (int selected = 0; selected < channels; ++selected) {
                Apply(b, QStringLiteral("EN=H D=%1 S=%2").arg(1 << high).arg(selected));
                b.Step();
                ASSERT_EQ(b.High(QStringLiteral("Q")), high == selected) << high << " " << selected;
                ASSERT_EQ(b.High(QStringLiteral("/Q")), high != selected);
            }
    }
}

TEST(Demultiplexers, Sequences) {
    // The high output by index, "-" for none; the outputs run from the highest channel down.
    struct Case {
        const char* Title;
        const char* Class;
        std::vector<const char*> Steps;
        const char* High;    // per step
        const char* Writes;  // steps in which the outputs were written, "1" or "0" per step
    };
    // clang-format off
    const Case cases[] = {
        {"DMUX16 select 5 is output 10, select 6 moves it at once", "TBTDMUX16",
         {"EN=H S=5", "S=6", "S=6", "EN=L", "EN=L", "EN=H"}, "10 9 9 - - 9", "1 1 0 1 0 1"},
        {"a first step with EN low writes nothing", "TBTDMUX16", {"EN=L S=3", "EN=L", "EN=H"}, "- - 12", "0 0 1"},
        {"everything unconnected drives the highest channel", "TBTDMUX8", {"S=-"}, "0", "1"},
        {"DMUX2", "TBTDMUX2", {"EN=H S=0", "S=1", "EN=L"}, "1 0 -", "1 1 1"},
        {"DMUX4", "TBTDMUX4", {"EN=H S=0", "S=3", "S=2", "S=2"}, "3 0 1 1", "1 1 1 0"},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QString::fromLatin1(k.Class));
        for (TBauteilPin& p : b.C().Outputs) p.Value = 5.0L;
        b.Start();
        EXPECT_EQ(Outputs(b), QString(b.C().OutputCount, u'0'));
        QStringList high, writes;
        int written = 0;
        for (const char* step : k.Steps) {
            Apply(b, QString::fromLatin1(step));
            b.Step();
            const QString out = Outputs(b);
            EXPECT_LE(out.count(u'1'), 1) << out.toStdString();
            high << (out.contains(u'1') ? QString::number(out.indexOf(u'1')) : QStringLiteral("-"));
            writes << (b.Writes(0) > written ? QStringLiteral("1") : QStringLiteral("0"));
            // All outputs together or none.
            for (int j = 1; j < b.C().OutputCount; ++j) EXPECT_EQ(b.Writes(j), b.Writes(0));
            written = b.Writes(0);
        }
        EXPECT_EQ(high.join(u' '), QString::fromLatin1(k.High));
        EXPECT_EQ(writes.join(u' '), QString::fromLatin1(k.Writes));
    }
}

TEST(Demultiplexers, ChannelCDrivesTheOutputNamedQc) {
    for (const char* name : {"TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        const int channels = b.C().OutputCount;
        b.Start();
        for (int c = 0; c < channels; ++c) {
            Apply(b, QStringLiteral("EN=H S=%1").arg(c));
            b.Step();
            EXPECT_EQ(b.C().Outputs[size_t(channels - 1 - c)].Name(), QStringLiteral("Q%1").arg(c));
            EXPECT_EQ(Outputs(b).indexOf(u'1'), channels - 1 - c);
            EXPECT_EQ(Outputs(b).count(u'1'), 1);
        }
    }
}

TEST(Demultiplexers, StopDrivesLowAndTheNextRunWritesAgain) {
    ComponentBench b(QStringLiteral("TBTDMUX4"));
    Apply(b, QStringLiteral("EN=H S=1"));
    b.Start();
    b.Step();
    ASSERT_EQ(Outputs(b), QStringLiteral("0010"));
    b.Stop();
    EXPECT_EQ(Outputs(b), QStringLiteral("0000"));
    EXPECT_EQ(b.SideFileBytes(), QByteArray());  // no run-time state
    // The same selection as at the stop: the new run writes it all the same.
    b.Start();
    b.Step();
    EXPECT_EQ(Outputs(b), QStringLiteral("0010"));
    EXPECT_EQ(b.Writes(0), 1);
}

TEST(Demultiplexers, AnInvertedOutputIsHighWhileItsChannelIsNotSelected) {
    ComponentBench b(QStringLiteral("TBTDMUX2"));
    b.C().Outputs[1].Inverted = true;  // "Q0"
    b.Start();
    EXPECT_EQ(Outputs(b), QStringLiteral("01"));
    Apply(b, QStringLiteral("EN=H S=0"));
    b.Step();
    EXPECT_EQ(Outputs(b), QStringLiteral("00"));
    Apply(b, QStringLiteral("S=1"));
    b.Step();
    EXPECT_EQ(Outputs(b), QStringLiteral("11"));
}
