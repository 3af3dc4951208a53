// The oscilloscope: its window's tables and drawing, the component's trigger and sample timing
// on a fake clock, the element's hotkeys, state keys and dialog, the records and the printout.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <limits>
#include <vector>

#include "core/print/PrinterSelection.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/ChartRecord.h"
#include "instruments/InstrumentHost.h"
#include "instruments/Scope.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"
#include "support/PdfInfo.h"
#include "DockedInstrument.h"

namespace {

// 100 us: the period of the fastest time base, in counter ticks.
constexpr int64_t kPeriod100us = Clock::kPerfFrequency / 10000;

// Fixture for the scope docked in its front element, on the bench's fake clock. The element is two
// pixels larger each way than the 512 x 300 window, because the window sits one pixel inside its
// border; the tools take the 112 columns that the display leaves.
class Scope : public DockedInstrumentTest<TBT_Scope, TFP_Scope> {
protected:
    // A display of 400 x 300.
    Scope() : DockedInstrumentTest("TBT_Scope", "SCP1", QSize(512 + 2, 300 + 2)) {}

    // Looks the window up through the component on each call, without a null check. The window
    // dies with its element, so a test must not call this after resetting `e`.
    TOscillograph& w() { return *c().Window; }
    // Input i driven with a value and wired.
    void Wire(int i, Extended value) {
        // The input is marked as connected by hand, since the bench has no wire to it. The
        // connection counts beside the value: with only A wired, a sweep ends with ChannelAOn set
        // and ChannelBOn clear.
        bench.Set(i, value);
        c().Inputs[size_t(i)].Connected = true;
    }
    // One step after the clock moved by `ticks`.
    void StepAfter(int64_t ticks) {
        // The clock moves first, so that the step already sees the new time; the other way round
        // each sample would come one call late.
        bench.Time().AdvanceTicks(ticks);
        bench.Step();
    }
};

}  // namespace

TEST(ScopeTables, RangesAndSamplePeriods) {
    // The ranges run 1, 2, 5 per decade from 1e-6 V. Index 17 is 3 x 5 + 2, so the third value of
    // the sixth decade: 5 x 1e-1 = 0.5 V. Index -1, no selection, falls back to 5 V.
    const struct {
        int index;
        double volts;
    } ranges[] = {{-1, 5}, {0, 1e-6}, {1, 2e-6}, {2, 5e-6}, {17, 0.5}, {18, 1}, {21, 10}, {33, 1e5}};
    // The tolerance is relative, because the values span eleven decades and a fixed one would be
    // meaningless at one end.
    for (const auto& r : ranges)
        EXPECT_NEAR(TOscillograph::RangeFromIndex(r.index), r.volts, r.volts * 1e-12) << r.index;
    // Periods count in units of 100 us and follow the same 1, 2, 5 pattern: index 5 gives 50, that
    // is 5 ms per sample, and index 12 gives 10000, that is 1 s. An index on either side of the
    // list gives 1, the fastest period.
    const struct {
        int index, period;
    } periods[] = {{-1, 1}, {0, 1}, {1, 2}, {5, 50}, {9, 1000}, {12, 10000}, {13, 1}};
    for (const auto& p : periods) EXPECT_EQ(TOscillograph::GetSamplePeriod(p.index), p.period) << p.index;
    // A value outside 0 .. height lands one pixel beyond the edge, and that is decided before
    // rounding: -0.1 becomes -1 although it would round to 0, and 300.2 becomes 301 although it
    // would round to 300. Huge values end there as well, so they never reach the integer
    // conversion unbounded.
    const struct {
        double y;
        int clamped;
    } ys[] = {{-0.1, -1}, {0, 0}, {149.5, 150}, {300, 300}, {300.2, 301}, {1e9, 301}};
    for (const auto& y : ys) EXPECT_EQ(TOscillograph::ClampY(y.y, 300), y.clamped) << y.y;
}

TEST(ScopeWindow, ManualTriggerButtonAndTimeBaseChange) {
    TOscillograph w;
    for (int index = 0; index < 5; ++index) {
        w.SetTriggerIndex(index);
        // The window is never shown here, so isVisible() would be false for each index;
        // isVisibleTo() asks whether the button would appear if the window did.
        EXPECT_EQ(w.SB_Start->isVisibleTo(&w), index == 1) << index;
    }
    // A sweep has one spacing for its samples, so a change of the time base has to abandon a
    // running one.
    w.SetAufnahme(true);
    w.CB_TimeBase->setCurrentIndex(4);
    w.CB_TimeBaseChange();
    EXPECT_FALSE(w.Aufnahme());
    w.SetToolsVisible(false);
    // With the tools hidden the panel shrinks to a strip of 27 pixels and does not vanish, while
    // the groups on it are hidden.
    EXPECT_EQ(w.Panel2->width(), 27);
    EXPECT_FALSE(w.RangeGroup->isVisibleTo(&w));
}

