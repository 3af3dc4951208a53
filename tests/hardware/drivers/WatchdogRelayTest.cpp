// The relay card with watchdog: the relay byte and its strobe pulse, repeated whenever more than
// 5 ms passed, the 2 ms strobe wait set aside while the circuit steps on, and the mains inputs.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/drivers/WatchdogRelay.h"

namespace {

constexpr int H = ComponentBench::H, L = ComponentBench::L;

// A relay card at 0378 on a bench whose clock moves only when the test moves it.
struct WatchdogBench {
    LoggedPorts ports;
    ComponentBench bench{QStringLiteral("TBTWatchdogRelaiskarte")};
    TIOInterface& in = InterfaceOf(bench);

    WatchdogBench() {
        SetAddress(in, 0x378);
        for (int r = 1; r <= 8; ++r) bench.Level(QStringLiteral("R%1").arg(r), r == 1 || r == 3 ? H : L);
    }
};

}  // namespace

TEST(WatchdogRelay, TheByteAndAStrobePulseWhenMoreThan5msPassedChangedOrNot) {
    WatchdogBench w;
    w.ports.answers[0x379] = 0x00;
    w.bench.Start();
    w.ports.Take();
    // Within 5 ms of the start nothing is written, the inputs are read in every step.
    w.bench.Time().AdvanceMs(5);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"inb(379)=0"}));
    // 6 ms: the byte and the strobe up; the strobe's wait is set aside while the inputs are read.
    w.bench.Time().AdvanceMs(1);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(378,5)", "outb(37A,1)", "inb(379)=0"}));
    EXPECT_TRUE(w.in.ports[0]->busy);
    // The strobe stays up for 2 ms, then goes down.
    w.bench.Time().AdvanceMs(1);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"inb(379)=0"}));
    w.bench.Time().AdvanceMs(1);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(37A,0)", "inb(379)=0"}));
    EXPECT_FALSE(w.in.ports[0]->busy);
    // Steps within 5 ms of that write: no write. A step 6 ms after it writes again, although no
    // relay changed.
    w.bench.Time().AdvanceMs(3);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"inb(379)=0"}));
    w.bench.Time().AdvanceMs(1);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(378,5)", "outb(37A,1)", "inb(379)=0"}));
    w.bench.Time().AdvanceMs(2);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(37A,0)", "inb(379)=0"}));
    w.bench.Stop();
}

TEST(WatchdogRelay, TheIntervalHoldsAcrossTheWrapOfTheTickCount) {
    WatchdogBench w;
    // 2^32 - 3 ms: the tick count wraps 3 ms after the start.
    w.bench.Time().AdvanceMs((int64_t(1) << 32) - 3);
    w.bench.Start();
    w.ports.Take();
    w.bench.Time().AdvanceMs(5);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take().size(), 1) << "5 ms: no write";
    w.bench.Time().AdvanceMs(1);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take().first(), QStringLiteral("outb(378,5)"));
    w.bench.Stop();
}

TEST(WatchdogRelay, AStopDuringTheStrobeWaitEndsTheStepAndTouchesNothingMore) {
    WatchdogBench w;
    w.ports.answers[0x379] = 0x00;
    w.bench.Start();
    w.bench.Time().AdvanceMs(6);
    w.ports.Take();
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(378,5)", "outb(37A,1)", "inb(379)=0"}));
    ASSERT_TRUE(w.in.ports[0]->busy) << "the strobe's wait is set aside";
    // The stop comes while the strobe waits: the step ends without the strobe going down.
    w.bench.Stop();
    EXPECT_EQ(w.ports.Take(), QStringList());
    EXPECT_FALSE(w.in.ports[0]->busy);
    // Nor does the next run go on with it: its first step past 5 ms begins a write of its own.
    w.bench.Time().AdvanceMs(2);
    w.bench.Start();
    w.ports.Take();
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"inb(379)=0"}));
    w.bench.Time().AdvanceMs(6);
    w.bench.Step();
    EXPECT_EQ(w.ports.Take(), QStringList({"outb(378,5)", "outb(37A,1)", "inb(379)=0"}));
    w.bench.Stop();
    EXPECT_EQ(w.ports.Take(), QStringList());
}

TEST(WatchdogRelay, MainsInputsFromTheStatusRegister) {
    struct Case {
        uint8_t status;
        bool e1, e2, e3, e4;
    };
    const Case cases[] = {{0x00, false, false, true, false},
                          {0xB8, true, true, false, true},
                          {0x20, true, false, true, false},
                          {0x80, false, false, false, false}};
    WatchdogBench w;
    w.bench.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        w.ports.answers[0x379] = c.status;
        w.bench.Step();
        EXPECT_EQ(w.bench.High(QStringLiteral("E1")), c.e1);
        EXPECT_EQ(w.bench.High(QStringLiteral("E2")), c.e2);
        EXPECT_EQ(w.bench.High(QStringLiteral("E3")), c.e3);
        EXPECT_EQ(w.bench.High(QStringLiteral("E4")), c.e4);
    }
    w.bench.Stop();

    // Address 0: no port access at all.
    SetAddress(w.in, 0);
    w.bench.Start();
    w.ports.Take();
    w.bench.Time().AdvanceMs(100);
    w.bench.Step(3);
    EXPECT_TRUE(w.ports.Take().isEmpty());
    w.bench.Stop();
}

TEST(WatchdogRelay, TheAddressRowAndTheInputIdsOfEachLanguage) {
    ScriptedDialog dialog;
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        TWatchdogRel in;
        QStringList ids;
        for (int k = 0; k < in.componentOutputCount(); ++k) ids << in.getOutputPinId(k);
        EXPECT_EQ(ids, language == 0 ? QStringList({"E1", "E2", "E3", "E4"})
                                     : QStringList({"I1", "I2", "I3", "I4"}));
        if (language != 0) continue;
        Configure(
            in, dialog,
            [](PropertyPage& page) {
                EXPECT_TRUE(page.Find(QStringLiteral("LPT1=0378 LPT2=0278 LPT3=03BC")));
                page.Get<TEditProp>(QStringLiteral("Adresse [LPT]")).SetText(QStringLiteral("0378"));
            },
            mrOk);
        EXPECT_EQ(in.address, 0x378);
        EXPECT_EQ(in.ports[1]->address, 0x378);
        LoggedPorts ports;
        in.SimStart();
        EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x378, 0x37A}));
        in.SimStop();
    }
}
