/*
 * Collects input pairs into one slot per pixel column of the plot and shows the filled slots as
 * one curve in a TGraf. A pair arrives from TBTXY::Calculate or from the hotkey callback; both go
 * through AddCurrentPoint to AddPoint, which picks the slot, rebuilds the curve's pointer list and
 * repaints. The curve holds pointers into ColumnPoints, so slots and pointer list have to change
 * together. The slots fit one plot width only: when AddPoint finds another width, it starts again
 * with an empty plot. Ranges and units reach the chart through ApplyRanges, whether they come from
 * the record, the state file or the dialog.
 */
#include "instruments/XyRecorder.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/ChartRecord.h"
#include "instruments/YtRecorder.h"
#include "platform/IniFile.h"

namespace {

// The dialog and the state file limit unit texts to this many characters, and the record is
// written and read with the same number, so both sides of the record must change together.
constexpr int kUnitLength = 10;
constexpr int kVersionTaggedFields = 40;
constexpr int kMarker = 8;
constexpr TColor kSilver = 0xC0C0C0;

const QString kYLow = QStringLiteral("yRangeLow");
const QString kYHigh = QStringLiteral("yRangeHigh");
const QString kYUnit = QStringLiteral("yRangeUnit");
const QString kXLow = QStringLiteral("xRangeLow");
const QString kXHigh = QStringLiteral("xRangeHigh");
const QString kXUnit = QStringLiteral("xRangeUnit");

// The yellow circle that follows the current input pair.
class CursorMarkerShape : public QWidget {
public:
    explicit CursorMarkerShape(QWidget* parent) : QWidget(parent) {
        // Without this the marker, not the plot panel beneath it, would be the first target of a
        // click at its place.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(kMarker, kMarker);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 0));
        // A one pixel outline is centred on its path: starting at 0.5 with a side of 7 it covers 0
        // to 8 and so just fits the widget of 8 pixels.
        p.drawEllipse(QRectF(0.5, 0.5, kMarker - 1, kMarker - 1));
    }
};

}  // namespace

// ---------------------------------------------------------------- TFPXY

TFPXY::TFPXY(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvLowered;
    BevelWidth = 1;
    Graf = new TGraf(this);
    Graf->SetBorderless(true);
    Graf->SetChartColor(kSilver);
    Graf->SetTimeMode(tmNone);
    Graf->SetStartZeit(DateTimeNow());
    Graf->PlotArea->ZoomLocked = true;
    // TColor holds red in the lowest byte, so 0x0000FF is red. The plotting code below reaches
    // this curve as Kurven[0].
    Graf->AddKurve()->CurveColor = 0x0000FF;
    Graf->OnZoomChanged = [] {};
    Graf->Print.ZoomFactor = 0.5;
    Graf->Print.SizePosition = 120;
    Graf->Print.CenterOnPage = true;
    Graf->Print.PrinterIndex = -1;
    CursorMarker = new CursorMarkerShape(Graf->PlotPanel);
    CursorMarker->raise();
    BuildPopupMenu();
    resize(320, 192);
    setMinimumSize(115, 92);
    Hint = tr3("XY-Schreiber", "XY-Plotter", "Plotteur-XY");
    BackgroundFollowsPanel = false;
    // The override passes the colour on to the chart, so this call has to come after Graf is
    // created.
    SetHintergrundFarbe(0xFFFFFF);
    CreateHotkeys(
        10, [this](THotkey& h) { HotkeyAction(h); }, [this](THotkey& h) { HotkeyUp(h); });
    // The position in this list is the ActionIndex tested in HotkeyAction and HotkeyUp: 1 clears,
    // 2 adds the current pair, 3 copies, 4 prints. Reordering the texts means changing both
    // methods.
    HotkeyActions = std::make_unique<QStringList>(QStringList{" ---", "= RST", "= ADD", "= CPY", "= PRT"});
    ApplyRanges();
}

TFPXY::~TFPXY() {
    // The curve points into the columns: it goes first.
    delete Graf;
    Graf = nullptr;
}

void TFPXY::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int f = FrameWidth();
    // The chart fills the area inside the frame; with a frame of 2 pixels, 320 x 192 leaves 316 x
    // 188. The lower bound of 0 keeps a very small element from asking for a negative size. The
    // points are not touched here: AddPoint notices the new width.
    Graf->setGeometry(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
}