TEST(ScopeWindow, TheThresholdDialogTakesTheTextAndCancelKeepsTheValue) {
    LanguageScope german(0);
    ScriptedHost host;
    // The dialog is shared by the whole process and only a pointer to this local host is kept, so
    // the test has to take it back before it returns.
    SetSharedPropertyDialog(&host);
    TOscillograph w;
    // A third has no finite decimal form, so the rounding in the row becomes visible. Cancel drops
    // the typed 2.5, but the value still makes the trip through the row's text.
    w.Triggervoltage = 1.0L / 3;
    // The script stands in for the user: it gets the page that would be shown, edits a row and
    // returns the button pressed.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Schwelle")).SetText(QStringLiteral("2.5"));
        return mrCancel;
    };
    w.SchwelleBtnClick();
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Trigger"));
    // Rounded to the eight digits the row showed.
    EXPECT_EQ(double(w.Triggervoltage), 0.33333333);
    // The text is evaluated rather than merely parsed as a number: TRUE counts as 5. Text without
    // a value gives 0 and does not keep the earlier threshold, which the order shows, as 5 is in
    // place when "abc" comes.
    const struct {
        const char* text;
        double value;
    } answers[] = {{"2.5", 2.5}, {"TRUE", 5}, {"abc", 0}};
    for (const auto& a : answers) {
        host.Script = [&a](PropertyPage& page, ScriptedHost&) {
            page.Get<TEditProp>(QStringLiteral("Schwelle")).SetText(QString::fromLatin1(a.text));
            return mrOk;
        };
        w.SchwelleBtnClick();
        EXPECT_EQ(double(w.Triggervoltage), a.value) << a.text;
    }
    SetSharedPropertyDialog(nullptr);
}

// ---------------------------------------------------------------- drawing

namespace {

// Fixture for the drawing alone: a window without component or clock, whose sample fields the
// tests fill directly. At a range of 10 one volt is 3 pixels and 0 V lies at y = 150, so +10 V is
// drawn at 120 and -10 V at 180. Samples lie 4 pixels apart, sample 50 at x = 200.
class ScopePicture : public ::testing::Test {
protected:
    void SetUp() override {
        w.resize(512, 300);  // a display of 400 x 300
        w.show();
        w.SetRangeA(10);
        w.SetRangeB(10);
    }
    // Grabbing makes the widget paint, so this also brings a picture that was invalidated up to
    // date.
    QImage Grab() { return w.PB_Display->grab().toImage(); }
    bool IsTrace(const QImage& image, int x, int y) const {
        // The colour must match exactly; a pixel blended with the background would count as
        // neither trace nor background.
        return image.pixel(x, y) == ToQColor(w.TraceColour()).rgb();
    }
    bool IsBackground(const QImage& image, int x, int y) const {
        return image.pixel(x, y) == ToQColor(w.BackgroundColour()).rgb();
    }
    // Samples below `split` get `before`, the others `after`; a split of 0 therefore fills the
    // whole channel with `after`. Channel B is left alone.
    void FillA(double before, double after, int split) {
        for (int j = 0; j < TOscillograph::kSamples; ++j)
            w.Samples[0][size_t(j)] = float(j < split ? before : after);
    }
    TOscillograph w;
};

}  // namespace

TEST_F(ScopePicture, ZeroVoltsLiesOnTheMiddleGridRowAndAnOffChannelIsNotDrawn) {
    // The pixel positions in these tests all rest on this size, so a different layout should stop
    // the test here and not fail in hundreds of pixels.
    ASSERT_EQ(w.PB_Display->size(), QSize(400, 300));
    w.ChannelAOn = true;
    w.ChannelBOn = false;
    // 99 is the index of the last sample of a sweep, so the whole trace counts as stored.
    w.SweepPos = 99;
    FillA(0, 0, 0);
    w.Samples[1].fill(5);  // B at 5 V would lie at y = 150 - 5 x 3
    const QImage image = Grab();
    int onRow = 0, bRow = 0;
    // The last sample lies at x = 99 x 4 = 396; the loop covers the 396 columns before it, in
    // which the trace has no gap.
    for (int x = 0; x < 396; ++x) {
        onRow += IsTrace(image, x, 150);
        bRow += IsTrace(image, x, 135);
    }
    EXPECT_EQ(onRow, 396);
    EXPECT_EQ(bRow, 0);
    // The trace ends at sample 99 after a completed sweep.
    EXPECT_FALSE(IsTrace(image, 399, 150));
}

