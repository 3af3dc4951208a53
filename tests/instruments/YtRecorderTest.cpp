// The y(t) recorder element: samples and their decimated display lists, following a recording,
// zooming and paging, the time base, the toolbar, popup and hotkeys, the element record, the
// state keys and the properties dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/print/PrinterSelection.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "instruments/YtRecorder.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace {

// Fixture for the recorder tests: it replaces the process-wide clock and dialog host with its own
// members and logs the element's four requests in `events`. The callbacks only note a name, so a
// "stop" or "record" never changes the element's state here; tests that need that call SetRunning
// themselves.
class YtRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        // Fixed formats keep number and time texts independent of the machine's locale; TearDown
        // puts the system's own back.
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
        SetCurrentClock(&clock);
        SetSharedPropertyDialog(&host);
        e = std::make_unique<TFPGraf>();
        // The width matters to many expectations below: with 500 columns, a 100 s view holds 0.2 s
        // per column and a 10 s window 20 ms.
        e->resize(544, 384);  // a plot area of 500 x 300
        e->show();
        e->OnStop = [this](TFPGraf&) { events << "stop"; };
        e->OnRecord = [this](TFPGraf&) { events << "record"; };
        e->OnPlay = [this](TFPGraf&) { events << "play"; };
        e->OnTimebaseChange = [this](TFPGraf&) { events << "timebase"; };
    }
    void TearDown() override {
        // The element goes first, while the clock and the dialog host it may still use are
        // installed. The globals are reset next, because both objects die with the fixture.
        e.reset();
        SetSharedPropertyDialog(nullptr);
        SetCurrentClock(nullptr);
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
    }

    // Samples start at time 0 on each call, spaced by the current SampleInterval, so the interval
    // has to be set beforehand. Values repeat every seven samples: with the default, 1, 2, ..., 7,
    // 1. A second call on a filled channel appends times that begin at 0 again.
    void Fill(int channel, int count, double value = 1) {
        for (int i = 0; i < count; ++i) e->AddSample(channel, i * e->SampleInterval, value + i % 7);
    }
    // Runs an action directly by its index, without any key matching; the path through
    // PanelKeyDown and PanelKeyUp has its own test.
    void Hotkey(int action) {
        THotkey h;
        h.ActionIndex = action;
        e->HotkeyAction(h);
    }
    double XLow() const { return e->Graf->XAxis->ViewXLow; }
    double XHigh() const { return e->Graf->XAxis->ViewXHigh; }
    double YLow() const { return e->Graf->YAxis->ViewYLow; }
    double YHigh() const { return e->Graf->YAxis->ViewYHigh; }

    FakeClock clock;
    ScriptedHost host;
    std::unique_ptr<TFPGraf> e;
    // Requests in the order they arrive. They pile up over a whole test unless it clears the list.
    QStringList events;
};

// The first row of its kind on the page (captions share some labels with rows).
template <class Row>
Row& FirstRow(PropertyPage& page) {
    // Picks by row type, not by label. The reference points at a row the page owns, so it must not
    // be kept after the page is gone.
    for (const auto& row : page.Rows())
        if (auto* r = dynamic_cast<Row*>(row.get())) return *r;
    // A reference cannot say "none"; the exception makes the test fail where a null would crash
    // it.
    throw std::logic_error("no such row");
}

// Spaces only group the digits: "02 01" gives the two bytes 0x02 and 0x01.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

}  // namespace

TEST_F(YtRecorder, ANewElementHasItsDefaults) {
    // Built apart from the fixture's element, which SetUp has already resized and given callbacks.
    TFPGraf fresh;
    EXPECT_EQ(fresh.size(), QSize(320, 192));
    EXPECT_EQ(fresh.Hint, QStringLiteral("Y(t)-Schreiber"));
    EXPECT_EQ(fresh.SampleLists.size(), 4u);
    ASSERT_EQ(fresh.Graf->Kurven.size(), 4);
    // TColor keeps red in the lowest byte, so these are red, blue, green and magenta.
    const TColor colours[] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fresh.Graf->Kurven[i]->CurveColor, colours[i]);
    // Key slots and actions are counted separately: a slot refers to an action by index, and index
    // 5 is the print action that the printing test assigns.
    EXPECT_EQ(fresh.HotkeyList.size(), 10u);
    EXPECT_EQ(fresh.HotkeyActions->size(), 14);
    EXPECT_EQ(fresh.HotkeyActions->at(5), QStringLiteral("= PRT"));
    EXPECT_EQ(fresh.Graf->YLabel->text(), QStringLiteral("mV"));
    EXPECT_EQ(fresh.HintergrundFarbe, 0xFFFFFFu);
    EXPECT_EQ(fresh.Graf->PlotPanelColor(), 0xFFFFFFu);
    // Qt's default coarse timer may be off by five percent, which would show as uneven sampling.
    EXPECT_EQ(fresh.SampleTimer.timerType(), Qt::PreciseTimer);
    EXPECT_EQ(fresh.Graf->Print.SizePosition, 120);
    EXPECT_DOUBLE_EQ(fresh.Graf->Print.ZoomFactor, 0.5);
}

