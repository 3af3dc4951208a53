#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareExamples.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"
#include "platform/PortAccess.h"
#include "support/FakePorts.h"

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
