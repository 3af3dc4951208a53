// The week and day timers: the order of switching times, the switching state worked out from a
// fake clock (synchronising, the once-a-second check, a new day, a clock set back), the record
// byte for byte and unsorted, the state keys with bad values, and the editing dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ClockFixture.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/SwitchTimers.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

// 1 January 2024 is a Monday.
const QDate kMonday(2024, 1, 1);

// The casts narrow to 16 bits, so a negative argument would wrap to a large value. Day is 0 for
// the day timer; for the week timer Monday is 2 and Friday 6.
TSchaltZeit Entry(int day, int h, int m, int s, bool on) {
    TSchaltZeit e;
    e.Day = uint16_t(day);
    e.Hours = uint16_t(h);
    e.Minutes = uint16_t(m);
    e.Seconds = uint16_t(s);
    e.Action = on;
    return e;
}

// The list is written in its own order and without leading zeros, so comparing the text checks
// order and values together: Entry(2, 8, 0, 0, true) becomes "2 8:0:0 on".
QString Text(const std::vector<TSchaltZeit>& list) {
    QStringList parts;
    for (const TSchaltZeit& e : list)
        parts << QStringLiteral("%1 %2:%3:%4 %5")
                     .arg(e.Day)
                     .arg(e.Hours)
                     .arg(e.Minutes)
                     .arg(e.Seconds)
                     .arg(e.Action ? "on" : "off");
    return parts.join(QStringLiteral(", "));
}

// The base fixture supplies the fake clock that At() and clock.AdvanceMs() move, so no test here
// waits for real time.
class SwitchTimersTest : public ClockFixture {
protected:
    void TearDown() override {
        // The modal runner is static and outlives a test, while the lambdas put into it hold
        // references to that test's local variables. Without this reset a later dialog could call
        // one whose variables are gone.
        TWochenUhr_Dlg::SetModalRunner({});
        ClockFixture::TearDown();
    }
};

}  // namespace

// The input mixes three keys that must apply in this order: day, then time of day, then off before
// on. Day 1 at 23:59:59 therefore comes ahead of day 2 at 7:59:59, though its time is later.
TEST_F(SwitchTimersTest, SwitchTimesSortByDayThenTimeWithOffBeforeOn) {
    std::vector<TSchaltZeit> list = {Entry(3, 8, 0, 0, true),    Entry(2, 18, 0, 0, false),
                                     Entry(2, 8, 0, 0, true),    Entry(2, 8, 0, 0, false),
                                     Entry(1, 23, 59, 59, true), Entry(2, 7, 59, 59, true)};
    SortSwitchTimes(list);
    EXPECT_EQ(Text(list),
              QStringLiteral("1 23:59:59 on, 2 7:59:59 on, 2 8:0:0 off, 2 8:0:0 on, 2 18:0:0 off, "
                             "3 8:0:0 on"));
    // Two entries of the same moment: the off one precedes, whatever the other is.
    EXPECT_TRUE(SwitchTimePrecedes(Entry(0, 9, 0, 0, false), Entry(0, 9, 0, 0, true)));
    // The answer is true even for two equal off entries, so the predicate is no strict weak
    // ordering and does not meet what std::sort demands of a comparison.
    EXPECT_TRUE(SwitchTimePrecedes(Entry(0, 9, 0, 0, false), Entry(0, 9, 0, 0, false)));
    EXPECT_FALSE(SwitchTimePrecedes(Entry(0, 9, 0, 0, true), Entry(0, 9, 0, 0, false)));
}

