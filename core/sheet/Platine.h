#pragma once
// TPlatine: the schematic sheet of one circuit level. It owns its objects, whose list order is
// at once the drawing, saving and evaluation order; it maps sheet units to pixels, zooms and
// scrolls, keeps the wiring in normal form and reads and writes its objects. It is a model,
// not a widget: the editor's SheetView paints it, and ISheetHost carries its events.
#include <QBuffer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/model/Bauteil.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/services/PrintSettings.h"

class QPainter;
class TSegment;
class TText;
class TDesign;
class IniFile;
class ValueWriter;
class ValueReader;
class ClassRegistry;
class SheetEditor;
class ConfigTree;
struct ConfigTreeNode;
class QImage;
enum class EditorCursor : uint8_t;

// The sheet's events and its messages to the windows around it. Every operation does
// nothing by default, so a headless sheet needs no host.
class ISheetHost {
public:
    virtual ~ISheetHost() = default;
    // Zoom or scroll position changed.
    virtual void OnChange(TPlatine&) {}
    virtual void OnPopupRequest(TPlatine&) {}
    // The sheet changed its own edit mode.
    virtual void OnModeChange(TPlatine&) {}
    // The tool buttons may need updating.
    virtual void OnAktTools(TPlatine&) {}
    // A component was read from a stream and added; the handler reads the component's
    // front-element flag and record.
    virtual void OnNeuesBauteil(TPlatine&, TIOBauteil& component, ValueReader& reader, uint8_t version);
    // A component is about to be removed and destroyed.
    virtual void OnEntferneBauteil(TPlatine&, TIOBauteil&) {}
    // The writer needs the component's front-element record.
    virtual void OnWriteFPDaten(TPlatine&, TIOBauteil&, ValueWriter&) {}
    // A macro block's own data was read on `sheet`; the handler builds the inner sheet and the
    // nested design and reads both. Without a front panel the inner sheet is built here and
    // only a design part without decor elements can be read.
    virtual void OnNeuesMakro(TMakro& macro, ValueReader& reader, TPlatine& sheet);
    // A macro record was read: place the nested design in the design of `sheet`. The
    // z-order and transparency are given when `withOrder` is set, the page when `withPage`.
    // Without a front panel the values are kept in the macro's DesignFrame.
    virtual void OnPlaceMakroDesign(TPlatine& sheet, TMakro& macro, const MacroDesignFrame& frame,
                                    bool withOrder, bool withPage);
    // The writer needs the nested design's place; a front panel first ends pending edits of the
    // design. Without one: the macro's DesignFrame.
    virtual MacroDesignFrame MakroDesignFrameOf(TPlatine& sheet, const TMakro& macro);
    // The writer needs the nested design's design part. Without a front panel: an empty design.
    virtual void OnWriteMakroDesign(TPlatine& sheet, const TMakro& macro, ValueWriter& writer);
    // An area of the sheet (sheet units) must be redrawn.
    virtual void InvalidateArea(TPlatine&, const QRect&) {}
    // The whole visible sheet must be redrawn.
    virtual void Repaint(TPlatine&) {}
    // The mouse cursor is to be moved to this pixel of the view.
    virtual void MoveCursorTo(TPlatine&, QPoint /*pixel*/) {}
    // Progress of a long operation: the text, the bar position 0..100 (a negative position
    // leaves the bar where it is); `done` closes the window.
    virtual void Progress(const QString& /*text*/, int /*percent*/, bool /*done*/) {}
    // Lets pending window messages through during a long preparation, so that the progress
    // window repaints; called every few dozen milliseconds at most.
    virtual void ProcessMessages() {}
    // The editor's drawing aids (band, wire being drawn, cross-hair, stretch lines) changed.
    virtual void OnOverlayChange(TPlatine&) {}
    virtual void SetEditorCursor(TPlatine&, EditorCursor) {}
    // Keeps the mouse cursor inside the view while a drag runs, or lets it go.
    virtual void ConfineCursor(TPlatine&, bool /*on*/) {}
    // The hint of the object under the mouse; null hides it.
    virtual void ShowHint(TPlatine&, const QString* /*text*/) {}
    // A question with Yes and No, owned by the main window; true for Yes.
    virtual bool AskYesNo(TPlatine&, const QString& /*text*/, const QString& /*caption*/) { return false; }
    // A command edited the sheet (or is about to): the project now differs from its file.
    virtual void OnEdit(TPlatine&) {}
    // Before a dialog loads a library or starts a program the project names: the question a
    // start asks, unless the user confirmed the project (or trusts its file). True when it may
    // go ahead. A sheet without an editor holds no project the user opened.
    virtual bool ConfirmProject(TPlatine&) { return true; }
};

