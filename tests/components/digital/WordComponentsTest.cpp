// Bus driver, address decoder, adders and comparators through the bench: sums and carries,
// comparisons with the cascade, the address range, the driver's release to 0 V; two drivers on
// one bus on a real sheet; the two property pages and the decoder's record.
#include <gtest/gtest.h>

#include "components/digital/Gates.h"
#include "components/digital/WordComponents.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/RecordingHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

// Inputs `first` .. `first + bits - 1` carry `value`, the first one bit 0; -1 leaves them open.
void Word(ComponentBench& b, int first, int bits, int64_t value) {
    // Bit k of the value goes to input `first + k`: 0x5A over eight inputs drives 0 1 0 1 1 0 1 0
    // from `first` upwards. The rows below expect inputs left open to count as ones.
    for (int k = 0; k < bits; ++k)
        b.Level(first + k, value < 0 ? ComponentBench::Open : int((value >> k) & 1));
}

// Saves into memory and hands back the bytes, so two states can be compared as a whole: a change
// in any stored field shows, not just in the fields a test asks for by name.
QByteArray Record(const TIOBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.SaveToStream(w);
    return w.Data();
}

// The blanks group the digits for the reader and are removed before the digits pair up, so "02 10"
// becomes the two bytes 0x02 and 0x10.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

}  // namespace

// Each row gets a fresh adder and one step with both words and the carry applied, framed by Start
// and Stop, after which the outputs have to be low. Results are read by pin name, so the order of
// the output pins plays no part here.
TEST(Adders, SumAndCarry) {
    struct Row {
        const char* Class;
        int64_t A, B;     // -1: unconnected
        int C0;           // H, L or Open
        const char* Out;  // carry then "S<n-1>" .. "S0"
    };
    const int H = ComponentBench::H, L = ComponentBench::L, Open = ComponentBench::Open;
    // clang-format off
    const Row rows[] = {
        {"TBTADD4", 15, 15, H, "11111"}, {"TBTADD4", 5, 3, L, "01000"}, {"TBTADD4", 0, 0, L, "00000"},
        {"TBTADD4", 7, 8, L, "01111"},   {"TBTADD4", 7, 8, H, "10000"}, {"TBTADD4", -1, -1, Open, "11111"},
        {"TBTADD8", 200, 100, L, "100101100"}, {"TBTADD8", 255, 0, H, "100000000"},
        {"TBTADD8", 0x55, 0xAA, L, "011111111"},
        {"TBTADD2", 3, 0, H, "100"}, {"TBTADD2", 1, 2, L, "011"}, {"TBTADD2", 2, 2, L, "100"},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2+%3+%4").arg(r.Class).arg(r.A).arg(r.B).arg(r.C0).toStdString());
        ComponentBench b(QString::fromLatin1(r.Class));
        // One input is the carry C0 and the others split evenly between A and B. Nine inputs give
        // n = 4, with A on inputs 0 to 3 and B on inputs 4 to 7.
        const int n = (b.C().InputCount - 1) / 2;
        b.Start();
        // Checked before the first step. Open inputs add up to all ones, so an adder that already
        // calculated in Start would fail here.
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_FALSE(b.High(j));
        Word(b, 0, n, r.A);
        Word(b, n, n, r.B);
        b.Level(QStringLiteral("C0"), r.C0);
        b.Step();
        // The carry out is named after the width, C4 or C8, and forms the top digit. 200 + 100 =
        // 300 reads 1 0010 1100 with C8 first; with all inputs of a four-bit adder open, 15 + 15 +
        // 1 = 31 reads 11111.
        QString out = b.High(QStringLiteral("C%1").arg(n)) ? QStringLiteral("1") : QStringLiteral("0");
        for (int k = n - 1; k >= 0; --k) out += b.High(QStringLiteral("S%1").arg(k)) ? u'1' : u'0';
        EXPECT_EQ(out, QString::fromLatin1(r.Out));
        // One step makes one write; whatever Start does to the output must not show up in this
        // count.
        EXPECT_EQ(b.Writes(0), 1);
        b.Stop();
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_FALSE(b.High(j));
    }
}

