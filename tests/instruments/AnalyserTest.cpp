// The logic analyser: its window's tables, layout and traces, the component's triggers and
// sample clocks, the element's hotkeys, state keys and dialog, and the records.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QToolButton>

#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/Analyser.h"
#include "instruments/ChartRecord.h"
#include "instruments/InstrumentPrint.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"
#include "DockedInstrument.h"

namespace {

// Checks the logic analyser in three settings: a bare window, a component docked to its element on
// a test bench, and a component read from or written to a byte record. In the docked cases levels
// go onto the input pins, a bench step makes the component evaluate trigger and sample clock,
// samples collect in the window's Capture, and a full capture moves into the channels' Samples,
// which are what is drawn. Trigger, clock source and indices have to be set before the steps that
// depend on them. Record and state cases compare stored bytes or keys first and then load them
// into a second object, so writing and reading are proved separately.
class Analyser : public DockedInstrumentTest<TBT_Analyser, TFP_Analyser> {
protected:
    Analyser() : DockedInstrumentTest("TBT_Analyser", "AN1", QSize(320, 192)) {}

    TMyAnalyser& w() { return *c().Window; }
    // The data inputs as the bits of `pattern`.
    void Drive(uint8_t pattern) {
        // Bit k goes to input k, so 0x08 raises input 3 and pulls the other seven low. The levels
        // are seen by the component at the next bench step.
        for (int k = 0; k < 8; ++k)
            bench.Level(k, (pattern >> k) & 1 ? ComponentBench::H : ComponentBench::L);
    }
    // Packs sample i of the eight channels into one byte, channel 0 in the lowest bit, the reverse
    // of Drive. It reads the drawn traces and not Capture, so while a capture is running it still
    // gives the previous one.
    uint8_t Stored(int i) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (w().Channels[size_t(k)]->Samples[size_t(i)]) v = uint8_t(v | (1 << k));
        return v;
    }
};

}  // namespace

TEST(AnalyserTables, ClockDividersAndTicks) {
    // A divider is the number of steps left out between two samples: 0 samples each step, 9 each
    // tenth. An index outside the ten entries falls back to 0, the fastest clock.
    const int dividers[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(TMyAnalyser::GetSysClockDivider(i), dividers[i]) << i;
    EXPECT_EQ(TMyAnalyser::GetSysClockDivider(-1), 0);
    EXPECT_EQ(TMyAnalyser::GetSysClockDivider(10), 0);
    // Here the entry is the number of ticks per sample itself, with nothing to add, so the
    // fallback for a bad index is 1 and not 0.
    const int ticks[] = {1, 2, 4, 10, 20, 40, 100};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(TMyAnalyser::GetTimeClockTicks(i), ticks[i]) << i;
    EXPECT_EQ(TMyAnalyser::GetTimeClockTicks(-1), 1);
    EXPECT_EQ(TMyAnalyser::GetTimeClockTicks(7), 1);
}

TEST(AnalyserWindow, ChannelsAreLaidOutInTheDisplay) {
    TMyAnalyser w;
    // The tool panel takes 122 pixels of the width, so the window is made that much wider than the
    // display under test.
    w.resize(400 + 122, 300);  // a display of 400 x 300
    w.show();
    ASSERT_EQ(w.PB_Display->size(), QSize(400, 300));
    // The height of 300 splits into 25 units of 12: each channel has a gap of one unit and a trace
    // of two, and one unit remains at the bottom. Channel 7 thus runs from 36 x 7 + 12 = 264 to
    // 288. The width is the display's 400 less 60 for the labels.
    EXPECT_EQ(w.ChannelHeight, 24);
    EXPECT_EQ(w.ChannelWidth, 340);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w.Channels[size_t(i)]->geometry(), QRect(60, 36 * i + 12, 340, 24)) << i;
        EXPECT_EQ(w.Labels[size_t(i)]->geometry(), QRect(2, 36 * i + 12 + 8, 50, 20)) << i;
    }
    // Folding the tools widens the display and the traces with it.
    w.SetToolsVisible(false);
    // Folded tools keep a strip of 27 pixels, which leaves 522 - 27 - 60 = 435 for the traces.
    EXPECT_EQ(w.ChannelWidth, 400 + 122 - 27 - 60);
}