TEST_F(ScopePicture, TheTraceBreaksAfterTheLastStoredSample) {
    w.ChannelAOn = true;
    // Samples 0..49 at +10 V (y 120), the rest at -10 V (y 180); x of sample 50 is 200.
    FillA(10, -10, 50);
    // At position 49 the samples from 50 on still belong to the sweep before, so the segment from
    // x = 196 to x = 200 must be missing. At 99 all samples are of one sweep and the steep segment
    // joins both halves.
    const struct {
        int sweepPos;
        bool joined;
    } cases[] = {{49, false}, {99, true}};
    for (const auto& k : cases) {
        w.SweepPos = k.sweepPos;
        // SweepPos is set here as a plain field, and the display keeps its finished picture;
        // without this the second case would look at the picture of the first.
        w.PB_Display->Invalidate();
        const QImage image = Grab();
        int rising = 0;
        // The segment climbs 60 rows within 4 columns, so each row has its pixel in one of a few
        // columns; the rows next to both levels are left out, so that the horizontal parts do not
        // count.
        for (int y = 125; y < 175; ++y)
            rising += IsTrace(image, 197, y) || IsTrace(image, 198, y) || IsTrace(image, 199, y);
        EXPECT_EQ(rising > 0, k.joined) << k.sweepPos;
    }
}

TEST_F(ScopePicture, ALiveSampleErasesTheOldSegmentAndDrawsTheNewOne) {
    w.ChannelAOn = true;
    w.SweepPos = 99;
    FillA(10, 10, 0);
    // The old sweep has to be in the kept picture before the sample arrives, otherwise there would
    // be nothing to erase and the first full paint would be counted later.
    Grab();
    const int fullPaints = w.PB_Display->FullPaints;
    // Sample 10 of channel A, which is on, goes from +10 V to -10 V, so its point moves from y =
    // 120 to y = 180 at x = 40.
    w.StoreSample(10, 0, true, -10);
    EXPECT_EQ(w.SweepPos, 10);
    EXPECT_EQ(w.Samples[0][10], -10.0f);
    // The picture changed only where the sample lies: no full repaint.
    QPixmap* picture = w.PB_Display->Picture();
    ASSERT_NE(picture, nullptr);
    // The kept picture is read directly and not through Grab(), which would let a paint event run
    // between the sample and the check.
    const QImage image = picture->toImage();
    EXPECT_EQ(w.PB_Display->FullPaints, fullPaints);
    EXPECT_TRUE(IsBackground(image, 42, 120));  // the old segment 10 -> 11
    EXPECT_TRUE(IsTrace(image, 40, 180));       // the new sample
    EXPECT_TRUE(IsTrace(image, 36, 120));       // from sample 9
    EXPECT_TRUE(IsTrace(image, 20, 120));       // the rest of the old sweep stays
    // Beyond the sweep nothing is stored or drawn.
    w.StoreSample(100, 0, true, 3);
    // The array is longer than a sweep, so element 100 exists; it keeps the 10 V from FillA and
    // does not take the 3, although the position moves on.
    EXPECT_EQ(w.Samples[0][100], 10.0f);
    EXPECT_EQ(w.SweepPos, 100);
}

TEST_F(ScopePicture, ABlackAndWhitePrintIsOnlyBlack) {
    // Only the PDF output can be examined here; with a real printer the test would put paper out.
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "no pdftoppm";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("osc.pdf"));
    w.ChannelAOn = w.ChannelBOn = true;
    w.SweepPos = 99;
    FillA(2, -3, 40);
    w.Samples[1].fill(7);
    w.SetFarbStil(fsGreen);
    w.Print.BlackWhite = true;
    w.Print.PrintBackground = false;
    w.Print.Headline = QStringLiteral("Sweep");
    w.Print.CommentLines = {QStringLiteral("channel A and B")};
    // Answers the question for the file name, which would otherwise wait for a user.
    w.AskPdfFileName = [&] { return pdf; };
    ASSERT_TRUE(w.PrintScope());
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "OSC");
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    // The page has to be converted before the second print, which writes to the same PDF.
    ASSERT_TRUE(raster.waitForFinished());
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    int dark = 0, coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Smoothed edges of black lines are grey, with three equal parts, so they do not count
            // as coloured.
            if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
            if (c.red() < 100) ++dark;
        }
    EXPECT_EQ(coloured, 0);
    // Guards against an empty page, which would also be free of colour.
    EXPECT_GT(dark, 500);

    // In colour without background the traces take the darker print colour.
    w.Print.BlackWhite = false;
    ASSERT_TRUE(w.PrintScope());
    // The second page goes to an image name of its own, so a failed conversion cannot be hidden by
    // the first picture.
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("colour"))});
    ASSERT_TRUE(raster.waitForFinished());
    const QImage colour(dir.filePath(QStringLiteral("colour.png")));
    int green = 0;
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) {
            const QColor c = colour.pixelColor(x, y);
            // Only a dark green counts: red and blue must be nearly absent, which rules out white
            // paper, grey text and pale edges.
            green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_GT(green, 50);
}

