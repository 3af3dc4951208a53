// The vendor library libraries: loading by name, exported functions, and the unloading order at
// shut-down with the gradient painter freed between the fourth and the fifth.
#include <gtest/gtest.h>

#include <vector>

#include "platform/VendorLibraries.h"

namespace {

// In the order of unloading.
std::vector<VendorLibrary*> AllSlots() {
    return {&CBW32Library(),  &ME4000Library(), &ME630Library(),  &ME9xLibrary(),    &IowKitLibrary(),
            &ME1400Library(), &ME8100Library(), &USB8IOLibrary(), &USB32IOLibrary(), &WascoLibrary()};
}

// Any shared library of the system stands in for a vendor's.
constexpr const char* kStandIn = "libm.so.6";

}  // namespace

TEST(VendorLibraries, ALibraryLoadsOnceExportsItsFunctionsAndUnloads) {
    VendorLibrary& slot = ME630Library();
    ASSERT_TRUE(slot.Load(QString::fromLatin1(kStandIn)));
    EXPECT_TRUE(slot.Loaded());
    EXPECT_NE(slot.Symbol("cos"), nullptr);
    EXPECT_EQ(slot.Symbol("NoSuchExport"), nullptr);
    EXPECT_TRUE(slot.Load(QStringLiteral("libzen-no-such-vendor.so")));  // already loaded
    UnloadME630();
    EXPECT_FALSE(slot.Loaded());
    EXPECT_EQ(slot.Symbol("cos"), nullptr);
    UnloadME630();  // nothing loaded: nothing happens

    EXPECT_FALSE(slot.Load(QStringLiteral("libzen-no-such-vendor.so")));
    EXPECT_FALSE(slot.Loaded());
}

TEST(VendorLibraries, ShutDownUnloadsAllInTheirOrderWithTheGradientPainterAfterTheFourth) {
    const std::vector<VendorLibrary*> libraries = AllSlots();
    for (VendorLibrary* slot : libraries) ASSERT_TRUE(slot->Load(QString::fromLatin1(kStandIn))) << slot->Name();
    std::vector<bool> loadedInBetween;
    int calls = 0;
    UnloadVendorLibraries([&] {
        ++calls;
        for (VendorLibrary* slot : libraries) loadedInBetween.push_back(slot->Loaded());
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loadedInBetween,
              (std::vector<bool>{false, false, false, false, true, true, true, true, true, true}));
    for (VendorLibrary* slot : libraries) EXPECT_FALSE(slot->Loaded()) << slot->Name();
}