TEST_F(YtRecorder, DisplayListsHoldAboutOneSamplePerPixelColumn) {
    // All list sizes below follow from this width, so the test stops here if the layout gives
    // another.
    ASSERT_EQ(e->Graf->PlotArea->width(), 500);
    e->SetSampleInterval(0.1);
    for (int c = 0; c < 3; ++c) Fill(c, 1000);
    Fill(3, 100);  // ends at 10 s
    // 100 s over 500 columns is 0.2 s per column, two samples at 0.1 s. Every second sample is
    // listed: 1000 / 2 = 500 for the long channels and 100 / 2 = 50 for channel 3.
    e->Graf->SetZoom(0, 100, -10, 10);
    // Two samples per column: 0, 2, ..., 998.
    EXPECT_EQ(e->Graf->Kurven[0]->Points.size(), 500u);
    // Compared by address: the lists hold pointers into SampleLists, not copies.
    EXPECT_EQ(e->Graf->Kurven[0]->Points[1], &e->SampleLists[0][2]);
    EXPECT_EQ(e->Graf->Kurven[3]->Points.size(), 50u);

    // Now 50 s over 500 columns, one sample per column. Sample 500 lies at 50 s, so the list
    // begins with 499, which lets the curve enter from the left edge.
    e->Graf->SetZoom(50, 100, -10, 10);
    // One per column from the sample before the view; the channel that ended is empty.
    EXPECT_EQ(e->Graf->Kurven[0]->Points.front(), &e->SampleLists[0][499]);
    EXPECT_EQ(e->Graf->Kurven[0]->Points.size(), 500u);
    EXPECT_TRUE(e->Graf->Kurven[3]->Points.empty());

    // A view inside the samples takes the first sample beyond it.
    e->Graf->SetZoom(10, 20, -10, 10);
    // Sample 200 lies at 20 s, on the edge, so 201 is the first beyond it and carries the curve
    // out of the view. A column is only 0.02 s wide here, less than one interval, and no sample is
    // skipped.
    EXPECT_EQ(e->Graf->Kurven[1]->Points.back(), &e->SampleLists[1][201]);

    // Display lists point into the samples, which stay where they are as samples are added.
    const ChartPoint* kept = e->Graf->Kurven[0]->Points.front();
    // A container that moves its elements when it grows, as a vector does, would leave the display
    // lists dangling. Sample 99 is the one just before the view's start at 10 s.
    Fill(0, 5000);
    EXPECT_EQ(kept, &e->SampleLists[0][99]);
}

TEST_F(YtRecorder, TheSeventyTwoThousandthSampleAsksToStop) {
    // Leaves the channel one sample short of the limit, so the next call is the one that reaches
    // it.
    for (int i = 0; i < TFPGraf::kMaxSamples - 1; ++i) e->AddSample(2, i * 0.001, 0);
    EXPECT_TRUE(events.isEmpty());
    e->AddSample(2, 72, 0);
    EXPECT_EQ(events, QStringList({"stop"}));
    // The limit is a request, not a barrier: the sample is still stored, and each further one asks
    // again until somebody stops the recording.
    e->AddSample(2, 72.001, 0);
    EXPECT_EQ(events, QStringList({"stop", "stop"}));
    // Channels run from 0 to 3. A sample for another is dropped without a request to stop.
    e->AddSample(7, 0, 0);  // no such channel
    EXPECT_EQ(e->SampleLists[2].size(), size_t(TFPGraf::kMaxSamples + 1));
}