TEST(AnalyserWindow, TriggerListButtonAndClockChoices) {
    LanguageScope english(1);
    TMyAnalyser w;
    EXPECT_EQ(w.TriggerCombo->itemText(0), QStringLiteral("Manual"));
    // The data channels begin at list index 3, so channel k is entry k + 3 and the eleven entries
    // end with channel 7 at index 10. Other tests here rely on this offset.
    EXPECT_EQ(w.TriggerCombo->itemText(3), QStringLiteral("Data 0"));
    EXPECT_EQ(w.TriggerCombo->count(), 11);
    for (int index : {0, 1, 5}) {
        w.SetTriggerIndex(index);
        // The start button belongs to the manual trigger. The window is not shown in this test, so
        // isVisible would be false in each case; isVisibleTo asks whether the button would appear
        // along with its window.
        EXPECT_EQ(w.SB_Start->isVisibleTo(&w), index == 0) << index;
    }
    // A renamed channel comes into the rebuilt list; the selection stays.
    w.Labels[2]->setText(QStringLiteral("Clock"));
    // The loop above left index 5 selected, which is channel 2, the one just renamed. Rebuilding
    // the list must restore that index, as clearing a combo box loses its selection.
    w.FillTriggerCombo();
    EXPECT_EQ(w.TriggerCombo->currentIndex(), 5);
    EXPECT_EQ(w.TriggerCombo->itemText(5), QStringLiteral("Clock"));
    // A clock choice abandons a capture and clears its progress.
    const struct {
        void (TMyAnalyser::*click)();
        bool sys, time;
    } clicks[] = {{&TMyAnalyser::RB_TimeClick, false, true},
                  {&TMyAnalyser::RB_ExtClick, false, false},
                  {&TMyAnalyser::RB_SystemClick, true, false}};
    for (const auto& k : clicks) {
        w.SetAufnahme(true);
        // Storing at index 30 puts the progress at 31, index plus one, so the reset to 0 below is
        // a visible change.
        w.StoreSample(30, 0xFF);
        EXPECT_EQ(w.Progress, 31);
        (w.*k.click)();
        EXPECT_FALSE(w.Aufnahme());
        EXPECT_EQ(w.Progress, 0);
        // Each clock list is enabled for its own source alone; with the external clock both are
        // disabled.
        EXPECT_EQ(w.CB_Systemtakt->isEnabled(), k.sys);
        EXPECT_EQ(w.CB_TimeBase->isEnabled(), k.time);
    }
}

