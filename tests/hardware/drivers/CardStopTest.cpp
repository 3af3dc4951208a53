// A stop whose call into one card's maker's library does not return: the other cards are still
// switched off and closed, the card is left behind and named, and it gets no further call. And a
// close asked for while the circuit runs: no step calls a library any more, the stop's calls are
// still made. Run against the stand-ins on the projects of the whole-program cases
// "robo_quancom" (a ROBO Interface beside a relay card whose relays are on until the stop) and
// "labjack_phidgets_loopback" (a LabJack U3 and an InterfaceKit, both called in every step).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/CardCalls.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/CloseBySignal.h"
#include "support/MediumWait.h"

namespace {

using namespace std::chrono_literals;

// A bound far below the stand-in's hold, and far above a call that returns.
constexpr auto kShortBound = 1000ms;
constexpr long kHoldMs = 6000;

struct ShortCallBound {
    ShortCallBound() { SetMakersCallBound(kShortBound); }
    ~ShortCallBound() { SetMakersCallBound(std::chrono::milliseconds(kMakersCallBoundMs)); }
};

// Every stand-in appends its calls to one file, so that their order across libraries shows.
struct SharedCallLog {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("calls.log"));
    SharedCallLog() { qputenv("ZEN_STUB_LOG", QFile::encodeName(path)); }
    ~SharedCallLog() { qunsetenv("ZEN_STUB_LOG"); }
    QStringList Lines() const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

}  // namespace

TEST(CardStop, ACallThatDoesNotReturnLeavesItsCardBehindWhileTheOthersAreSwitchedOffAndClosed) {
    const struct {
        const char* what;
        const char* held;
        bool roboHeld;  // else the relay card's library holds the call
        QStringList relays;
        QStringList robo;
    } rows[] = {
        {"the ROBO Interface's transfer does not stop",
         "StopFtTransferArea",
         true,
         {"QAPIExtWriteDO8(16,0,0,0)", "QAPIExtCloseCard(16)"},
         {"StopFtTransferArea(0)"}},
        {"the relay card's last write does not return",
         "QAPIExtWriteDO8",
         false,
         {"QAPIExtWriteDO8(16,0,0,0)"},
         {"StopFtTransferArea(0)", "CloseFtDevice(0)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const SharedCallLog shared;
        const ShortCallBound bound;
        const DriverWarnings told;
        StubFolderScope folder(StubFolder());
        const StubLibrary robo(VendorLibraryNamed("FTLib.dll"), StubFolder());
        const StubLibrary relays(VendorLibraryNamed("QLIB32.dll"), StubFolder());
        const StubLibrary& held = row.roboHeld ? robo : relays;
        TPlatine sheet;
        LoadExample(QStringLiteral("ROBO.prj"), sheet, E2eFixtureFolder());
        const std::vector<TBTHardware*> cards = All<TBTHardware>(sheet);
        ASSERT_EQ(cards.size(), 2u);
        TBTHardware& roboCard = *cards[0];
        TBTHardware& relayCard = *cards[1];
        TBTHardware& heldCard = row.roboHeld ? roboCard : relayCard;

        sheet.PrepareSimulation();
        for (int i = 0; i < 5; ++i) sheet.SimStep();
        ASSERT_TRUE(relays.TakeLog().contains(QStringLiteral("QAPIExtWriteDO8(16,0,255,0)")));
        robo.TakeLog();
        held.Hold(row.held, kHoldMs);

        QElapsedTimer stopping;
        stopping.start();
        sheet.StopComponents();
        EXPECT_LT(stopping.elapsed(), kHoldMs / 2) << "the stop waited for the held call";
        EXPECT_EQ(relays.TakeLog(), row.relays);
        EXPECT_EQ(robo.TakeLog(), row.robo);
        EXPECT_TRUE(heldCard.LeftBehind());
        EXPECT_FALSE((row.roboHeld ? relayCard : roboCard).LeftBehind());
        // The relays drop before any card's stop, the held one's too.
        const QStringList order = shared.Lines();
        EXPECT_LT(order.lastIndexOf(QStringLiteral("QAPIExtWriteDO8(16,0,0,0)")),
                  order.lastIndexOf(QStringLiteral("StopFtTransferArea(0)")));
        // The user is told which card and which call.
        const QStringList texts = TakeCardsLeftBehind();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(heldCard.Interface()->name)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromLatin1(row.held))) << texts[0].toStdString();
        EXPECT_TRUE(EndIsForced());

        // A card left behind gets no further call: not at the next start, in a step, at its
        // stop, nor from its configuration; the other card goes on.
        sheet.PrepareSimulation();
        for (int i = 0; i < 5; ++i) sheet.SimStep();
        sheet.StopComponents();
        const QStringList again = row.roboHeld ? robo.TakeLog() : relays.TakeLog();
        EXPECT_TRUE(again.isEmpty()) << again.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE((row.roboHeld ? relays.TakeLog() : robo.TakeLog()).isEmpty());
        EXPECT_EQ(heldCard.ShowProperties(), mrCancel);
        EXPECT_EQ(told.captions.size(), 1);
        EXPECT_TRUE(heldCard.GetHint().contains(QString::fromLatin1(row.held)));

        // The held call ends on the card's own thread before the library may go.
        EXPECT_TRUE(WaitFor([&] { return !heldCard.CallUnderWay(); }, 30000));
    }
}

TEST(CardStop, OnceACloseIsAskedForNoStepCallsItsLibraryAndTheStopStillCallsIt) {
    StubFolderScope folder(StubFolder());
    const StubLibrary ud(VendorLibraryNamed("LabJackUD.dll"), StubFolder());
    const StubLibrary phidgets(VendorLibraryNamed("phidget20.dll"), StubFolder());
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QStringLiteral("LabJack Phidgets.prj"), sheet, E2eFixtureFolder());
    qputenv("ZEN_STUB_PHIDGET_COUNTS", "8,8,8");
    sheet.PrepareSimulation();
    qunsetenv("ZEN_STUB_PHIDGET_COUNTS");
    for (int i = 0; i < 20; ++i) sheet.SimStep();
    EXPECT_FALSE(CallsOf(ud.TakeLog(), "GoOne").isEmpty());
    EXPECT_FALSE(phidgets.TakeLog().isEmpty());

    // The signal came; the window has not read it yet.
    NoteCloseSignal();
    for (int i = 0; i < 20; ++i) sheet.SimStep();
    EXPECT_EQ(ud.TakeLog(), QStringList());
    EXPECT_EQ(phidgets.TakeLog(), QStringList());
    sheet.StopComponents();
    EndClosingBySignal();
    EXPECT_EQ(ud.TakeLog(), QStringList({"ePut(1,1000,1000,0,0)"}));
    EXPECT_EQ(CallsOf(phidgets.TakeLog(), "CPhidgetInterfaceKit_close"),
              QStringList({"CPhidgetInterfaceKit_close(7)"}));
}
