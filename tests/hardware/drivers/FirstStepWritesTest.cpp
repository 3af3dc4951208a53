// The write-on-change drivers whose Parts have every output written in a run's first exchange,
// after a run that left an output at one level, started with the circuit at another: the first
// exchange writes what the circuit gives now, whatever the pins held before the start or the
// port's last word was (against the stand-in of each maker's library or control).
#include <gtest/gtest.h>

#include <functional>

#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/BmcPio.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/Libadx.h"
#include "hardware/drivers/Phidgets.h"
#include "hardware/stubs/StubAccess.h"

namespace {

struct FirstStepWritesTest : ::testing::Test {
    HardwareLanguage german{0};
    StubFolderScope folder{StubFolder()};
    StubLibrary phidgets{VendorLibraryNamed("phidget20.dll"), StubFolder()};
    StubLibrary cbw32{CBW32Library(), StubFolder()};
    FakeDispatch fake;
    SteppingClock clock;
    DriverWarnings warnings;
};

// The lines of `log` that start with `prefix`.
QStringList Starting(const QStringList& log, const char* prefix) {
    QStringList lines;
    for (const QString& line : log)
        if (line.startsWith(QLatin1String(prefix))) lines << line;
    return lines;
}

// A LIBADX interface with function `function` on index 2, range or line 1, whose pin ended the
// run before at `before` and is `now` in this run: the calls of this run starting with `call`.
// A run lasts until the port's turn has come (every 101st step).
QStringList LibadxFirstWrites(FakeDispatch& fake, int function, Extended before, Extended now,
                              const char* call) {
    TBMC_LIBADX in;
    in.device = QStringLiteral("dev");
    in.port().SetFunction(function);
    in.port().index = 2;
    in.port().rangeOrLine = 1;
    in.rebuildPinList();
    TPin& pin = *in.port().pins.front();
    const auto run = [&in] {
        for (int i = 0; i < 101; ++i) in.MachEsJetzt();
        in.SimStop();
    };
    pin.value = before;
    in.SimStart();
    run();
    in.SimStart();
    pin.value = now;
    fake.Take();
    run();
    return Starting(fake.TakeCalls(), call);
}

void SetPioDirections(TBMCMEMPIO& in, uint8_t word) {
    in.directionWord = word;
    in.applyAddress();
    in.rebuildPinList();
}

}  // namespace

TEST_F(FirstStepWritesTest, TheFirstExchangeOfARunWritesWhatTheCircuitGivesNow) {
    struct Row {
        const char* device;
        // The run before, the start, the circuit's value set as the first step sets it, the
        // run's first exchange; the writes of the output in question.
        std::function<QStringList(FirstStepWritesTest&)> firstWrites;
        QStringList expected;
    };
    const Row rows[] = {
        {"Phidgets InterfaceKit: output 2 high before, low now",
         [](FirstStepWritesTest& t) {
             TPhidgets_IFK in;
             LoadPhidget20();
             TPin& pin = *in.outputPort->pins[2];
             pin.value = 5.0L;
             in.SimStart();
             in.MachEsJetzt();
             in.SimStop();
             in.SimStart();
             pin.value = 0.0L;
             t.phidgets.TakeLog();
             in.MachEsJetzt();
             in.SimStop();
             return Starting(t.phidgets.TakeLog(), "CPhidgetInterfaceKit_setOutputState(7,2,");
         },
         {"CPhidgetInterfaceKit_setOutputState(7,2,0)"}},
        {"LIBADX line output: high before, low now",
         [](FirstStepWritesTest& t) { return LibadxFirstWrites(t.fake, 5, 5.0L, 0.0L, "put 20("); },
         {"put 20(i4 2, i4 1, b false)"}},
        {"LIBADX analogue output: 6 V before, 5 V now",
         [](FirstStepWritesTest& t) { return LibadxFirstWrites(t.fake, 1, 6.0L, 5.0L, "put 16("); },
         {"put 16(i4 2, i4 1, r4 5)"}},
        {"meM-PIO port A: an input in the run before, an output at 0 now",
         [](FirstStepWritesTest& t) {
             TBMCMEMPIO in;
             in.address = 1;
             SetPioDirections(in, 0x80 | 0x10);
             in.SimStart();
             in.MachEsJetzt();
             in.SimStop();
             SetPioDirections(in, 0x80);
             in.SimStart();
             t.fake.Take();
             in.MachEsJetzt();
             in.SimStop();
             return Starting(t.fake.TakeCalls(), "put 14(i2 1,");
         },
         {"put 14(i2 1, i4 0)"}},
        {"PMD-1024 port A: an input in the run before, an output at 0 now",
         [](FirstStepWritesTest& t) {
             std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QStringLiteral("TPMD1024"));
             TIOPort& a = PortNamed(*in, QStringLiteral("Digital Port A"));
             a.setInputFlag(true);
             in->SimStart();
             in->MachEsJetzt();
             in->SimStop();
             a.setInputFlag(false);
             SetPinWord(a, 0);
             in->SimStart();
             t.cbw32.TakeLog();
             in->MachEsJetzt();
             in->SimStop();
             return Starting(t.cbw32.TakeLog(), "cbDOut(0,10,");
         },
         {"cbDOut(0,10,0)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        // As lines of text, so that a failure shows the calls.
        EXPECT_EQ(r.firstWrites(*this).join(QLatin1Char('\n')).toStdString(),
                  r.expected.join(QLatin1Char('\n')).toStdString());
    }
    EXPECT_EQ(warnings.Take(), QStringList());
}