// The cascade inputs matter just for equal words: 3 against 5 stays "A<B" although "A>B" and "A=B"
// come in high. For equal words the rows fix an order of precedence: "A=B" wins over "A>B", "A>B"
// wins over "A<B", and with all three low the result is "A=B" again.
TEST(Comparators, MagnitudeThenCascade) {
    struct Row {
        const char* Class;
        int64_t A, B;
        int Less, Greater, Equal;  // the cascade inputs "A<B", "A>B", "A=B"
        const char* High;          // the one output high
    };
    const int H = ComponentBench::H, L = ComponentBench::L, O = ComponentBench::Open;
    // clang-format off
    const Row rows[] = {
        {"TBTVGL4", 3, 5, O, O, O, "A<B"}, {"TBTVGL4", 9, 2, O, O, O, "A>B"},
        {"TBTVGL4", 3, 5, L, H, H, "A<B"}, {"TBTVGL4", 9, 2, H, L, H, "A>B"},
        {"TBTVGL4", 6, 6, H, H, H, "A=B"}, {"TBTVGL4", 6, 6, O, O, O, "A=B"},
        {"TBTVGL4", 6, 6, L, H, L, "A>B"}, {"TBTVGL4", 6, 6, H, H, L, "A>B"},
        {"TBTVGL4", 6, 6, H, L, L, "A<B"}, {"TBTVGL4", 6, 6, L, L, L, "A=B"},
        {"TBTVGL4", -1, -1, L, L, H, "A=B"},
        {"TBTVGL8", 200, 100, O, O, O, "A>B"}, {"TBTVGL8", 100, 200, O, O, O, "A<B"},
        {"TBTVGL8", 128, 127, L, L, L, "A>B"}, {"TBTVGL8", 77, 77, H, L, L, "A<B"},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2:%3 cascade %4%5%6")
                         .arg(r.Class)
                         .arg(r.A)
                         .arg(r.B)
                         .arg(r.Less)
                         .arg(r.Greater)
                         .arg(r.Equal)
                         .toStdString());
        ComponentBench b(QString::fromLatin1(r.Class));
        // Three inputs belong to the cascade, the rest are the two words: eleven inputs give n =
        // 4.
        const int n = (b.C().InputCount - 3) / 2;
        b.Start();
        for (int j = 0; j < 3; ++j) EXPECT_FALSE(b.High(j));
        // The words compare as unsigned numbers. 128 against 127 has to give "A>B"; read as signed
        // eight-bit values it would be -128 against 127 and come out the other way round.
        Word(b, 0, n, r.A);
        Word(b, n, n, r.B);
        b.Level(QStringLiteral("A<B"), r.Less);
        b.Level(QStringLiteral("A>B"), r.Greater);
        b.Level(QStringLiteral("A=B"), r.Equal);
        b.Step();
        // All three outputs are looked at, so a second output that is high as well fails the row
        // just like a missing one.
        for (const char* output : {"A=B", "A>B", "A<B"})
            EXPECT_EQ(b.High(QString::fromLatin1(output)), qstrcmp(output, r.High) == 0) << output;
        // Each output is written once per step, the two that stay low included.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b.Writes(j), 1);
    }
}

