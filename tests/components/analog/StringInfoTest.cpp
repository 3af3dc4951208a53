// The system-information component: its item list, the value texts of the items a test can
// know (host name, lamps, run-time mode, panel page, step rate), the text typing of every
// Boolean item, the page's item row and the record of the item index.
#include <gtest/gtest.h>

#include <QSysInfo>

#include "components/analog/StringInfo.h"
#include "components/analog/SysInfo.h"
#include "core/services/Globals.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Gives the text side of output pin j. The tests read the number side of the same pin with b.Out,
// so one value can be checked in both forms.
QString OutText(B& b, int j) {
    return b.C().Outputs.at(size_t(j)).GetPinText();
}

// Shared at file level because FakeLocks is a plain function and can capture nothing. The test
// that sets it to true puts it back to false, so no state leaks into later tests.
bool gCaps = false;
// Reports each lock other than Caps as off, whatever gCaps holds.
bool FakeLocks(sysitems::KeyLock lock) {
    return lock == sysitems::KeyLock::Caps && gCaps;
}

// Puts the fake reader in for one scope. The destructor takes it out again even when a fatal
// assertion leaves the test early, so later tests don't read the fake. Declare it before the
// bench: locals die in reverse order, and the fake then outlasts the component that reads it.
struct LockScope {
    LockScope() { sysitems::SetLockReader(FakeLocks); }
    ~LockScope() { sysitems::SetLockReader(nullptr); }
};

// An unknown name gives -1, for which ItemText returns an empty text. A misspelt name therefore
// fails the type checks further down instead of reading out of range.
int IndexOf(const char* name) {
    return int(TBTStrInfo::ItemNames().indexOf(QString::fromLatin1(name)));
}

}  // namespace

TEST(StringInfo, ItemList) {
    const QStringList& names = TBTStrInfo::ItemNames();
    // Must be fatal: the loop below indexes up to 70, which a shorter list would not have.
    ASSERT_EQ(names.size(), 71);
    // Positions matter as much as names, because a component keeps its choice as the bare index.
    // An entry inserted in the middle would shift the later ones and change what existing records
    // mean. The spots include both ends and the change from the SYS to the ZV items at 66 and 67.
    const std::pair<int, const char*> spots[] = {
        {0, "SYS - BuildNumber"},   {1, "SYS - CapsLock"},         {19, "SYS - LocaleCurrency"},
        {37, "SYS - MemoryLoaded"}, {53, "SYS - ScreenPPI"},       {66, "SYS - WinSysPath"},
        {67, "ZV - Caption"},       {68, "ZV - SimFreq"},          {69, "ZV - ActiveFrontPanel"},
        {70, "ZV - CompiledApplication"},
    };
    for (const auto& [index, name] : spots) EXPECT_EQ(names[index], QString::fromLatin1(name)) << index;
}

TEST(StringInfo, NewComponentShowsTheBuildNumberFromTheFirstStep) {
    B b(QStringLiteral("TBTStrInfo"));
    b.Start();
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kName), QStringLiteral("SYS - BuildNumber"));
    bool number = false;
    // The build number differs between machines, so only its form is checked; toInt clears the
    // flag for an empty text too.
    OutText(b, TBTStrInfo::kValue).toInt(&number);
    EXPECT_TRUE(number) << OutText(b, TBTStrInfo::kValue).toStdString();
    EXPECT_EQ(b.Writes(0), 1);
    EXPECT_EQ(b.Writes(1), 1);
}

TEST(StringInfo, ValuesFollowTheSystemWithinOneStep) {
    LockScope locks;
    B b(QStringLiteral("TBTStrInfo"));
    auto& info = b.As<TBTStrInfo>();
    b.Start();

    // Item is changed while the component runs. The next step has to pick it up without a new
    // start.
    info.Item = IndexOf("SYS - CapsLock");
    gCaps = true;
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("True"));
    // The Boolean text also carries a number: "True" reads as 5 and "False" as 0.
    EXPECT_EQ(b.Out(TBTStrInfo::kValue), 5.0L);
    gCaps = false;
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("False"));
    EXPECT_EQ(b.Out(TBTStrInfo::kValue), 0.0L);

    info.Item = IndexOf("SYS - ComputerName");
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QSysInfo::machineHostName());
    EXPECT_EQ(OutText(b, TBTStrInfo::kName), QStringLiteral("SYS - ComputerName"));

    info.Item = IndexOf("ZV - CompiledApplication");
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("False"));
    // RuntimeMode is global, so it is set for just one step and cleared before the check. The
    // output still holds the text written in that step.
    RuntimeMode = true;
    b.Step();
    RuntimeMode = false;
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("True"));

    info.Item = IndexOf("ZV - ActiveFrontPanel");
    b.Step();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("1"));

    info.Item = IndexOf("ZV - SimFreq");
    // Handled like RuntimeMode above: the counter is global and goes back to 0 as soon as the step
    // has read it.
    StepsLastSecond = 1234;
    b.Step();
    StepsLastSecond = 0;
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("1234"));
    EXPECT_EQ(b.Out(TBTStrInfo::kValue), 1234.0L);

    b.Stop();
    EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QStringLiteral("1234")) << "kept between runs";
}

