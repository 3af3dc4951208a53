// The road of one operator action through the running program: a switch on the real front panel
// clicked with the mouse while the run loop lets events in reaches its component's output in the
// next step, and a gate and an LED after it in that same step.
#include <QtTest/QTest>

#include "AppFixture.h"
#include "RunProbe.h"
#include "components/digital/Gates.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Leds.h"
#include "frontpanel/PanelLink.h"
#include "frontpanel/Switches.h"

namespace {

// What the probe saw in one step.
struct Seen {
    int32_t step;
    Extended switchOut, gateOut;
    bool ledOn;
};

}  // namespace

class SwitchRoadTest : public AppTest {};

TEST_F(SwitchRoadTest, ClickedSwitchReachesGateAndLedInTheNextStep) {
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));

    // Switch -> AND (other input open, so high) -> LED, read in as a project part would be, so
    // that each component gets its element on the panel.
    TPlatine part;
    TBTSchalter& s = CircuitBuilder::Add<TBTSchalter>(part, QPoint(200, 200));
    TBTAnd& gate = CircuitBuilder::Add<TBTAnd>(part, QPoint(600, 200));
    TBTLed& led = CircuitBuilder::Add<TBTLed>(part, QPoint(1000, 200));
    CircuitBuilder::Wire(part, s.Outputs[0], gate.Inputs[0]);
    CircuitBuilder::Wire(part, gate.Outputs[0], led.Inputs[0]);
    ValueWriter writer(StreamKind::Memory);
    part.WriteSheet(writer, false);
    ValueReader reader(writer.Data(), StreamKind::Memory, kFormatVersion);
    TPlatine& sheet = w.MainSheet();
    sheet.ReadSheet(reader);

    TBTSchalter* sw = nullptr;
    TBTAnd* and1 = nullptr;
    TBTLed* led1 = nullptr;
    for (const auto& o : sheet.Objects()) {
        if (auto* c = dynamic_cast<TBTSchalter*>(o.get())) sw = c;
        if (auto* c = dynamic_cast<TBTAnd*>(o.get())) and1 = c;
        if (auto* c = dynamic_cast<TBTLed*>(o.get())) led1 = c;
    }
    ASSERT_TRUE(sw && and1 && led1);
    auto* element = qobject_cast<TSchalter*>(sw->FrontElement);
    auto* lamp = qobject_cast<TPLED*>(led1->FrontElement);
    ASSERT_TRUE(element && lamp);

    // Last in the list: it sees what everything else did in the step.
    RunProbe& probe = AddRunProbe(sheet);
    std::vector<Seen> seen;
    probe.InStep = [&] {
        seen.push_back(
            {sheet.StepCounter, sw->Outputs[0].Value, and1->Outputs[0].Value, lamp->Eingeschaltet()});
    };

    w.FrontPanel().Show();
    w.cbSpeedChange(0);
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    ASSERT_TRUE(ProcessEventsUntil([&] { return sheet.StepCounter > 40; }));
    EXPECT_FALSE(element->userEdit());
    const int32_t clickedAfter = sheet.StepCounter;
    // Between two batches of steps, as the operator's click arrives.
    QTest::mouseClick(element, Qt::LeftButton, {}, element->rect().center());
    EXPECT_TRUE(element->Eingeschaltet());
    ASSERT_TRUE(ProcessEventsUntil([&] { return sheet.StepCounter > clickedAfter + 20; }));
    w.SB_StopClick();

    ASSERT_FALSE(seen.empty());
    for (const Seen& x : seen) {
        SCOPED_TRACE(x.step);
        const bool after = x.step > clickedAfter;
        EXPECT_EQ(x.switchOut, after ? 5.0L : 0.0L);
        EXPECT_EQ(x.gateOut, after ? 5.0L : 0.0L);
        EXPECT_EQ(x.ledOn, after);
    }
    EXPECT_TRUE(
        std::any_of(seen.begin(), seen.end(), [&](const Seen& x) { return x.step == clickedAfter + 1; }));
}
