// Cards whose ports wait inside their steps, on one sheet against the stand-ins of their
// libraries: each port keeps its rate beside the others. The clock is the test's: every step of
// the circuit takes 10 µs of it, also a step that a waiting driver runs itself.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <stdexcept>

#include "core/sheet/Platine.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/MeilhausCards.h"
#include "hardware/framework/StepFiber.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/Clock.h"

namespace {

constexpr int64_t kStepTicks = 100;  // 10 µs of the 10 MHz counter
constexpr double kSeconds = 2.0;

std::unique_ptr<TIOInterface> Card(const char* cls) {
    std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
    if (auto* single = dynamic_cast<TMESinglePortCard*>(in.get())) {
        // The ME-1400's port E, reading.
        single->port().setInputFlag(true);
        single->port().setLetter('E');
        single->rebuildPinList();
    }
    return in;
}

// The exchanges per simulated second of each port (its library call with its arguments) of
// `cards` on one sheet.
std::map<QString, double> Rates(const std::vector<const char*>& cards) {
    StubFolderScope folder(StubFolder());
    FakeClock clock;
    SetCurrentClock(&clock);
    TPlatine sheet;
    int x = 40;
    for (const char* cls : cards) {
        AddHardware(sheet, Card(cls), QPoint(x, 40));
        x += 200;
    }
    sheet.PrepareSimulation();
    const std::vector<StubLibrary> stubs = {StubLibrary(VendorLibraryNamed("ME630.dll"), StubFolder()),
                                            StubLibrary(VendorLibraryNamed("ME9x_32.dll"), StubFolder()),
                                            StubLibrary(VendorLibraryNamed("ME1400.dll"), StubFolder())};
    for (const StubLibrary& stub : stubs) stub.TakeLog();

    const int64_t begin = clock.PerfCounter();
    const int64_t end = begin + int64_t(kSeconds * 10'000'000);
    std::map<QString, double> calls;
    bool over = false;
    double seconds = 0;
    const auto finish = [&] {
        over = true;
        seconds = double(clock.PerfCounter() - begin) / 10'000'000;
        for (const StubLibrary& stub : stubs)
            for (const QString& line : stub.TakeLog()) calls[line] += 1;
        sheet.StopComponents();
    };
    const auto step = [&] {
        if (over) return;
        if (clock.PerfCounter() >= end) return finish();
        clock.AdvanceTicks(kStepTicks);
        sheet.SimStep();
    };
    // A driver that runs the circuit's steps inside its wait spends the test's time too.
    for (TBTHardware* hw : All<TBTHardware>(sheet)) {
        hw->Interface()->OnWait = step;
        for (const auto& port : hw->Interface()->ports) port->OnWait = step;
    }
    while (!over) step();
    SetCurrentClock(nullptr);
    for (auto& [call, n] : calls) n /= seconds;
    return calls;
}

}  // namespace

TEST(WaitsBesideEachOther, EveryPortKeepsAtLeastHalfItsRateAloneBesideLongAndShortWaits) {
    HardwareLanguage language{0};
    // ME-630: relays wait 50 ms, TTL and opto inputs 1 ms; ME-94: three inputs of 2 ms each;
    // ME-1400 port E: 1 ms.
    const std::vector<const char*> cards = {"TME630", "TME94", "TME1400"};
    std::map<QString, double> alone;
    for (const char* cls : cards) alone.merge(Rates({cls}));
    const std::map<QString, double> together = Rates(cards);
    const QStringList exchanges = {"_me630DIGetRelayWord(0,&)", "_me630DIGetTTLByte(0,&)",
                                   "_me630DIGetOptoByte(0,&)",  "me94DIGetByte(0,0,&)",
                                   "me94DIGetByte(0,1,&)",      "me94DIGetByte(0,2,&)",
                                   "me1400DIGetByte(0,9,&)"};
    for (const QString& call : exchanges) {
        const double a = alone.count(call) ? alone.at(call) : 0.0;
        const double t = together.count(call) ? together.at(call) : 0.0;
        RecordProperty(call.toStdString(),
                       QStringLiteral("alone %1/s, together %2/s").arg(a).arg(t).toStdString());
        std::printf("%-28s alone %8.1f/s  together %8.1f/s\n", qPrintable(call), a, t);
        EXPECT_GT(a, 10.0) << call.toStdString();
        EXPECT_GE(t, a / 2) << call.toStdString();
    }
    // The relays are exchanged at most about twenty times a second, with company or without.
    EXPECT_LE(together.at(QStringLiteral("_me630DIGetRelayWord(0,&)")), 21.0);
    EXPECT_LE(alone.at(QStringLiteral("_me630DIGetRelayWord(0,&)")), 21.0);
}

