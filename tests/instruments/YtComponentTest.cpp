// The y(t) recorder component with its element: pins, record and stop edges, sampling on the
// element's timer, playback, the export when a recording stops and the import at preparation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"
#include "platform/AppPaths.h"
#include "support/ComponentBench.h"

namespace {

// Reads the names in pin order, so a comparison with a list checks both the names and the index
// each pin has.
QStringList PinNames(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names;
}

// Each test gets its own component on a bench, an element bound to it and an empty temporary
// folder as the application folder. The application folder and the system formats are global
// state: SetUp replaces them and TearDown has to put them back, or later tests in the same process
// would run with this fixture's values.
class YtComponent : public ::testing::Test {
protected:
    void SetUp() override {
        savedAppFolder = AppFolder;
        AppFolder = WithTrailingSeparator(folder.path());
        SystemFormats f = SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
        // The date and time patterns are pinned along with the wall clock below because the export
        // puts both into its file name, which a test compares literally.
        f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        f.longTimeFormat = QStringLiteral("HH:mm:ss");
        SetSystemFormats(f);
        bench.Time().SetWall(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9)));
        e = std::make_unique<TFPGraf>();
        e->resize(544, 384);
        // File errors are collected here, so a test can assert that an export or import raised
        // none.
        e->ShowFileError = [this](const QString& text) { errors << text; };
        c().SetFrontElement(e.get());
        c().BindFrontElement(*e);
    }
    void TearDown() override {
        // The component was handed a raw pointer to the element, so it is detached before the
        // element is destroyed.
        c().SetFrontElement(nullptr);
        e.reset();
        AppFolder = savedAppFolder;
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
    }

    TBTGraf& c() { return bench.As<TBTGraf>(); }
    // Input i driven with a value and wired, as a wire on the sheet marks it.
    void Wire(int i, Extended value) {
        bench.Set(i, value);
        // A level on the input is not enough for recording: a channel without this mark gets no
        // samples, even while it is driven.
        c().Inputs[size_t(i)].Connected = true;
    }
    // A falling edge: high in one step, low in the next.
    void Edge(int input) {
        // The high and the low level each need their own step, otherwise the component would never
        // see the change. The input is left low, ready for the next call.
        bench.Level(input, ComponentBench::H);
        bench.Step();
        bench.Level(input, ComponentBench::L);
        bench.Step();
    }
    QString DataFile(const QString& name) const { return folder.filePath(QStringLiteral("Data/") + name); }

    ComponentBench bench{QStringLiteral("TBTGraf")};
    QTemporaryDir folder;
    QString savedAppFolder;
    std::unique_ptr<TFPGraf> e;
    QStringList errors;
};

}  // namespace