TEST_F(YtRecorder, ZoomAllZoomResetAndPages) {
    e->SetSampleInterval(0.1);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 50; ++i) e->AddSample(c, i * 0.1, 3);
    e->ZoomAll();
    // All samples are 3, so their range has no height; the view then reaches 100000 to either
    // side: 3 - 100000 = -99997 and 3 + 100000 = 100003.
    EXPECT_DOUBLE_EQ(YLow(), -99997);
    EXPECT_DOUBLE_EQ(YHigh(), 100003);
    EXPECT_DOUBLE_EQ(XLow(), 0);
    // The last of the 50 samples lies at 49 * 0.1 = 4.9 s.
    EXPECT_NEAR(XHigh(), 4.9, 1e-9);

    // While recording only with auto zoom.
    e->ZoomReset();
    // The reset before this put y back to -10..10, so an unchanged -10 after ZoomAll proves that
    // the call did nothing while running.
    e->SetRunning(true);
    e->ZoomAll();
    EXPECT_DOUBLE_EQ(YLow(), -10);
    e->Graf->AutoZoom = true;
    e->ZoomAll();
    EXPECT_DOUBLE_EQ(YLow(), -99997);
    e->Graf->AutoZoom = false;
    e->SetRunning(false);

    // Pages move by the span and bring the configured y range back.
    e->Graf->SetZoom(0, 10, 1, 2);
    // The span is 10 s, so 0..10 becomes 10..20, and the zoomed y range 1..2 gives way to the
    // configured -10..10.
    e->NextPage();
    EXPECT_DOUBLE_EQ(XLow(), 10);
    EXPECT_DOUBLE_EQ(XHigh(), 20);
    EXPECT_DOUBLE_EQ(YLow(), -10);
    e->PrevPage();
    // From 10 back to 0, then to -10: paging is not held at the start of the recording.
    e->PrevPage();
    EXPECT_DOUBLE_EQ(XLow(), -10);

    // Zoom reset keeps x without a time window and shows 0..window with one.
    e->Graf->SetZoom(3, 8, 1, 2);
    e->ZoomReset();
    EXPECT_DOUBLE_EQ(XLow(), 3);
    EXPECT_DOUBLE_EQ(YHigh(), 10);
    // The field alone moves nothing; the new window takes effect with the next reset.
    e->TimeWindow = 30;
    e->ZoomReset();
    EXPECT_DOUBLE_EQ(XLow(), 0);
    EXPECT_DOUBLE_EQ(XHigh(), 30);
}

TEST_F(YtRecorder, ClearingEmptiesEverythingAndLeavesTheViewOneIntervalBeforeZero) {
    e->SetSampleInterval(0.1);
    Fill(0, 100);
    // Comments placed on the plot belong to the recording and have to go with it.
    e->Graf->PlotArea->AddKommentar(100, 100);
    e->ClearRecording();
    EXPECT_TRUE(e->SampleLists[0].empty());
    EXPECT_TRUE(e->Graf->Kurven[0]->Points.empty());
    EXPECT_TRUE(e->Graf->PlotArea->Kommentare.isEmpty());
    // The view ends at -0.1 s and starts at -0.1 * 500 = -50 s, a span of 499 intervals, which is
    // what 500 columns need with one sample each. A first sample at 0 s is then one step beyond
    // the right edge.
    EXPECT_NEAR(XHigh(), -e->SampleInterval, 1e-12);
    EXPECT_NEAR(XLow(), -e->SampleInterval * 500, 1e-9);
    EXPECT_DOUBLE_EQ(YLow(), -10);
}

TEST_F(YtRecorder, FollowingScrollsWithoutATimeWindowAndThrottlesRepaintsWithOne) {
    e->SetSampleInterval(0.1);
    e->SetRunning(true);
    for (int i = 0; i < 3; ++i) e->AddSample(0, i * 0.1, 1);
    e->FollowRecording(1);
    // The newest sample at the right edge, one sample per column, soft-scrolled.
    EXPECT_NEAR(XHigh(), 0.2, 1e-9);
    EXPECT_NEAR(XLow(), 0.3 - 50, 1e-9);
    EXPECT_NE(e->Graf->ScrollPicture(), nullptr);

    // With a time window: repaints at most once per window / width seconds (10 / 500 = 20 ms).
    e->TimeWindow = 10;
    e->FollowRecording(1);
    // With a window the right edge lies one interval past the newest sample, 0.2 + 0.1 = 0.3, and
    // the left edge a full window before that.
    EXPECT_NEAR(XLow(), 0.3 - 10, 1e-9);
    EXPECT_NEAR(XHigh(), 0.3, 1e-9);
    const struct {
        int advanceMs;
        int64_t lastRepaint;
    } steps[] = {{0, 0}, {10, 0}, {10, 200000}, {19, 200000}, {1, 400000}};
    for (const auto& s : steps) {
        clock.AdvanceMs(s.advanceMs);
        e->FollowRecording(1);
        EXPECT_EQ(e->LastFollowRepaint, s.lastRepaint) << clock.PerfCounter();
    }

    // Auto zoom shows everything instead.
    e->Graf->AutoZoom = true;
    e->FollowRecording(1);
    // Auto zoom overrides the time window: the view spans exactly the samples, 0 to 0.2, without
    // the extra interval on the right.
    EXPECT_DOUBLE_EQ(XLow(), 0);
    EXPECT_NEAR(XHigh(), 0.2, 1e-12);
}