// Both ends belong to the range: with 0x0000 to 0x00FF the address 255 selects and 256 does not. A
// low end above the high end selects nothing at the two addresses tried, 255 and 256. Eight open
// inputs read as 255, which is inside a range ending at 0x00FF and outside one ending at 0x00FE.
TEST(AddressDecoder, ChipSelectInsideTheRange) {
    struct Row {
        int Inputs;
        int Low, High;
        int64_t Address;  // -1: every input unconnected
        bool Cs;
    };
    const Row rows[] = {
        {16, 0x0000, 0x00FF, 255, true},     {16, 0x0000, 0x00FF, 256, false},
        {16, 0x0000, 0x00FF, 0, true},       {16, 0x0100, 0x00FF, 255, false},
        {16, 0x0100, 0x00FF, 256, false},    {8, 0x0000, 0x00FF, -1, true},
        {8, 0x0000, 0x00FE, -1, false},      {16, 0x8000, 0xFFFF, -1, true},
        {16, 0x8000, 0xFFFF, 0x7FFF, false}, {4, 0x0005, 0x0005, 5, true},
        {4, 0x0005, 0x0005, 4, false},       {2, 0x0000, 0x0000, 0, true},
    };
    // Turns an input count into the kind SetInputKind takes: 2, 4, 8 and 16 inputs are kinds 0 to
    // 3. The other entries are fillers, so a row with a different count would get kind 0 and stop
    // at the ASSERT below.
    const int kinds[17] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3};
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 inputs, %2-%3, address %4")
                         .arg(r.Inputs)
                         .arg(r.Low, 0, 16)
                         .arg(r.High, 0, 16)
                         .arg(r.Address)
                         .toStdString());
        ComponentBench b(QStringLiteral("TBTAdressdekoder"));
        auto& decoder = b.As<TBTAdressdekoder>();
        decoder.SetInputKind(kinds[r.Inputs]);
        // A changed input count replaces the pin objects, so the bench has to connect itself to
        // the new ones before Start.
        b.Rewire();
        ASSERT_EQ(decoder.InputCount, r.Inputs);
        decoder.Low = r.Low;
        decoder.High = r.High;
        // No start value of its own: "CS" keeps what it had until the first step.
        decoder.Outputs[0].Value = 2.0L;
        b.Start();
        // 2.0 is neither of the levels 0 and 5, so a Start that wrote either of them to "CS" would
        // be noticed.
        EXPECT_EQ(b.Out(0), 2.0L);
        Word(b, 0, r.Inputs, r.Address);
        b.Step();
        EXPECT_EQ(b.High(QStringLiteral("CS")), r.Cs);
    }
}

// Walks one driver through start, enabled, released, enabled again and stop. One output is
// inverted throughout, to show that inversion applies to data that is passed on and not to the 0 V
// of a released line.
TEST(BusDriver, PassesWhileEnabledAndDrivesZeroVoltsOtherwise) {
    ComponentBench b(QStringLiteral("TBTBustreiber"));
    TIOBauteil& c = b.C();
    ASSERT_EQ(c.OutputCount, 8);
    c.Outputs[3].Inverted = true;  // "D4"
    // Preset to 5 V so that the zeros expected after Start must come from Start itself and cannot
    // be left over from construction.
    for (TBauteilPin& p : c.Outputs) p.Value = 5.0L;
    b.Start();
    for (int j = 0; j < 8; ++j) EXPECT_EQ(b.Out(j), 0.0L) << j;  // released, the inverted one too
    // Writes the outputs as text from output 0 (D7) on. A voltage other than exactly 5 or 0
    // becomes a question mark, so a half level cannot pass for a valid one.
    auto lines = [&] {
        QString s;
        for (int j = 0; j < 8; ++j) s += b.Out(j) == 5.0L ? u'1' : b.Out(j) == 0.0L ? u'0' : u'?';
        return s;
    };
    Word(b, 0, 8, 0x5A);
    b.Step();  // "EN" unconnected reads high
    // Output 0 is D7: 0x5A = 0101 1010 from D7 down; the inverted D4 drives the opposite.
    EXPECT_EQ(lines(), QStringLiteral("01001010"));
    // The data inputs still carry 0x5A, so the zeros that follow come from "EN" alone. The
    // inverted D4 shows 0 as well, where inverting the released level would give 1.
    b.Level(QStringLiteral("EN"), ComponentBench::L);
    b.Step();
    EXPECT_EQ(lines(), QStringLiteral("00000000"));
    b.Level(QStringLiteral("EN"), ComponentBench::H);
    // All ones make the inverted line stand out: D4, the fourth character, is the single 0.
    Word(b, 0, 8, 0xFF);
    b.Step();
    EXPECT_EQ(lines(), QStringLiteral("11101111"));
    // Three steps, three writes: the released step writes its 0 V too instead of leaving the
    // output alone.
    EXPECT_EQ(b.Writes(0), 3);
    b.Stop();
    EXPECT_EQ(lines(), QStringLiteral("00000000"));
}