// ---------------------------------------------------------------- sampling

TEST_F(Scope, ARisingEdgeOnAStartsOneSweepOfAHundredSamplesAtPeriodSpacing) {
    // Index 2 triggers on A. The threshold lies just above 0 V, so the five steps at 0 V stay
    // below it and the first value of 1 V crosses it.
    w().SetTriggerIndex(2);
    w().CB_TimeBase->setCurrentIndex(0);  // 100 us per sample
    w().Triggervoltage = 0.0001L;
    Wire(TBT_Scope::kA, 0);
    bench.Start();
    for (int k = 0; k < 5; ++k) StepAfter(kPeriod100us / 2);
    EXPECT_FALSE(w().Aufnahme());
    // Steps come twice per period: a sample every second step, the first one period after the
    // step before the trigger.
    std::vector<int> sampledAt;
    // The sweep is not yet running when the loop begins, hence the exception for k = 0; afterwards
    // the loop ends with the sweep, and 400 only bounds a sweep that never ends.
    for (int k = 0; k < 400 && (k == 0 || w().Aufnahme()); ++k) {
        // Each step has a value of its own, so a stored sample tells which step it was taken in.
        bench.Set(TBT_Scope::kA, 1 + k * 0.001L);
        const int before = w().SweepPos;
        StepAfter(kPeriod100us / 2);
        if (w().SweepPos != before) {
            // The number of samples seen so far is the index of the one just stored.
            EXPECT_EQ(w().Samples[0][sampledAt.size()], float(1 + k * 0.001L)) << k;
            sampledAt.push_back(k);
        }
    }
    const int samples = int(sampledAt.size());
    // Sample 0 comes in step 1, sample 1 in step 3 and sample 99 in step 199: one every second
    // half-period step.
    for (int j = 0; j < samples; ++j) EXPECT_EQ(sampledAt[size_t(j)], 2 * j + 1) << j;
    EXPECT_EQ(samples, 100);
    EXPECT_FALSE(w().Aufnahme());
    EXPECT_TRUE(w().ChannelAOn);
    EXPECT_FALSE(w().ChannelBOn);
    // A constant 1 V after the sweep is no new edge.
    bench.Set(TBT_Scope::kA, 1);
    // Three sweeps would fit into these 300 periods. The previous value already lies above the
    // threshold, so none starts and the position stays at the last sample.
    for (int k = 0; k < 300; ++k) StepAfter(kPeriod100us);
    EXPECT_FALSE(w().Aufnahme());
    EXPECT_EQ(w().SweepPos, 99);
}

TEST_F(Scope, SlowStepsTakeOneSamplePerStepAndFreeRunSweepsFollowEachOther) {
    // Index 0 runs freely: a new sweep begins without waiting for an edge.
    w().SetTriggerIndex(0);
    w().CB_TimeBase->setCurrentIndex(2);  // 500 us
    Wire(TBT_Scope::kA, 1);
    bench.Start();
    // Three periods per step: still one sample per step, so the sweep lasts 100 steps.
    int sweeps = 0;
    bool was = false;
    for (int k = 0; k < 300; ++k) {
        StepAfter(3 * 5 * kPeriod100us);
        if (was && !w().Aufnahme()) ++sweeps;
        was = w().Aufnahme();
        if (sweeps == 0) {
            // The index runs 1, 2, 3 with the steps, although three sample periods pass in each;
            // periods missed are not made up for.
            EXPECT_EQ(c().SampleIndex, (k + 1) % 100) << k;
        }
    }
    // Three sweeps of 100 steps fill the 300 steps exactly, so each must begin in the step right
    // after the end of the one before.
    EXPECT_EQ(sweeps, 3);
}