TEST_F(YtRecorder, ANewTimeBaseClearsAndRestartsTheRunningActivity) {
    const struct {
        bool running, playing;
        QStringList events;
        bool cleared;
    } cases[] = {
        {false, false, {"timebase"}, true},
        {true, false, {"timebase", "stop", "record"}, true},
        {true, true, {"timebase", "stop", "play"}, false},
    };
    for (const auto& c : cases) {
        e->SetRunning(c.running);
        // Set on each pass, because SetRunning(false) at the end of the previous one also resets
        // Playing.
        e->Playing = c.playing;
        Fill(1, 10);
        // Only what ApplyTimebase itself causes is to be compared.
        events.clear();
        e->TimebaseIndex = 9;
        e->ApplyTimebase();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(e->SampleLists[1].empty(), c.cleared);
        EXPECT_DOUBLE_EQ(e->SampleInterval, 1.0);
        EXPECT_EQ(e->Toolbar->TB_Combo->currentIndex(), 9);
        // The "stop" request was only logged, so the element still counts as running; the samples
        // that the playing case keeps are removed by hand as well.
        e->SetRunning(false);
        e->SampleLists[1].clear();
    }
    // An index outside the list keeps the interval.
    e->TimebaseIndex = 20;
    e->ApplyTimebase();
    EXPECT_DOUBLE_EQ(e->SampleInterval, 1.0);
    EXPECT_DOUBLE_EQ(TFPGraf::TimebaseSeconds(19), 1800);
}

TEST_F(YtRecorder, RunningLocksTheAxesTheComboAndShowsTheCursorLineWhilePlaying) {
    e->Toolbar->xPosLabel->setText("x");
    // Has to be set before SetRunning, which decides from it whether the cursor line is shown.
    e->Playing = true;
    e->SetRunning(true);
    EXPECT_TRUE(e->Graf->Running);
    EXPECT_TRUE(e->Graf->PlotArea->Running);
    EXPECT_FALSE(e->Toolbar->TB_Combo->isEnabled());
    // isHidden asks for the widget's own flag, so the result does not depend on whether its
    // parents are visible.
    EXPECT_TRUE(e->Graf->XLabel->isHidden());
    EXPECT_TRUE(e->Toolbar->xPosLabel->text().isEmpty());
    EXPECT_FALSE(e->Graf->CursorLine->isHidden());
    // Ending the run also ends playing, so a later recording does not start with the cursor line.
    e->SetRunning(false);
    EXPECT_FALSE(e->Playing);
    EXPECT_TRUE(e->Graf->CursorLine->isHidden());
    EXPECT_TRUE(e->Toolbar->TB_Combo->isEnabled());
}

TEST_F(YtRecorder, TimeBaseHotkeysStopAtBothEndsAndWhileRunning) {
    const struct {
        int index, action;
        bool running;
        int want;
    } cases[] = {
        {5, 12, false, 6}, {19, 12, false, 19}, {5, 13, false, 4}, {0, 13, false, 0}, {5, 12, true, 5},
    };
    for (const auto& c : cases) {
        e->SetRunning(c.running);
        e->TimebaseIndex = int16_t(c.index);
        // The combo box is set along with the index, so both agree before the key acts.
        e->Toolbar->TB_Combo->setCurrentIndex(c.index);
        Hotkey(c.action);
        EXPECT_EQ(e->TimebaseIndex, c.want) << c.index << " " << c.action;
        e->SetRunning(false);
    }
}