// Checks on a sheet with real wires what the single driver test implies: a released driver's 0 V
// must not pull down a line that the other driver holds at 5 V.
TEST(BusDriver, TwoDriversOnOneBusFollowTheEnabledOne) {
    // Driver A carries 0x5A, driver B 0xA5; their outputs meet line by line and a reader
    // listens. A released driver leaves the lines to the other; both enabled they wire-OR.
    TPlatine sheet;
    Probe& dataA = CircuitBuilder::AddProbe(sheet, QStringLiteral("A"), QPoint(0, 0), 0, 8);
    Probe& dataB = CircuitBuilder::AddProbe(sheet, QStringLiteral("B"), QPoint(0, 2000), 0, 8);
    Probe& enA = CircuitBuilder::AddProbe(sheet, QStringLiteral("enA"), QPoint(0, 4000), 0, 1);
    Probe& enB = CircuitBuilder::AddProbe(sheet, QStringLiteral("enB"), QPoint(0, 5000), 0, 1);
    TBTBustreiber& drvA = CircuitBuilder::Add<TBTBustreiber>(sheet, QPoint(1000, 0));
    TBTBustreiber& drvB = CircuitBuilder::Add<TBTBustreiber>(sheet, QPoint(1000, 2000));
    // Added after both drivers. The reader has to be calculated after them, or it would record the
    // lines of the previous step.
    Probe& reader = CircuitBuilder::AddProbe(sheet, QStringLiteral("reader"), QPoint(3000, 1000), 8, 0);
    // With Nothing, the data probes leave their outputs at the values set by hand below; the
    // enable probes put out DriveBit, which each row changes before its step.
    dataA.Drive = dataB.Drive = Probe::Mode::Nothing;
    enA.Drive = enB.Drive = Probe::Mode::Bit;
    for (int k = 0; k < 8; ++k) {
        CircuitBuilder::Wire(sheet, dataA.Outputs[size_t(k)], drvA.Inputs[size_t(k)]);
        CircuitBuilder::Wire(sheet, dataB.Outputs[size_t(k)], drvB.Inputs[size_t(k)]);
        // Output 7 - k of each driver carries line Dk; they meet at the reader's input k.
        CircuitBuilder::Wire(sheet, drvA.Outputs[size_t(7 - k)], reader.Inputs[size_t(k)]);
        CircuitBuilder::Wire(sheet, drvB.Outputs[size_t(7 - k)], reader.Inputs[size_t(k)]);
    }
    // Input 8 is "EN", which follows the eight data inputs.
    CircuitBuilder::Wire(sheet, enA.Outputs[0], drvA.Inputs[8]);
    CircuitBuilder::Wire(sheet, enB.Outputs[0], drvB.Inputs[8]);
    sheet.PrepareSimulation();
    for (int k = 0; k < 8; ++k) {
        // The two patterns are complements: 0x5A | 0xA5 = 0xFF. Each mix of enables therefore
        // gives its own result, and a line taken from the wrong driver is always visible.
        dataA.Outputs[size_t(k)].Value = (0x5A >> k) & 1 ? 5.0L : 0.0L;
        dataB.Outputs[size_t(k)].Value = (0xA5 >> k) & 1 ? 5.0L : 0.0L;
    }
    struct Row {
        bool A, B;
        int Lines;
    };
    // The first row comes back at the end to show that driver A alone sets the lines again after
    // both were enabled, with nothing of 0xA5 left behind.
    for (const Row r : {Row{true, false, 0x5A}, Row{false, true, 0xA5}, Row{false, false, 0x00},
                        Row{true, true, 0xFF}, Row{true, false, 0x5A}}) {
        enA.DriveBit = r.A;
        enB.DriveBit = r.B;
        sheet.SimStep();  // the reader comes last: it sees this step's lines
        int lines = 0;
        // A line counts as one from 2.5 V, half the 5 V the data probes put out; reader input k
        // supplies bit k.
        for (int k = 0; k < 8; ++k) lines |= (reader.Reads.back().at(size_t(k)) >= 2.5L ? 1 : 0) << k;
        EXPECT_EQ(lines, r.Lines) << "enables " << r.A << r.B;
    }
    sheet.StopComponents();
}