int TFPXY::ColumnCount() const {
    return Graf->PlotPanel->width();
}

double TFPXY::ColumnToX(int column) const {
    // With a range of -10 to 10 on 200 columns a column is 0.1 wide, so column 50 stands for -5.
    // The width must not be zero; ResetPlot calls this only for existing columns.
    return xRangeLow + (xRangeHigh - xRangeLow) / ColumnCount() * column;
}

int TFPXY::XToColumn(double x) const {
    // The negated comparison also turns away NaN, which fails every comparison. The tests for an
    // empty range and for no columns keep the division below from a zero divisor.
    if (!(x >= xRangeLow && x <= xRangeHigh) || !(xRangeHigh > xRangeLow) || ColumnCount() <= 0) return -1;
    // Inside the range the quotient lies in 0 .. ColumnCount.
    return int(std::nearbyint((x - xRangeLow) / ((xRangeHigh - xRangeLow) / ColumnCount())));
}

void TFPXY::AddColumnPoint(double x, double y) {
    ColumnPoints.push_back({x, y});
}

void TFPXY::ResetPlot() {
    // The curve's pointers go before the points they refer to, so that the chart is never left
    // with pointers into cleared storage.
    Graf->Kurven[0]->Points.clear();
    ColumnPoints.clear();
    ColumnSet.clear();
    const int n = ColumnCount();
    ColumnPoints.reserve(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        // The zero is only a placeholder: while ColumnSet is false for a column,
        // RebuildDisplayList leaves its point out of the curve.
        AddColumnPoint(ColumnToX(i), 0.0);
        ColumnSet.push_back(false);
    }
    Graf->PlotArea->ClearKommentare();
    // All columns are unset at this stage, so the curve stays empty until the next AddPoint.
    RebuildDisplayList();
    Graf->SetZoom(xRangeLow, xRangeHigh, yRangeLow, yRangeHigh);
    RepaintChart();
}

void TFPXY::AddPoint(double x, double y) {
    // The slots belong to the plot width they were made for. After a resize the first new point
    // therefore discards the whole drawing and lays out new slots; with no width at all, XToColumn
    // then answers -1 and the point is dropped.
    if (size_t(ColumnCount()) != ColumnPoints.size() || ColumnCount() == 0) ResetPlot();
    const int i = XToColumn(x);
    // Drops pairs outside the x range, and also those that round to ColumnCount at the upper edge,
    // which have no slot.
    if (i < 0 || i >= ColumnCount()) return;
    ChartPoint& p = ColumnPoints[size_t(i)];
    // The same y in a column already filled would draw the same curve again, so the rebuild and
    // the repaint are saved. The column then keeps its earlier x.
    if (ColumnSet[size_t(i)] && p.Y == y) return;
    p = {x, y};
    ColumnSet[size_t(i)] = true;
    // Overwriting a slot in place leaves the pointers valid, but a column filled for the first
    // time has to enter the list, at its place between its neighbours.
    RebuildDisplayList();
    Graf->RepaintPlot();
}

void TFPXY::SetCursorPos(double x, double y) {
    const TRaster& area = *Graf->PlotArea;
    // Only the marker widget moves; neither the stored points nor the curve change, so this can
    // run on every tick.
    CursorMarker->move(chart::WidgetPlace(area.XToPixel(x)) - CursorMarker->width() / 2 + 2,
                       chart::WidgetPlace(area.YToPixel(y)) - CursorMarker->height() / 2 + 2);
}

void TFPXY::RebuildDisplayList() {
    // The list points straight into ColumnPoints. Whatever makes that vector grow or move must
    // call this afterwards, before the chart paints again. Walking the columns by index gives the
    // curve its order from left to right, whatever the order in which the points came in.
    std::vector<const ChartPoint*>& points = Graf->Kurven[0]->Points;
    points.clear();
    for (size_t i = 0; i < ColumnPoints.size(); ++i)
        if (ColumnSet[i]) points.push_back(&ColumnPoints[i]);
}

void TFPXY::RepaintChart() {
    Graf->RepaintPlot();
    Graf->RepaintXAxis();
    Graf->RepaintYAxis();
}