TEST(AnalyserWindow, AChannelStuckHighDrawsItsTopLineToTheLastSample) {
    TMyAnalyser w;
    w.resize(400 + 122, 300);
    w.show();
    w.Channels[0]->Samples.fill(true);
    // The last of 100 samples has index 99 and the width is divided by 101, so its line ends at
    // 333 pixels within the trace, which itself begins at x = 60.
    const int x99 = 60 + 333;  // round(99 x 340 / 101)
    const QRgb lime = qRgb(0, 255, 0);
    for (const bool fill : {false, true}) {
        w.cb_Fill->setChecked(fill);
        const QImage image = w.grab().toImage();
        int top = 0;
        // Counts lime pixels along the top row of channel 0. Expecting the full count of 334
        // catches a gap as well as a line that ends too early, which a look at the end point alone
        // would miss.
        for (int x = 60; x <= x99; ++x) top += image.pixel(x, 12) == lime;
        EXPECT_EQ(top, x99 - 60 + 1) << fill;
        EXPECT_NE(image.pixel(x99 + 2, 12), lime) << fill;
        // Twelve rows below the top is the middle of the trace: white when the area under a high
        // level is filled, otherwise the black background.
        EXPECT_EQ(image.pixel(200, 12 + 12), fill ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << fill;
        // Channel 1 is low: its line runs along the bottom.
        EXPECT_EQ(image.pixel(200, 48 + 23), lime);
    }
}

TEST(AnalyserWindow, CloseRequestsAreRefused) {
    TMyAnalyser w;
    w.show();
    // close() returns false when the window's close event is ignored. The window has to survive,
    // as the component goes on using it.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Analyser, TheWindowUndocksByADragOnItsToolsAndDocksBack) {
    ExpectUndocksByDragAndDocksBack(*e, w(), *w().Panel2, false);
}

// ---------------------------------------------------------------- capture

TEST_F(Analyser, LoopWithMaxCapturesEveryStepAndStartsAgainAtOnce) {
    // Index 1 triggers without waiting for an edge, so the first step after the start already
    // begins a capture and stores its first sample.
    w().SetTriggerIndex(1);
    bench.Start();
    // The pattern k * 7 wraps at 256 (k = 37 gives 259, stored as 3) and differs between
    // neighbouring samples, so a skipped or doubled step shows up. The capture ends within the
    // 100th step, hence k < 99.
    for (int k = 0; k < 100; ++k) {
        Drive(uint8_t(k * 7));
        bench.Step();
        EXPECT_EQ(w().Aufnahme(), k < 99) << k;
    }
    for (int k = 0; k < 100; ++k) EXPECT_EQ(Stored(k), uint8_t(k * 7)) << k;
    // The next capture fills behind the traces, which keep showing the whole last one until it
    // is complete.
    for (int k = 0; k < 100; ++k) {
        Drive(uint8_t(0xA5 + k));
        bench.Step();
        // Capture is overwritten sample by sample while Stored still gives the old pattern up to k
        // = 98. That the first pass of this loop already fills index 0 shows that no step is lost
        // between two captures.
        EXPECT_EQ(w().Capture[size_t(k)], uint8_t(0xA5 + k)) << k;
        EXPECT_EQ(Stored(k), k < 99 ? uint8_t(k * 7) : uint8_t(0xA5 + k)) << k;
    }
    // Sample 0 has changed too, so completion replaced the whole trace and not just its last
    // sample.
    EXPECT_EQ(Stored(0), 0xA5);
}

TEST_F(Analyser, SystemClockDividers) {
    w().SetTriggerIndex(1);
    for (const int index : {1, 3}) {
        w().CB_Systemtakt->setCurrentIndex(index);
        bench.Start();
        // Index 1 has divider 1, a sample each 2 steps and 200 steps in all; index 3 has divider
        // 9, which makes 1000 steps.
        const int every = TMyAnalyser::GetSysClockDivider(index) + 1;
        int steps = 0;
        // Before the first step no capture is running, so the condition has to let that step
        // through. The limit of 2000 lies above the longest expected run and ends the loop if a
        // capture does not finish.
        while (steps < 2000 && (steps == 0 || w().Aufnahme())) {
            bench.Step();
            ++steps;
        }
        EXPECT_EQ(steps, 100 * every) << index;
    }
}

TEST_F(Analyser, AChannelTriggerFiresOnlyInTheStepOfItsEdge) {
    // Three entries come before the data channels, so channel 3 is index 6.
    w().SetTriggerIndex(3 + 3);  // D3
    bench.Start();
    // Sets the inputs once, then counts the steps in which a capture goes from idle to running. A
    // trigger during a running capture is not counted, so a case that expects a start needs the
    // previous capture to be over.
    const auto run = [this](uint8_t pattern, int steps) {
        int starts = 0;
        Drive(pattern);
        for (int k = 0; k < steps; ++k) {
            const bool before = w().Aufnahme();
            bench.Step();
            starts += !before && w().Aufnahme();
        }
        return starts;
    };
    EXPECT_EQ(run(0x00, 5), 0);
    EXPECT_EQ(run(0x08, 1), 1);
    // A capture lasts about 100 steps, so 250 leave many idle steps with the input still high. A
    // trigger on the level instead of the edge would start again there.
    EXPECT_EQ(run(0x08, 250), 0);  // stays high: the capture ends, no new one
    // 0xF7 is each bit but bit 3: seven channels rise while channel 3 falls, and with the rising
    // edge chosen neither may start a capture.
    EXPECT_EQ(run(0xF7, 3), 0);    // other channels do not count
    EXPECT_EQ(run(0x08, 1), 1);
    // The falling edge once the edge is turned round.
    EXPECT_EQ(run(0x08, 150), 0);
    w().TriggerBtnClick();
    EXPECT_EQ(run(0x00, 1), 1);
}

TEST_F(Analyser, TheExternalClockSamplesOnFallingEdgesOnly) {
    w().SetTriggerIndex(1);
    w().RB_ExtClick();
    bench.Start();
    // Unconnected, "|Ext" reads high and never clocks.
    for (int k = 0; k < 50; ++k) bench.Step();
    // The trigger has fired and the capture is open, but without a clock edge no sample has been
    // taken.
    EXPECT_TRUE(w().Aufnahme());
    EXPECT_EQ(c().SampleIndex, 0);
    // Each round gives one rising edge, one falling edge and one more step at low. Ten samples
    // after thirty steps show that neither the rising edge nor the low level takes one.
    for (int k = 0; k < 10; ++k) {
        Drive(uint8_t(k + 1));
        bench.Level(TBT_Analyser::kExt, ComponentBench::H);
        bench.Step();
        bench.Level(TBT_Analyser::kExt, ComponentBench::L);
        bench.Step();
        bench.Step();
    }
    EXPECT_EQ(c().SampleIndex, 10);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(w().Capture[size_t(k)], k + 1) << k;
}

TEST_F(Analyser, TheTimeClockSamplesOnDisplayTicks) {
    w().SetTriggerIndex(1);
    w().RB_TimeClick();
    w().CB_TimeBase->setCurrentIndex(0);  // 0.05 s: every tick
    bench.Start();
    // The capture must be running before the first tick, because ticks that come while it is idle
    // are not counted.
    bench.Step();  // the trigger
    for (int k = 0; k < 5; ++k) {
        bench.Step(3);  // steps between ticks take nothing
        EXPECT_EQ(c().SampleIndex, k);
        // The tick alone is not checked for a sample; the index is read after the step that
        // follows it.
        bench.Tick();
        bench.Step();
        EXPECT_EQ(c().SampleIndex, k + 1);
    }
    // Ticks while idle do not count.
    w().CB_TimeBase->setCurrentIndex(1);  // every second tick
    // Choosing the source again abandons the running capture, so the five ticks that follow meet
    // an idle analyser.
    w().RB_TimeClick();
    // An odd number on purpose: if idle ticks counted towards the divider of 2, the first tick
    // after the trigger would be the sixth and would take a sample at once.
    bench.Tick(5);
    w().SetTriggerIndex(0);
    w().SB_StartClick();
    // This step carries out the manual start, so the next tick is the first of its pair and the
    // second one takes the sample.
    bench.Step();
    bench.Tick();
    bench.Step();
    EXPECT_EQ(c().SampleIndex, 0);
    bench.Tick();
    bench.Step();
    EXPECT_EQ(c().SampleIndex, 1);
}

// ---------------------------------------------------------------- element

TEST_F(Analyser, HotkeysStepTheClockOfTheChosenSourceAndWrapTheTrigger) {
    // Action 1 steps the list of the chosen source up and action 2 steps it down. Both stop at the
    // ends (9 stays 9, 0 stays 0), and with the external clock the list does not move.
    const struct {
        int action;
        void (TMyAnalyser::*source)();
        QComboBox* TMyAnalyser::*combo;
        int from, to;
    } cases[] = {
        {1, &TMyAnalyser::RB_SystemClick, &TMyAnalyser::CB_Systemtakt, 9, 9},
        {1, &TMyAnalyser::RB_SystemClick, &TMyAnalyser::CB_Systemtakt, 2, 3},
        {2, &TMyAnalyser::RB_SystemClick, &TMyAnalyser::CB_Systemtakt, 0, 0},
        {1, &TMyAnalyser::RB_TimeClick, &TMyAnalyser::CB_TimeBase, 6, 6},
        {2, &TMyAnalyser::RB_TimeClick, &TMyAnalyser::CB_TimeBase, 4, 3},
        {1, &TMyAnalyser::RB_ExtClick, &TMyAnalyser::CB_TimeBase, 4, 4},
    };
    for (const auto& k : cases) {
        (w().*k.source)();
        (w().*k.combo)->setCurrentIndex(k.from);
        Hotkey(k.action);
        EXPECT_EQ((w().*k.combo)->currentIndex(), k.to) << k.action << " from " << k.from;
    }
    // Actions 3 to 5 choose the source as its radio button does, which includes abandoning a
    // running capture.
    for (const auto& [action, radio] :
         {std::pair{3, &TMyAnalyser::RB_System}, std::pair{4, &TMyAnalyser::RB_Time},
          std::pair{5, &TMyAnalyser::RB_Ext}}) {
        w().SetAufnahme(true);
        Hotkey(action);
        EXPECT_TRUE((w().*radio)->isChecked()) << action;
        EXPECT_FALSE(w().Aufnahme());
    }
    // Unlike the clock lists the trigger wraps: from 10, the last channel, action 7 goes to 0.
    // That leaves the manual trigger selected when action 8 arms it.
    w().SetTriggerIndex(10);
    Hotkey(7);
    EXPECT_EQ(w().TriggerIndex(), 0);
    Hotkey(6);
    EXPECT_FALSE(w().TriggerPositiv());
    Hotkey(8);
    EXPECT_TRUE(w().TriggerArmed);
}

TEST_F(Analyser, TheTwentyFourStateKeysInOrderAndTheirLoad) {
    w().SetTriggerPositiv(false);
    w().SetTriggerIndex(7);
    w().RB_TimeClick();
    w().CB_TimeBase->setCurrentIndex(3);
    w().Labels[4]->setText(QStringLiteral("Carry"));
    w().Channels[4]->Colour = 0x0000FF;
    {
        // The inner block destroys the writing IniFile before a second one opens the same file, so
        // the keys below are read from the file and not from the writer's memory.
        IniFile ini(bench.SideFile(), IniFile::Links::Followed);
        e->SaveState(ini, bench.Sheet);
    }
    IniFile ini(bench.SideFile(), IniFile::Links::Followed);
    // Eight keys for the window, then name and colour in turn for each of the eight channels, 8 +
    // 2 x 8 = 24. The order is compared too, so moving a write in SaveState breaks this test.
    QStringList keys = {"TriggerPositiv", "ToolsVisible", "TriggerSignal", "SysClock",
                        "TimeClock",      "ExtClock",     "SysClockIndex", "TimeClockIndex"};
    for (int k = 0; k < 8; ++k)
        keys << QStringLiteral("ChName%1").arg(k) << QStringLiteral("ChColour%1").arg(k);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("MAIN.AN1")), keys);
    EXPECT_TRUE(e->LoadState(ini, bench.Sheet, true));

    TFP_Analyser other;
    // The section is named after the element, so the second element needs the same name to find
    // the values.
    other.ElementName = QStringLiteral("AN1");
    other.Dock(new TMyAnalyser());
    EXPECT_TRUE(other.LoadState(ini, bench.Sheet, false));
    const TMyAnalyser& o = *other.Window;
    EXPECT_FALSE(o.TriggerPositiv());
    EXPECT_EQ(o.TriggerIndex(), 7);
    EXPECT_TRUE(o.RB_Time->isChecked());
    EXPECT_TRUE(o.CB_TimeBase->isEnabled());
    EXPECT_EQ(o.CB_TimeBase->currentIndex(), 3);
    EXPECT_EQ(o.Labels[4]->text(), QStringLiteral("Carry"));
    EXPECT_EQ(o.Channels[4]->Colour, 0x0000FFu);
    // Channel 4 is list entry 3 + 4 = 7. Its new name appears there only if the list is rebuilt
    // after the names are loaded, and the rebuild must keep the selection.
    EXPECT_EQ(o.TriggerCombo->itemText(7), QStringLiteral("Carry"));
    EXPECT_EQ(o.TriggerCombo->currentIndex(), 7);

    // The same call returned true above, so the one missing key is what turns the result to false.
    ini.DeleteKey(QStringLiteral("MAIN.AN1"), QStringLiteral("ChColour7"));
    EXPECT_FALSE(e->LoadState(ini, bench.Sheet, true));
}