TEST_F(YtRecorder, ToolbarButtonsPopupAndHotkeysActByTag) {
    const QList<QToolButton*> buttons = e->Toolbar->Buttons();
    ASSERT_EQ(buttons.size(), 14);
    QList<int> tags;
    for (QToolButton* b : buttons) tags << b->property("tag").toInt();
    // In the order of the buttons on the bar. A button is identified by its tag and not by its
    // place, so the numbers are neither sorted nor without gaps.
    EXPECT_EQ(tags, QList<int>({1, 2, 6, 8, 7, 10, 11, 12, 5, 14, 15, 16, 9, 13}));
    // Hints in the language in use.
    const struct {
        uint8_t language;
        const char *start, *zoomMinus, *pageMinus;
    } hints[] = {{0, "Aufnahme", "Zoom Y-", "Vorherige Seite"},
                 {1, "Record", "Zoom -", "Previous page"},
                 {2, "Rec", "Zoomer -", "Prochaine précédente"}};
    for (const auto& h : hints) {
        LanguageIndex = h.language;
        // The language has to be set before the bar is built, because a new bar takes its hints
        // from it. The fixture's own toolbar was built with language 0.
        TYT_Control bar;
        EXPECT_EQ(bar.SB_Start->toolTip(), QString::fromUtf8(h.start));
        EXPECT_EQ(bar.SB_ZoomMinus->toolTip(), QString::fromUtf8(h.zoomMinus));
        EXPECT_EQ(bar.sb_PageMinus->toolTip(), QString::fromUtf8(h.pageMinus));
    }
    LanguageIndex = 0;

    // Record clears and asks the component to record; stop asks it to stop; play to play.
    Fill(0, 20);
    e->Toolbar->SB_Start->click();
    // The click itself clears the recording; starting a new one is left to the receiver of
    // "record".
    EXPECT_TRUE(e->SampleLists[0].empty());
    e->Toolbar->SB_Stop->click();
    e->Toolbar->SB_Play->click();
    Hotkey(3);
    // The second "play" is from hotkey action 3, which ends in the same request as the button.
    EXPECT_EQ(events, QStringList({"record", "stop", "play", "play"}));
    e->Graf->SetZoom(0, 10, 0, 10);
    e->Toolbar->SB_ZoomPlus->click();
    // Zooming in halves the span about its middle: 0..10 becomes 2.5..7.5.
    EXPECT_DOUBLE_EQ(YLow(), 2.5);
    Hotkey(7);  // the span grows by half
    // The span goes from 5 to 7.5 about the same middle: 5 - 3.75 = 1.25. Zooming out is therefore
    // not the exact reverse of zooming in.
    EXPECT_DOUBLE_EQ(YLow(), 1.25);
    e->Toolbar->sb_PagePlus->click();
    EXPECT_DOUBLE_EQ(XLow(), 10);
    Hotkey(11);
    EXPECT_DOUBLE_EQ(XLow(), 0);
    // Save and load ask for a name and go to the recorder file; a cancelled dialog does nothing.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.GRF"));
    QString answer = file;
    // Captures `answer` by reference, so assigning to it later changes what the next dialog
    // returns. An empty name stands for Cancel.
    e->AskFileName = [&answer](bool) { return answer; };
    Fill(1, 5);
    e->Toolbar->SB_Save->click();
    EXPECT_TRUE(QFile::exists(file));
    // Emptied first, so the five samples after loading can only have come from the file.
    e->ClearRecording();
    e->Toolbar->SB_Load->click();
    EXPECT_EQ(e->SampleLists[1].size(), 5u);
    answer.clear();
    e->Toolbar->SB_Load->click();
    // The cancelled load must not clear what is already there.
    EXPECT_EQ(e->SampleLists[1].size(), 5u);

    // The popup: "Zoom reset" and "Laden..." only while not running.
    const QList<QAction*> items = e->PopupMenu->actions();
    // Entries are addressed by position below, so a changed count stops the test before a wrong
    // entry is used.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items[7]->text(), QStringLiteral("Zoom reset"));
    EXPECT_EQ(items[12]->data().toInt(), 10);
    e->SetRunning(true);
    // Called directly in place of opening the menu: the entries are enabled or disabled at this
    // moment, from the running state found then.
    e->PopupMenuOpening();
    EXPECT_FALSE(items[7]->isEnabled());
    EXPECT_FALSE(items[9]->isEnabled());
    EXPECT_TRUE(items[10]->isEnabled());
    e->SetRunning(false);
    e->PopupMenuOpening();
    EXPECT_TRUE(items[7]->isEnabled());
    EXPECT_TRUE(items[9]->isEnabled());
    items[6]->trigger();  // "Zoom alles"
    EXPECT_DOUBLE_EQ(XLow(), 0);

    // The toggle button hides and shows the toolbar; the chart takes the room.
    const int chartHeight = e->Graf->height();
    e->ToggleButton->click();
    EXPECT_FALSE(e->BedienteilSichtbar);
    EXPECT_TRUE(e->Toolbar->isHidden());
    // The chart grows by the 45 pixels the toolbar gave up, and the second click has to return
    // exactly those.
    EXPECT_EQ(e->Graf->height(), chartHeight + 45);
    e->ToggleButton->click();
    EXPECT_EQ(e->Graf->height(), chartHeight);
}

TEST_F(YtRecorder, PrintingByHotkeyWaitsForTheKeyToComeUp) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    int asked = 0;
    // Counts the requests for a file name, which makes the moment printing starts visible.
    e->Graf->AskPdfFileName = [&] {
        ++asked;
        return QString();
    };
    e->HotkeyList[0]->KeyCode = 'P';
    // Action 5 is the print action. Unlike the tests that call HotkeyAction, this one takes the
    // whole way from the key to the action.
    e->HotkeyList[0]->ActionIndex = 5;
    e->PanelKeyDown('P', 0);
    // Key down must not open the dialog yet; only the matching key up does.
    EXPECT_EQ(asked, 0);
    e->PanelKeyUp('P', 0);
    EXPECT_EQ(asked, 1);
}

// ---------------------------------------------------------------- record