// Confirming takes the chosen channel count, even while the simulation runs; cancelling drops a
// choice already made in the page. The script takes the user's place: it inspects the page, makes
// the choice and returns the button.
TEST(BusDriver, ChannelPage) {
    struct Case {
        int Choice;  // -1 leaves it
        int Result;
        bool Running;
        int Channels;  // afterwards
    };
    const Case cases[] = {
        {3, mrOk, false, 16}, {0, mrOk, true, 2}, {1, mrCancel, false, 8}, {-1, mrOk, false, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Choice);
        LanguageScope english(1);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QStringLiteral("TBTBustreiber"));
        const QByteArray before = Record(b.C());
        QStringList labels;
        // Runs inside ShowProperties. The captions it collects are compared after the call, so a
        // page that was never shown fails there with an empty list.
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows()) labels << row->Caption();
            auto& combo = page.Get<TComboProp>(QStringLiteral("Channels"));
            EXPECT_EQ(combo.Items, (QStringList{"2", "4", "8", "16"}));
            EXPECT_EQ(combo.Width, 64);
            EXPECT_EQ(combo.ItemIndex, 2);
            EXPECT_EQ(page.HelpContext, 18360);
            EXPECT_EQ(page.Caption, QStringLiteral("Digital bus\rdriver"));
            if (k.Choice >= 0) combo.SetItemIndex(k.Choice);
            return k.Result;
        };
        SimRunning = k.Running;
        EXPECT_EQ(b.C().ShowProperties(), k.Result);
        // SimRunning is global and the host is local to this pass: both are put back at once, so
        // that later tests do not start out as running or reach a dialog host that is gone.
        SimRunning = false;
        SetSharedPropertyDialog(nullptr);
        // The one row, also while running; no options tail.
        EXPECT_EQ(labels, QStringList{QStringLiteral("Channels")});
        EXPECT_EQ(b.C().OutputCount, k.Channels);
        EXPECT_EQ(b.C().InputCount, k.Channels + 1);
        EXPECT_EQ(b.C().Inputs.back().Name(), QStringLiteral("EN"));
        EXPECT_EQ(b.C().Outputs.front().Name(), QStringLiteral("D%1").arg(k.Channels - 1));
        EXPECT_EQ(b.C().Outputs.back().Name(), QStringLiteral("D0"));
        // Cancel and an untouched OK both end here and must leave the stored bytes exactly as they
        // were.
        if (k.Channels == 8) {
            EXPECT_EQ(Record(b.C()), before);
        }
    }
}

// The record holds no channel kind; reading derives it from the pin counts. Outputs must number 2,
// 4, 8 or 16 and inputs one more for "EN". 8/7 has the right difference but no such width, while
// 9/4 and 4/2 have a known output count with the wrong inputs.
TEST(BusDriver, KindFromTheStoredCounts) {
    struct Case {
        int Inputs, Outputs;
        int Kind;  // -1: a read error
    };
    const Case cases[] = {{3, 2, 0}, {5, 4, 1}, {9, 8, 2}, {17, 16, 3}, {8, 7, -1}, {9, 4, -1}, {4, 2, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(k.Inputs).arg(k.Outputs).toStdString());
        ValueWriter w(StreamKind::Memory);
        for (int v : {0, 300, 300, k.Inputs, k.Outputs}) w.WriteInteger(v);
        // One flag before the pins, one for each pin and one after them: a 3/2 record has 7. The
        // number has to follow the counts, or a refused case could fail for its length instead of
        // its counts.
        for (int i = 0; i < 1 + k.Inputs + k.Outputs + 1; ++i) w.WriteBoolean(false);
        w.WriteString(QStringLiteral("Bus"));
        auto c = CreateComponent(QStringLiteral("TBTBustreiber"));
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        if (k.Kind < 0) {
            EXPECT_THROW(c->ReadRecord(r), StreamError);
            continue;
        }
        c->ReadRecord(r);
        EXPECT_EQ(dynamic_cast<TBTBustreiber&>(*c).GetChannelKind(), k.Kind);
        EXPECT_EQ(c->Inputs.back().Name(), QStringLiteral("EN"));
    }
}

