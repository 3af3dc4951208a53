// The stop watch and the alarm clock: the time text from the counters (stopped and running),
// the stop at 99 hours, the operator's events from the menu and the hotkeys, the weekday names,
// the records byte for byte with the older alarm record, and the alarm state keys with values
// that are no time of day.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ClockFixture.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/RecordBytes.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

class ClocksTest : public ClockFixture {};

// The watch counts in ticks of the performance counter; the tests give milliseconds and convert
// them with this.
constexpr int64_t kTicksPerMs = Clock::kPerfFrequency / 1000;

}  // namespace

TEST_F(ClocksTest, StopWatchTextFromTheCountersShowsTenthsWhileRunningAndStopsAt99Hours) {
    // 3723456 ms is 1 h, 2 min, 3 s and 456 ms. While the watch runs the last two digits are shown
    // as zeros, so 456 becomes 400. The stop is raised from exactly 99 hours on, not one
    // millisecond earlier, and in these cases even with Running false. Above that the hours simply
    // grow to three digits.
    const struct {
        int64_t ms;
        bool running;
        const char* text;
        bool stops;
    } cases[] = {
        {0, false, "00:00:00:000", false},
        {3723456, false, "01:02:03:456", false},
        {3723456, true, "01:02:03:400", false},
        {83456, true, "00:01:23:400", false},
        {99LL * 3600000 - 1, false, "98:59:59:999", false},
        {99LL * 3600000, false, "99:00:00:000", true},
        {100LL * 3600000 + 5, false, "100:00:00:005", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStopUhr watch;
        int stops = 0;
        watch.OnStop = [&](TFP_Element& sender) {
            EXPECT_EQ(&sender, &watch);
            ++stops;
        };
        // A start that is not 0 shows that the text comes from the difference of the counters, not
        // from NowCount alone.
        watch.StartCount = 1234567;
        // Half a millisecond more must be cut off, not rounded: otherwise the case just below 99
        // hours would show 99:00:00:000 and raise the stop.
        watch.NowCount = watch.StartCount + c.ms * kTicksPerMs + kTicksPerMs / 2;
        watch.Running = c.running;
        watch.UpdateDisplay();
        EXPECT_EQ(watch.DisplayText, QString::fromLatin1(c.text));
        EXPECT_EQ(watch.PaintedText, watch.DisplayText);
        // One update raises the event at most once.
        EXPECT_EQ(stops, c.stops ? 1 : 0);
    }
    // Without a bound event 99 hours only show.
    TStopUhr unbound;
    unbound.NowCount = 99LL * 3600000 * kTicksPerMs;
    unbound.UpdateDisplay();
    EXPECT_EQ(unbound.DisplayText, QStringLiteral("99:00:00:000"));
}

TEST_F(ClocksTest, MenuAndHotkeysRaiseTheOperatorsEventsAndUnboundOnesDoNothing) {
    TStopUhr watch;
    EXPECT_EQ(watch.size(), QSize(128, 32));
    EXPECT_EQ(watch.HintergrundFarbe, 0xC0C0C0u);
    EXPECT_EQ(watch.HotkeyList.size(), 10u);
    EXPECT_EQ(watch.Hint, QStringLiteral("Stoppuhr"));
    QStringList fired;
    // Unbound first: nothing happens, nothing breaks.
    for (QAction* a : watch.PopupMenu()->actions()) a->trigger();
    // The handlers are bound after the menu has already been used, so its actions must look them
    // up when they are triggered.
    watch.OnStart = [&](TFP_Element&) { fired << "start"; };
    watch.OnStop = [&](TFP_Element&) { fired << "stop"; };
    watch.OnReset = [&](TFP_Element&) { fired << "reset"; };
    QStringList texts;
    for (QAction* a : watch.PopupMenu()->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The separator is triggered as well and raises nothing, which is why four entries give
        // three events.
        a->trigger();
    }
    EXPECT_EQ(texts, QStringList({"Start", "Stop", "-", "Reset"}));
    EXPECT_EQ(fired, QStringList({"start", "stop", "reset"}));

    fired.clear();
    watch.HotkeyList[0]->KeyCode = 'S';
    watch.HotkeyList[0]->ActionIndex = TStopUhr::actRun;
    watch.HotkeyList[1]->KeyCode = 'T';
    watch.HotkeyList[1]->ActionIndex = TStopUhr::actStop;
    watch.HotkeyList[2]->KeyCode = 'R';
    watch.HotkeyList[2]->ActionIndex = TStopUhr::actReset;
    // The keys are pressed in another order than their slots, so the events follow the keys and
    // not the list. X belongs to no slot and raises nothing.
    for (uint16_t key : {'R', 'S', 'T', 'X'}) {
        watch.PanelKeyDown(key, 0);
        watch.PanelKeyUp(key, 0);
    }
    EXPECT_EQ(fired, QStringList({"reset", "start", "stop"}));

    TSchaltUhr alarm;
    EXPECT_EQ(alarm.HotkeyList.size(), 5u);
    // Entry 0 is the choice without an action; the numbers stored in ActionIndex count from it.
    EXPECT_EQ(*alarm.HotkeyActions, QStringList({" ---", "= RST"}));
    alarm.HotkeyList[0]->KeyCode = 'Q';
    alarm.HotkeyList[0]->ActionIndex = TSchaltUhr::actAcknowledge;
    alarm.PanelKeyDown('Q', 0);  // unbound
    alarm.PanelKeyUp('Q', 0);
    int acknowledged = 0;
    alarm.OnAcknowledge = [&](TFP_Element&) { ++acknowledged; };
    alarm.PanelKeyDown('Q', 0);
    // The key has only been pressed at this point, not released: the action belongs to the press.
    EXPECT_EQ(acknowledged, 1);
}

TEST_F(ClocksTest, WeekdayShortNamesInThreeLanguages) {
    const char* const expected[3][7] = {
        {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
        {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
        {"Di", "Lu", "Ma", "Me", "Ju", "Ve", "Sa"},
    };
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        // Days count from 1 for Sunday to 7 for Saturday. The numbers next to that range, 0 and 8,
        // give an empty text instead of reading outside the names.
        for (int d = 1; d <= 7; ++d)
            EXPECT_EQ(WeekdayShortName(d), QString::fromLatin1(expected[language][d - 1]));
        EXPECT_EQ(WeekdayShortName(0), QString());
        EXPECT_EQ(WeekdayShortName(8), QString());
    }
}

TEST_F(ClocksTest, RecordsAreWrittenByteForByteAndAVersion1AlarmIsEveryDay) {
    TStopUhr watch;
    watch.resize(140, 36);
    watch.TimeTextColor = 0x00112233;
    watch.HintergrundFarbe = 0x00445566;
    ValueWriter base(StreamKind::File);
    watch.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    watch.SaveToStream(w);
    // The watch adds its size, the text colour and the background to the base part, all raw and
    // without a byte before the value.
    ASSERT_EQ(w.Data(), base.Data() + Raw16(140) + Raw16(36) + Raw32(0x00112233) + Raw32(0x00445566));
    TStopUhr read;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    read.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(read.size(), QSize(140, 36));
    EXPECT_EQ(read.TimeTextColor, 0x00112233u);
    EXPECT_EQ(read.HintergrundFarbe, 0x00445566u);

    TSchaltUhr alarm;
    alarm.resize(150, 50);
    alarm.TimeColor = 0x000000FF;
    alarm.AlarmColor = 0x00800000;
    alarm.AlarmTime = 0.75;  // 18:00:00
    alarm.AlarmDay = 4;
    ValueWriter alarmBase(StreamKind::File);
    alarm.TFP_Element::SaveToStream(alarmBase);
    ValueWriter aw(StreamKind::File);
    alarm.SaveToStream(aw);
    // The double is given by its bit pattern, here that of 0.75. The day follows as a byte 2 and
    // its value, unlike the raw fields before it.
    const QByteArray own = Raw16(150) + Raw16(50) + Raw32(0x000000FF) + Raw32(0xC0C0C0) + Raw32(0x00800000) +
                           RawDouble(0x3FE8000000000000ULL) + Bytes({0x02, 0x04});
    ASSERT_EQ(aw.Data(), alarmBase.Data() + own);
    TSchaltUhr back;
    ValueReader ar(aw.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    back.LoadFromStream(ar, kFormatVersion);
    EXPECT_EQ(ar.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(back.AlarmDay, 4);
    EXPECT_EQ(back.AlarmTime, 0.75);
    EXPECT_EQ(back.AlarmColor, 0x00800000u);

    // Version 1: no day after the alarm time.
    const QByteArray v1 = V2Base() + Raw16(128) + Raw16(48) + Raw32(0) + Raw32(0xC0C0C0) + Raw32(0x80) +
                          RawDouble(0x3FE0000000000000ULL);
    TSchaltUhr old;
    ValueReader r1(v1 + char(kSentinel), StreamKind::File, 1);
    old.LoadFromStream(r1, 1);
    // The old record ends with the alarm time. The sentinel is still there, so no day was looked
    // for, and AlarmDay stays 0, which means every day.
    EXPECT_EQ(r1.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(old.AlarmDay, 0);
    EXPECT_EQ(old.AlarmTime, 0.5);
}

TEST_F(ClocksTest, AlarmStateKeysRoundTripAndATimeThatDoesNotExistIsToldAndKeepsTheAlarm) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    // The section is the prefix, a dot and the element's name, so both alarms need the same
    // ElementName to share the keys.
    const QString prefix = QStringLiteral("MainModul.Front"), section = QStringLiteral("MainModul.Front.SU1");
    TSchaltUhr a;
    a.ElementName = QStringLiteral("SU1");
    a.AlarmTime = TimeOfDaySerial(7, 30, 15);
    a.AlarmDay = 4;
    a.SaveState(ini, prefix);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Hour"), -1), 7);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Minute"), -1), 30);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Second"), -1), 15);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Day"), -1), 4);
    TSchaltUhr b;
    b.ElementName = QStringLiteral("SU1");
    // With true LoadState only tests whether the keys fit; with false it reads them into the
    // alarm.
    EXPECT_TRUE(b.LoadState(ini, prefix, true));
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    int h, m, s;
    b.AlarmParts(h, m, s);
    EXPECT_EQ(QList<int>({h, m, s, b.AlarmDay}), QList<int>({7, 30, 15, 4}));

    // Without "Day": not matching; read anyway, every day.
    ini.DeleteKey(section, QStringLiteral("Day"));
    // The two calls differ on purpose: the test reports the lacking key, while the reading goes on
    // without it and returns true.
    EXPECT_FALSE(b.LoadState(ini, prefix, true));
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    EXPECT_EQ(b.AlarmDay, 0);

    // A time that does not exist: not matching; read anyway, it is told as the conversion error
    // of a time (in the language in use) and the alarm keeps its time, the day is read.
    QStringList told;
    // The handler is shared by all elements and the new one refers to a local list, so the old one
    // is put back at the end of the test.
    const auto shown = TFP_Element::ShowConversionError;
    TFP_Element::ShowConversionError = [&told](const QString& m) { told << m; };
    const struct {
        const char* key;
        int value;
        const char* text;
    } bad[] = {{"Hour", 25, "'25:30:15' ist keine gültige Uhrzeit"},
               {"Hour", -1, "'-1:30:15' ist keine gültige Uhrzeit"},
               {"Minute", 60, "'7:60:15' ist keine gültige Uhrzeit"},
               {"Second", 60, "'7:30:60' ist keine gültige Uhrzeit"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        told.clear();
        // Writing the good keys again first leaves just one wrong key in each pass, and the other
        // parts in the message are those of 7:30:15.
        a.SaveState(ini, prefix);
        ini.WriteInteger(section, QString::fromLatin1(c.key), c.value);
        // Day 6 differs from the 4 saved just before, so it shows that the day is read even where
        // the time is refused.
        ini.WriteInteger(section, QStringLiteral("Day"), 6);
        EXPECT_FALSE(b.LoadState(ini, prefix, true));
        EXPECT_TRUE(told.isEmpty()) << "the test is silent";
        // The error must reach the user through the handler and not leave LoadState as an
        // exception.
        EXPECT_NO_THROW(EXPECT_TRUE(b.LoadState(ini, prefix, false)));
        EXPECT_EQ(told, QStringList{QString::fromUtf8(c.text)});
        b.AlarmParts(h, m, s);
        // The time is still the one read at the start; no single part of the refused time, such as
        // the valid minutes, is taken over.
        EXPECT_EQ(QList<int>({h, m, s}), QList<int>({7, 30, 15}));
        EXPECT_EQ(b.AlarmDay, 6);
    }
    TFP_Element::ShowConversionError = shown;
}

TEST_F(ClocksTest, AlarmPageSetsTimeAndDayOnOkOnly) {
    TSchaltUhr alarm;
    EXPECT_TRUE(alarm.RuntimeAdjustable);
    EXPECT_EQ(alarm.size(), QSize(128, 48));
    for (int result : {mrCancel, mrOk}) {
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            page.Get<TDayTimeProp>(QStringLiteral("Zeit")).SetTime(6, 45, 0);
            auto& days = page.Get<TComboProp>(QStringLiteral("Wochentag"));
            // One entry for every day and seven weekdays. The index is the AlarmDay itself, so
            // index 2 is read back below as 2.
            EXPECT_EQ(days.Items.size(), 8);
            EXPECT_EQ(days.Items[0], QStringLiteral("Täglich"));
            days.SetItemIndex(2);
            return result;
        };
        EXPECT_EQ(alarm.ShowProperties(), result);
    }
    int h, m, s;
    alarm.AlarmParts(h, m, s);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(m, 45);
    EXPECT_EQ(alarm.AlarmDay, 2);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Wecker"));
}