// ---------------------------------------------------------------- a wait inside a circuit's step

namespace {

// Two ports that count their steps; the first waits in its step as `wait` says.
class TTwoWaitingPorts : public TIOInterface {
public:
    TTwoWaitingPorts() {
        name = QStringLiteral("Two ports");
        addPort(std::make_unique<TTestInPort>(1));
        addPort(std::make_unique<TTestInPort>(1));
        rebuildPinList();
    }
    const char* ClassName() const override { return "TTwoWaitingPorts"; }
    TTestInPort& port(int i) const { return static_cast<TTestInPort&>(*ports[size_t(i)]); }
};

struct CircuitStep : ::testing::Test {
    FakeClock clock;
    std::unique_ptr<TBauteil> made;
    TBTHardware* hw = nullptr;
    TTwoWaitingPorts* in = nullptr;
    // What the first port's wait answered, and whether its step went on after it.
    std::vector<bool> answers;
    int after = 0;

    CircuitStep() {
        SetCurrentClock(&clock);
        InterfaceRegistry interfaces;
        interfaces.Register<TTwoWaitingPorts>(QStringLiteral("TTwoWaitingPorts"));
        made = CreateHardwareComponent(QStringLiteral("TTwoWaitingPorts"), interfaces);
        hw = static_cast<TBTHardware*>(made.get());
        in = static_cast<TTwoWaitingPorts*>(hw->Interface());
        in->port(0).OnStep = [this](TTestInPort& port) {
            const bool answer = port.delayMs(5);
            answers.push_back(answer);
            if (!answer) return;
            ++after;
        };
        // A wait inside a circuit's step never runs the circuit's steps itself. One that does
        // is failed and let run out, so that it ends even though nobody moves the clock.
        for (const auto& port : in->ports)
            port->OnWait = [this] {
                ADD_FAILURE() << "a wait ran the steps itself";
                clock.AdvanceMs(1000);
            };
        hw->SimStart();
        hw->Calculate();  // the first step: the first port begins its wait
    }
    ~CircuitStep() override {
        made.reset();
        SetCurrentClock(nullptr);
    }
};

}  // namespace

TEST_F(CircuitStep, AWaitingPortIsSetAsideWhileTheOthersStepOnAndGoesOnOnceItsTimeHasPassed) {
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMs(1);
        hw->Calculate();
    }
    EXPECT_EQ(in->port(0).Steps, 1) << "a waiting port is not entered again";
    EXPECT_TRUE(in->port(0).busy);
    EXPECT_EQ(in->port(1).Steps, 4) << "the other port steps on";
    EXPECT_TRUE(answers.empty());
    clock.AdvanceMs(2);
    hw->Calculate();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(after, 1) << "the step goes on where it waited";
    EXPECT_EQ(in->port(0).Steps, 2) << "the same step begins the next exchange";
    hw->SimStop();
    EXPECT_FALSE(in->port(0).busy);
}

TEST_F(CircuitStep, AStopOrTheInterfaceGoingAwayEndsTheWaitWithFalse) {
    hw->SimStop();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(in->port(0).busy) << "the next run finds the port free";
    hw->SimStart();
    hw->Calculate();
    EXPECT_EQ(in->port(0).Steps, 2);
    made.reset();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(after, 0);
}