// Covers editing, cancelling and the shorter page shown while the simulation runs or in runtime
// mode. The rows also fix how typed text is taken: "12345" keeps its last four digits and becomes
// 0x2345, an empty text is 0, and "G1" gives 1.
TEST(AddressDecoder, RangePage) {
    struct Case {
        bool Running, Runtime;
        int Choice;  // -1 leaves it
        const char* Low;
        const char* High;  // typed in; null leaves the texts
        int Result;
        int Inputs, RangeLow, RangeHigh;  // afterwards
    };
    // clang-format off
    const Case cases[] = {
        {false, false, 3, "0", "ff", mrOk, 16, 0x0000, 0x00FF},
        {false, false, 0, "ff", "12345", mrOk, 2, 0x00FF, 0x2345},
        {false, false, 1, "", "G1", mrOk, 4, 0x0000, 0x0001},
        {false, false, 3, "0100", "0200", mrCancel, 8, 0x0010, 0x00F0},
        {true, false, -1, "abcd", "FFFF", mrOk, 8, 0xABCD, 0xFFFF},
        {false, true, -1, "0378", "037f", mrOk, 8, 0x0378, 0x037F},
        {false, false, -1, nullptr, nullptr, mrOk, 8, 0x0010, 0x00F0},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.Low ? k.Low : "-", k.High ? k.High : "-").toStdString());
        LanguageScope french(2);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QStringLiteral("TBTAdressdekoder"));
        auto& decoder = b.As<TBTAdressdekoder>();
        // Start values that differ from the ends typed in the confirmed rows, so a range that was
        // not taken over is noticed. They also show that the page fills up to four digits: 0x10
        // appears as "0010".
        decoder.Low = 0x10;
        decoder.High = 0xF0;
        decoder.UserName = QStringLiteral("Port");
        const QByteArray before = Record(decoder);
        QStringList labels;
        // The row is looked up by this exact label. The mark in "d´adress" is an acute accent, and
        // a plain apostrophe would not match.
        const QString range = QString::fromUtf8("Gamme d´adress [hex]");
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows()) labels << row->NameLabel;
            EXPECT_EQ(page.Caption, QStringLiteral("Port"));
            EXPECT_EQ(page.HelpContext, 18365);
            auto& texts = page.Get<TRangeProp>(range);
            EXPECT_EQ(texts.Low, QStringLiteral("0010"));
            EXPECT_EQ(texts.High, QStringLiteral("00F0"));
            if (k.Low) texts.SetTexts(QString::fromLatin1(k.Low), QString::fromLatin1(k.High));
            // Find gives null when the page has no such row, as while running or in runtime mode;
            // there the input count stays at 8. Get is used for the range instead, since that row
            // belongs to each page.
            if (TProp* row = page.Find(QStringLiteral("Entrées"))) {
                auto& combo = dynamic_cast<TComboProp&>(*row);
                EXPECT_EQ(combo.Items, (QStringList{"2", "4", "8", "16"}));
                EXPECT_EQ(combo.Width, 64);
                EXPECT_EQ(combo.ItemIndex, 2);
                if (k.Choice >= 0) combo.SetItemIndex(k.Choice);
            }
            return k.Result;
        };
        SimRunning = k.Running;
        RuntimeMode = k.Runtime;
        EXPECT_EQ(decoder.ShowProperties(), k.Result);
        // Both flags are global; left set, they would shorten the property pages of the tests that
        // follow.
        SimRunning = RuntimeMode = false;
        SetSharedPropertyDialog(nullptr);
        const QStringList editor = {QStringLiteral("Entrées"), range, QStringLiteral("Options"),
                                    QStringLiteral("Nom"), QStringLiteral("Modifiable en mode-RUN")};
        EXPECT_EQ(labels, k.Running || k.Runtime ? QStringList{range} : editor);
        EXPECT_EQ(decoder.InputCount, k.Inputs);
        EXPECT_EQ(decoder.Low, k.RangeLow);
        EXPECT_EQ(decoder.High, k.RangeHigh);
        // By now the script has changed both the texts and the input count, so equal bytes show
        // that Cancel discarded them all.
        if (k.Result == mrCancel) {
            EXPECT_EQ(Record(decoder), before);
        }
    }
}