// Synchronising finds the last entry already passed and takes its action. Before the first entry
// of the day that is yesterday's last one, so 03:00 gives off from 19:00.
TEST_F(SwitchTimersTest, DayTimerStateFromTheClock) {
    TTagesSchaltuhr timer;
    timer.SwitchTimes = {Entry(0, 7, 0, 0, true), Entry(0, 19, 0, 0, false)};
    // In the exact second of an entry synchronising treats the two actions differently: an off
    // entry already counts (19:00:00 gives off), an on entry does not yet (7:00:00 still gives
    // off, 7:00:01 gives on).
    const struct {
        int h, m, s;
        bool on;
    } syncs[] = {{12, 0, 0, true}, {3, 0, 0, false}, {7, 0, 0, false}, {7, 0, 1, true}, {19, 0, 0, false}};
    // One timer runs through all rows, so each result has to come from the clock and not from the
    // state the row before left behind.
    for (const auto& c : syncs) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
        At(kMonday, c.h, c.m, c.s);
        timer.SyncSwitchTimes();
        EXPECT_EQ(timer.SwitchState, c.on);
    }

    // Checked once a second: 19:00:00 exactly keeps the state, 19:00:01 switches off.
    At(kMonday, 18, 59, 59);
    // This fixes the starting point for the checks that follow; they work onward from the last
    // known moment, here one second before the off entry.
    timer.SyncSwitchTimes();
    ASSERT_TRUE(timer.SwitchState);
    clock.AdvanceMs(1000);
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState) << "19:00:00";
    clock.AdvanceMs(1000);
    timer.CheckSwitchTimes();
    EXPECT_FALSE(timer.SwitchState) << "19:00:01";
    // A repeated check must not walk on through the list. With two entries, going round to the
    // first one would wrongly switch on again.
    timer.CheckSwitchTimes();  // the same second again
    EXPECT_FALSE(timer.SwitchState);

    // The clock set back to noon: synchronised at the next check.
    At(kMonday, 12, 0, 0);
    // No synchronisation is called here. The check itself has to notice that 12:00:00 lies before
    // its last moment, 19:00:01, and work the state out afresh.
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
    // Into the next day: 07:00:01 switches on again after the night.
    At(kMonday, 23, 59, 59);
    // The check jumps from noon over 19:00:00, so the off entry is taken late rather than missed.
    timer.CheckSwitchTimes();
    EXPECT_FALSE(timer.SwitchState);
    // The date has changed but no entry of the new day is due yet, so last night's off must
    // survive the change of day.
    At(kMonday.addDays(1), 6, 59, 59);
    timer.CheckSwitchTimes();
    EXPECT_FALSE(timer.SwitchState);
    At(kMonday.addDays(1), 7, 0, 1);
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
}

// Entries of one moment are taken in list order and the last one decides. Off stands before on, as
// sorting would place them, so the pair ends with on.
TEST_F(SwitchTimersTest, OnAndOffAtTheSameTimeLeaveTheTimerOnAndSeveralDueEntriesAreTakenAtOnce) {
    TTagesSchaltuhr timer;
    timer.SwitchTimes = {Entry(0, 10, 0, 0, false), Entry(0, 10, 0, 0, true)};
    At(kMonday, 9, 59, 59);
    timer.SyncSwitchTimes();
    EXPECT_TRUE(timer.SwitchState) << "yesterday's last entry";
    // Two steps are needed because a check takes an entry one second after its time: 10:00:00
    // changes nothing, 10:00:01 takes both entries.
    for (int i = 0; i < 2; ++i) {
        clock.AdvanceMs(1000);
        timer.CheckSwitchTimes();
    }
    EXPECT_TRUE(timer.SwitchState);

    // Three entries come due while no check ran: all are taken, the last one counts.
    timer.SwitchTimes = {Entry(0, 8, 0, 0, true), Entry(0, 8, 0, 5, false), Entry(0, 8, 0, 7, true),
                         Entry(0, 20, 0, 0, false)};
    At(kMonday, 7, 0, 0);
    // The program was replaced, so the position kept from the old list means nothing until the
    // timer is synchronised again. At 07:00 the last entry passed is yesterday's 20:00 off.
    timer.SyncSwitchTimes();
    EXPECT_FALSE(timer.SwitchState);
    At(kMonday, 8, 0, 10);
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
    // The entries 0 to 2 are used up (on, off, on), which leaves index 3, the 20:00 off, as the
    // next one to wait for.
    EXPECT_EQ(timer.NextIndex, 3);

    // An empty program keeps the state.
    timer.SwitchTimes.clear();
    // The list is cleared while the index still comes from four entries, so both calls must cope
    // with an empty list without reading from it.
    timer.SyncSwitchTimes();
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
}

