// The x/y recorder: the pixel columns of its element, the component's edges and cursor, the
// element record and the state keys.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/XyRecorder.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An element whose plot is exactly 200 columns wide, over x 0 .. 200: one unit per column.
void MakeUnitColumns(TFPXY& e) {
    e.show();
    e.resize(260, 150);
    e.resize(e.width() + 200 - e.ColumnCount(), 150);
    e.xRangeLow = 0;
    e.xRangeHigh = 200;
}

std::vector<double> ShownX(const TFPXY& e) {
    std::vector<double> xs;
    for (const ChartPoint* p : e.Graf->Kurven[0]->Points) xs.push_back(p->X);
    return xs;
}

}  // namespace

TEST(XyRecorder, OnePointPerColumnTheLatestWinsJoinedFromLeftToRight) {
    TFPXY e;
    MakeUnitColumns(e);
    ASSERT_EQ(e.ColumnCount(), 200);
    EXPECT_TRUE(e.ColumnPoints.empty()) << "the plot starts without columns";
    const struct {
        double x;
        int column;
    } columns[] = {{0, 0},       {0.5, 0},   {1.5, 2},    {2.5, 2},    {199.4, 199},
                   {199.5, 200}, {200, 200}, {-0.01, -1}, {200.01, -1}};
    for (const auto& c : columns) EXPECT_EQ(e.XToColumn(c.x), c.column) << c.x;
    EXPECT_DOUBLE_EQ(e.ColumnToX(50), 50);

    e.AddPoint(10.2, 1);
    EXPECT_EQ(e.ColumnPoints.size(), 200u);
    e.AddPoint(9.8, 2);  // the same column: replaces
    e.AddPoint(50, 3);
    e.AddPoint(20, 4);
    EXPECT_EQ(ShownX(e), (std::vector<double>{9.8, 20, 50}));
    EXPECT_DOUBLE_EQ(e.Graf->Kurven[0]->Points[0]->Y, 2);
    e.AddPoint(10.1, 2);  // the same y in the column: nothing changes
    EXPECT_DOUBLE_EQ(e.Graf->Kurven[0]->Points[0]->X, 9.8);
    // Outside the range or at its upper end nothing is added.
    for (double x : {-1.0, 200.0, 201.0}) e.AddPoint(x, 5);
    EXPECT_EQ(ShownX(e).size(), 3u);
    // The curve joins the shown points; unset columns hold x of their column and y 0.
    EXPECT_DOUBLE_EQ(e.ColumnPoints[30].X, 30);
    EXPECT_FALSE(e.ColumnSet[30]);

    // A width change clears the plot at the next point.
    e.resize(e.width() + 20, e.height());
    e.AddPoint(100, 1);
    EXPECT_EQ(e.ColumnPoints.size(), 220u);
    EXPECT_EQ(ShownX(e).size(), 1u);
    // An empty x range maps nothing.
    e.xRangeHigh = e.xRangeLow;
    EXPECT_EQ(e.XToColumn(0), -1);

    // Reset (menu item and hotkey) clears, with the annotations.
    e.xRangeHigh = 200;
    e.Graf->PlotArea->AddKommentar(5, 5);
    e.PopupMenu->actions()[0]->trigger();
    EXPECT_TRUE(ShownX(e).empty());
    EXPECT_TRUE(e.Graf->PlotArea->Kommentare.isEmpty());
    EXPECT_DOUBLE_EQ(e.Graf->XAxis->ViewXHigh, 200);
}

