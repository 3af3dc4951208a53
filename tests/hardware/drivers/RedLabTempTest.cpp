// The RedLab TEMP module against the stand-in of its vendor library: temperatures once a second
// from a second after the start, the channels of the pins, unit and filter, and output lines
// written only when their level changed, also across runs.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/RedLabTemp.h"
#include "hardware/stubs/StubAccess.h"

namespace {

struct RedLabTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    StubLibrary stub{CBW32Library(), StubFolder()};
    FakeClock clock;
    DriverWarnings warnings;
    TPMD_Temp in;

    RedLabTest() {
        SetCurrentClock(&clock);
        // A wait takes a millisecond per round.
        for (const auto& port : in.ports) port->OnWait = [this] { clock.AdvanceMs(1); };
    }
    ~RedLabTest() override { SetCurrentClock(nullptr); }

    QStringList StepAfter(int ms) {
        clock.AdvanceMs(ms);
        stub.TakeLog();
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

}  // namespace

TEST_F(RedLabTest, TemperaturesAreReadOnceASecondFromASecondAfterTheStart) {
    in.SimStart();
    EXPECT_TRUE(warnings.Take().isEmpty());
    // Each step waits 2 ms after the digital lines.
    EXPECT_EQ(CallsOf(StepAfter(998), "cbTIn"), QStringList());  // 998 ms after the start
    stub.Script("cbTIn", 21.5);
    QStringList reading;
    for (int channel : {0, 1, 2, 3, 4, 5, 6, 7, 128, 129}) reading << QStringLiteral("cbTIn(0,%1,0,&,0)").arg(channel);
    EXPECT_EQ(CallsOf(StepAfter(0), "cbTIn"), reading);  // 1000 ms
    EXPECT_EQ(in.ports[0]->pins[0]->value, 21.5L);
    EXPECT_EQ(in.ports[0]->pins[8]->id, QStringLiteral("CJC0"));
    EXPECT_EQ(CallsOf(StepAfter(398), "cbTIn"), QStringList());  // 400 ms after the reading
    EXPECT_EQ(CallsOf(StepAfter(596), "cbTIn").size(), 0);       // 998 ms
    EXPECT_EQ(CallsOf(StepAfter(0), "cbTIn").size(), 10);        // 1000 ms
    in.SimStop();
}

TEST_F(RedLabTest, APinInKelvinWithTheFilterIsReadWithUnitCode2AndOptionWord1024) {
    OwnDialogAnswers pinDialog;
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Einheit")).SetItemIndex(2);
        page.Get<TCheckProp>(QStringLiteral("Filter")).SetChecked(true);
        return mrOk;
    };
    TPin& t3 = *in.ports[0]->pins[3];
    EXPECT_TRUE(in.configurePin(t3));
    EXPECT_EQ(pinDialog.captions, QStringList{"Temperatur 3"});
    EXPECT_EQ(t3.userInts[1], 2);
    EXPECT_EQ(t3.userInts[2], 1024);

    // Unchecked again: no option word.
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TCheckProp>(QStringLiteral("Filter")).SetChecked(false);
        return mrOk;
    };
    TPin& t4 = *in.ports[0]->pins[4];
    t4.userInts[2] = 1024;
    EXPECT_TRUE(in.configurePin(t4));
    EXPECT_EQ(t4.userInts[2], 0);

    in.SimStart();
    const QStringList reading = CallsOf(StepAfter(1000), "cbTIn");
    EXPECT_EQ(reading.value(3), QStringLiteral("cbTIn(0,3,2,&,1024)"));
    EXPECT_EQ(reading.value(4), QStringLiteral("cbTIn(0,4,0,&,0)"));
    in.SimStop();
}

TEST_F(RedLabTest, AnOutputLineIsConfiguredOnOkAndAConstantLevelIsWrittenOnceAcrossRuns) {
    OwnDialogAnswers pinDialog;
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Richtung")).SetItemIndex(1);
        return mrOk;
    };
    TPin& io3 = *in.ports[1]->pins[3];
    ASSERT_EQ(io3.id, QStringLiteral("IO3"));
    EXPECT_TRUE(in.configurePin(io3));
    EXPECT_EQ(in.componentInputCount, 0);

    ScriptedDialog dialog;
    stub.TakeLog();
    ASSERT_EQ(Configure(in, dialog, [] {}, mrOk), mrOk);
    EXPECT_EQ(in.componentInputCount, 1);
    EXPECT_EQ(in.getInputPinId(0), QStringLiteral("IO3"));
    EXPECT_EQ(CallsOf(stub.TakeLog(), "cbDConfigBit").value(3), QStringLiteral("cbDConfigBit(0,1,3,1)"));

    in.setValue(0, 5.0L);
    in.SimStart();
    EXPECT_EQ(CallsOf(StepAfter(1), "cbDBitOut"), QStringList{"cbDBitOut(0,1,3,1)"});
    EXPECT_EQ(CallsOf(StepAfter(1), "cbDBitOut"), QStringList());
    // The input lines are read every step.
    EXPECT_EQ(CallsOf(StepAfter(1), "cbDBitIn").size(), 7);
    in.SimStop();
    in.SimStart();
    EXPECT_EQ(CallsOf(StepAfter(1), "cbDBitOut"), QStringList());
    in.setValue(0, 0.0L);
    EXPECT_EQ(CallsOf(StepAfter(1), "cbDBitOut"), QStringList{"cbDBitOut(0,1,3,0)"});
    in.SimStop();
}