// The print settings a new sheet starts with; they are stored in the trailer of a file stream.
PrintSettings SheetPrintDefaults();

class TPlatine : public IPinStubHost, public IInnerSheet {
public:
    explicit TPlatine(ISheetHost* host = nullptr);
    virtual ~TPlatine();
    TPlatine(const TPlatine&) = delete;
    TPlatine& operator=(const TPlatine&) = delete;

    // IInnerSheet
    TPlatine& AsSheet() override { return *this; }
    void LinkUnder(TMakro& owner, TPlatine& parent) override;
    void Unlink() override;

    // ---- objects ----
    const std::vector<std::unique_ptr<TBauteil>>& Objects() const { return objects_; }
    int ObjectCount() const { return static_cast<int>(objects_.size()); }
    int IndexOf(const TBauteil* object) const;
    // Appends an object: it gets this sheet and its palette. Returns the object.
    TBauteil* AppendObject(std::unique_ptr<TBauteil> object);
    // Takes an object out of the list without destroying it (null when not on the sheet).
    std::unique_ptr<TBauteil> ExtractObject(TBauteil* object);
    // Removes and destroys an object; a component fires OnEntferneBauteil first.
    void DestroyObject(TBauteil* object);
    // Removes every object, the last first.
    void Clear();
    // Set while Clear runs: the objects go with the whole sheet, not one by one.
    bool Clearing = false;

    // ---- commands on the selection ----
    // Every command that edits the sheet says so here, the host keeps the project's edit mark.
    // Reading, tidying after a read and the run change nothing the user edited and never call it.
    void MarkEdited();
    // A property dialog of an object on this sheet was closed with OK: the project is edited and
    // the sheet shows the new values at once.
    void PropertiesConfirmed();
    // Removes one object (a component with its pin stubs), renumbers its class and passes the
    // sheet name and DDE items down again.
    void RemoveObject(TBauteil* object);
    // Removes every selected object and repairs the wires that stay.
    void DeleteSelected();
    // The selected objects move to the end of the list in their order (drawn last, evaluated
    // last), or to its start in reverse order.
    void BringToFront();
    void SendToBack();
    // Mirrors the first selected component.
    void MirrorSelected();
    // One selected object with properties, or several of exactly one class (wires not counted).
    bool CanShowProperties() const;
    // The dialog of the first selected object with properties; after OK with several selected,
    // the edited properties may be copied onto the other selected objects of its class.
    void ShowSelectedProperties();
    // Selects or deselects an object with its front element or nested design, and redraws it.
    void SelectObject(TBauteil* object, bool selected);
    // Set while a macro pin is being removed, for the main window's removal handler.
    bool RemovingMacroPin = false;

    // ---- the selection as a picture ----
    // The selected objects in their normal colours; one pixel per sheet unit, 0.2 mm each, at
    // most kMaxPictureSide pixels a side (larger selections are scaled down).
    static constexpr int kMaxPictureSide = 4000;
    QImage SelectionImage();
    // The same as scalable vector graphics, 0.2 mm per sheet unit; empty when the program has
    // no vector writer.
    QByteArray SelectionSvg();
    // Both pictures on the clipboard.
    void CopyPicture();

    // ---- names ----
    // The sheet's name; each macro block's inner sheet is named after it ("MAIN_MCR1_MCR2"),
    // and DDE server components take it.
    void SetSheetName(const QString& name);
    // DDE server items of this sheet and the sheets inside it; inner sheets only once named.
    void CreateDdeItems();
    // At simulation start: every DDE client of the tree links to its shared conversation.
    void ShareDdeConversations();

    // ---- configuration tree and clean-up ----
    // Adds the adjustable objects that `isOfClass` accepts under `parent` (null: the root), a
    // node per macro block that holds some, and sorts the children alphabetically.
    void FillObjectTree(ConfigTree& tree, ConfigTreeNode* parent, bool (*isOfClass)(const TBauteil&));
    // Selects the last unselected wire with an end that no other unselected segment meets;
    // false when there is none. Called until false it selects every chain to an open end.
    bool SelectOpenWire();
    // The clean-up command: removes the wires of no length and selects every chain of wires
    // that leads to an open end, so that one delete takes them.
    void CleanUp();