TEST_F(CircuitStep, AnErrorOfAStepThatWaitedReachesTheCircuitsStep) {
    in->port(1).OnStep = [](TTestInPort& port) {
        if (port.delayMs(1)) throw std::runtime_error("device error");
    };
    clock.AdvanceMs(1);
    hw->Calculate();  // the second port begins its wait
    clock.AdvanceMs(1);
    EXPECT_THROW(hw->Calculate(), std::runtime_error);
    clock.AdvanceMs(5);
    hw->Calculate();
    EXPECT_EQ(answers, std::vector<bool>{true}) << "the other port's step is unharmed";
    hw->SimStop();
}

// ---------------------------------------------------------------- whose step a wait sets aside

namespace {

// A hardware component carrying a TTwoWaitingPorts, started, on the clock in use.
// Steps its ports itself, on its own step's stack, as a driver that serves its ports in order
// does.
class TPortsSteppedByTheInterface : public TTwoWaitingPorts {
public:
    const char* ClassName() const override { return "TPortsSteppedByTheInterface"; }
    void MachEsJetzt() override {
        for (const auto& port : ports)
            if (!port->busy) port->MachEsJetzt();
    }
};

struct TwoPortsComponent {
    std::unique_ptr<TBauteil> made;
    TBTHardware* hw = nullptr;
    TTwoWaitingPorts* in = nullptr;
    explicit TwoPortsComponent(bool interfaceStepsPorts = false) {
        InterfaceRegistry interfaces;
        interfaces.Register<TTwoWaitingPorts>(QStringLiteral("TTwoWaitingPorts"));
        interfaces.Register<TPortsSteppedByTheInterface>(QStringLiteral("TPortsSteppedByTheInterface"));
        made = CreateHardwareComponent(interfaceStepsPorts ? QStringLiteral("TPortsSteppedByTheInterface")
                                                           : QStringLiteral("TTwoWaitingPorts"),
                                       interfaces);
        hw = static_cast<TBTHardware*>(made.get());
        in = static_cast<TTwoWaitingPorts*>(hw->Interface());
    }
};

}  // namespace

TEST(WaitOnItsOwnStep, ANegativeWaitRunsItsTimeInPlaceWithoutSettingTheStepAside) {
    // The bit timing of a card: the step goes on only after the time, and nothing else steps
    // meanwhile.
    SteppingClock clock;
    TwoPortsComponent c;
    std::vector<bool> answers;
    int otherStepsDuringTheWait = -1;
    c.in->port(0).OnStep = [&](TTestInPort& port) {
        answers.push_back(port.delayMs(-5));
        otherStepsDuringTheWait = c.in->port(1).Steps;
    };
    c.hw->SimStart();
    c.hw->Calculate();
    EXPECT_EQ(answers, std::vector<bool>{true}) << "the wait ran its time within the step";
    EXPECT_EQ(otherStepsDuringTheWait, 0);
    EXPECT_FALSE(c.in->port(0).busy);
    EXPECT_EQ(c.in->port(1).Steps, 1);
    c.hw->SimStop();
}