void TFPXY::ApplyRanges() {
    Graf->SetYLabelText(yRangeUnit);
    Graf->SetXLabelText(xRangeUnit);
    Graf->SetZoom(xRangeLow, xRangeHigh, yRangeLow, yRangeHigh);
}

void TFPXY::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    // The tag, not the position in the menu, selects the action in MenuClick; the entries appear
    // in the order 1, 4, 2, 3.
    const auto item = [this](const QString& text, int tag) {
        QAction* a = PopupMenu->addAction(text);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    };
    item(QStringLiteral("Reset"), 1);
    PopupMenu->addSeparator();
    item(Translate(QStringLiteral("Eigenschaften")) + QStringLiteral("..."), 4);
    PopupMenu->addSeparator();
    item(tr3("Drucken...", "Print...", "Imprimer..."), 2);
    item(tr3("Zwischenablage", "Clipboard", "Presse-papiers"), 3);
}

void TFPXY::contextMenuEvent(QContextMenuEvent* event) {
    if (userEdit()) return;
    PopupMenu->popup(event->globalPos());
}

void TFPXY::MenuClick(int tag) {
    switch (tag) {
        case 1:
            ResetPlot();
            break;
        case 2:
            Graf->PrintWithPreview();
            break;
        case 3:
            Graf->CopyToClipboard();
            break;
        case 4:
            ShowProperties();
            break;
        default:
            break;
    }
}

void TFPXY::HotkeyAction(const THotkey& hotkey) {
    switch (hotkey.ActionIndex) {
        case 1:
            ResetPlot();
            break;
        case 2:
            // The callback is empty until TBTXY::SimStart binds it and again after the component
            // is gone; calling an empty std::function would throw.
            if (OnAddPoint) OnAddPoint(*this, 0);
            break;
        case 3:
            Graf->CopyToClipboard();
            break;
        default:
            break;
    }
}

void TFPXY::HotkeyUp(const THotkey& hotkey) {
    // Printing waits for the key to come up, so that a held key prints once.
    if (hotkey.ActionIndex == 4) Graf->PrintChart();
}

void TFPXY::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    // Passes on the colour as the base class has stored it, not the argument, so chart and element
    // agree.
    Graf->SetPlotPanelColor(HintergrundFarbe);
    Graf->SetYAxisColor(HintergrundFarbe);
}

// ---------------------------------------------------------------- record

void TFPXY::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // The order of the writes is the format: LoadFromStream reads the same fields in the same
    // sequence, and a new field needs a version check there.
    WriteElementSize(w, *this);
    WriteReal6(w, yRangeLow);
    WriteReal6(w, yRangeHigh);
    w.WriteRawShortString(yRangeUnit, kUnitLength);
    WriteReal6(w, xRangeLow);
    WriteReal6(w, xRangeHigh);
    w.WriteRawShortString(xRangeUnit, kUnitLength);
    w.WriteInteger(int32_t(Graf->PlotArea->GridLineColor));
    w.WriteInteger(int32_t(Graf->PlotArea->ZeroLineColor));
    w.WriteInteger(int32_t(Graf->LabelColor()));
    WritePrintSettings(w, Graf->Print);
}

void TFPXY::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = ReadElementSize(r);
    yRangeLow = ReadReal6(r);
    yRangeHigh = ReadReal6(r);
    yRangeUnit = r.ReadRawShortString(kUnitLength);
    xRangeLow = ReadReal6(r);
    xRangeHigh = ReadReal6(r);
    xRangeUnit = r.ReadRawShortString(kUnitLength);
    ApplyRanges();
    // Keeps the position and takes only the size from the record.
    setGeometry(QRect(pos(), size));
    // Records below version 40 end after the x unit; reading on would consume data that belongs to
    // whatever follows.
    if (version >= kVersionTaggedFields) {
        Graf->PlotArea->GridLineColor = TColor(r.ReadInteger());
        Graf->PlotArea->ZeroLineColor = TColor(r.ReadInteger());
        // One stored colour serves the labels and both axes, so it has to be set in all three
        // places, as in ShowProperties.
        const TColor text = TColor(r.ReadInteger());
        Graf->SetLabelColor(text);
        Graf->XAxis->TextColor = text;
        Graf->YAxis->TextColor = text;
        ReadPrintSettings(r, Graf->Print);
    }
    RepaintChart();
}

