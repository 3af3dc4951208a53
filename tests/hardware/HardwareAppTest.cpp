#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/AppFixture.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareExamples.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/CardCalls.h"
#include "platform/PortAccess.h"
#include "support/FakePorts.h"
#include "support/MediumWait.h"

// The quick search's "Hardware" keys place a hardware component that the copy buffer carries.
TEST_F(AppTest, AHardwareKeyAddsAComponentWithANewInterfaceOfThatClass) {
    InterfaceRegistry& program = ProgramInterfaces();
    if (!program.Knows(QStringLiteral("TTestInterface"))) program.Register<TTestInterface>(QStringLiteral("TTestInterface"));
    AppLinks links;
    links.Hardware = CreateHardwareLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    w.FirstShow();
    w.CopyBuffer() = QByteArray("the user's copy");
    w.AddComponentOfKey(QStringLiteral("HardwareTTestInterface"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();

    std::vector<const TBTHardware*> placed;
    for (const auto& o : w.MainSheet().Objects())
        if (const auto* hw = dynamic_cast<const TBTHardware*>(o.get())) placed.push_back(hw);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->InterfaceClassName(), QStringLiteral("TTestInterface"));
    EXPECT_EQ(placed[0]->InputCount, 8);
    EXPECT_EQ(placed[0]->Number, 1);
    ValueReader r(w.CopyBuffer(), StreamKind::Memory, kFormatVersion);
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(r.ReadString(), QStringLiteral("TBTHardware"));

    // An interface class nobody built adds nothing.
    const int before = w.MainSheet().ObjectCount();
    w.AddComponentOfKey(QStringLiteral("HardwareTNoSuchInterface"));
    EXPECT_EQ(w.MainSheet().ObjectCount(), before);
}

namespace {

// A card that asks for three ports from its address when it starts.
class TThreePortCard : public TTestInterface {
public:
    explicit TThreePortCard(uint16_t base) {
        address = base;
        applyAddress();
    }
    int requestPortAccess() override { return NT40().setPortAccess(address, uint16_t(address + 2), true); }
};

}  // namespace

// The main window brackets a start's preparation for the hardware: the ranges refused while the
// components start are named together, in one message, once every component has started.
TEST_F(AppTest, ThePortsRefusedInAStartAreNamedOnceInOneMessage) {
    FakeParports parports;
    FakeRawPorts raw;
    SystemPortBackend backend{parports, raw, [] { return std::vector<PortRange>{}; }};
    NT40().Reset();
    SetPortBackend(&backend);
    AppLinks links;
    links.Hardware = CreateHardwareLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    std::vector<QString> messages;
    NT40().OnRefused = [&](const std::vector<RefusedGrant>& refusals) {
        messages.push_back(PortAccessRefusedText(refusals));
    };
    AddHardware(w.MainSheet(), std::make_unique<TThreePortCard>(0x0080), QPoint(400, 200));
    AddHardware(w.MainSheet(), std::make_unique<TThreePortCard>(0x0090), QPoint(400, 1400));
    runAnswer = true;
    w.StartSimulation();
    const bool started = SimRunning;
    w.SB_StopClick();
    window.reset();
    NT40().Reset();
    SetPortBackend(nullptr);

    EXPECT_TRUE(started);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("0080h")) &&
                messages[0].contains(QStringLiteral("0090h")))
        << messages[0].toStdString();
}

namespace {

// A card whose stop makes one call of its maker's library, which returns only once the test
// lets it.
class TCardClosedLate : public TTestInterface {
public:
    const char* ClassName() const override { return "TCardClosedLate"; }
    void SimStop() override {
        TTestInterface::SimStop();
        CardCalls::Make("late.so", "CloseLate", 0, [this] {
            std::unique_lock<std::mutex> lock(gate);
            opened.wait(lock, [this] { return open; });
            return 1;
        });
    }
    void Open() {
        {
            const std::lock_guard<std::mutex> guard(gate);
            open = true;
        }
        opened.notify_all();
    }
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
};

}  // namespace

// The user stops a run in which one card's stop does not return: the stop ends once the call's
// bound has passed, the other card is stopped, and the user is told which card and which call
// (in a warning, not in the error output only). The card gets no call at the next start.
TEST_F(AppTest, AStopWhoseCardDoesNotAnswerEndsAndTellsTheUser) {
    using namespace std::chrono_literals;
    SetMakersCallBound(1000ms);
    AppLinks links;
    links.Hardware = CreateHardwareLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    QStringList warnings;
    SetDriverMissingPresenter([&](const QString&, const QString& text) { warnings << text; });
    auto late = std::make_unique<TCardClosedLate>();
    TCardClosedLate& card = *late;
    TBTHardware& lateCard = AddHardware(w.MainSheet(), std::move(late), QPoint(400, 200));
    TBTHardware& other = AddHardware(w.MainSheet(), std::make_unique<TTestInterface>(), QPoint(400, 1400));
    runAnswer = true;
    w.StartSimulation();
    EXPECT_TRUE(SimRunning);
    w.SB_StopClick();
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(lateCard.LeftBehind());
    EXPECT_FALSE(other.LeftBehind());
    EXPECT_FALSE(other.Interface()->running);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Testschnittstelle (TEST1)")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("CloseLate"))) << warnings[0].toStdString();
    // Started again: the card left behind is not started.
    w.StartSimulation();
    EXPECT_TRUE(SimRunning);
    EXPECT_FALSE(card.running);
    EXPECT_TRUE(other.Interface()->running);
    w.SB_StopClick();

    card.Open();
    EXPECT_TRUE(WaitFor([&] { return !lateCard.CallUnderWay(); }, 30000));
    window.reset();
    SetDriverMissingPresenter({});
    SetMakersCallBound(std::chrono::milliseconds(kMakersCallBoundMs));
}