TEST(WaitOnItsOwnStep, AWaitOfAPortOrOfItsInterfaceSetsAsideTheStepOfEitherThatItRunsOn) {
    struct Case {
        const char* what;
        bool interfaceStepsPorts;
        bool interfaceWaits;
    };
    const Case cases[] = {
        {"a port waits in its interface's step, which steps the ports itself", true, false},
        {"the interface waits in the step of one of its ports", false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        FakeClock clock;
        SetCurrentClock(&clock);
        TwoPortsComponent c(row.interfaceStepsPorts);
        TTwoWaitingPorts* const in = c.in;
        const auto ranSteps = [&clock] {
            ADD_FAILURE() << "a wait ran the steps itself";
            clock.AdvanceMs(1000);
        };
        in->OnWait = ranSteps;
        for (const auto& port : in->ports) port->OnWait = ranSteps;
        std::vector<bool> answers;
        in->port(0).OnStep = [&](TTestInPort& port) {
            answers.push_back(row.interfaceWaits ? in->delayMs(5) : port.delayMs(5));
        };
        c.hw->SimStart();
        c.hw->Calculate();
        EXPECT_TRUE(answers.empty()) << "the step is set aside";
        clock.AdvanceMs(5);
        c.hw->Calculate();
        EXPECT_EQ(answers, std::vector<bool>{true});
        c.hw->SimStop();
        c.made.reset();
        SetCurrentClock(nullptr);
    }
}

TEST(WaitOnItsOwnStep, AWaitOfAnotherPortDoesNotSetTheStepItRunsOnAside) {
    // A handler run on one port's stack (its step let the window's events in) waits on a port
    // of another interface: that wait runs the circuit's steps itself, and the port whose stack
    // it ran on goes on within its step.
    FakeClock clock;
    SetCurrentClock(&clock);
    TwoPortsComponent c;
    TTestInPort other(1);
    other.SimStart();
    int otherWaitSteps = 0;
    other.OnWait = [&] {
        ++otherWaitSteps;
        clock.AdvanceMs(1);
    };
    std::vector<bool> answers;
    c.in->port(0).OnStep = [&](TTestInPort&) { answers.push_back(other.delayMs(5)); };
    c.hw->SimStart();
    c.hw->Calculate();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(otherWaitSteps, 5);
    EXPECT_FALSE(c.in->port(0).busy);
    c.hw->Calculate();
    EXPECT_EQ(c.in->port(0).Steps, 2) << "the port's step had returned";
    c.hw->SimStop();
    other.SimStop();
    c.made.reset();
    SetCurrentClock(nullptr);
}

TEST(WaitOnItsOwnStep, AStepSetAsideEndsBeforeAnythingOfItsPortOrInterfaceGoes) {
    struct Case {
        const char* what;
        std::function<void(TwoPortsComponent&)> removePort;
    };
    const Case cases[] = {
        {"the component goes with its interface", [](TwoPortsComponent& c) { c.made.reset(); }},
        {"the interface replaces its ports", [](TwoPortsComponent& c) { c.in->clearPorts(); }},
        {"the component takes another interface",
         [](TwoPortsComponent& c) { c.hw->SetInterface(std::make_unique<TTwoWaitingPorts>()); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        FakeClock clock;
        SetCurrentClock(&clock);
        TwoPortsComponent c;
        std::vector<bool> answers;
        QStringList seen;
        // Captures too large for the function's own storage: they live on the heap with the port,
        // so that the address sanitizer sees a step resumed after the port's own part went.
        const std::array<QStringList*, 4> to = {&seen, &seen, &seen, &seen};
        TTwoWaitingPorts* const in = c.in;
        c.in->port(0).OnStep = [to, in, &answers](TTestInPort& port) {
            answers.push_back(port.delayMs(5));
            // Which classes the port and its interface still are when the step goes on.
            to[3]->append(QString::fromLatin1(port.ClassName()) + u' ' +
                          QString::fromLatin1(in->ClassName()));
        };
        c.hw->SimStart();
        c.hw->Calculate();
        ASSERT_TRUE(c.in->port(0).busy);
        row.removePort(c);
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_EQ(seen.join(u';').toStdString(), "TTestInPort TTwoWaitingPorts");
        c.made.reset();
        SetCurrentClock(nullptr);
    }
}

TEST(WaitOnItsOwnStep, AStepToldToEndIsNeverSetAsideAgain) {
    // A driver that waits once more after its wait answered false (a retry, a wait in its
    // clean-up): every later wait answers false at once, and the step has returned when End
    // returns, so nothing of it is left to resume once its port is gone.
    TTestInPort port(1);
    std::vector<bool> answers;
    port.OnStep = [&answers](TTestInPort&) {
        for (int i = 0; i < 2; ++i)
            answers.push_back(StepFiber::Current()->Suspend([](const void*) { return false; }, nullptr));
    };
    StepFiber fiber;
    fiber.Start(port);
    ASSERT_TRUE(fiber.Suspended());
    fiber.End();
    EXPECT_TRUE(fiber.Idle()) << "the step was set aside again after it was told to end";
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_FALSE(fiber.Ending());
}