TEST_F(Scope, TriggerEdgesSourcesAndIndices) {
    const Extended U = 0.5L;
    // A rising edge needs the previous value below the threshold and the new one at or above it; 0
    // to 0.5 fires, 0.5 to 0.5 does not. A falling edge is not the mirror image: 0.5 to 0.5 fires.
    // The index counts modulo 128, so 130 acts as 2. Indices 5 and -1 fire without an edge, and 1
    // ignores edges because it waits for the manual start.
    const struct {
        int index;
        bool positive;
        Extended prev, value;
        bool fires;
    } cases[] = {
        {2, true, 0, U, true},   {2, true, U, U, false},   {2, true, 1, 1, false}, {2, false, U, U, true},
        {2, false, 0, 0, false}, {2, false, 1, 0, true},   {3, true, 0, 1, true},  {4, true, 0, 1, true},
        {130, true, 0, 1, true}, {130, true, 1, 1, false}, {5, true, 1, 1, true},  {-1, true, 1, 1, true},
        {1, true, 0, 1, false},
    };
    for (const auto& k : cases) {
        w().SetTriggerIndex(k.index);
        w().SetTriggerPositiv(k.positive);
        w().Triggervoltage = U;
        // The two other inputs stay at 0, so a trigger that read the wrong one would miss the
        // rising edge.
        for (int i : {TBT_Scope::kA, TBT_Scope::kB, TBT_Scope::kTrg}) Wire(i, 0);
        // The source of the index gets the value.
        const int source = k.index % 128 == 3   ? TBT_Scope::kB
                           : k.index % 128 == 4 ? TBT_Scope::kTrg
                                                : TBT_Scope::kA;
        bench.Set(source, k.value);
        bench.Start();
        // Set after the start and directly before the only step, so that this step compares
        // exactly these two values.
        c().PrevTriggerValue = k.prev;
        bench.Step();
        EXPECT_EQ(w().Aufnahme(), k.fires)
            << k.index << " " << k.positive << " " << double(k.prev) << " " << double(k.value);
    }
}

TEST_F(Scope, TheManualTriggerGivesOneSweepPerArming) {
    w().SetTriggerIndex(1);
    w().CB_TimeBase->setCurrentIndex(0);
    Wire(TBT_Scope::kA, 2);
    bench.Start();
    // Counts the starts of sweeps, seen as a change from idle to recording across one step.
    const auto sweepsIn = [this](int steps) {
        int sweeps = 0;
        for (int k = 0; k < steps; ++k) {
            const bool before = w().Aufnahme();
            StepAfter(kPeriod100us);
            sweeps += !before && w().Aufnahme();
        }
        return sweeps;
    };
    EXPECT_EQ(sweepsIn(150), 0);
    w().SB_StartClick();
    // With one period per step three sweeps would fit into 300 steps; a single one shows that the
    // start uses the arming up. The hotkey below arms the same way.
    EXPECT_EQ(sweepsIn(300), 1);
    EXPECT_FALSE(w().TriggerArmed);
    Hotkey(9);  // "= TRG"
    EXPECT_EQ(sweepsIn(300), 1);
}

TEST_F(Scope, SlowSweepsDrawAsTheyGoAndFastOnesAtTheirEnd) {
    Wire(TBT_Scope::kA, 3);  // y = 150 - 3 x 3
    w().SetTriggerIndex(1);
    // These two time bases lie on either side of the limit between drawing at the end and drawing
    // sample by sample.
    for (int index : {4, 5}) {  // 2 ms and 5 ms per sample
        w().CB_TimeBase->setCurrentIndex(index);
        w().PB_Display->Invalidate();
        bench.Start();
        w().SB_StartClick();
        // Brings the picture up to date before the count is taken, so the paint due after
        // Invalidate() is not charged to the sweep.
        w().PB_Display->grab();
        const int paints = w().PB_Display->FullPaints;
        const int64_t period = TOscillograph::GetSamplePeriod(index) * kPeriod100us;
        // One step more than a sweep has samples, which leaves room for the step in which the
        // start is noticed.
        for (int k = 0; k < 101; ++k) StepAfter(period);
        EXPECT_FALSE(w().Aufnahme());
        const QImage image = w().PB_Display->grab().toImage();
        // Fast sweeps repaint the display once at their end; slow ones drew every sample.
        EXPECT_EQ(w().PB_Display->FullPaints - paints, index == 4 ? 1 : 0) << index;
        // Sample 50 lies at x = 200, and 3 V at the default range gives y = 150 - 9 = 141.
        EXPECT_EQ(image.pixel(200, 141), ToQColor(w().TraceColour()).rgb()) << index;
    }
}

// ---------------------------------------------------------------- element