// ---------------------------------------------------------------- state keys

void TFPXY::SaveState(IniFile& ini, const QString& prefix) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    ini.WriteFloat(section, kYLow, yRangeLow);
    ini.WriteFloat(section, kYHigh, yRangeHigh);
    ini.WriteString(section, kYUnit, yRangeUnit);
    ini.WriteFloat(section, kXLow, xRangeLow);
    ini.WriteFloat(section, kXHigh, xRangeHigh);
    ini.WriteString(section, kXUnit, xRangeUnit);
}

bool TFPXY::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // A test only asks whether all six keys exist and leaves the element unchanged.
    if (testOnly) {
        for (const QString& key : {kYLow, kYHigh, kYUnit, kXLow, kXHigh, kXUnit})
            if (!ini.ValueExists(section, key)) return false;
        return true;
    }
    // The present value serves as the default for each key, so a missing key leaves its setting as
    // it is.
    yRangeLow = Stored6(ini.ReadFloat(section, kYLow, yRangeLow));
    yRangeHigh = Stored6(ini.ReadFloat(section, kYHigh, yRangeHigh));
    yRangeUnit = ini.ReadString(section, kYUnit, yRangeUnit).left(kUnitLength);
    xRangeLow = Stored6(ini.ReadFloat(section, kXLow, xRangeLow));
    xRangeHigh = Stored6(ini.ReadFloat(section, kXHigh, xRangeHigh));
    xRangeUnit = ini.ReadString(section, kXUnit, xRangeUnit).left(kUnitLength);
    ApplyRanges();
    RepaintChart();
    return true;
}

// ---------------------------------------------------------------- properties dialog