    // ---- editing ----
    // The mouse editing of this sheet (created on first use).
    SheetEditor& Editor();
    // Objects of a stream hang at the cursor until placed (see SheetEditor::Paste).
    void Paste(const QByteArray& stream, uint8_t version);

    // ---- view: zoom, scroll, mapping ----
    static constexpr double kMinZoom = 0.5, kMaxZoom = 20.0;
    double Zoom() const { return zoom_; }
    // Clamped to 0.5..20.0.
    void SetZoom(double zoom);
    // Pixels per sheet unit: round(Zoom * 16) / 254.
    double Scale() const;
    // Size of the whole sheet in pixels at the current zoom.
    QSize PixelSize() const;
    // Sheet units to device pixels.
    QTransform Mapping() const;
    QPoint DeviceToSheet(QPoint pixel) const;
    QPoint SheetToDevice(QPoint sheet) const;
    // Rounds to the nearest grid point (halves to even).
    QPoint SnapToGrid(QPoint sheet) const;

    // Zoom commands of the view. `ViewSize` is the visible area in pixels; each command fires
    // OnChange and asks for a repaint.
    QSize ViewSize{800, 600};
    // The whole sheet fits the view.
    void ZoomSheet();
    // All (or the selected) objects fit the view, centred; nothing to show changes nothing.
    void ZoomObjects(bool selectedOnly);
    // Zoom by 1.4 in or out; the sheet point `at` comes to the view centre.
    void ZoomInAt(QPoint at);
    void ZoomOutAt(QPoint at);
    // Ends a zoom rubber band (pixels of the view); a band under 5 pixels zooms in at its point.
    void ZoomToBand(const QRect& band);
    // Wheel zoom by 1.1 about the pixel `cursor` of the view; the host moves the cursor onto
    // the new view centre.
    void WheelZoom(bool zoomIn, QPoint cursor);
    // Scrolls so that the sheet point `p` is at the view centre (kept inside the sheet).
    void CentreOn(QPoint p);

    // ---- painting (the editor's view and the printout call it) ----
    // Background, grid and objects; `clip` in sheet units.
    void Paint(QPainter& canvas, const QRect& clip);
    // Every object whose bounds meet the clip grown by 1, in list order.
    virtual void PaintObjects(QPainter& canvas, const QRect& clip);
    // Asks the host to redraw the area of one object.
    void InvalidateObject(const TBauteil& object);

    // ---- wires and pin stubs ----
    void AddPinStubs(TIOBauteil& component);
    void RemovePinStubs(TIOBauteil& component);
    TSegment* AddWire(QPoint from, QPoint to);
    void DetachSelectedWires();
    void NormalizeSelectedWires();
    void NormalizeAllWires();
    // A sheet just read from a stream: nothing selected, a wire stored twice kept once, and the
    // whole wiring in normal form. A read selects every object it adds, and the normaliser
    // leaves two selected wires as they are; so a file is tidied as a whole here, and what its
    // wires join is settled once, never by a later edit elsewhere.
    void NormalizeReadSheet();
    void DeleteEmptyWires();
    // The wires of this sheet and the sheets inside it that are neither horizontal nor
    // vertical: the editor cannot draw them, and the tidying leaves them as they are.
    int SlantedWireCount() const;
    // Pin-change handlers hooked into every component on the sheet.
    void BeforePinChange(TIOBauteil& component);
    void AfterPinChange(TIOBauteil& component);
    // Hooks the pin-change handlers and the stub host into a component.
    void HookComponent(TIOBauteil& component);
    // IPinStubHost
    void StubSelected(TSegment& stub, bool selected) override;

    // ---- stream ----
    void WriteSheet(ValueWriter& writer, bool selectedOnly);
    // Appends the objects of a sheet part. A read error raises StreamError; the objects read
    // before it are removed again, so the sheet is as it was.
    void ReadSheet(ValueReader& reader);
    // Writes the selected objects into the copy buffer.
    void CopySelection();
    // Numbers the components of exactly this class (not its subclasses) 1..n in list order;
    // front elements, nested designs and instrument windows take the new numbers.
    void RenumberClass(const std::type_info& cls);
    bool CopyBufferFilled() const;
    // The macro record that follows a macro block's own record; installed in every macro
    // block on the sheet as its read and write hooks.
    void WriteMacroRecord(const TMakro& macro, ValueWriter& writer);
    void ReadMacroRecord(TMakro& macro, ValueReader& reader);
    // Reads a macro block's inner sheet and nested design (through the host) for a block that
    // this sheet is to hold, and tidies the inner sheet's wires. Every inner sheet read from a
    // stream comes this way: a file, an import, the copy buffer, a library part.
    void ReadInnerSheet(TMakro& macro, ValueReader& reader);