namespace {

// The record after the common part, for a new element, written by hand.
const char* const kDefaultTail =
    "40 01 C0 00"                                             // client width 320, height 192
    " 7D CD CC CC CC 4C"                                      // sample interval 0.1 (6-byte real)
    " 84 00 00 00 00 A0"                                      // -10
    " 84 00 00 00 00 20"                                      // 10
    " 02 6D 56 00 00 00 00 00 00 00 00"                       // "mV" in 11 bytes
    " 01 06 00"                                               // soft scroll, time-base index 6
    " 08"                                                     // auto zoom
    " 03 FF 00 04 00 00 FF 00 04 00 80 00 00 04 FF 00 FF 00"  // curve colours
    " 04 C0 C0 C0 00 02 00 04 80 80 80 00"                    // grid, zero lines, text
    " 02 00 02 00 02 00 02 00"                                // pen widths
    " 06 00 06 00 08 09 02 01"            // prefix, import file, overwrite, toolbar, time mode
    " 02 00 02 00 02 00 02 00 02 78"      // offsets, size position 120
    " 05 00 00 00 00 00 00 00 80 FE 3F"   // zoom factor 0.5
    " 06 00 08 09 08 02 FF 02 00"         // headline, b/w, centre, background, printer, orientation
    " 02 00"                              // no comment lines
    " 05 00 00 00 00 00 00 00 00 00 00";  // time window 0

QByteArray CommonPart(TFPGraf& e) {
    ValueWriter w(StreamKind::File);
    // The qualified name bypasses the override, so only the base class's part is written. The
    // tests can then spell out just the recorder's own bytes and need not repeat the common ones.
    e.TFP_Element::SaveToStream(w);
    return w.Data();
}

QByteArray Record(TFPGraf& e) {
    ValueWriter w(StreamKind::File);
    // Writes the complete record, the common part followed by the recorder's own.
    e.SaveToStream(w);
    return w.Data();
}

}  // namespace

TEST_F(YtRecorder, TheRecordOfANewElementIsWrittenAsLaidOutAndReadsBackUnchanged) {
    TFPGraf fresh;
    const QByteArray written = Record(fresh);
    // Compared as hex text, so a mismatch shows readable bytes.
    EXPECT_EQ(written.toHex(' ').toStdString(),
              (CommonPart(fresh) + Hex(kDefaultTail)).toHex(' ').toStdString());

    // A new element's interval and time base agree (0.1 s is "100 ms"): reading applies the
    // time base, and the record reads back and is written again byte for byte.
    EXPECT_EQ(fresh.TimebaseIndex, 6);
    // The 6-byte real holds fewer digits than a double, so 0.1 changes slightly when stored.
    // Stored6 gives the expected value the same rounding; plain 0.1 would not match.
    EXPECT_DOUBLE_EQ(fresh.SampleInterval, Stored6(TFPGraf::TimebaseSeconds(fresh.TimebaseIndex)));
    {
        TFPGraf copy;
        ValueReader r(written, StreamKind::File, kFormatVersion);
        copy.LoadFromStream(r, kFormatVersion);
        EXPECT_DOUBLE_EQ(copy.SampleInterval, Stored6(0.1));
        EXPECT_EQ(Record(copy).toHex(' ').toStdString(), written.toHex(' ').toStdString());
    }

    // Settings away from their defaults keep through a write and a read.
    e->TimeWindow = 60;
    e->yRangeUnit = QStringLiteral("bar");
    e->TimebaseIndex = 11;
    // Setting the index alone leaves the interval as it was; this brings it to the 5 s of entry
    // 11.
    e->ApplyTimebase();
    e->Graf->Kurven[2]->PenWidth = 3;
    e->Graf->SetTimeMode(tmUhrzeit);
    e->Graf->Print.Headline = QStringLiteral("Kessel");
    e->Graf->Print.CommentLines = {QStringLiteral("a"), QStringLiteral("b")};
    e->SetBedienteilSichtbar(false);
    const QByteArray changed = Record(*e);
    TFPGraf back;
    ValueReader r(changed, StreamKind::File, kFormatVersion);
    back.LoadFromStream(r, kFormatVersion);
    // Reading has to use up the whole record, or whatever follows it in a stream would be read
    // from the wrong place.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Record(back).toHex(' ').toStdString(), changed.toHex(' ').toStdString());
    EXPECT_DOUBLE_EQ(back.SampleInterval, Stored6(5));
    // Only the unit field was set on the source element, so this label text comes from the loading
    // itself.
    EXPECT_EQ(back.Graf->YLabel->text(), QStringLiteral("bar"));
    EXPECT_FALSE(back.BedienteilSichtbar);
    EXPECT_EQ(back.Graf->TimeMode, tmUhrzeit);
    // The fixture's 544 x 384 replaces the 320 x 192 of a new element.
    EXPECT_EQ(back.size(), e->size());
    // The reset view with the time window.
    EXPECT_DOUBLE_EQ(back.Graf->XAxis->ViewXLow, 0);
    EXPECT_DOUBLE_EQ(back.Graf->XAxis->ViewXHigh, 60);
}