TEST_F(Analyser, ThePropertyDialogRenamesTheChannelsOnlyWhenAccepted) {
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    // Cancel comes first: an accepted rename would stay in the label and hide a cancel that
    // wrongly applies its text.
    for (const int answer : {mrCancel, mrOk}) {
        host.Script = [answer](PropertyPage& page, ScriptedHost&) {
            page.Get<TEditProp>(QStringLiteral("Kanal 2")).SetText(QStringLiteral("Enable"));
            return answer;
        };
        EXPECT_EQ(e->ShowProperties(), answer);
        EXPECT_EQ(w().Labels[2]->text(),
                  answer == mrOk ? QStringLiteral("Enable") : QStringLiteral("Data 2"));
    }
    // The host is a local object, so the shared pointer to it has to be cleared before the test
    // ends.
    SetSharedPropertyDialog(nullptr);
}

TEST_F(Analyser, TheWindowIsNamedAfterTheComponentInEachLanguage) {
    const char* const expected[] = {"8-Kanal-Analyser [3]", "Logic analyser [3]", "Analyseur logique [3]"};
    for (int language : {0, 1, 2}) {
        LanguageScope scope(language);
        c().Number = 3;
        // The caption is built from the language in force at the call, so it has to be refreshed
        // inside the scope.
        c().UpdateWindowCaption();
        EXPECT_EQ(w().windowTitle(), QString::fromLatin1(expected[language]));
    }
    EXPECT_EQ(w().parentWidget(), e.get());
    EXPECT_TRUE(w().PB_Display->OnDblClick);
    EXPECT_TRUE(w().Labels[0]->OnDblClick);
}