    // ---- macros ----
    // Macro pins on this sheet.
    int MacroPinCount() const;
    // PinName of the macro pin numbered k; empty when there is none.
    QString MacroPinName(int32_t k) const;
    // A macro pin was renamed: the owner macro's block pin takes the name.
    void PinNameChanged(TBTPin& pin);

    // ---- simulation ----
    // Top sheet: builds the lists of every sheet, numbers the nets, binds every input to the
    // output that drives its net, gives every output the list of all outputs on its net, and
    // starts the components.
    void PrepareSimulation();
    // SimStart of every component in list order, then of every macro's inner sheet.
    void StartComponents();
    // One step: the components of this sheet in list order, then the inner sheets, depth first.
    // Re-entered while a hardware driver waits.
    void SimStep();
    // The 50 ms display tick.
    void TickStep();
    // SimStop of every component in list order, then of every macro's inner sheet.
    void StopComponents();
    // Run-time state of every object; a macro block stands for the objects of its inner sheet.
    void SaveStates(IniFile& ini) const;
    void LoadStates(const IniFile& ini, int flag);
    // Wires whose logic state changed and the pins on them are redrawn.
    virtual void RepaintLineStates();
    // Every component redraws its run-time state.
    virtual void RepaintComponentStates();
    // Rebuilds JumpList.
    void CollectJumps();
    // The first output in project order whose net is `net`; null when none drives it.
    TBauteilPin* FindNetDriver(int32_t net) const;
    // Appends the components in project order: the objects in list order, a macro block
    // replaced by the components of its inner sheet, macro pins left out.
    void CollectComponents(std::vector<TIOBauteil*>& list) const;
    // Forgets what the last preparation bound (sources, driver lists, the simulation lists)
    // in the whole project, so that removing objects leaves nothing pointing at them.
    void ClearSimulationLinks();
    // Wire segments of this sheet leave the simulation lists: while a component's pins are
    // replaced only they do, and their nets are bound again afterwards; otherwise every link
    // of the last preparation goes.
    void UnlistSegments(const std::vector<TSegment*>& gone);

    // ---- selection queries ----
    bool AnySelected() const;
    int SelectedCount() const;  // selected objects that are not wire segments
    TBauteil* SingleSelected() const;
    // Exactly one component is selected (wire segments not counted); it is a macro block.
    bool OneComponentSelected() const;
    bool SingleMacroSelected() const;
    void SelectAll(bool selected);
    // Every object here and on the sheets inside shows or hides its run-time state; a visible
    // sheet redraws them.
    void SetComponentStateDisplay(bool on);
    // Every object here and on the sheets inside shows or hides the logic levels of its pins
    // and wires, with no level change left pending; a visible sheet redraws them.
    void SetLineStateDisplay(bool on);

    // ---- fields ----
    ISheetHost* Host = nullptr;
    // Class registry used to create objects by their stored class names.
    const ClassRegistry* Registry = nullptr;
    // The copy buffer shared by every sheet of the program (owned by the main window).
    QByteArray* CopyBuffer = nullptr;

    int32_t SheetGrid = 20;
    int32_t SheetWidth = 20000, SheetHeight = 20000;
    int32_t ScrollX = 0, ScrollY = 0;
    uint8_t EditMode = 1;
    bool Dragging = false;
    TSegment* LastSegment = nullptr;
    // Working list of the wire normaliser.
    std::vector<TSegment*> WireList;
    // While set, the writer leaves out front-panel element data (palette libraries).
    bool LibraryMode = false;
    int32_t StepCounter = 0;
    TPlatine* ParentSheet = nullptr;
    TMakro* OwnerMacro = nullptr;
    TPlatine* TopSheet = this;
    bool UpdateLocked = false;
    void* Palette = nullptr;
    bool ShowLineStates = false;
    bool ShowComponentStates = false;
    bool SheetGridVisible = false;
    bool PrintMode = false;
    bool SheetRunning = false;
    TDesign* Design = nullptr;
    QString SheetName = QStringLiteral("MAIN");
    PrintSettings Print = SheetPrintDefaults();
    // Shown in the editor; inner sheets are created hidden.
    bool Visible = true;

