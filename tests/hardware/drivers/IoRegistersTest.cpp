// The register interfaces: one transfer in the step of a falling clock edge, against a logged
// port space.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/IoRegisters.h"
#include "hardware/drivers/PortTestTools.h"

namespace {
constexpr int H = ComponentBench::H, L = ComponentBench::L, Open = ComponentBench::Open;
}  // namespace

TEST(IoRegisters, OneTransferInTheStepOfAFallingClockEdge) {
    struct Case {
        const char* oldName;
        uint16_t address;
        std::vector<int> clock;        // the clock level of each step
        std::vector<QStringList> ops;  // the accesses of each step
        uint16_t shown;                // a reading register's outputs after the last step
    };
    const QStringList none;
    const Case cases[] = {
        {"TBTPort_W", 0x300, {L, H, L, L}, {none, none, {"outb(300,81)"}, none}, 0},
        {"TBTPort_W", 0x300, {H, L, H, L}, {none, {"outb(300,81)"}, none, {"outb(300,81)"}}, 0},
        // An unconnected clock reads high and never falls.
        {"TBTPort_W", 0x300, {Open, Open, Open}, {none, none, none}, 0},
        {"TBTPort16_W", 0x300, {L, H, L}, {none, none, {"outw(300,8000)"}}, 0},
        {"TBTPort_R", 0x378, {L, H, L, L}, {none, none, {"inb(378)=A5"}, none}, 0xA5},
        {"TBTPort16_R", 0x310, {L, H, L}, {none, none, {"inw(310)=5AA5"}}, 0x5AA5},
        // Below 255 the edges are used up without any access; the outputs stay 0.0.
        {"TBTPort_W", 0x0FE, {H, L}, {none, none}, 0},
        {"TBTPort_R", 0, {H, L}, {none, none}, 0},
        {"TBTPort16_W", 0, {H, L}, {none, none}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QString::fromLatin1(c.oldName)).arg(c.address, 0, 16).toStdString());
        LoggedPorts ports;
        ports.answers = {{c.address, 0xA5}, {uint16_t(c.address + 1), 0x5A}};
        ComponentBench bench(QString::fromLatin1(c.oldName));
        SetAddress(InterfaceOf(bench), c.address);
        const int dataInputs = bench.C().InputCount - 1;
        // A byte register gets D0 and D7 high, a word register D15 alone.
        for (int i = 0; i < dataInputs; ++i)
            bench.Level(i, (dataInputs == 8 && (i == 0 || i == 7)) || (dataInputs == 16 && i == 15) ? H : L);
        const int clock = bench.InputIndex(QStringLiteral("|CK"));
        bench.Start();
        // Nor is access asked for such a register: asked for, one of the computer's own ports
        // would be refused, and the refusal told, at every start.
        if (c.address < 255) {
            EXPECT_TRUE(NT40().Refusals().empty());
        }
        ports.Take();
        for (size_t step = 0; step < c.clock.size(); ++step) {
            bench.Level(clock, c.clock[step]);
            bench.Step();
            EXPECT_EQ(ports.Take(), c.ops[step]) << "step " << step;
        }
        for (int bit = 0; bit < bench.C().OutputCount; ++bit)
            EXPECT_EQ(bench.High(QStringLiteral("D%1").arg(bit)), bool((c.shown >> bit) & 1)) << bit;
        bench.Stop();
    }
}

TEST(IoRegisters, TheClockStartsLowAtEveryStart) {
    LoggedPorts ports;
    ComponentBench bench(QStringLiteral("TBTPort_W"));
    SetAddress(InterfaceOf(bench), 0x300);
    bench.Start();
    bench.Level(8, H);
    bench.Step();
    bench.Stop();
    // Held high across the stop, the clock counts as rising again at the next start: no edge.
    bench.Start();
    ports.Take();
    bench.Step();
    EXPECT_TRUE(ports.Take().isEmpty());
    bench.Level(8, L);
    bench.Step();
    EXPECT_EQ(ports.Take().size(), 1);
    bench.Stop();
}

TEST(IoRegisters, PinCountsGrantsAndTheRecordKeepTheClockInput) {
    HardwareLanguage german(0);
    const struct {
        const char* cls;
        const char* inputs;
        int outputs;
        PortRange grant;
    } cases[] = {
        {"TwPort", "D0 D1 D2 D3 D4 D5 D6 D7 |CK", 0, {0x300, 0x300}},
        {"TrPort", "|CK", 8, {0x300, 0x300}},
        {"TwPort16", "D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15 |CK", 0, {0x300, 0x301}},
        {"TrPort16", "|CK", 16, {0x300, 0x301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        const auto made = NewHardware(c.cls);
        SetAddress(*made->Interface(), 0x300);
        EXPECT_EQ(PinNamesOf(made->Inputs).join(u' '), QString::fromLatin1(c.inputs));
        EXPECT_EQ(made->OutputCount, c.outputs);
        // Saved and loaded: again the clock input on top of the data inputs.
        const QByteArray record = ComponentRecord(*made);
        const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(record);
        EXPECT_EQ(PinNamesOf(back->Inputs).join(u' '), QString::fromLatin1(c.inputs));
        EXPECT_EQ(back->OutputCount, c.outputs);
        EXPECT_EQ(back->Interface()->address, 0x300);
        EXPECT_EQ(ComponentRecord(*back), record);

        // After a configuration the count is that of the data inputs and the clock.
        ScriptedDialog dialog;
        TIOInterface& in = *made->Interface();
        Configure(
            in, dialog,
            [](PropertyPage& page) {
                auto& row = page.Get<TEditProp>(QStringLiteral("Adresse [hex]"));
                EXPECT_EQ(row.Text, QStringLiteral("0300"));
                row.SetText(QStringLiteral("0310"));
            },
            mrOk);
        EXPECT_EQ(in.address, 0x310);
        EXPECT_EQ(in.componentInputCount, QString::fromLatin1(c.inputs).count(u' ') + 1);

        LoggedPorts ports;
        in.SimStart();
        ASSERT_FALSE(ports.backend.grants.empty());
        EXPECT_EQ(ports.backend.grants.back().first,
                  (PortRange{0x310, uint16_t(0x310 + c.grant.last - c.grant.first)}));
        in.SimStop();
    }
}

TEST(IoRegisters, ARecordThatTurnsTheDataLinesKeepsThemAndTheClockWhereTheComponentLooks) {
    // A write register whose data port claims to be an input port, pins and all.
    TwPort damaged;
    damaged.ports[0]->setInputFlag(true);
    damaged.rebuildPinList();
    TwPort back;
    Read(back, Record(damaged));
    EXPECT_EQ(back.componentInputCount, 9);
    EXPECT_EQ(back.componentOutputCount(), 0);
    EXPECT_EQ(back.NamedInputCount(), 9);
    EXPECT_EQ(back.getInputPinId(8), QStringLiteral("|CK"));
}