TEST_F(YtRecorder, OlderRecordsReadWhatTheyHold) {
    // Version 2: the common part is the z-order and the transparency; the time-base list
    // started six entries later.
    const QByteArray v2 =
        Hex("02 00 08"
            "40 01 C0 00 7D CD CC CC CC 4C 84 00 00 00 00 A0 84 00 00 00 00 20"
            " 01 41 00 00 00 00 00 00 00 00 00 00 00 00");
    TFPGraf old;
    ValueReader r(v2, StreamKind::File, 2);
    old.LoadFromStream(r, 2);
    EXPECT_TRUE(r.AtEnd());
    // The stored index is 0 and reads as 0 + 6 = 6, the 0.1 s entry, which agrees with the
    // interval stored beside it.
    EXPECT_EQ(old.TimebaseIndex, 6);
    EXPECT_DOUBLE_EQ(old.SampleInterval, Stored6(0.1));
    EXPECT_EQ(old.yRangeUnit, QStringLiteral("A"));
    EXPECT_FALSE(old.Graf->SoftScroll);
    EXPECT_EQ(old.Toolbar->TB_Combo->currentIndex(), 6);

    // Version 40 has no time window: the element keeps its own.
    QByteArray v40 = Record(*e);
    // The time window is the last value and takes 11 bytes; without them the record ends where
    // version 40 did.
    v40.chop(11);
    TFPGraf kept;
    kept.TimeWindow = 7;
    ValueReader r40(v40, StreamKind::File, 40);
    kept.LoadFromStream(r40, 40);
    EXPECT_TRUE(r40.AtEnd());
    EXPECT_DOUBLE_EQ(kept.TimeWindow, 7);
    // The view after reading is built from the kept window, 0 to 7.
    EXPECT_DOUBLE_EQ(kept.Graf->XAxis->ViewXHigh, 7);

    // A record cut short or with a time mode outside the three is refused.
    QByteArray bad = Record(*e);
    // Counted from the end, since the length of the common part is not fixed here. In the tail, 75
    // bytes run through the pen widths; two empty strings of two bytes and two one-byte flags
    // bring the time mode to offset 81.
    const int timeMode = bad.size() - int(Hex(kDefaultTail).size()) + 81;
    // Confirms the offset before the byte is changed, so a moved layout fails here and not with a
    // misleading result below.
    ASSERT_EQ(bad.mid(timeMode, 2), Hex("02 01"));
    bad[timeMode + 1] = 9;
    TFPGraf refused;
    ValueReader rb(bad, StreamKind::File, kFormatVersion);
    EXPECT_THROW(refused.LoadFromStream(rb, kFormatVersion), StreamError);
    ValueReader rs(Record(*e).left(60), StreamKind::File, kFormatVersion);
    EXPECT_THROW(refused.LoadFromStream(rs, kFormatVersion), StreamError);
}

// ---------------------------------------------------------------- state keys

TEST_F(YtRecorder, TheSevenStateKeysInOrderAndTheSkippedLoad) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("P_Default.set"));
    e->ElementName = QStringLiteral("YT1");
    e->yRangeUnit = QStringLiteral("V");
    e->TimebaseIndex = 8;
    {
        IniFile ini(file, IniFile::Links::Followed);
        e->SaveState(ini, QStringLiteral("MainModul"));
        // The second IniFile below reads the file from disk, so the keys have to be written out
        // first.
        ASSERT_TRUE(ini.UpdateFile());
    }
    IniFile ini(file, IniFile::Links::Followed);
    // The section is the module's name and the element's name joined by a dot.
    const QString section = QStringLiteral("MainModul.YT1");
    EXPECT_EQ(ini.ReadSection(section), QStringList({"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex",
                                                     "Softscroll", "Autozoom", "Controls"}));
    EXPECT_EQ(ini.ReadString(section, "yRangeUnit", ""), QStringLiteral("V"));
    EXPECT_EQ(ini.ReadInteger(section, "TimebaseIndex", 0), 8);
    EXPECT_TRUE(e->LoadState(ini, QStringLiteral("MainModul"), true));

    ini.WriteFloat(section, "yRangeLow", -2);
    ini.WriteFloat(section, "yRangeHigh", 3);
    // Eleven characters; the unit keeps ten, so "Millivolt1" remains.
    ini.WriteString(section, "yRangeUnit", "Millivolt12");
    ini.WriteInteger(section, "TimebaseIndex", 12);
    ini.WriteBool(section, "Controls", false);
    // Skipped once, then read.
    e->SkipNextStateLoad = true;
    EXPECT_TRUE(e->LoadState(ini, QStringLiteral("MainModul"), false));
    EXPECT_FALSE(e->SkipNextStateLoad);
    EXPECT_DOUBLE_EQ(e->yRangeLow, -10);
    EXPECT_TRUE(e->LoadState(ini, QStringLiteral("MainModul"), false));
    EXPECT_DOUBLE_EQ(e->yRangeLow, -2);
    EXPECT_DOUBLE_EQ(YHigh(), 3);
    EXPECT_EQ(e->yRangeUnit, QStringLiteral("Millivolt1"));
    EXPECT_EQ(e->Graf->YLabel->text(), QStringLiteral("Millivolt1"));
    // Loading index 12 also applies it, so the interval becomes 10 s.
    EXPECT_DOUBLE_EQ(e->SampleInterval, 10);
    EXPECT_FALSE(e->BedienteilSichtbar);

    // With one of the seven keys missing the same call that succeeded above reports false.
    ini.DeleteKey(section, "Autozoom");
    EXPECT_FALSE(e->LoadState(ini, QStringLiteral("MainModul"), true));
}