// Synchronising looks back across the whole week, while the check between two moments takes
// entries of the current weekday.
TEST_F(SwitchTimersTest, WeekTimerTakesOnlyTodaysEntries) {
    TWochenSchaltuhr timer;
    // Monday (2) 08:00 on, Friday (6) 18:00 off.
    timer.SwitchTimes = {Entry(2, 8, 0, 0, true), Entry(6, 18, 0, 0, false)};
    // The offsets count days from Monday, so 5 is Saturday and 4 is Friday. Monday at 07:00 lies
    // before the week's first entry and therefore takes last Friday's off.
    const struct {
        int dayOffset, h;
        bool on;
    } syncs[] = {{5, 12, false}, {6, 12, false}, {2, 12, true}, {0, 7, false}, {0, 9, true}, {4, 19, false}};
    for (const auto& c : syncs) {
        SCOPED_TRACE(kMonday.addDays(c.dayOffset).toString().toStdString());
        At(kMonday.addDays(c.dayOffset), c.h, 0, 0);
        timer.SyncSwitchTimes();
        EXPECT_EQ(timer.SwitchState, c.on);
    }
    // Sunday night into Monday: the new day synchronises, Monday 08:00:01 switches on.
    At(kMonday.addDays(6), 23, 59, 59);
    // The last entry before Sunday night is Friday's off, so the timer enters the new week
    // switched off.
    timer.SyncSwitchTimes();
    At(kMonday.addDays(7), 0, 0, 0);
    timer.CheckSwitchTimes();
    EXPECT_FALSE(timer.SwitchState);
    At(kMonday.addDays(7), 8, 0, 1);
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
    // Thursday's check does not take Friday's entry.
    At(kMonday.addDays(10), 19, 0, 0);
    // At 19:00 the time of day is already past Friday's 18:00, so a check that compared times
    // without the weekday would switch off a day early.
    timer.CheckSwitchTimes();
    EXPECT_TRUE(timer.SwitchState);
}