TEST_F(Scope, HotkeysStepWithinTheListsAndWrapTheTrigger) {
    // Each pair of actions steps one list down and up and stops at its ends: 0 stays 0, range 33
    // stays 33, time base 12 stays 12. The trigger has a single action that goes round, so 4 leads
    // to 0.
    const struct {
        int action;
        QComboBox* TOscillograph::*combo;
        int from, to;
    } cases[] = {
        {1, &TOscillograph::RangeACombo, 0, 0},   {1, &TOscillograph::RangeACombo, 5, 4},
        {2, &TOscillograph::RangeACombo, 33, 33}, {2, &TOscillograph::RangeACombo, 5, 6},
        {3, &TOscillograph::RangeBCombo, 1, 0},   {4, &TOscillograph::RangeBCombo, 32, 33},
        {5, &TOscillograph::CB_TimeBase, 0, 0},   {6, &TOscillograph::CB_TimeBase, 12, 12},
        {6, &TOscillograph::CB_TimeBase, 3, 4},   {7, &TOscillograph::TriggerCombo, 4, 0},
        {7, &TOscillograph::TriggerCombo, 1, 2},
    };
    for (const auto& k : cases) {
        // The table holds pointers to members, which are bound to the window of this test only
        // here.
        QComboBox* combo = w().*k.combo;
        combo->setCurrentIndex(k.from);
        // Marked as recording before each hotkey, so that the time-base step after the loop has a
        // sweep to abandon.
        w().SetAufnahme(true);
        Hotkey(k.action);
        EXPECT_EQ(combo->currentIndex(), k.to) << k.action << " from " << k.from;
    }
    // The change handlers ran: the range follows the index, the trigger index the combo, and
    // a time-base step abandoned the sweep.
    EXPECT_EQ(w().RangeB(), TOscillograph::RangeFromIndex(33));
    EXPECT_EQ(w().TriggerIndex(), 2);
    Hotkey(5);
    EXPECT_FALSE(w().Aufnahme());
    Hotkey(8);
    EXPECT_FALSE(w().TriggerPositiv());
}

TEST_F(Scope, TheSevenStateKeysInOrderAndTheirLoad) {
    w().CB_TimeBase->setCurrentIndex(7);
    w().SetTriggerIndex(3);
    w().SetTriggerPositiv(false);
    w().RangeACombo->setCurrentIndex(12);
    w().RangeBCombo->setCurrentIndex(20);
    w().SetToolsVisible(false);
    w().Triggervoltage = 1.25L;
    bench.Stop();
    {
        // The block ends the life of the writing object before the same file is opened again for
        // reading.
        IniFile ini(bench.SideFile(), IniFile::Links::Followed);
        e->SaveState(ini, bench.Sheet);
    }
    const IniFile ini(bench.SideFile(), IniFile::Links::Followed);
    // The section is made of the sheet's name and the element's name; the second element below has
    // to carry the same name to find it.
    const QString section = QStringLiteral("MAIN.SCP1");
    // The list is compared with its order, so a key added, renamed or moved shows up here.
    EXPECT_EQ(ini.ReadSection(section),
              QStringList({"TimebaseIndex", "TriggerSignal", "TriggerPositiv", "RangeAIndex", "RangeBIndex",
                           "ToolsVisible", "Triggervoltage"}));
    IniFile copy(bench.SideFile(), IniFile::Links::Followed);
    EXPECT_TRUE(e->LoadState(copy, bench.Sheet, true));

    TFP_Scope other;
    other.ElementName = QStringLiteral("SCP1");
    // A window of its own, with default settings: what it shows after loading can only have come
    // from the file. It belongs to the element from here on.
    other.Dock(new TOscillograph());
    EXPECT_TRUE(other.LoadState(copy, bench.Sheet, false));
    const TOscillograph& o = *other.Window;
    EXPECT_EQ(o.CB_TimeBase->currentIndex(), 7);
    EXPECT_EQ(o.TriggerIndex(), 3);
    EXPECT_FALSE(o.TriggerPositiv());
    EXPECT_EQ(o.RangeA(), TOscillograph::RangeFromIndex(12));
    EXPECT_EQ(o.RangeB(), TOscillograph::RangeFromIndex(20));
    EXPECT_FALSE(o.ToolsVisible());
    EXPECT_EQ(double(o.Triggervoltage), 1.25);

    IniFile empty(QString{}, IniFile::Links::Followed);
    EXPECT_FALSE(other.LoadState(empty, bench.Sheet, true));
}

TEST_F(Scope, ThePropertyDialogSetsTheColourSchemeOnlyWhenAccepted) {
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    // Cancel comes first, while the scheme is still the blue default; after an accepted answer a
    // cancel could no longer show that the choice is dropped.
    for (const int answer : {mrCancel, mrOk}) {
        host.Script = [answer](PropertyPage& page, ScriptedHost&) {
            page.Get<TComboProp>(QStringLiteral("Anzeige")).SetItemIndex(2);
            return answer;
        };
        EXPECT_EQ(e->ShowProperties(), answer);
        EXPECT_EQ(w().FarbStil(), answer == mrOk ? fsYellow : fsBlue);
    }
    EXPECT_EQ(host.ShownCaption, QStringLiteral("2-Kanal-Scope"));
    SetSharedPropertyDialog(nullptr);
}