// ---------------------------------------------------------------- properties dialog

TEST_F(YtRecorder, TheDialogAppliesInItsOrderAndClearsOnlyForANewTimeBase) {
    e->SetSampleInterval(0.1);
    Fill(0, 30);
    // Collects the spin rows by type; their order is that of the curves, so row 1 sets the pen
    // width of Kurven[1].
    const auto spinRows = [](PropertyPage& page) {
        std::vector<TSpinProp*> rows;
        for (const auto& row : page.Rows())
            if (auto* spin = dynamic_cast<TSpinProp*>(row.get())) rows.push_back(spin);
        return rows;
    };
    // Only pen widths: the recording stays.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(spinRows(page).size(), 4u);
        spinRows(page)[1]->SetValue(4);
        return mrOk;
    };
    EXPECT_EQ(e->ShowProperties(), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Y(t)-Schreiber"));
    EXPECT_EQ(e->Graf->Kurven[1]->PenWidth, 4);
    EXPECT_EQ(e->SampleLists[0].size(), 30u);

    // Time window, unit, range, display mode, colours.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Zeitfenster [s]")).SetText(QStringLiteral("60"));
        // Cut to ten characters, as when loading the state.
        page.Get<TEditProp>(QStringLiteral("Einheit")).SetText(QStringLiteral("Kilopascal12"));
        // One text uses a point and the other a comma; both are read as the decimal separator.
        FirstRow<TRangeProp>(page).SetTexts(QStringLiteral("-1.5"), QStringLiteral("2,5"));
        page.Get<TComboProp>(QStringLiteral("Anzeige")).SetItemIndex(1);
        page.Get<TColorProp>(QStringLiteral("Text")).SetColour(0x0000FF);
        // The background reaches both the plot panel and the strip of the y axis, which are
        // checked separately below.
        page.Get<TColorProp>(QStringLiteral("Hintergrund")).SetColour(0x00FFFF);
        return mrOk;
    };
    EXPECT_EQ(e->ShowProperties(), mrOk);
    EXPECT_DOUBLE_EQ(XLow(), 0);
    EXPECT_DOUBLE_EQ(XHigh(), 60);
    EXPECT_DOUBLE_EQ(YLow(), -1.5);
    EXPECT_DOUBLE_EQ(YHigh(), 2.5);
    EXPECT_EQ(e->yRangeUnit, QStringLiteral("Kilopascal"));
    EXPECT_EQ(e->Graf->YLabel->text(), QStringLiteral("Kilopascal"));
    // A longer unit has to widen its label, or the text would be cut off.
    EXPECT_GE(e->Graf->YLabel->width(),
              QFontMetrics(e->Graf->YLabel->font()).horizontalAdvance("Kilopascal"));
    EXPECT_EQ(e->Graf->TimeMode, tmUhrzeit);
    EXPECT_EQ(e->Graf->XAxis->TextColor, 0x0000FFu);
    EXPECT_EQ(e->Graf->PlotPanelColor(), 0x00FFFFu);
    EXPECT_EQ(e->Graf->YAxisColor(), 0x00FFFFu);
    // None of these settings concerns the time base, so the 30 samples are still there.
    EXPECT_EQ(e->SampleLists[0].size(), 30u);

    // A new time base clears; Cancel changes nothing.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Abtastrate")).SetItemIndex(10);
        return mrOk;
    };
    e->ShowProperties();
    EXPECT_TRUE(e->SampleLists[0].empty());
    // Entry 10 is 2 s, applied together with the clearing.
    EXPECT_DOUBLE_EQ(e->SampleInterval, 2);
    // The rows do change, but they hold the edits apart from the element, and with mrCancel the
    // values are not taken over.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Abtastrate")).SetItemIndex(3);
        page.Get<TEditProp>(QStringLiteral("Einheit")).SetText(QStringLiteral("x"));
        return mrCancel;
    };
    e->ShowProperties();
    EXPECT_EQ(e->TimebaseIndex, 10);
    EXPECT_EQ(e->yRangeUnit, QStringLiteral("Kilopascal"));
}

TEST_F(YtRecorder, TheElementIsRegisteredByItsStreamName) {
    registerInstrumentElements();
    // A second call has to be harmless, since several callers may register the same elements.
    registerInstrumentElements();  // once only
    // Class names are found regardless of case.
    ASSERT_TRUE(ElementClasses().Knows(QStringLiteral("tfpgraf")));
    std::unique_ptr<TFP_Element> made(ElementClasses().Create(QStringLiteral("TFPGraf"), nullptr));
    EXPECT_NE(dynamic_cast<TFPGraf*>(made.get()), nullptr);
}