TEST(StringInfo, AnItemNumberOutsideTheListGivesEmptyTexts) {
    B b(QStringLiteral("TBTStrInfo"));
    auto& info = b.As<TBTStrInfo>();
    b.Start();
    // 71 is the first index past the end, as the last item is 70. The smallest int is written as a
    // difference because the literal 2147483648 doesn't fit an int; its wider type would leave the
    // braced list without one common element type.
    for (const int item : {-1, 71, -2147483647 - 1, 2147483647}) {
        info.Item = item;
        b.Step();
        EXPECT_EQ(OutText(b, TBTStrInfo::kValue), QString()) << item;
        EXPECT_EQ(OutText(b, TBTStrInfo::kName), QString()) << item;
    }
}

TEST(StringInfo, EveryItemHasTheTextOfItsType) {
    // These values depend on the machine, so the lists sort items by the form of their text alone.
    // ItemText is static and needs neither a bench nor a run.
    const char* booleans[] = {"SYS - CapsLock",         "SYS - FontSmoothing",   "SYS - NumLockState",
                              "SYS - PlusAvailable",    "SYS - ScreenSaveActive", "SYS - ScrollLockState",
                              "SYS - SnapToDefaultButton", "SYS - WarningBeep",  "SYS - WindowAnimation",
                              "ZV - CompiledApplication"};
    const char* numbers[] = {"SYS - BuildNumber",   "SYS - ColorDepth",     "SYS - KeyboardDelay",
                             "SYS - KeyboardSpeed", "SYS - MemPageFree",    "SYS - MemPageTotal",
                             "SYS - MemPhysFree",   "SYS - MemPhysTotal",   "SYS - MemVirtExtended",
                             "SYS - MemVirtFree",   "SYS - MemVirtTotal",   "SYS - ProcessorNumber",
                             "SYS - ScreenHeight",  "SYS - ScreenPPI",      "SYS - ScreenSaverDelay",
                             "SYS - ScreenWidth",   "SYS - TimeZoneDiff",   "ZV - SimFreq",
                             "ZV - ActiveFrontPanel"};
    for (const char* name : booleans) {
        const QString t = TBTStrInfo::ItemText(IndexOf(name));
        EXPECT_TRUE(t == QStringLiteral("True") || t == QStringLiteral("False")) << name << " " << t.toStdString();
    }
    for (const char* name : numbers) {
        bool ok = false;
        // toLongLong also takes numbers above 2147483647, where toInt would report a failure.
        TBTStrInfo::ItemText(IndexOf(name)).toLongLong(&ok);
        EXPECT_TRUE(ok) << name << " " << TBTStrInfo::ItemText(IndexOf(name)).toStdString();
    }
    // The loop above accepts zero and negative numbers as well; memory size and processor count
    // must be positive on a running machine.
    EXPECT_GT(TBTStrInfo::ItemText(IndexOf("SYS - MemPhysTotal")).toLongLong(), 0);
    EXPECT_GT(TBTStrInfo::ItemText(IndexOf("SYS - ProcessorNumber")).toInt(), 0);
    EXPECT_TRUE(TBTStrInfo::ItemText(IndexOf("SYS - TempPath")).endsWith(u'/'));
    EXPECT_EQ(TBTStrInfo::ItemText(-1), QString());
    EXPECT_EQ(TBTStrInfo::ItemText(71), QString());
}

TEST(StringInfo, PageAndRecord) {
    // Fixes the language for the whole test, since the page is compared with literal captions.
    LanguageScope german(0);
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTStrInfo"));
    for (const int answer : {mrCancel, mrOk}) {
        // Runs inside ShowProperties in place of a user; the returned value acts as the button
        // that closed the page.
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.Caption, QStringLiteral("$Info"));
            EXPECT_EQ(page.HelpContext, 35010);
            auto& row = page.Get<TComboProp>(QStringLiteral("Info"));
            EXPECT_EQ(row.Items.size(), 71);
            row.SetItemIndex(69);
            return answer;
        };
        c->ShowProperties();
    }
    // The dialog pointer is global and host is a local, so it is withdrawn before host goes out of
    // scope.
    SetSharedPropertyDialog(nullptr);
    EXPECT_EQ(dynamic_cast<TBTStrInfo&>(*c).Item, 69);
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c->SaveToStream(own);
    // The qualified call bypasses the override and writes the base part alone. Cutting that length
    // off the full record leaves what this class adds; its last byte, 45 hex, is the chosen index
    // 69.
    c->TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray("02 45"));
    ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTStrInfo"));
    back->ReadRecord(r);
    // Together with the index below, this shows that reading consumes exactly what saving wrote.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTStrInfo&>(*back).Item, 69);
}