TEST_F(Scope, TheWindowIsNamedAfterTheComponentAndTakesTheElementsDoubleClick) {
    for (int language : {0, 1, 2}) {
        LanguageScope scope(language);
        // The number goes into the caption in brackets, and the caption follows the language in
        // use when it is updated.
        c().Number = 4;
        c().UpdateWindowCaption();
        const char* const expected[] = {"2-Kanal-Scope [4]", "2-Channel-Scope [4]",
                                        "Oscilloscope 2 canaux [4]"};
        EXPECT_EQ(w().windowTitle(), QString::fromLatin1(expected[language]));
    }
    // Docked, the window is a child of the element and lies inside its one-pixel border.
    EXPECT_EQ(w().parentWidget(), e.get());
    EXPECT_EQ(w().geometry(), QRect(1, 1, 512, 300));
    EXPECT_TRUE(w().PB_Display->OnDblClick);
    // The window goes with its element.
    e.reset();
    // The component's pointer clears itself when the window is destroyed, so it never points to a
    // dead window after its element has gone.
    EXPECT_TRUE(c().Window.isNull());
}

TEST_F(Scope, TheWindowUndocksByADragOnItsToolsAndDocksBack) {
    ExpectUndocksByDragAndDocksBack(*e, w(), *w().Panel2, true);
}

// ---------------------------------------------------------------- records

namespace {

// The common part as format 39 wrote it: without the run-time flag and the name.
QByteArray CommonPart39(const TIOBauteil& c) {
    // The two values are written once more only to learn their length, and that many bytes are cut
    // off the end. This holds as long as they are the last ones in the common part.
    ValueWriter tail(StreamKind::File);
    tail.WriteBoolean(c.RuntimeAdjustable);
    tail.WriteString(c.UserName);
    const QByteArray common = CommonPartOf(c);
    return common.left(common.size() - tail.Data().size());
}

// What a scope with untouched print settings writes after its own fields. The format 39 test
// expects the same position and zoom after reading a record that ends before them.
const char* const kPrintDefaults =
    " 02 00 02 00 02 00 02 00 02 78"      // offsets, size position 120
    " 05 00 00 00 00 00 00 00 80 FE 3F"   // zoom factor 0.5
    " 06 00 08 09 08 02 FF 02 00 02 00";  // headline, b/w, centre, background, printer, orientation, no lines

}  // namespace

TEST(ScopeRecord, WithoutAWindowTheFallbackValuesAreWritten) {
    // No front element is bound, so no window exists and the record has to come from the
    // component's own fields.
    auto c = CreateComponent(QStringLiteral("TBT_Scope"));
    ValueWriter threshold(StreamKind::File);
    threshold.WriteRawExtended(0.0001L);
    const QByteArray tail = Hex("02 0A 02 0A 02 64 02 64"  // window bounds 10, 10, 100, 100
                                " 02 05 02 05 09 05")      // time base 5, trigger 5, rising, threshold
                            + threshold.Data() + Hex("02 15 02 15 02 00");  // ranges 21, 21, blue
    // Compared as hex text, so that a failure shows the differing bytes readably.
    EXPECT_EQ(RecordOf(*c).toHex(' ').toStdString(),
              (CommonPartOf(*c) + tail + Hex(kPrintDefaults)).toHex(' ').toStdString());
}

