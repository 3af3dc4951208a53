#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"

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