TEST_F(YtComponent, PinsFollowPlaybackAndTheRecordKeepsIt) {
    EXPECT_EQ(PinNames(c().Inputs), QStringList({"|REC", "|STP", "E1", "E2", "E3", "E4"}));
    EXPECT_TRUE(c().Outputs.empty());
    EXPECT_EQ(c().DesignatorPrefix.str(), QStringLiteral("YT"));
    EXPECT_EQ(c().FrontClassName.str(), QStringLiteral("TFPGraf"));
    EXPECT_EQ(c().GetDefaultCaption(), QStringLiteral("Y(t)-Schreiber"));
    // Playback appends its input at the end, so the indices of the six existing inputs stay valid.
    // The channel outputs run backwards, from O4 down to O1, which is why tests go through
    // ChannelOutput or the pin name instead of counting up.
    c().SetAllowPlayback(true);
    EXPECT_EQ(PinNames(c().Inputs), QStringList({"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"}));
    EXPECT_EQ(PinNames(c().Outputs), QStringList({"REC", "PLY", "O4", "O3", "O2", "O1"}));

    // The record ends with the flag; read back, it gives the same pins and the same bytes.
    ValueWriter w(StreamKind::Memory);
    c().SaveToStream(w);
    auto copy = CreateComponent(QStringLiteral("TBTGraf"));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    copy->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(dynamic_cast<TBTGraf&>(*copy).AllowPlayback);
    EXPECT_EQ(PinNames(copy->Outputs), PinNames(c().Outputs));
    ValueWriter again(StreamKind::Memory);
    copy->SaveToStream(again);
    EXPECT_EQ(again.Data(), w.Data());

    c().SetAllowPlayback(false);
    EXPECT_EQ(c().InputCount, 6);
    EXPECT_EQ(PinNames(c().Inputs).last(), QStringLiteral("E4"));
    EXPECT_TRUE(c().Outputs.empty());

    // A damaged record whose flag disagrees with its pins: a step would drive outputs the
    // component does not have.
    for (const bool playback : {true, false}) {
        SCOPED_TRACE(playback);
        c().SetAllowPlayback(playback);
        ValueWriter flipped(StreamKind::Memory);
        c().SaveToStream(flipped);
        QByteArray bytes = flipped.Data();
        // The flag is the last byte of the record, so swapping its tag leaves the length and the
        // stored pins alone. The first pass gives playback pins with a false flag, the second
        // gives plain pins with a true one; both must be refused.
        bytes[bytes.size() - 1] = char(playback ? tag::False : tag::True);
        auto damaged = CreateComponent(QStringLiteral("TBTGraf"));
        ValueReader rd(bytes, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(damaged->ReadRecord(rd), StreamError);
    }
}

TEST_F(YtComponent, StoppingTheSimulationExportsTheWiredChannelsAndEmptiesTheChart) {
    Wire(TBTGraf::kFirstChannel, 1.5);
    Wire(TBTGraf::kFirstChannel + 2, -3);
    e->ExportPrefix = QStringLiteral("run");
    bench.Start();
    Edge(TBTGraf::kRec);
    ASSERT_TRUE(c().Active);
    EXPECT_EQ(e->Toolbar->StatusLabel->text(), QStringLiteral("REC"));
    EXPECT_TRUE(e->Running);
    EXPECT_TRUE(e->SampleTimer.isActive());
    // The ticks are called directly, so the sample count is exact and does not depend on real time
    // passing.
    for (int i = 0; i < 3; ++i) e->SampleTick();
    EXPECT_EQ(e->SampleLists[0].size(), 3u);
    EXPECT_TRUE(e->SampleLists[1].empty());
    bench.Stop();
    EXPECT_FALSE(c().Active);
    EXPECT_FALSE(e->SampleTimer.isActive());
    EXPECT_EQ(e->Toolbar->StatusLabel->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(e->SampleLists[0].empty()) << "the stop clears the chart after the export";

    const QString file = DataFile(QStringLiteral("run 12.12.2026 14_05_09.GRF"));
    ASSERT_TRUE(QFile::exists(file)) << QDir(folder.filePath("Data")).entryList().join(", ").toStdString();
    TFPGraf back;
    ASSERT_TRUE(back.LoadGrfFile(file));
    // Channels 0 and 2 were wired and saw three ticks each; the two unwired channels come back
    // empty.
    const size_t counts[] = {3, 0, 3, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.SampleLists[size_t(i)].size(), counts[i]) << i;
    EXPECT_DOUBLE_EQ(back.SampleLists[2][1].Y, -3);
    // The file keeps 15 significant digits.
    EXPECT_NEAR(back.SampleLists[0][2].X, 2 * back.SampleInterval, 1e-14);

    // With overwrite the prefix alone names the file; a prefix cannot leave the folder.
    e->OverwriteFile = true;
    e->ExportPrefix = QStringLiteral("../up");
    // The slash turns into an underscore while the dots stay, so the result is a plain file name
    // inside the data folder. It also carries no date or time.
    EXPECT_EQ(c().ExportFileName(), QStringLiteral(".._up.GRF"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(YtComponent, TheTimerFollowsTheTimeBase) {
    Wire(TBTGraf::kFirstChannel, 2);
    bench.Start();
    // For the fast time bases the interval times the samples per update comes to 100 ms: 1 x 100,
    // 5 x 20 and 100 x 1. Slower ones update on each sample, and the timer interval goes no higher
    // than one minute here, even for the 30 min base at index 19.
    const struct {
        int16_t index;
        int timerMs;
        int samplesPerUpdate;
    } cases[] = {{0, 1, 100}, {2, 5, 20}, {6, 100, 1}, {12, 10000, 1}, {19, 60000, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        e->TimebaseIndex = k.index;
        e->Toolbar->SB_Start->click();
        EXPECT_EQ(e->SampleTimer.interval(), k.timerMs);
        EXPECT_EQ(c().SamplesPerUpdate, k.samplesPerUpdate);
        // Stopping each time lets the next click start a new recording with the next time base.
        e->Toolbar->SB_Stop->click();
    }
    // 30 min: a sample on every 30th one-minute tick.
    e->TimebaseIndex = 19;
    e->Toolbar->SB_Start->click();
    for (int i = 0; i < 29; ++i) e->SampleTick();
    EXPECT_TRUE(e->SampleLists[0].empty());
    e->SampleTick();
    EXPECT_EQ(e->SampleLists[0].size(), 1u);
    for (int i = 0; i < 30; ++i) e->SampleTick();
    ASSERT_EQ(e->SampleLists[0].size(), 2u);
    // Sample 1 lies one time base along the axis, 30 x 60 s = 1800 s, although the timer ticked
    // every minute.
    EXPECT_DOUBLE_EQ(e->SampleLists[0][1].X, 1800);
    // A stop edge ends it; a second stop edge does nothing more.
    Edge(TBTGraf::kStop);
    EXPECT_FALSE(c().Active);
    EXPECT_FALSE(e->SampleTimer.isActive());
    // A tick that arrives after the stop must add nothing, whether or not the timer is still
    // running.
    e->SampleTick();
    EXPECT_EQ(e->SampleLists[0].size(), 2u);
}

TEST_F(YtComponent, PlaybackDrivesTheOutputsFromTheFirstVisibleSample) {
    c().SetAllowPlayback(true);
    // The flag has just changed the set of pins, so the bench is wired anew before inputs are
    // driven.
    bench.Rewire();
    Wire(TBTGraf::kFirstChannel, 0);
    Wire(TBTGraf::kFirstChannel + 3, 0);
    bench.Start();
    // Index 6 samples every 100 ms, which puts the four samples at 0, 0.1, 0.2 and 0.3 s. The zoom
    // further down relies on these positions.
    e->TimebaseIndex = 6;
    Edge(TBTGraf::kRec);
    bench.Step();
    EXPECT_TRUE(bench.High(TBTGraf::kOutRec));
    EXPECT_FALSE(bench.High(TBTGraf::kOutPlay));
    for (int i = 0; i < 4; ++i) {
        // Sample i holds 10 * i in the first channel and -i in the fourth, so a played value tells
        // which sample it came from: 10 and -1 can only be sample 1.
        bench.Set(TBTGraf::kFirstChannel, i * 10);
        bench.Set(TBTGraf::kFirstChannel + 3, -i);
        e->SampleTick();
        // While recording the outputs follow the inputs.
        EXPECT_EQ(bench.Out(TBTGraf::ChannelOutput(0)), i * 10);
    }
    Edge(TBTGraf::kStop);
    e->Graf->SetZoom(0.1, 0.2, -10, 10);  // samples 1 and 2 visible
    Edge(TBTGraf::kPlay);
    ASSERT_TRUE(c().Playing);
    EXPECT_EQ(e->Toolbar->StatusLabel->text(), QStringLiteral("PLAY"));
    EXPECT_EQ(e->SampleLists[0].size(), 4u) << "playing keeps the samples";
    bench.Step();
    EXPECT_TRUE(bench.High(TBTGraf::kOutPlay));
    EXPECT_FALSE(bench.High(TBTGraf::kOutRec));
    EXPECT_TRUE(e->Graf->CursorLine->isVisibleTo(e.get()));
    e->SampleTick();
    EXPECT_EQ(bench.Out("O1"), 10);
    EXPECT_EQ(bench.Out("O4"), -1);
    // The second channel was not wired and has no samples, so its output stays at 0 during
    // playback.
    EXPECT_EQ(bench.Out("O2"), 0);
    e->SampleTick();
    EXPECT_EQ(bench.Out("O1"), 20);
    EXPECT_TRUE(c().Playing);
    e->SampleTick();  // index 3 lies beyond the view: the playback stops
    EXPECT_FALSE(c().Active);
    EXPECT_FALSE(c().Playing);
    EXPECT_FALSE(QDir(folder.filePath("Data")).exists()) << "no prefix, no export";
}

TEST_F(YtComponent, PreparationImportsTheFileAndTheStartKeepsIt) {
    // A recording saved by the element, named as a project made elsewhere stores it.
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    e->AddSample(1, 0, 4);
    e->AddSample(1, 0.1, 5);
    ASSERT_TRUE(e->SaveGrfFile(DataFile(QStringLiteral("Messung.GRF"))));
    // The chart is emptied so that samples found after the start can only have come from the file.
    e->ClearRecording();
    // The stored folder does not exist here. Preparation keeps just the file name, finds it in the
    // data folder and replaces the setting with that full path.
    e->ImportFile = QStringLiteral("C:\\Alt\\Messung.GRF");
    EXPECT_EQ(c().BundledFiles(), QStringList{QStringLiteral("C:\\Alt\\Messung.GRF")});
    c().PrepareSim();
    EXPECT_EQ(e->ImportFile, DataFile(QStringLiteral("Messung.GRF")));
    EXPECT_TRUE(e->SkipNextStateLoad);
    // Visibility is asked relative to the element, because the element itself is not shown in this
    // test.
    EXPECT_FALSE(e->Toolbar->SB_Play->isVisibleTo(e.get()));
    EXPECT_FALSE(e->PopupMenu->actions()[1]->isVisible());
    bench.Start();
    EXPECT_EQ(e->SampleLists[1].size(), 2u);

    // Without the file nothing is loaded and the start clears.
    e->ImportFile = QStringLiteral("fehlt.GRF");
    c().SetAllowPlayback(true);
    c().PrepareSim();
    EXPECT_FALSE(e->SkipNextStateLoad);
    EXPECT_TRUE(e->PopupMenu->actions()[1]->isVisible());
    bench.Rewire();
    bench.Start();
    // The two samples imported earlier were still in the chart, so this shows that the start
    // removed them. The missing file is not reported as an error either.
    EXPECT_TRUE(e->SampleLists[1].empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(YtComponent, AnUnwiredInputIsNotRecorded) {
    Wire(TBTGraf::kFirstChannel + 1, 7);
    bench.Level(TBTGraf::kFirstChannel + 2, ComponentBench::H);  // driven but without a wire mark
    bench.Start();
    e->TimebaseIndex = 6;
    e->Toolbar->SB_Start->click();
    e->SampleTick();
    e->SampleTick();
    EXPECT_EQ(e->SampleLists[1].size(), 2u);
    EXPECT_TRUE(e->SampleLists[0].empty());
    EXPECT_TRUE(e->SampleLists[2].empty());
    // Recording again while one runs starts afresh.
    e->Toolbar->SB_Start->click();
    // The two samples are gone before any new tick, so the click itself clears the chart while the
    // recording stays active.
    EXPECT_TRUE(e->SampleLists[1].empty());
    EXPECT_TRUE(c().Active);
}