TEST(AddressDecoder, HintShowsTheRange) {
    LanguageScope german(0);
    auto c = CreateComponent(QStringLiteral("TBTAdressdekoder"));
    auto& decoder = dynamic_cast<TBTAdressdekoder&>(*c);
    decoder.Number = 2;
    decoder.Low = 0x378;
    decoder.High = 0xFFFF;
    // The range follows the caption as its own line, each end as "h" and four digits, so 0x378
    // gets a leading zero.
    EXPECT_EQ(decoder.GetHint(), QStringLiteral("ADEC 2\rAdressdekoder\rh0378 - hFFFF"));
}

TEST(AddressDecoder, RecordEndsWithTheRangeAsRawIntegers) {
    // The default name comes from the caption in the current language and is part of the bytes
    // compared below, so the language must be set before the component is created.
    LanguageScope german(0);
    auto c = CreateComponent(QStringLiteral("TBTAdressdekoder"));
    auto& decoder = dynamic_cast<TBTAdressdekoder&>(*c);
    decoder.SetInputKind(3);
    decoder.High = 0xFF;
    // The component record with 16 inputs and one output, then low and high.
    const QByteArray expected =
        Hex("02 00  03 2c 01  03 2c 01  02 10  02 01  08"
            "  08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08  08"
            "  08  06 0d 41 64 72 65 73 73 64 65 6b 6f 64 65 72"
            "  00 00 00 00  ff 00 00 00");
    EXPECT_EQ(Record(decoder), expected);

    // Read back at a file version, from the copy buffer and as copied properties (255): the
    // range comes along; an earlier version changes nothing, since the range has no threshold.
    for (uint8_t version : {uint8_t(2), uint8_t(39), uint8_t(42), kCopyPropertiesVersion}) {
        SCOPED_TRACE(int(version));
        // Builds the record as each version has it: up to the pin counts it is the same, the pin
        // flags come in from version 3, the last flag and the name from version 40. 255 passes
        // both thresholds and so has the full layout.
        QByteArray bytes = Hex("02 00  03 2c 01  03 2c 01  02 04  02 01  08");
        // Four inputs and one output make five flags; the last one, the output's, is set, which
        // the check on Inverted relies on.
        if (version >= 3) bytes += Hex("08 08 08 08  09");
        if (version >= 40) bytes += Hex("08  06 04 50 6f 72 74");
        // Added without a condition, low byte first: 78 03 00 00 is 0x378.
        bytes += Hex("78 03 00 00  7f 03 00 00");
        auto copy = CreateComponent(QStringLiteral("TBTAdressdekoder"));
        ValueReader r(bytes, StreamKind::Memory, version);
        copy->ReadRecord(r);
        // The reader must stop exactly at the last byte; a field wrongly expected or skipped for
        // this version would shift the range and show up here or in its values.
        EXPECT_TRUE(r.AtEnd());
        auto& d = dynamic_cast<TBTAdressdekoder&>(*copy);
        EXPECT_EQ(d.InputCount, 4);
        EXPECT_EQ(d.Low, 0x378);
        EXPECT_EQ(d.High, 0x37F);
        EXPECT_EQ(d.Outputs[0].Inverted, version >= 3);
    }
}