    // Built by PrepareSimulation: the components in list order, the objects with TickFlag,
    // the macro blocks and the wire segments (pin stubs included) of this sheet.
    std::vector<TIOBauteil*> CalcList;
    std::vector<TBauteil*> TickList;
    std::vector<TMakro*> MacroList;
    std::vector<TSegment*> SegmentList;
    // The jump source components of this sheet, in list order (CollectJumps).
    std::vector<TIOBauteil*> JumpList;

    // Background and grid colours of the palette the main window builds.
    uint32_t BackgroundColour = 0xFFFFFF;
    uint32_t GridColour = 0xC0C0C0;

private:
    // A component took number `n`: it and what is named after it follow.
    void Renumbered(TIOBauteil& component, int32_t n);
    // Hooks a macro block or a macro pin into this sheet.
    void HookMacroObject(TBauteil& object);
    // Run after the components of a sheet's subtree in a step: the throttled state redraw.
    void RedrawAfterStep();
    // Top sheet, once the inputs are bound: every scheduled output keeps its level in a pair of
    // bytes of levels_ and every scheduled input reads its source's byte through its
    // component's slots in inputLevels_.
    void BindLevels();

    // Components [Begin, End) of the top sheet's schedule, then the redraw test of `Done`.
    struct StepSpan {
        uint32_t Begin, End;
        TPlatine* Done;
    };
    friend class SimulationBuilder;

    // Top sheet, while prepared: the level of every scheduled output and its inverse, in
    // schedule order, and for every scheduled component the slots of its inputs pointing into
    // it, so that the digital reads of a step touch two small arrays. Declared before the
    // objects, whose pins and components point into them, so that they outlive them.
    std::unique_ptr<uint8_t[]> levels_;
    std::unique_ptr<InputLevelSlot[]> inputLevels_;
    std::vector<std::unique_ptr<TBauteil>> objects_;
    std::unique_ptr<SheetEditor> editor_;
    double zoom_ = 5.0;
    // Top sheet: every component that calculates, in the order of one step, and the spans
    // that cut it into sheets.
    std::vector<TIOBauteil*> schedule_;
    // Top sheet, while prepared: for each scheduled component, in schedule order, its
    // Calculate, the component and what the step asks for ahead of calling it; then as many
    // entries without addresses as the step looks ahead, so that looking ahead needs no test.
    // A component that calculates a two-input answer (TIOBauteil::CalculatesTwoInputAnswer)
    // into an output that drives its net alone also gets the bytes its inputs read, and the
    // step computes it without the call while the table is current (see stepSources_): from
    // the bytes and a copy of its answers it writes the output's level pair, which alone keeps
    // the output's value (PinValue::KeepInPair), and touches neither the component nor the
    // pin. The entries after the last component hold no bytes: a run of such gates stops
    // there.
    struct StepEntry {
        CalculateFn Calculate = nullptr;
        TIOBauteil* Component = nullptr;
        const void* Line = nullptr;
        TBauteilPin* Output = nullptr;
        const uint8_t* In0 = nullptr;  // null: the step calls Calculate
        const uint8_t* In1 = nullptr;
        // With the bytes: the output's level pair, and the component's TwoInputAnswers() with
        // every bit inverted when the output is.
        uint8_t* Pair = nullptr;
        uint32_t Answers = 0;
    };
    std::unique_ptr<StepEntry[]> steps_;
    // The entries of steps_ that hold a component; 0 while none are bound.
    uint32_t stepCount_ = 0;
    // The counts of source assignments, of replaced pin lists, of driver lists handed out and
    // of StepCopies when steps_ was made: while all stand, the input bytes, output pairs and
    // answers it holds are those Calculate would use, the outputs it holds still drive their
    // nets alone and keep their values in their pairs.
    uint64_t stepSources_ = 0, stepPinLists_ = 0, stepDrivers_ = 0, stepCopies_ = 0;
    std::vector<StepSpan> spans_;
    // This sheet's subtree in the top sheet's spans.
    uint32_t spanBegin_ = 0, spanEnd_ = 0;
    // Top sheet: a preparation left references between objects.
    bool linked_ = false;
    // Top sheet: the highest net number handed out.
    int32_t netCount_ = 0;
    // While a component's pins are replaced on this sheet with the links kept: the nets its
    // old pins and the removed segments were on, bound again when the new pins are in place.
    bool repairing_ = false;
    TIOBauteil* repairFor_ = nullptr;
    std::vector<int32_t> repairNets_;
    void RebindNets();
    // NormalizeAllWires, cutting off at most `maxPieces` pieces (TooManyPieces beyond).
    void NormalizeAllWires(size_t maxPieces);
};
