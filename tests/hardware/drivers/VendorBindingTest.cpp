// A driver's binding to its vendor library, against our stand-ins: entries by name, an entry
// the library lacks stays empty and makes the library missing for a driver that calls it, and
// addresses looked up before an unload are never used after it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hardware/drivers/UniversalLibrary.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/stubs/StubAccess.h"

namespace {
enum TwoEntries : size_t { Out, In };
}  // namespace

TEST(VendorBinding, EntriesAreLookedUpByNameAndAgainAfterEveryNewLoad) {
    VendorBinding<2> binding(CBW32Library(), {"cbDOut", "cbDIn"});
    {
        StubFolderScope scope(StubFolder());
        EXPECT_EQ(binding.Entry(Out), nullptr);  // not loaded yet
        EXPECT_FALSE(binding.Missing(std::vector<size_t>{Out, In}));  // but to be found
        ASSERT_TRUE(binding.Load());
        EXPECT_NE(binding.Entry(Out), nullptr);
        EXPECT_TRUE(binding.Has({Out, In}));
        EXPECT_EQ(binding.Entry(7), nullptr);
        UnloadCBW32();
        EXPECT_EQ(binding.Entry(Out), nullptr);
        EXPECT_FALSE(binding.Has({In}));
    }
    {
        StubFolderScope scope(StubVariantFolder("without_cbDOut"));
        ASSERT_TRUE(binding.Load());
        EXPECT_EQ(binding.Entry(Out), nullptr);
        EXPECT_NE(binding.Entry(In), nullptr);
        EXPECT_FALSE(binding.Has({Out, In}));
        EXPECT_TRUE(binding.Has({In}));
        EXPECT_TRUE(binding.Missing(std::vector<size_t>{Out}));
        EXPECT_FALSE(binding.Missing(std::vector<size_t>{In}));
    }
    QTemporaryDir empty;
    StubFolderScope scope(empty.path());
    EXPECT_FALSE(binding.Load());
    EXPECT_TRUE(binding.Missing(std::vector<size_t>{In}));
}

TEST(VendorBinding, AnAbsentEntryIsNeverCalled) {
    StubFolderScope scope(StubVariantFolder("without_cbDOut"));
    const StubLibrary stub(CBW32Library(), StubVariantFolder("without_cbDOut"));
    ASSERT_TRUE(LoadCBW32());
    EXPECT_EQ(ul::cbDOut(0, ul::kPortA, 5), -1);
    uint16_t v = 7;
    EXPECT_EQ(ul::cbDIn(0, ul::kPortA, v), 0);
    EXPECT_EQ(stub.TakeLog(), QStringList{"cbDIn(0,10,&)"});
    UnloadCBW32();
    EXPECT_EQ(ul::cbDIn(0, ul::kPortA, v), -1);  // unloaded: nothing is called
    EXPECT_FALSE(stub.Loaded());
}