TEST_F(Scope, TheRecordCarriesTheWindowsSettingsAndOlderOnesGetDefaultPrintSettings) {
    // The changes are made in the window and not in the component's fields; the record has to
    // collect them from there.
    w().CB_TimeBase->setCurrentIndex(9);
    w().SetTriggerIndex(4);
    w().SetTriggerPositiv(false);
    w().Triggervoltage = 2.5L;
    w().RangeACombo->setCurrentIndex(3);
    w().RangeBCombo->setCurrentIndex(30);
    w().SetFarbStil(fsGreen);
    w().Print.Headline = QStringLiteral("Pump");
    w().Print.CommentLines = {QStringLiteral("a"), QStringLiteral("b")};
    w().Print.SizePosition = 60;
    const QByteArray bytes = RecordOf(c());

    auto back = CreateComponent(QStringLiteral("TBT_Scope"));
    auto& b = dynamic_cast<TBT_Scope&>(*back);
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    // The record is read before an element exists. The values wait in the component until binding
    // the element creates the window, which then takes them over.
    b.ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    TFP_Scope element;
    b.SetFrontElement(&element);
    b.BindFrontElement(element);
    // The window's bounds are part of the record, so the second element needs the size of the
    // first for the byte comparison below.
    element.resize(e->size());
    element.show();
    const TOscillograph& o = *b.Window;
    EXPECT_EQ(o.CB_TimeBase->currentIndex(), 9);
    EXPECT_EQ(o.TriggerIndex(), 4);
    EXPECT_FALSE(o.TriggerPositiv());
    EXPECT_EQ(double(o.Triggervoltage), 2.5);
    EXPECT_EQ(o.RangeA(), TOscillograph::RangeFromIndex(3));
    EXPECT_EQ(o.RangeBCombo->currentIndex(), 30);
    EXPECT_EQ(o.FarbStil(), fsGreen);
    EXPECT_EQ(o.Print.Headline, QStringLiteral("Pump"));
    EXPECT_EQ(o.Print.CommentLines, QStringList({"a", "b"}));
    // Writing the record again must give the same bytes; this also covers the fields that are not
    // checked one by one.
    EXPECT_EQ(RecordOf(b), bytes);
    // The element is declared after the component and so destroyed before it; it is detached
    // first, so that the component keeps no pointer to it.
    b.SetFrontElement(nullptr);

    // Format 39: the eleven fields and nothing after them.
    const QByteArray fields = bytes.mid(CommonPartOf(c()).size());
    // Written only for its length: cutting that many bytes off the end leaves the fields that the
    // older format had.
    ValueWriter print(StreamKind::File);
    WritePrintSettings(print, w().Print);
    const QByteArray old = CommonPart39(c()) + fields.left(fields.size() - print.Data().size());
    auto v39 = CreateComponent(QStringLiteral("TBT_Scope"));
    auto& s39 = dynamic_cast<TBT_Scope&>(*v39);
    // A value left over from before, which shows that reading an old record sets the print
    // settings back to defaults and does not just leave them alone.
    s39.Print.Headline = QStringLiteral("stale");
    ValueReader r39(old, StreamKind::File, 39);
    s39.ReadRecord(r39);
    EXPECT_TRUE(r39.AtEnd());
    // No window exists here, so the component's own fields are checked; the scheme is stored as a
    // number, and 1 is the green set above.
    EXPECT_EQ(s39.TimebaseIndex, 9);
    EXPECT_EQ(s39.FarbStil, 1);
    EXPECT_TRUE(s39.Print.Headline.isEmpty());
    EXPECT_EQ(s39.Print.SizePosition, 120);
    EXPECT_EQ(s39.Print.ZoomFactor, 0.5);
    EXPECT_EQ(s39.Print.PrinterIndex, -1);
}

TEST(ScopeRecord, StoredWindowPlacesAndSizesAreHeldSoThatNoEdgeOverflows) {
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    // Positions are held within -16384 .. 16384 and sizes within 0 .. 8192, so the furthest edge
    // is 16384 + 8192 = 24576, far from an int overflow. In the last case -20000 becomes -16384
    // and 9000 becomes 8192, while 5 and 0 pass unchanged.
    const struct {
        int left, top, width, height;
        QRect held;
    } cases[] = {
        {10, 20, 300, 200, {10, 20, 300, 200}},
        {most, most, most, most, {16384, 16384, 8192, 8192}},
        {least, least, least, -1, {-16384, -16384, 0, 0}},
        {-20000, 5, 9000, 0, {-16384, 5, 8192, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredWindowRect(c.left, c.top, c.width, c.height), c.held) << c.left << " " << c.width;
        // The scope's window takes them so, and its element docks it wherever they pointed.
        auto component = CreateComponent(QStringLiteral("TBT_Scope"));
        auto& scope = dynamic_cast<TBT_Scope&>(*component);
        scope.WindowLeft = c.left;
        scope.WindowTop = c.top;
        scope.WindowWidth = c.width;
        scope.WindowHeight = c.height;
        TFP_Scope element;
        element.resize(240, 180);
        scope.SetFrontElement(&element);
        scope.BindFrontElement(element);
        ASSERT_TRUE(scope.Window);
        // Docked, the window lies where the element hosts it, whatever position was stored.
        EXPECT_EQ(scope.Window->pos(), HostedWindowRect(element).topLeft());
        scope.SetFrontElement(nullptr);
    }
}

TEST(ScopeRecord, TheElementRecordHoldsItsSize) {
    ExpectElementRecordHoldsItsSize<TFP_Scope>();
}