TEST_F(SwitchTimersTest, RecordIsWrittenByteForByteAndReadInTheStoredOrder) {
    TWochenSchaltuhr a;
    a.resize(130, 50);
    a.FaceTextColor = 0x00FF0000;
    a.SwitchTimes = {Entry(6, 18, 30, 5, false), Entry(2, 8, 0, 0, true)};  // not sorted
    ValueWriter base(StreamKind::File);
    // The qualified call bypasses the virtual override and writes just the base part, which gives
    // the exact prefix to expect in front of the timer's own bytes.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // After size, colours and one more value comes the count as a tagged integer: 0x02 announces
    // one byte, here 2. Each entry then takes nine bytes in the order hour, minute, second, day,
    // action, so the day does not come first as it does in Entry().
    const QByteArray own = Raw16(130) + Raw16(50) + Raw32(0x00FF0000) + Raw32(0xC0C0C0) +
                           Bytes({0x02, 0x00}) + Bytes({0x02, 0x02}) + Raw16(18) + Raw16(30) + Raw16(5) +
                           Raw16(6) + Bytes({0}) + Raw16(8) + Raw16(0) + Raw16(0) + Raw16(2) + Bytes({1});
    // The whole record is compared, so a surplus or missing byte at either end fails as well. The
    // test stops here on failure because the same bytes are read back below.
    ASSERT_EQ(w.Data(), base.Data() + own);
    TWochenSchaltuhr b;
    // The sentinel byte behind the record shows that loading uses up exactly its own bytes. One
    // byte too many or too few would shift everything stored after it.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(Text(b.SwitchTimes), QStringLiteral("6 18:30:5 off, 2 8:0:0 on")) << "readers do not sort";
    EXPECT_EQ(b.size(), QSize(130, 50));
    EXPECT_EQ(b.FaceTextColor, 0x00FF0000u);

    // No entries: nothing after the count.
    TTagesSchaltuhr empty;
    // Format version 2 has a different base part, but the timer's own fields follow in the same
    // layout as above.
    const QByteArray none = V2Base() + Raw16(128) + Raw16(48) + Raw32(0) + Raw32(0xC0C0C0) +
                            Bytes({0x02, 0x00}) + Bytes({0x02, 0x00});
    ValueReader r0(none + char(kSentinel), StreamKind::File, 2);
    empty.LoadFromStream(r0, 2);
    EXPECT_EQ(r0.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(empty.SwitchTimes.empty());
    // A count beyond the bytes left is a read error.
    ValueReader bad(V2Base() + Raw16(128) + Raw16(48) + Raw32(0) + Raw32(0) + Bytes({0x02, 0x00, 0x02, 0x05}),
                    StreamKind::File, 2);
    // The record promises five entries and ends after the count, so the first read of an entry
    // hits the end of the stream.
    EXPECT_THROW(empty.LoadFromStream(bad, 2), StreamError);
}

TEST_F(SwitchTimersTest, StateKeysRoundTripAndBadEntriesCountAsMissing) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front"), section = QStringLiteral("MainModul.Front.WU1");
    TWochenSchaltuhr week;
    week.ElementName = QStringLiteral("WU1");
    week.SwitchTimes = {Entry(6, 18, 0, 0, false), Entry(2, 8, 0, 0, true)};
    // The section name is the prefix, a dot and the element name. Entries are numbered from 1 in
    // list order, and ReadSection returns the keys in the order they were written.
    week.SaveState(ini, prefix);
    EXPECT_EQ(ini.ReadSection(section),
              QStringList({"ActionCount", "Hour1", "Minute1", "Second1", "Day1", "Action1", "Hour2",
                           "Minute2", "Second2", "Day2", "Action2"}));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Action2"), {}), QStringLiteral("1"));
    TWochenSchaltuhr back;
    back.ElementName = QStringLiteral("WU1");
    // With true, LoadState reports whether the keys are complete and valid. With false it takes
    // them, and it still returns true when some are bad, as the cases below show.
    EXPECT_TRUE(back.LoadState(ini, prefix, true));
    // Loading synchronises the timer, so the clock has to be set before the real load.
    At(kMonday.addDays(2), 12, 0, 0);  // Wednesday
    EXPECT_TRUE(back.LoadState(ini, prefix, false));
    EXPECT_EQ(Text(back.SwitchTimes), QStringLiteral("6 18:0:0 off, 2 8:0:0 on")) << "not sorted";
    EXPECT_TRUE(back.SwitchState)
        << "synchronised in the stored order: Friday off comes first, Monday on last";

    // Each row spoils one key with a value outside its range. Days run from 1 to 7, so 0 and 8 are
    // the nearest wrong values on either side.
    const struct {
        const char* key;
        int value;
    } bad[] = {{"Hour1", 25}, {"Minute2", 60}, {"Second1", -1}, {"Day2", 8}, {"Day1", 0}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.key);
        // Saving again repairs the key spoiled in the previous round, so exactly one bad key is
        // present each time.
        week.SaveState(ini, prefix);
        ini.WriteInteger(section, QString::fromLatin1(c.key), c.value);
        EXPECT_FALSE(back.LoadState(ini, prefix, true));
        EXPECT_NO_THROW(EXPECT_TRUE(back.LoadState(ini, prefix, false)));
        // An entry with a bad key keeps its place in the list instead of being dropped, so the
        // count stays at two.
        EXPECT_EQ(back.SwitchTimes.size(), 2u);
    }
    week.SaveState(ini, prefix);
    ini.DeleteKey(section, QStringLiteral("Action2"));
    EXPECT_FALSE(back.LoadState(ini, prefix, true));
    ini.WriteInteger(section, QStringLiteral("ActionCount"), 1000000);
    EXPECT_FALSE(back.LoadState(ini, prefix, true));
    // The count from the settings file is not believed: a million entries must not be created for
    // a section holding about ten keys.
    EXPECT_TRUE(back.LoadState(ini, prefix, false));
    EXPECT_LE(back.SwitchTimes.size(), 11u) << "no more entries than keys";

    // The day timer stores no day and reads none.
    TTagesSchaltuhr day;
    day.ElementName = QStringLiteral("TU1");
    day.SwitchTimes = {Entry(0, 7, 0, 0, true)};
    day.SaveState(ini, prefix);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("MainModul.Front.TU1"), QStringLiteral("Day1")));
    TTagesSchaltuhr dayBack;
    dayBack.ElementName = QStringLiteral("TU1");
    EXPECT_TRUE(dayBack.LoadState(ini, prefix, true));
    dayBack.LoadState(ini, prefix, false);
    // The day is still 0 after loading, although no key supplied it.
    EXPECT_EQ(Text(dayBack.SwitchTimes), QStringLiteral("0 7:0:0 on"));
    // Without any key: an empty program.
    TTagesSchaltuhr none;
    none.ElementName = QStringLiteral("TU9");
    // A missing section fails the check for complete keys, but a real load accepts it and ends
    // with no entries.
    EXPECT_FALSE(none.LoadState(ini, prefix, true));
    EXPECT_TRUE(none.LoadState(ini, prefix, false));
    EXPECT_TRUE(none.SwitchTimes.empty());
}

