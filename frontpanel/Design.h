#pragma once
// The surface on which front-panel elements are placed and edited, and the container that owns
// them: the panel window's main design and the nested design of every macro (which sits in the
// design of the sheet holding the macro as one more element). In edit mode it selects elements
// (each selected element sits in a TSizer frame), draws a rubber band, moves, aligns, restacks,
// duplicates and deletes them and adds decor elements; in run mode it hands keys and settings
// to its elements. It also reads and writes the design part of the project stream.
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "frontpanel/FP_Element.h"

class QAction;
class QMenu;
class SelectionOutline;
class TSizer;

// The panel window's page tabs, as far as the designer uses them.
class DesignPages {
public:
    virtual ~DesignPages() = default;
    virtual int Count() const = 0;
    virtual QString Caption(int page) const = 0;
    virtual void Append(const QString& caption) = 0;
    // Selects the tab and fires its change event, so the window shows that page.
    virtual void Select(int page) = 0;
};

class TDesign : public TFP_Element {
    Q_OBJECT

public:
    explicit TDesign(QWidget* owner = nullptr);
    ~TDesign() override;

    // Stacking order (first = bottom) and the order of saving and of most fan-outs. Owned.
    std::vector<TFP_Element*> Elements;
    // One frame per selected element, in the order of selection. Owned.
    std::vector<TSizer*> Selection;

    bool isEditing() const { return isEditing_; }
    void SetisEditing(bool on);
    bool isVisible() const { return isVisible_; }
    void SetisVisible(bool on);
    int AktiveFrontplatte() const { return aktiveFrontplatte_; }
    void SetAktiveFrontplatte(int page);

    // The window's page tabs; set for the main design only (enables the page menu items).
    DesignPages* PageTabs = nullptr;
    // Set for the main design: the selection may move to another page.
    bool HasPages = false;
    // "Eigenschaften..." with nothing selected.
    std::function<void()> OnProperties;
    // The hint box of the panel window: the text to show; an empty text hides the box.
    std::function<void(const QString& text)> OnHint;
    // Asks a Yes/No question (text, caption); the default shows a message box.
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    // A drag of the selection has moved something.
    bool Moved = false;
    // The next mouse move over the design refreshes the transparent elements.
    bool RefreshPending = false;

    // ---- element list ----
    // A new element of the registered class `className` (letter case ignored), last in
    // Elements; throws UnknownElementClass for a name nobody registered.
    TFP_Element* AddElement(const QString& className);
    void RemoveElement(TFP_Element* element);
    // A copy through the element's record, 4 pixels right of and below it.
    TFP_Element* DuplicateElement(TFP_Element* element);
    void DeleteSelected();
    void DuplicateSelected();
    int IndexOfElement(const TFP_Element* element) const;
    void ClearDecor();
    // The topmost element at `point` (design coordinates), or -1.
    int ElementAt(QPoint point) const;
    // Drops every frame; the bounding rectangle of all elements (empty when there are none).
    QRect GetContentRect();
    // The element's rectangle in the design's coordinates, framed or not.
    QRect ElementRect(const TFP_Element* element) const;

    // What the element's registered kind says (ElementRegistry.h): decor or not, and the name
    // streams store for it (empty for an element built outside the registry).
    static bool IsDecor(const TFP_Element* element);
    static QString ClassNameOf(const TFP_Element* element);

    // ---- selection ----
    void SelectElement(int index);
    // Drops the frame at `index` of Selection; -1 drops all.
    void Deselect(int index);
    void DeselectElement(TFP_Element* element);
    TSizer* SizerOf(const TFP_Element* element) const;
    bool IsSelected(const TFP_Element* element) const { return SizerOf(element) != nullptr; }
    bool SameClassSelected() const;

    // Messages of the frames: Shift+click drops the element; a button-down on a frame at
    // `point` (design coordinates) answers true when the designer selected another element
    // under it instead (the frame then ignores the click).
    void WMRemoveSizer(TFP_Element* element);
    bool WMSizerMouseDown(TSizer* sender, QPoint point);

    // ---- stacking and pages ----
    void BringSelectionToFront();
    void SendSelectionToBack();
    void NumberZOrder();
    void RestoreZOrder();
    void ShowPage(int page);
    void MoveSelectionToPanel(int page);
    QString NewPanelName() const;
    void AddPage();
    void AddPageForSelection();

    // ---- editing commands ----
    void EditSelection();
    void FrameDialogSelection();
    // Kind 0 left, 1 right, 2 top, 3 bottom, 4 horizontal centre, 5 vertical centre.
    void AlignSelection(int kind);
    void AlignElement(TFP_Element* element, int v, int kind);
    void AddLabel();
    void AddShape();
    void AddFrame();
    void AddPicture();
    void AddScale();
    // The cursor tools: the selection moves by (dx, dy) as if its first frame were dragged.
    void MoveSelection(int dx, int dy);

    // Moving the selection: called by the dragged frame with its offset.
    void SizerChanged(TSizer& frame);
    void StartMoving();
    void EndMoving();
    // Refreshes the background snapshots of transparent elements, nested designs included.
    void MachTransparent();
    // The hint of the element under `point`, to the panel window.
    void ShowElementHint(QPoint point);

    // ---- project stream ----
    // Left, Top (the true position also while framed), then the element's record.
    void WriteElement(TFP_Element* element, ValueWriter& w);
    void ReadElement(TFP_Element* element, ValueReader& r, int version);
    // The decor elements and the design's frame fields.
    void WriteDesign(ValueWriter& w);
    void ReadDesign(ValueReader& r, int version);

    // ---- the popup menu ----
    QMenu* PopupMenu() const { return popup_; }
    // Sets the enabled states and rebuilds the page items, as every opening does.
    void PreparePopupMenu();

    // ---- element operations ----
    void Paint(QPainter& p) override;
    void Reset() override;
    void SimStop() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    bool OwnsSection(const QString& prefix, const QString& section) const override;
    void PanelKeyDown(uint16_t key, uint8_t shift) override;
    void PanelKeyUp(uint16_t key, uint8_t shift) override;
    void PanelKeysReleased() override;

    // Where the grid lines of `control` lie: the offset that continues the outermost design's
    // grid through nested designs and frames.
    static QPoint GridOffset(const QWidget* control);

    // The dotted rectangle over the design (rubber band and resize outline).
    SelectionOutline* Outline();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TSizer;

    QString SectionPrefix(const QString& prefix) const;
    void BuildPopupMenu();
    void FreeFrame(TSizer* frame);
    void UpdateSizeable();
    void DrawBand();

    bool isEditing_ = true;
    bool isVisible_ = true;
    int aktiveFrontplatte_ = 0;
    QMenu* popup_ = nullptr;
    std::vector<QAction*> items_;
    bool bandActive_ = false;
    QPoint bandStart_, bandEnd_;
    bool confined_ = false;
    SelectionOutline* outline_ = nullptr;
};