TEST(XyRecorder, TheComponentAddsOnFallingEdgesAndResetsFirst) {
    ComponentBench bench(QStringLiteral("TBTXY"));
    TFPXY e;
    MakeUnitColumns(e);
    bench.C().SetFrontElement(&e);
    bench.C().BindFrontElement(e);
    EXPECT_EQ(bench.C().Inputs.size(), 4u);
    EXPECT_EQ(bench.C().Inputs[3].Name(), QStringLiteral("|RST"));
    EXPECT_EQ(bench.C().DesignatorPrefix.str(), QStringLiteral("XY"));
    EXPECT_TRUE(bench.C().TickFlag);

    // Before the first start the hotkey has nobody to ask.
    THotkey add;
    add.ActionIndex = 2;
    e.HotkeyAction(add);
    EXPECT_TRUE(e.ColumnPoints.empty());

    bench.Start();
    bench.Set(TBTXY::kX, 30);
    bench.Set(TBTXY::kY, 1);
    bench.Level(TBTXY::kAdd, ComponentBench::H);
    bench.Step();
    EXPECT_TRUE(ShownX(e).empty());
    bench.Level(TBTXY::kAdd, ComponentBench::L);
    bench.Step();
    EXPECT_EQ(ShownX(e), std::vector<double>{30});
    bench.Set(TBTXY::kX, 60);
    e.HotkeyAction(add);
    EXPECT_EQ(ShownX(e), (std::vector<double>{30, 60}));

    // Reset and add in one step: cleared, then the new point.
    bench.Set(TBTXY::kX, 90);
    bench.Level(TBTXY::kAdd, ComponentBench::H);
    bench.Level(TBTXY::kRst, ComponentBench::H);
    bench.Step();
    bench.Level(TBTXY::kAdd, ComponentBench::L);
    bench.Level(TBTXY::kRst, ComponentBench::L);
    bench.Step();
    EXPECT_EQ(ShownX(e), std::vector<double>{90});

    // The points survive a stop and a start.
    bench.Stop();
    bench.Start();
    bench.Step();
    EXPECT_EQ(ShownX(e), std::vector<double>{90});

    // The tick centres the marker on the current pair.
    bench.Set(TBTXY::kX, 100);
    bench.Set(TBTXY::kY, 0);
    bench.Tick();
    const TRaster& area = *e.Graf->PlotArea;
    EXPECT_EQ(e.CursorMarker->pos(), QPoint(area.XToPixel(100) - 4 + 2, area.YToPixel(0) - 4 + 2));
    bench.C().SetFrontElement(nullptr);
}

TEST(XyRecorder, AComponentStoredWithThreeInputsGetsItsReset) {
    ValueWriter w(StreamKind::Memory);
    w.WriteInteger(0);
    w.WriteInteger(300);
    w.WriteInteger(300);
    w.WriteInteger(3);
    w.WriteInteger(0);
    w.WriteBoolean(false);
    for (int i = 0; i < 3; ++i) w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteString(QStringLiteral("XY alt"));
    auto c = CreateComponent(QStringLiteral("TBTXY"));
    ValueReader r(w.Data(), StreamKind::Memory, 42);
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(c->InputCount, 4);
    EXPECT_EQ(c->Inputs[2].Name(), QStringLiteral("|Add"));
    EXPECT_EQ(c->Inputs[3].Name(), QStringLiteral("|RST"));
}

namespace {

const char* const kDefaultTail =
    "40 01 C0 00"                           // 320 x 192
    " 84 00 00 00 00 A0 84 00 00 00 00 20"  // y range -10 .. 10
    " 02 6D 41 00 00 00 00 00 00 00 00"     // "mA"
    " 84 00 00 00 00 A0 84 00 00 00 00 20"  // x range
    " 02 6D 56 00 00 00 00 00 00 00 00"     // "mV"
    " 04 C0 C0 C0 00 02 00 04 80 80 80 00"  // grid silver, zero lines black, text grey
    " 02 00 02 00 02 00 02 00 02 78"        // offsets, size position 120
    " 05 00 00 00 00 00 00 00 80 FE 3F"     // zoom factor 0.5
    " 06 00 08 09 08 02 FF 02 00"           // headline, b/w, centre, background, printer, orientation
    " 02 00";                               // no comment lines

QByteArray CommonPart(TFPXY& e) {
    ValueWriter w(StreamKind::File);
    e.TFP_Element::SaveToStream(w);
    return w.Data();
}

QByteArray Record(TFPXY& e) {
    ValueWriter w(StreamKind::File);
    e.SaveToStream(w);
    return w.Data();
}

}  // namespace