TEST_F(SwitchTimersTest, DialogAddsSortsAndDeletesAfterAskingAndOkSynchronises) {
    TWochenSchaltuhr timer;
    timer.SetUserEdit(true);
    timer.SwitchTimes = {Entry(6, 18, 0, 0, false)};
    At(kMonday.addDays(2), 12, 0, 0);  // Wednesday
    QStringList asked;
    bool answer = false;
    // The runner stands in for the modal loop: ShowProperties hands it the finished dialog and
    // treats the returned value as the button pressed. Capturing by reference works because it
    // runs while this test is still active.
    TWochenUhr_Dlg::SetModalRunner([&](TWochenUhr_Dlg& d) {
        EXPECT_TRUE(d.DaysShown());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Wochenschaltuhr"));
        EXPECT_EQ(d.ZeitenListbox->count(), 1);
        EXPECT_EQ(d.ZeitenListbox->item(0)->text(), QStringLiteral("Fr. 18:00:00 ausschalten"));
        d.AskYesNo = [&](const QString& q) {
            asked << q;
            return answer;
        };
        // The combo index is one less than the stored day, so index 1 gives day 2. No entry is
        // selected yet, so these controls just prepare the next new entry and leave Friday's
        // alone.
        d.TagCombo->setCurrentIndex(1);  // Monday
        d.STD->setValue(8);
        d.RB_Ein->setChecked(true);
        d.NeuBtnClick();
        EXPECT_EQ(d.ZeitenListbox->item(0)->text(), QStringLiteral("Mo. 08:00:00 einschalten"));
        EXPECT_EQ(d.ZeitenListbox->currentRow(), 0) << "the new entry is selected";
        EXPECT_TRUE(d.DeleteBtn->isEnabled());
        // Editing the selected entry moves it to its place.
        d.TagCombo->setCurrentIndex(6);  // Saturday
        // Saturday sorts behind Friday, so the edited entry moves from row 0 to row 1. The
        // selection has to follow it, or the next change of the combo would edit Friday's entry
        // instead.
        EXPECT_EQ(d.ZeitenListbox->item(1)->text(), QStringLiteral("Sa. 08:00:00 einschalten"));
        EXPECT_EQ(d.ZeitenListbox->currentRow(), 1);
        d.TagCombo->setCurrentIndex(1);
        d.DeleteAllBtnClick();  // "No"
        EXPECT_EQ(d.Entries.size(), 2u);
        // The controls still hold Monday 08:00 on, so this adds a duplicate as a third entry.
        // Deleting row 0 brings the count back to two.
        d.NeuBtnClick();
        d.ZeitenListbox->setCurrentRow(0);
        d.DeleteBtnClick();
        EXPECT_EQ(d.Entries.size(), 2u);
        d.HintEdit->setText(QStringLiteral("Heizung"));
        return mrOk;
    });
    EXPECT_EQ(timer.ShowProperties(), mrOk);
    // One question for the whole session: deleting all asks, deleting a single entry does not.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Liste mit Schaltzeiten komplett löschen?"));
    EXPECT_EQ(Text(timer.SwitchTimes), QStringLiteral("2 8:0:0 on, 6 18:0:0 off"));
    EXPECT_TRUE(timer.SwitchState) << "synchronised: Wednesday after Monday 08:00";
    EXPECT_EQ(timer.Hint, QStringLiteral("Heizung"));

    // "Yes" empties the list; Cancel keeps the element's program.
    answer = true;
    TWochenUhr_Dlg::SetModalRunner([&](TWochenUhr_Dlg& d) {
        d.AskYesNo = [&](const QString&) { return answer; };
        d.DeleteAllBtnClick();
        EXPECT_TRUE(d.Entries.empty());
        EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
        return mrCancel;
    });
    EXPECT_EQ(timer.ShowProperties(), mrCancel);
    // The dialog works on its own list, Entries, which reaches the timer with OK. Emptying it and
    // then cancelling leaves both switching times in place.
    EXPECT_EQ(timer.SwitchTimes.size(), 2u);

    // The day timer's dialog has no weekday; English list texts.
    LanguageScope english(1);
    TTagesSchaltuhr day;
    day.SwitchTimes = {Entry(0, 7, 0, 0, true)};
    TWochenUhr_Dlg::SetModalRunner([&](TWochenUhr_Dlg& d) {
        EXPECT_FALSE(d.DaysShown());
        EXPECT_EQ(d.HelpContext, 18210);
        EXPECT_EQ(d.ZeitenListbox->item(0)->text(), QStringLiteral("07:00:00 ON"));
        d.NeuBtnClick();
        // With the controls untouched the new entry is 00:00:00 on. It sorts ahead of 07:00, and
        // its day stays 0 because this dialog offers no weekday.
        EXPECT_EQ(d.Entries.front().Day, 0);
        return mrOk;
    });
    day.ShowProperties();
    EXPECT_EQ(Text(day.SwitchTimes), QStringLiteral("0 0:0:0 on, 0 7:0:0 on"));
}