// ---------------------------------------------------------------- records

namespace {

// "Data k" in a 31-byte short string.
QByteArray DataName(int k) {
    // One length byte and six characters, padded with zeros to 31 bytes. The fixed length byte
    // holds for a single digit k.
    QByteArray b = Hex("06") + QByteArray("Data ") + QByteArray::number(k);
    return b + QByteArray(31 - b.size(), '\0');
}

const char* const kBlockTail = "01 00 00 00 00 00 00 00 28 00 28 00";  // system clock, indices, left/top 40

}  // namespace

TEST(AnalyserRecord, WithoutAWindowTheFallbackValuesAreWritten) {
    auto c = CreateComponent(QStringLiteral("TBT_Analyser"));
    QByteArray block;
    for (int k = 0; k < 8; ++k) block += DataName(k);
    block += Hex(kBlockTail);
    // Eight names of 31 bytes and a tail of 12 make 260 bytes, the size the older-record test cuts
    // out again.
    ASSERT_EQ(block.size(), 260);
    ValueWriter print(StreamKind::File);
    WritePrintSettings(print, InstrumentPrintDefaults());
    // After the block come trigger index, width, height and fill flag, then a raw four-byte colour
    // per channel and the print settings. The reader takes them in this order.
    QByteArray expected = CommonPartOf(*c) + block + Hex("02 00 03 90 01 03 36 01 08");
    for (int k = 0; k < 8; ++k) expected += Hex("00 FF 00 00");
    expected += print.Data();
    // Compared as hex text so that a failure shows the bytes that differ.
    EXPECT_EQ(RecordOf(*c).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST_F(Analyser, TheRecordCarriesTheWindowAndCutsLongNames) {
    w().Labels[1]->setText(QString(35, QLatin1Char('N')));
    w().RB_ExtClick();
    w().CB_Systemtakt->setCurrentIndex(4);
    w().SetTriggerIndex(9);
    w().cb_Fill->setChecked(true);
    w().Channels[7]->Colour = 0x123456;
    w().Print.Headline = QStringLiteral("Bus");
    const QByteArray bytes = RecordOf(c());
    const int at = int(CommonPartOf(c()).size());
    EXPECT_EQ(bytes.mid(at, 31), DataName(0));
    // The name field has room for 30 characters, so 35 are cut to 30 and the length byte is 0x1E =
    // 30.
    EXPECT_EQ(bytes.mid(at + 31, 31), Hex("1E") + QByteArray(30, 'N'));
    // Past the names (8 x 31 = 248) lie the three clock source flags, with the external one set,
    // then the two clock list indices.
    EXPECT_EQ(bytes.mid(at + 248, 5).toHex(' ').toStdString(), "00 00 01 04 00");

    auto back = CreateComponent(QStringLiteral("TBT_Analyser"));
    auto& b = dynamic_cast<TBT_Analyser&>(*back);
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    b.ReadRecord(r);
    // Reading must use up exactly what was written; a field read in one place and not written in
    // the other would leave the reader short or over.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.WindowBlock.Names[1], QString(30, QLatin1Char('N')));
    EXPECT_TRUE(b.WindowBlock.ExtClock);
    EXPECT_EQ(b.TriggerIndex, 9);
    EXPECT_TRUE(b.FillHigh);
    EXPECT_EQ(b.ChannelColours[7], 0x123456u);
    EXPECT_EQ(b.Print.Headline, QStringLiteral("Bus"));
    TFP_Analyser element;
    b.SetFrontElement(&element);
    // Until here the values rest in the component. Binding creates the connection to the window
    // and hands them on, so the checks above look at the fields and those below at the controls.
    b.BindFrontElement(element);
    const TMyAnalyser& o = *b.Window;
    EXPECT_TRUE(o.RB_Ext->isChecked());
    EXPECT_EQ(o.CB_Systemtakt->currentIndex(), 4);
    EXPECT_EQ(o.TriggerIndex(), 9);
    EXPECT_TRUE(o.Channels[0]->FillHigh);
    EXPECT_EQ(o.Labels[7]->FontColour(), 0x123456u);
    // The edge is not stored: a project opens rising.
    EXPECT_TRUE(o.TriggerPositiv());
    // The element is destroyed before the component, as it was declared later, so the component
    // has to let go of it first.
    b.SetFrontElement(nullptr);
}

TEST(AnalyserRecord, OlderRecordsGetTheirDefaults) {
    auto c = CreateComponent(QStringLiteral("TBT_Analyser"));
    const QByteArray bytes = RecordOf(*c);
    const QByteArray common = CommonPartOf(*c);
    ValueWriter tail(StreamKind::File);
    tail.WriteBoolean(false);
    tail.WriteString(c->UserName);
    // The flag and the user name end the common part in the current format. Writing them alone
    // gives their exact length, which is cut off to get the format 39 layout.
    const QByteArray common39 = common.left(common.size() - tail.Data().size());
    // Before format 3 the pins' inversion flags were not stored either.
    const QByteArray common2 = common39.chopped(10);
    const QByteArray block = bytes.mid(common.size(), 260);
    ValueWriter fields(StreamKind::File);
    fields.WriteInteger(4);
    fields.WriteInteger(500);
    fields.WriteInteger(200);
    fields.WriteBoolean(true);
    for (int k = 0; k < 8; ++k) fields.WriteRawInt32(0xFF);

    // The version 2 record ends after the block, so the remaining fields must come from defaults.
    // The version 39 record has those fields but no print settings.
    const struct {
        int version;
        QByteArray record;
        int trigger, width, height;
        bool fill;
        TColor colour;
    } cases[] = {
        {2, common2 + block, 0, 300, 165, false, 0x00FF00},
        {39, common39 + block + fields.Data(), 4, 500, 200, true, 0xFF},
    };
    for (const auto& k : cases) {
        auto o = CreateComponent(QStringLiteral("TBT_Analyser"));
        auto& a = dynamic_cast<TBT_Analyser&>(*o);
        // Values left from before have to be overwritten even where the record lacks them; without
        // these the test could not tell a default from a field that was left alone.
        a.Print.Headline = QStringLiteral("stale");
        a.ChannelColours.fill(0x111111);
        ValueReader r(k.record, StreamKind::File, uint8_t(k.version));
        a.ReadRecord(r);
        EXPECT_TRUE(r.AtEnd()) << k.version;
        EXPECT_EQ(a.TriggerIndex, k.trigger) << k.version;
        EXPECT_EQ(a.WindowWidth, k.width) << k.version;
        EXPECT_EQ(a.WindowHeight, k.height) << k.version;
        EXPECT_EQ(a.FillHigh, k.fill) << k.version;
        EXPECT_EQ(a.ChannelColours[3], k.colour) << k.version;
        EXPECT_EQ(a.WindowBlock.Names[5], QStringLiteral("Data 5")) << k.version;
        EXPECT_TRUE(a.Print.Headline.isEmpty()) << k.version;
        EXPECT_EQ(a.Print.SizePosition, 120) << k.version;
    }
}

TEST(AnalyserRecord, TheElementRecordHoldsItsSizeFromFormatThreeOn) {
    ExpectElementRecordHoldsItsSize<TFP_Analyser>();
}

TEST(AnalyserSheet, RenumberingRenamesTheWindows) {
    TPlatine sheet;
    TBT_Analyser& first = CircuitBuilder::Add<TBT_Analyser>(sheet, QPoint(0, 0));
    TBT_Analyser& second = CircuitBuilder::Add<TBT_Analyser>(sheet, QPoint(0, 800));
    TFP_Analyser e1, e2;
    for (auto [c, e] : {std::pair{&first, &e1}, std::pair{&second, &e2}}) {
        c->SetFrontElement(e);
        c->BindFrontElement(*e);
    }
    // Numbers with gaps, so that renumbering has to change both: 7 becomes 1 and 9 becomes 2. The
    // captions must follow without a separate call to update them.
    first.Number = 7;
    second.Number = 9;
    sheet.RenumberClass(typeid(TBT_Analyser));
    EXPECT_EQ(first.Window->windowTitle(), QStringLiteral("8-Kanal-Analyser [1]"));
    EXPECT_EQ(second.Window->windowTitle(), QStringLiteral("8-Kanal-Analyser [2]"));
    // The elements are declared after the sheet and therefore destroyed before it, so its
    // components must drop their pointers first.
    first.SetFrontElement(nullptr);
    second.SetFrontElement(nullptr);
}