TEST(AddressDecoder, DamagedRecordsAreReadErrors) {
    struct Case {
        const char* Title;
        const char* Bytes;
    };
    const char* head = "02 00  03 2c 01  03 2c 01";
    // A sound start with eight inputs. The range cases below repeat these bytes, so the range is
    // all that sets them apart from the record that loads.
    const char* pins8 = "02 08  02 01  08  08 08 08 08 08 08 08 08  08  08  06 01 41";
    const Case cases[] = {
        {"three inputs", "02 03  02 01  08  08 08 08  08  08  06 01 41  00 00 00 00  00 00 00 00"},
        {"the high end cut short",
         "02 08  02 01  08  08 08 08 08 08 08 08 08  08  08  06 01 41  00 00 00 00  ff 00"},
        {"a negative low end",
         "02 08  02 01  08  08 08 08 08 08 08 08 08  08  08  06 01 41  ff ff ff ff  00 00 00 00"},
        {"a high end above 65535",
         "02 08  02 01  08  08 08 08 08 08 08 08 08  08  08  06 01 41  00 00 00 00  00 00 01 00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        auto c = CreateComponent(QStringLiteral("TBTAdressdekoder"));
        // Three inputs match none of the four kinds. 00 00 01 00 is 65536, the first value past
        // the limit, and ff ff ff ff reads as -1.
        ValueReader r(Hex(head) + Hex(k.Bytes), StreamKind::Memory, 42);
        EXPECT_THROW(c->ReadRecord(r), StreamError);
    }
    // The same record with a sound range loads.
    auto c = CreateComponent(QStringLiteral("TBTAdressdekoder"));
    ValueReader r(Hex(head) + Hex(pins8) + Hex("00 00 00 00  ff ff 00 00"), StreamKind::Memory, 42);
    EXPECT_NO_THROW(c->ReadRecord(r));
    EXPECT_EQ(dynamic_cast<TBTAdressdekoder&>(*c).High, 0xFFFF);
    // Every shorter piece of that record is refused.
    const QByteArray whole = Hex(head) + Hex(pins8) + Hex("00 00 00 00  ff ff 00 00");
    // Cuts the record at each length from 0 to one byte short of the whole. At version 42 no field
    // is optional, so no cut may pass for a complete record. Each try gets a new component,
    // untouched by the one before.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        auto cut = CreateComponent(QStringLiteral("TBTAdressdekoder"));
        ValueReader shorter(whole.left(n), StreamKind::Memory, 42);
        EXPECT_THROW(cut->ReadRecord(shorter), StreamError) << n << " bytes";
    }
}

TEST(AddressDecoder, CopiedPropertiesCarryTheRange) {
    // Two decoders selected, the first one's page confirmed and its properties copied: the
    // second takes the range and the input count and keeps its place.
    LanguageScope german(0);
    ScriptedHost dialog;
    dialog.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Eingänge")).SetItemIndex(3);
        page.Get<TRangeProp>(QStringLiteral("Adressbereich [hex]"))
            .SetTexts(QStringLiteral("0300"), QStringLiteral("03ff"));
        return mrOk;
    };
    SetSharedPropertyDialog(&dialog);
    // Declared before the sheet, which keeps a pointer to it, so it is destroyed after the sheet.
    RecordingHost host;
    // Agrees to the question the sheet asks during ShowSelectedProperties; the check on Questions
    // makes sure that it was asked exactly once.
    host.Answer = true;
    TPlatine sheet(&host);
    auto& first = CircuitBuilder::Add<TBTAdressdekoder>(sheet, QPoint(0, 0));
    auto& second = CircuitBuilder::Add<TBTAdressdekoder>(sheet, QPoint(800, 400));
    first.SetSelected(true);
    second.SetSelected(true);
    sheet.ShowSelectedProperties();
    SetSharedPropertyDialog(nullptr);
    ASSERT_EQ(host.Questions.size(), 1);
    // The first decoder got its values from the page, the second from the copy; both must end up
    // the same.
    for (TBTAdressdekoder* d : {&first, &second}) {
        EXPECT_EQ(d->InputCount, 16);
        EXPECT_EQ(d->Low, 0x300);
        EXPECT_EQ(d->High, 0x3FF);
    }
    // The record also holds the position, so a copy that took over all of it would have moved the
    // second decoder to 0, 0.
    EXPECT_EQ(QPoint(second.X, second.Y), QPoint(800, 400));
}