int TFPXY::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 0;
    // Ranges, units, background and text colour are edited in local copies, which reach the
    // element only after the dialog is confirmed.
    QString xLow = FloatToEditText(xRangeLow), xHigh = FloatToEditText(xRangeHigh);
    QString yLow = FloatToEditText(yRangeLow), yHigh = FloatToEditText(yRangeHigh);
    QString xUnit = xRangeUnit, yUnit = yRangeUnit;
    TColor background = HintergrundFarbe;
    TColor text = Graf->LabelColor();
    const QString range = tr3("Bereich", "Range", "Gamme");
    const QString unit = tr3("Einheit", "Unit", "Unité");

    page.AddCaption(range + QStringLiteral(" X"));
    page.AddRange(range, xLow, xHigh);
    page.AddEdit(unit, xUnit, kUnitLength, 64);
    page.AddCaption(range + QStringLiteral(" Y"));
    page.AddRange(range, yLow, yHigh);
    page.AddEdit(unit, yUnit, kUnitLength, 64);
    page.AddCaption(tr3("Farbe", "Colour", "Couleur"));
    page.AddColor(tr3("Hintergrund", "Background", "Fond"), background);
    page.AddColor(tr3("Raster", "Grid", "Grille"), Graf->PlotArea->GridLineColor);
    page.AddColor(tr3("Nulllinien", "Zero-lines", "Lignes zéro"), Graf->PlotArea->ZeroLineColor);
    page.AddColor(tr3("Text", "Text", "Texte"), text);
    page.AddCaption(tr3("Hotkeys", "Hotkeys", "Raccourci"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        page.AddHotkey(tr3("Hotkey", "Hotkey", "Raccourci") + QLatin1Char(' ') + QString::number(i + 1),
                       *HotkeyList[i], HotkeyActions.get());
    page.AddCaption(tr3("Optionen", "Options", "Options"));
    page.AddEdit(tr3("Hinweistext", "Hint", "Commentaire"), Hint, 0, 140);

    const int result = SharedPropertyDialog().ShowModal(page);
    if (result != mrOk) return result;
    xRangeUnit = xUnit.left(kUnitLength);
    yRangeUnit = yUnit.left(kUnitLength);
    xRangeLow = Stored6(EditTextToFloat(xLow));
    xRangeHigh = Stored6(EditTextToFloat(xHigh));
    yRangeLow = Stored6(EditTextToFloat(yLow));
    yRangeHigh = Stored6(EditTextToFloat(yHigh));
    SetHintergrundFarbe(background);
    Graf->SetLabelColor(text);
    Graf->XAxis->TextColor = text;
    Graf->YAxis->TextColor = text;
    ApplyRanges();
    RepaintChart();
    TFP_Element::Reset();
    // The old slots were assigned with the old x range and would stand at wrong places in the new
    // one, so the points go. This happens on every confirmed dialog, even if only a colour
    // changed.
    ResetPlot();
    return result;
}

// ---------------------------------------------------------------- TBTXY

TBTXY::TBTXY() {
    SetInputCount(4);
    SetOutputCount(0);
    FrontClassName = "TFPXY";
    DesignatorPrefix = "XY";
    HelpContext = 18070;
    TickFlag = true;
    HasProperties = false;
}

TBTXY::~TBTXY() {
    if (TFPXY* e = Element()) e->OnAddPoint = nullptr;
}

void TBTXY::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

QString TBTXY::GetDefaultCaption() const {
    return tr3("X/Y-Schreiber", "X/Y plotter", "Plotteur X/Y");
}

void TBTXY::NameInputs() {
    static const char* const names[] = {"Xin", "Yin", "|Add", "|RST"};
    // The bound by InputCount lets a component with three inputs be named too; it simply gets no
    // "|RST".
    for (int i = 0; i < InputCount && i < 4; ++i) Inputs[size_t(i)].SetName(QLatin1String(names[i]));
}

TFPXY* TBTXY::Element() const {
    // Gives null when there is no front element or it is of another class, hence the test in each
    // caller.
    return qobject_cast<TFPXY*>(FrontElement);
}

void TBTXY::LoadFromStream(ValueReader& reader) {
    TBTFront::LoadFromStream(reader);
    // Older components had no "|RST".
    if (InputCount == 3) SetInputCount(4);
}

void TBTXY::SimStart() {
    if (TFPXY* e = Element()) e->OnAddPoint = [this](TFPXY&, int) { AddCurrentPoint(); };
    // With both levels remembered as low, an input that is low at the start does not count as a
    // falling edge; it has to go high first.
    PrevAdd = PrevRst = false;
}

void TBTXY::Calculate() {
    const bool add = GetInputBit(kAdd), rst = GetInputBit(kRst);
    TFPXY* e = Element();
    // The reset comes before the add: when both inputs fall in the same step, the plot is cleared
    // and the current pair becomes its first point.
    if (e && PrevRst && !rst) e->ResetPlot();
    if (PrevAdd && !add) AddCurrentPoint();
    PrevAdd = add;
    PrevRst = rst;
}

void TBTXY::AddCurrentPoint() {
    if (TFPXY* e = Element()) e->AddPoint(double(GetInputValue(kX)), double(GetInputValue(kY)));
}

void TBTXY::Tick() {
    if (TFPXY* e = Element()) e->SetCursorPos(double(GetInputValue(kX)), double(GetInputValue(kY)));
}

void TBTXY::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QRect& b = BodyRect;
    // All strokes are offsets from the middle of the body, and y grows downwards, so cy - 36 is
    // the tip of the upright axis.
    const int cx = b.left() + (b.right() - b.left()) / 2, cy = b.top() + (b.bottom() - b.top()) / 2;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    QFont font = ArialOfCellHeight(40, true);
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    symbol::DrawTextAtTop(canvas, cx - 26, cy - 75, QStringLiteral("X/Y"));
    canvas.setPen(symbol::SymbolPen(Selected ? symbol::kRed : ToQColor(TColor(Colour)), 3));
    canvas.drawLine(cx - 26, cy + 34, cx - 26, cy - 36);
    canvas.drawLine(cx - 26, cy - 36, cx - 20, cy - 30);
    canvas.drawLine(cx - 26, cy - 36, cx - 32, cy - 30);
    canvas.drawLine(cx - 30, cy + 30, cx + 22, cy + 30);
    canvas.drawLine(cx + 22, cy + 30, cx + 16, cy + 36);
    canvas.drawLine(cx + 22, cy + 30, cx + 16, cy + 24);
    canvas.setPen(symbol::SymbolPen(QColor(255, 255, 0), 3));
    const QPoint curve[] = {{cx - 26, cy + 15}, {cx - 6, cy + 15}, {cx + 9, cy - 25}};
    canvas.drawPolyline(curve, 3);
    canvas.restore();
}
