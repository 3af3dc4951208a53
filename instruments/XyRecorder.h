#pragma once
// The x/y recorder: TFPXY draws one input over another in a chart, one point per pixel column
// of the plot (the latest in a column wins; the curve joins the columns from left to right);
// TBTXY adds the current input pair on a falling edge of "|Add", clears on a falling edge of
// "|RST" and moves a cursor marker to the current pair while the simulation runs.
#include <QWidget>
#include <functional>
#include <vector>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"
#include "instruments/Graf.h"

class QMenu;
class THotkey;

class TFPXY : public TFP_Element {
    Q_OBJECT
public:
    explicit TFPXY(QWidget* owner = nullptr);
    ~TFPXY() override;

    double yRangeLow = -10, yRangeHigh = 10;
    QString yRangeUnit = QStringLiteral("mA");
    double xRangeLow = -10, xRangeHigh = 10;
    QString xRangeUnit = QStringLiteral("mV");
    // One point per pixel column; ColumnSet[i] tells whether column i holds a measured point.
    std::vector<ChartPoint> ColumnPoints;
    std::vector<bool> ColumnSet;
    TGraf* Graf = nullptr;
    QWidget* CursorMarker = nullptr;
    // Fired by the "= ADD" hotkey; the component binds it at the simulation start.
    std::function<void(TFPXY&, int)> OnAddPoint;
    QMenu* PopupMenu = nullptr;

    int ColumnCount() const;
    double ColumnToX(int column) const;
    // -1 outside the x range (and for an empty range); else the nearest column, halves to even.
    int XToColumn(double x) const;
    void AddColumnPoint(double x, double y);
    // Clears the plot. Not the element's Reset, which the panel calls on every element and which
    // leaves the points alone: they survive a stop and a start.
    void ResetPlot();
    void AddPoint(double x, double y);
    void SetCursorPos(double x, double y);
    void RebuildDisplayList();
    void MenuClick(int tag);
    void HotkeyAction(const THotkey& hotkey);
    void HotkeyUp(const THotkey& hotkey);
    // Repaints plot panel, x axis and y axis.
    void RepaintChart();

    void SetHintergrundFarbe(TColor colour) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildPopupMenu();
    // The units in the labels, the view from the ranges.
    void ApplyRanges();
};

class TBTXY : public TBTFront {
public:
    static constexpr int kX = 0, kY = 1, kAdd = 2, kRst = 3;

    TBTXY();
    // The element may outlive its component: it no longer calls it.
    ~TBTXY() override;
    const char* ClassName() const override { return "TBTXY"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    PinCountRange InputCountRange() const override { return {3, 4}; }
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void Tick() override;
    void AddCurrentPoint();

    bool PrevAdd = false, PrevRst = false;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    TFPXY* Element() const;
};