TEST(XyRecorder, TheRecordAsLaidOutAndOlderRecordsKeepTheDefaults) {
    TFPXY fresh;
    const QByteArray written = Record(fresh);
    EXPECT_EQ(written.toHex(' ').toStdString(),
              (CommonPart(fresh) + Hex(kDefaultTail)).toHex(' ').toStdString());

    TFPXY changed;
    changed.xRangeLow = -5;
    changed.xRangeHigh = 5;
    changed.yRangeUnit = QStringLiteral("A");
    changed.Graf->PlotArea->GridLineColor = 0x00FF00;
    changed.Graf->Print.SizePosition = 80;
    changed.Graf->Print.CommentLines = {QStringLiteral("x")};
    changed.resize(400, 300);
    const QByteArray bytes = Record(changed);
    TFPXY back;
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    back.LoadFromStream(r, kFormatVersion);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Record(back), bytes);
    EXPECT_EQ(back.size(), QSize(400, 300));
    EXPECT_EQ(back.Graf->YLabel->text(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(back.Graf->XAxis->ViewXLow, -5);

    // Format 39 ends after the x unit: colours and print settings stay the defaults. The common
    // part of format 39 is what its reader takes of today's.
    const QByteArray common = CommonPart(changed);
    TFPXY probe;
    ValueReader rp(common, StreamKind::File, 39);
    probe.TFP_Element::LoadFromStream(rp, 39);
    const QByteArray old =
        common.left(common.size() - rp.BytesLeft()) + bytes.mid(common.size(), 4 + 2 * (6 + 6 + 11));
    TFPXY v39;
    ValueReader r39(old, StreamKind::File, 39);
    v39.LoadFromStream(r39, 39);
    EXPECT_TRUE(r39.AtEnd());
    EXPECT_DOUBLE_EQ(v39.xRangeLow, -5);
    EXPECT_EQ(v39.Graf->PlotArea->GridLineColor, 0xC0C0C0u);
    EXPECT_EQ(v39.Graf->Print.SizePosition, 120);
    EXPECT_TRUE(v39.Graf->Print.CommentLines.isEmpty());
}

TEST(XyRecorder, TheSixStateKeysInOrder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("P_Default.set"));
    TFPXY e;
    e.ElementName = QStringLiteral("XY1");
    e.xRangeUnit = QStringLiteral("V");
    {
        IniFile ini(file, IniFile::Links::Followed);
        e.SaveState(ini, QStringLiteral("MainModul"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    IniFile ini(file, IniFile::Links::Followed);
    const QString section = QStringLiteral("MainModul.XY1");
    EXPECT_EQ(ini.ReadSection(section), QStringList({"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow",
                                                     "xRangeHigh", "xRangeUnit"}));
    EXPECT_TRUE(e.LoadState(ini, QStringLiteral("MainModul"), true));

    e.AddPoint(1, 1);
    ini.WriteFloat(section, "xRangeLow", -2);
    ini.WriteString(section, "xRangeUnit", "Millivolt12");
    EXPECT_TRUE(e.LoadState(ini, QStringLiteral("MainModul"), false));
    EXPECT_DOUBLE_EQ(e.xRangeLow, -2);
    EXPECT_EQ(e.xRangeUnit, QStringLiteral("Millivolt1"));
    EXPECT_EQ(e.Graf->XLabel->text(), QStringLiteral("Millivolt1"));
    EXPECT_DOUBLE_EQ(e.Graf->XAxis->ViewXLow, -2);
    EXPECT_EQ(ShownX(e).size(), 1u) << "reading the state keeps the plot";

    ini.DeleteKey(section, "yRangeUnit");
    EXPECT_FALSE(e.LoadState(ini, QStringLiteral("MainModul"), true));
}

TEST(XyRecorder, APairFarBeyondTheRangePutsTheMarkerFarOffWithoutWrappingRound) {
    ComponentBench bench(QStringLiteral("TBTXY"));
    TFPXY e;
    MakeUnitColumns(e);
    bench.C().SetFrontElement(&e);
    bench.C().BindFrontElement(e);
    bench.Start();
    const struct {
        double x, y;
    } pairs[] = {{100, -1e300}, {100, 1e300}, {1e300, 0}, {-1e300, 0}, {1e12, -1e12}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair.x << ", " << pair.y);
        bench.Set(TBTXY::kX, pair.x);
        bench.Set(TBTXY::kY, pair.y);
        bench.Tick();
        const QRect marker = e.CursorMarker->geometry();
        EXPECT_EQ(marker.size(), QSize(8, 8));
        EXPECT_LT(std::abs(int64_t(marker.left())) + std::abs(int64_t(marker.top())), int64_t(1) << 26);
        // Still far off the plot on the side the value lies.
        if (pair.y < -1e6) {
            EXPECT_GT(marker.top(), e.Graf->PlotArea->height() * 100);
        }
        if (pair.x > 1e6) {
            EXPECT_GT(marker.left(), e.Graf->PlotArea->width() * 100);
        }
    }
    bench.C().SetFrontElement(nullptr);
}
