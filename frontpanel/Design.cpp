/*
 * Holds the elements of a front panel in one list, back to front, and lets the user select, move,
 * align, stack, copy and delete them. Selecting an element wraps it in a TSizer frame that becomes
 * its Qt parent, so until it is deselected its own position counts from the frame's corner and not
 * from the design's. Methods that need true positions therefore deselect first or go through
 * ElementRect. Frame callbacks, mouse events and menu commands work on the same two lists,
 * Elements and Selection. The decor elements and the design's own frame fields are written to the
 * project stream and read back in the same order.
 */
#include "frontpanel/Design.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Sizer.h"
#include "platform/CloseBySignal.h"
#include "platform/Rounding.h"

namespace {
// Distance from a frame's edge to the element inside it. Changing between the position of a frame
// and that of its element means adding or subtracting this on both axes.
constexpr int kInset = TSizer::kInset;
// Frames may be dragged this far beyond the design's edges.
constexpr int kMoveMargin = 6;
// A duplicate lands this far right of and below its source.
constexpr int kDuplicateOffset = 4;
// The design part carries the design's frame fields from this version on.
constexpr int kVersionFrame = 40;
// What a panel can show: elements no larger than the largest screens, places no further off
// the panel than that. A damaged record may hold any number of its own, and an element of
// millions of pixels cannot be painted.
constexpr int kMaxElementSize = TFP_Element::kMaxSize;
// Applied with both signs, so a stored place may lie this far to the left of or above the panel as
// well as to the right or below.
constexpr int kMaxElementPlace = 2 * kMaxElementSize;
// The rubber band confines the mouse to the design, inset at the top left / bottom right.
constexpr int kBandInsetTopLeft = 2;
constexpr int kBandInsetBottomRight = 4;

// Popup menu items, by position.
enum MenuItem {
    // The gaps at 2, 5, 11, 13 and 15 are separators, which take up a position too. The numbers
    // index items_, so they must follow the order of the table in BuildPopupMenu. miNewPage is
    // also the count of fixed entries, 0 to 15, that PreparePopupMenu leaves in place.
    miProperties = 0,
    miFrame = 1,
    miToFront = 3,
    miToBack = 4,
    miAddLabel = 6,
    miAddShape = 7,
    miAddFrame = 8,
    miAddPicture = 9,
    miAddScale = 10,
    miDelete = 12,
    miDuplicate = 14,
    miNewPage = 16,
    miMoveToPage = 17,
};

}  // namespace

TDesign::TDesign(QWidget* owner) : TFP_Element(owner) {
    setGeometry(0, 0, 60, 90);
    // Without tracking, Qt sends move events only while a button is down, and mouseMoveEvent would
    // get no chance to show hints or do a pending refresh.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    BackgroundFollowsPanel = true;
    // Kept as a replaceable function, so that EditSelection can get its answer from something
    // other than a message box.
    AskYesNo = [this](const QString& text, const QString& caption) {
        return ShowMessageBox(this, QMessageBox::Question, caption, text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    BuildPopupMenu();
}

// A frame is the Qt parent of its element and would delete it as its child, so freeing the frames
// first would make the loop over the elements delete them twice. Each list is emptied before its
// entries go, so code reached from a destructor does not walk over freed pointers in it.
TDesign::~TDesign() {
    // Elements first (a framed one goes out of its frame with it), then the frames.
    const std::vector<TFP_Element*> elements = std::move(Elements);
    for (TFP_Element* e : elements) delete e;
    const std::vector<TSizer*> frames = std::move(Selection);
    for (TSizer* s : frames) delete s;
}

// ---- element list ----

TFP_Element* TDesign::AddElement(const QString& className) {
    // An unknown name throws before the list is touched. After that the element takes over the
    // design's edit mode and current page, so it behaves like those already there. It goes to the
    // end of the list, which is the front of the stack, and is not selected.
    TFP_Element* e = ElementClasses().Create(className, this);
    if (!e) throw UnknownElementClass(className);
    Elements.push_back(e);
    e->setParent(this);
    e->OwnerDesign = this;
    e->SetUserEdit(isEditing_);
    e->SetFrontplattenNR(aktiveFrontplatte_);
    if (IsDecor(e)) e->Hint.clear();
    // A child added to a parent that is already on screen stays invisible until it is shown
    // explicitly.
    e->show();
    return e;
}

// A pointer that is not in the list is ignored without being dereferenced. Deselecting takes the
// element out of its frame before the delete and leaves Elements alone, so the index found above
// still holds.
void TDesign::RemoveElement(TFP_Element* element) {
    const int i = IndexOfElement(element);
    if (i < 0) return;
    DeselectElement(element);
    Elements.erase(Elements.begin() + i);
    delete element;
}

// The copy is made by writing the source to memory and reading that record into a new element of
// the same class, so whatever the class streams is copied. The source is deselected first because
// pos() would otherwise give its place inside the frame: a source at (20, 30) puts the copy at
// (24, 34). The move comes last, as loading a record may change the geometry.
TFP_Element* TDesign::DuplicateElement(TFP_Element* element) {
    DeselectElement(element);
    TFP_Element* copy = AddElement(ClassNameOf(element));
    ValueWriter w(StreamKind::Memory);
    element->SaveToStream(w);
    ValueReader r(w.Data(), StreamKind::Memory, kCopyPropertiesVersion);
    copy->LoadFromStream(r, kCopyPropertiesVersion);
    copy->move(element->pos() + QPoint(kDuplicateOffset, kDuplicateOffset));
    return copy;
}

void TDesign::DeleteSelected() {
    // Reported once for the whole batch, and not at all when nothing is selected.
    if (!Selection.empty()) DesignChanged();
    // Selection shrinks by one in each pass, since RemoveElement drops the element's frame on the
    // way. The front entry is therefore the next one to handle and no index is kept.
    while (!Selection.empty()) {
        TFP_Element* e = Selection.front()->Element();
        if (e)
            RemoveElement(e);
        else
            Deselect(0);
    }
}

void TDesign::DuplicateSelected() {
    if (!Selection.empty()) DesignChanged();
    // DuplicateElement deselects its source, which is what ends this loop. Neither the sources nor
    // the copies are selected afterwards.
    while (!Selection.empty()) {
        TFP_Element* e = Selection.front()->Element();
        if (e)
            DuplicateElement(e);
        else
            Deselect(0);
    }
}

// Gives -1 for an element that is not in this design; callers use that as the test for membership.
int TDesign::IndexOfElement(const TFP_Element* element) const {
    const auto it = std::find(Elements.begin(), Elements.end(), element);
    return it == Elements.end() ? -1 : int(it - Elements.begin());
}

void TDesign::ClearDecor() {
    // Runs from the end because RemoveElement erases from the list; the indices still to be
    // visited do not shift.
    for (int i = int(Elements.size()) - 1; i >= 0; --i)
        if (IsDecor(Elements[size_t(i)])) RemoveElement(Elements[size_t(i)]);
}

// Place of an element in the design's coordinates, selected or not. With a frame around it, the
// element's own position is just the inset, so the place is worked out from the frame.
QRect TDesign::ElementRect(const TFP_Element* element) const {
    if (const TSizer* frame = SizerOf(element))
        return QRect(frame->pos() + QPoint(kInset, kInset), element->size());
    return element->geometry();
}

int TDesign::ElementAt(QPoint point) const {
    // Bounds included: the right and bottom edge belong to the rectangle as well.
    auto within = [&](const QRect& r) {
        // An element at x = 10 with width 20 is hit from 10 to 30, one pixel more than
        // QRect::contains would accept.
        return point.x() >= r.left() && point.x() <= r.left() + r.width() && point.y() >= r.top() &&
               point.y() <= r.top() + r.height();
    };
    // The end of the list is the front of the stack, so the first hit from there is the topmost
    // element. The result is an index into Elements, or -1 for empty ground.
    for (int i = int(Elements.size()) - 1; i >= 0; --i) {
        const TFP_Element* e = Elements[size_t(i)];
        if (const TSizer* frame = SizerOf(e)) {
            // A selected element is hit over its whole frame, including the border around it. Its
            // own geometry is not tried afterwards, because that counts from the frame.
            if (within(frame->geometry())) return i;
            continue;
        }
        if (!within(e->geometry()) || e->isHidden()) continue;
        // isHidden() tells only whether a widget itself was hidden; isVisible() is also false when
        // a parent is not on screen. A nested design has to pass both tests.
        if (const auto* nested = qobject_cast<const TDesign*>(e); nested && !nested->isVisible()) continue;
        return i;
    }
    return -1;
}

// Clears the selection as a side effect, so that geometry() is in design coordinates for all
// elements. Hidden elements count too. Elements at (10, 10) sized 20 × 20 and at (50, 5) sized 10
// × 10 give (10, 5) sized 50 × 25; an empty design gives a rectangle of size zero.
QRect TDesign::GetContentRect() {
    Deselect(-1);
    QRect bounds;
    for (const TFP_Element* e : Elements)
        bounds = bounds.isNull() ? e->geometry() : bounds.united(e->geometry());
    return bounds.isNull() ? QRect(0, 0, 0, 0) : bounds;
}

// An element without a kind counts as not decor, so it is neither written with the design nor
// removed by ClearDecor.
bool TDesign::IsDecor(const TFP_Element* element) {
    return element->Kind() && element->Kind()->Decor();
}

// Empty for an element without a kind. The name serves as the key for creating an element and for
// comparing classes before a record is copied.
QString TDesign::ClassNameOf(const TFP_Element* element) {
    return element->Kind() ? element->Kind()->StreamName() : QString();
}

// ---- selection ----

void TDesign::SelectElement(int index) {
    // Bad indices, selected elements and hidden ones are passed over silently, so callers need not
    // check first and an element cannot get two frames.
    if (index < 0 || index >= int(Elements.size())) return;
    TFP_Element* e = Elements[size_t(index)];
    if (IsSelected(e) || e->isHidden()) return;
    auto* frame = new TSizer(this);
    frame->Color = HintergrundFarbe;
    // A drag on one frame is reported here and applied to the whole selection: StartMoving when it
    // begins, SizerChanged for each step, EndMoving when it is over.
    frame->OnChange = [this](TSizer& s) { SizerChanged(s); };
    frame->OnSetMoving = [this](TSizer&) { StartMoving(); };
    frame->OnResetMoving = [this](TSizer&) { EndMoving(); };
    frame->MachTransparent = [this](TSizer&) { MachTransparent(); };
    frame->SetElement(e);
    // Worked out while the element is still a child of the design. After setParent and move below,
    // x() and y() would give the place inside the frame.
    frame->setGeometry(e->x() - kInset, e->y() - kInset, e->width() + 2 * kInset, e->height() + 2 * kInset);
    // stackUnder works between siblings, so it has to come before the element changes parent. It
    // gives the frame the element's level in the stack.
    frame->stackUnder(e);
    e->setParent(frame);
    e->move(kInset, kInset);
    // Changing the parent hides a widget, so the element has to be shown again.
    e->show();
    frame->show();
    Selection.push_back(frame);
    UpdateSizeable();
}

void TDesign::Deselect(int index) {
    // A negative index clears the whole selection, from the last frame to the first.
    if (index < 0) {
        while (!Selection.empty()) Deselect(int(Selection.size()) - 1);
        return;
    }
    if (index >= int(Selection.size())) return;
    TSizer* frame = Selection[size_t(index)];
    if (TFP_Element* e = frame->Element()) {
        // Noted before setParent, which hides the widget; an element hidden by its page must not
        // reappear because it was deselected.
        const bool shown = !e->isHidden();
        e->setParent(this);
        // The place comes from the frame, so a move made while the element was selected takes
        // effect here.
        e->move(frame->pos() + QPoint(kInset, kInset));
        // Possible only now that both are children of the design again; the element takes the
        // frame's level in the stack before the frame goes.
        e->stackUnder(frame);
        e->setVisible(shown);
    }
    // Taken out of the list before it is freed, so that Selection holds no dangling pointer while
    // FreeFrame runs.
    Selection.erase(Selection.begin() + index);
    FreeFrame(frame);
    UpdateSizeable();
}

void TDesign::FreeFrame(TSizer* frame) {
    frame->Detach();
    // A frame can be dropped from inside its own mouse handler, as when WMSizerMouseDown deselects
    // its sender. Deleting it at once would destroy an object whose method is still running.
    if (frame->InMouseHandler()) {
        // Freed once its handler has returned.
        frame->hide();
        frame->deleteLater();
    } else {
        delete frame;
    }
}

void TDesign::UpdateSizeable() {
    // Resizing is offered for a single selected element only. Has to follow each change to the
    // number of frames, since a second selection also takes it away from the first.
    for (TSizer* s : Selection) s->SetSizeable(Selection.size() == 1);
}

void TDesign::DeselectElement(TFP_Element* element) {
    for (size_t i = 0; i < Selection.size(); ++i)
        if (Selection[i]->Element() == element) {
            // Deselect erases from the list being walked, so the loop must end here. An element
            // that is not selected is left as it is, which lets callers use this without asking
            // first.
            Deselect(int(i));
            return;
        }
}

TSizer* TDesign::SizerOf(const TFP_Element* element) const {
    for (TSizer* s : Selection)
        if (s->Element() == element) return s;
    return nullptr;
}

bool TDesign::SameClassSelected() const {
    // An empty selection counts as one class; front() is then not evaluated, as the loop body does
    // not run.
    for (const TSizer* s : Selection)
        if (ClassNameOf(s->Element()) != ClassNameOf(Selection.front()->Element())) return false;
    return true;
}

void TDesign::WMRemoveSizer(TFP_Element* element) {
    DeselectElement(element);
}

bool TDesign::WMSizerMouseDown(TSizer* sender, QPoint point) {
    // The point is in the design's coordinates. False means the press stays with the sender: it
    // hit empty ground or an element that is already selected. True means the sender's element was
    // deselected and the one under the mouse took its place; other selected elements keep their
    // frames.
    const int i = ElementAt(point);
    if (i < 0) return false;
    TFP_Element* e = Elements[size_t(i)];
    if (IsSelected(e)) return false;
    DeselectElement(sender->Element());
    SelectElement(i);
    // The rest of this press goes to the new frame, so that it drags the element now selected.
    if (TSizer* frame = SizerOf(e)) frame->grabMouse();
    return true;
}

// ---- stacking and pages ----

void TDesign::BringSelectionToFront() {
    if (!Selection.empty()) DesignChanged();
    // The walk goes over a copy because the list is rearranged on the way. The frame is raised in
    // place of the element, which is its child and moves with it.
    const std::vector<TFP_Element*> snapshot = Elements;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        TSizer* frame = SizerOf(*it);
        if (!frame) continue;
        frame->raise();
        Elements.erase(std::find(Elements.begin(), Elements.end(), *it));
        Elements.push_back(*it);
    }
    NumberZOrder();
}

void TDesign::SendSelectionToBack() {
    if (!Selection.empty()) DesignChanged();
    const std::vector<TFP_Element*> snapshot = Elements;
    // Going from front to back keeps the order among the selected: with A B C D and B and D
    // chosen, D goes first (D A B C), then B (B D A C), so B still lies behind D.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        TSizer* frame = SizerOf(*it);
        if (!frame) continue;
        frame->lower();
        Elements.erase(std::find(Elements.begin(), Elements.end(), *it));
        Elements.insert(Elements.begin(), *it);
    }
    NumberZOrder();
}

// Numbers from 1 at the back. RestoreZOrder rebuilds the stack from these numbers.
void TDesign::NumberZOrder() {
    for (size_t i = 0; i < Elements.size(); ++i) Elements[i]->ZOrderNr = int(i) + 1;
}

void TDesign::RestoreZOrder() {
    const int count = int(Elements.size());
    // Raises the elements in the order of their numbers, so the highest ends in front. A(3) B(1)
    // C(2) becomes A C B, then A B C, then B C A. Equal numbers keep their order in the list, and
    // an element numbered outside 1 to count is not raised and stays behind the others.
    for (int n = 1; n <= count; ++n) {
        const std::vector<TFP_Element*> snapshot = Elements;
        for (TFP_Element* e : snapshot) {
            if (e->ZOrderNr != n) continue;
            if (TSizer* frame = SizerOf(e))
                frame->raise();
            else
                e->raise();
            Elements.erase(std::find(Elements.begin(), Elements.end(), e));
            Elements.push_back(e);
        }
    }
}

void TDesign::SetisEditing(bool on) {
    // Leaving edit mode drops the selection, so no frame stays on the panel and the elements are
    // direct children of the design again.
    isEditing_ = on;
    if (!on) Deselect(-1);
    for (TFP_Element* e : Elements) e->SetUserEdit(on);
}

void TDesign::SetisVisible(bool on) {
    isVisible_ = on;
    setVisible(on);
}

void TDesign::SetAktiveFrontplatte(int page) {
    // Kept as well as shown, because AddElement gives new elements this page and MachTransparent
    // checks it.
    aktiveFrontplatte_ = page;
    ShowPage(page);
}

void TDesign::ShowPage(int page) {
    for (TFP_Element* e : Elements) {
        if (auto* nested = qobject_cast<TDesign*>(e)) {
            // A nested design that is currently framed has a TSizer as its parent and stays
            // visible whatever its page. Unframed, it shows on its own page and only when it has
            // elements.
            const bool inDesign = qobject_cast<TDesign*>(nested->parentWidget()) != nullptr;
            nested->setVisible(!inDesign || (nested->FrontplattenNR == page && !nested->Elements.empty()));
        } else {
            e->setVisible(e->FrontplattenNR == page);
        }
    }
}

void TDesign::MoveSelectionToPanel(int page) {
    if (!Selection.empty()) DesignChanged();
    // Pages are set while the frames still tell which elements are meant; only then is the
    // selection dropped. The page number is not checked here.
    for (TSizer* s : Selection)
        if (s->Element()) s->Element()->SetFrontplattenNR(page);
    Deselect(-1);
}

QString TDesign::NewPanelName() const {
    // Two existing pages give the number 3; without page tabs the number is 1.
    const int count = PageTabs ? PageTabs->Count() : 0;
    return tr3("Frontplatte ", "Front panel ", "Panneau de contrôle ") + QString::number(count + 1);
}

void TDesign::AddPage() {
    if (!PageTabs) return;
    DesignChanged();
    PageTabs->Append(NewPanelName());
    PageTabs->Select(PageTabs->Count() - 1);
}

void TDesign::AddPageForSelection() {
    if (!PageTabs) return;
    DesignChanged();
    PageTabs->Append(NewPanelName());
    // Read after Append, so it is the index of the new page: with two pages before, it is 2. The
    // elements are moved before the page is selected, so they already belong to it when it comes
    // up.
    const int page = PageTabs->Count() - 1;
    MoveSelectionToPanel(page);
    PageTabs->Select(page);
}

// ---- editing commands ----

void TDesign::EditSelection() {
    // With nothing selected the command goes to whoever set OnProperties. Otherwise the first
    // selected element shows its dialog, and its settings can then be passed on to the rest.
    if (Selection.empty()) {
        if (OnProperties) OnProperties();
        return;
    }
    TFP_Element* source = Selection.front()->Element();
    ApplyAspectRatio(*source);
    const int result = source->ShowProperties();
    // A cancelled dialog changed nothing.
    if (result == mrOk) DesignChanged();
    if (result == mrOk && Selection.size() > 1 &&
        AskYesNo(Translate(QStringLiteral("Sämtliche Eigenschaften für gewählte Objekte übernehmen?")),
                 Translate(QStringLiteral("Eigenschaften")))) {
        // Written after the dialog has closed, so the record carries the new settings.
        ValueWriter w(StreamKind::Memory);
        source->SaveToStream(w);
        const QString sourceClass = ClassNameOf(source);
        for (size_t i = 1; i < Selection.size(); ++i) {
            TFP_Element* target = Selection[i]->Element();
            // A record only fits an element of its own class.
            if (!target || ClassNameOf(target) != sourceClass) continue;
            // Each target gets a reader of its own, since reading one element uses up the record.
            ValueReader r(w.Data(), StreamKind::Memory, kCopyPropertiesVersion);
            target->LoadFromStream(r, kCopyPropertiesVersion);
            ApplyAspectRatio(*target);
        }
    }
    Deselect(-1);
}

void TDesign::FrameDialogSelection() {
    // With nothing selected the dialog is that of the design itself; otherwise only the first
    // selected element is treated.
    if (Selection.empty()) {
        ShowFrameDialog();
        return;
    }
    TSizer* frame = Selection.front();
    TFP_Element* e = frame->Element();
    e->ShowFrameDialog();
    ApplyAspectRatio(*e);
    // The dialog or the aspect ratio may have changed the size, so frame and element are fitted to
    // each other before the backgrounds are taken again.
    frame->FitElement();
    MachTransparent();
    e->update();
}

void TDesign::AlignSelection(int kind) {
    // The kinds are 0 left, 1 right, 2 top, 3 bottom, 4 horizontal centre and 5 vertical centre. A
    // single element is set on the grid; with several, the last one selected stays put and the
    // others line up with it.
    if (Selection.empty()) return;
    if (Selection.size() == 1) {
        const int g = GridStep;
        if (g < 2) return;
        DesignChanged();
        TFP_Element* e = Selection.front()->Element();
        // Brings x() and y() back to design coordinates. The element is selected again at the end,
        // so the command can be repeated.
        Deselect(0);
        const Extended l = e->x(), t = e->y(), w = e->width(), h = e->height();
        // Nearest grid line. With a step of 8, a left edge at 21 goes to 24 (2.625 rounds to 3). A
        // right edge at 51 goes to 48, which puts an element 30 wide at 18.
        auto snap = [g](Extended v) { return RoundToInt(v / g) * g; };
        switch (kind) {
            case 0:
                e->move(snap(l), e->y());
                break;
            case 1:
                e->move(snap(l + w) - e->width(), e->y());
                break;
            case 2:
                e->move(e->x(), snap(t));
                break;
            case 3:
                e->move(e->x(), snap(t + h) - e->height());
                break;
            case 4:
                // The centre is snapped, not an edge: left 20 and width 30 give a centre of 35,
                // which a step of 8 takes to 32, so the element starts at 17.
                e->move(snap(l + w / 2) - RoundToInt(w / 2), e->y());
                break;
            case 5:
                e->move(e->x(), snap(t + h / 2) - RoundToInt(h / 2));
                break;
            default:
                break;
        }
        MachTransparent();
        SelectElement(IndexOfElement(e));
        return;
    }
    DesignChanged();
    TFP_Element* reference = Selection.back()->Element();
    // Only now does the reference give its place in the design, and being out of the selection it
    // is not moved by the loop below.
    Deselect(int(Selection.size()) - 1);
    int v = 0;
    switch (kind) {
        case 0:
            v = reference->x();
            break;
        case 1:
            v = reference->x() + reference->width();
            break;
        case 2:
            v = reference->y();
            break;
        case 3:
            v = reference->y() + reference->height();
            break;
        case 4:
            // Halves are whole-number divisions: a reference at 40 with width 30 gives 55, and
            // AlignElement puts an element 21 wide at 55 - 10 = 45.
            v = reference->x() + reference->width() / 2;
            break;
        case 5:
            v = reference->y() + reference->height() / 2;
            break;
        default:
            break;
    }
    // AlignElement deselects the element it moves, so the list runs empty and nothing is selected
    // afterwards.
    while (!Selection.empty()) {
        TFP_Element* e = Selection.front()->Element();
        if (e)
            AlignElement(e, v, kind);
        else
            Deselect(0);
    }
    MachTransparent();
}

void TDesign::AlignElement(TFP_Element* element, int v, int kind) {
    // Needed before any move: inside a frame, the same numbers would place the element relative to
    // the frame.
    DeselectElement(element);
    switch (kind) {
        case 0:
            element->move(v, element->y());
            break;
        case 1:
            element->move(v - element->width(), element->y());
            break;
        case 2:
            element->move(element->x(), v);
            break;
        case 3:
            element->move(element->x(), v - element->height());
            break;
        case 4:
            element->move(v - element->width() / 2, element->y());
            break;
        case 5:
            element->move(element->x(), v - element->height() / 2);
            break;
        default:
            break;
    }
}

// This and the next four commands create by class name. The name must be one the registry knows,
// or AddElement throws.
void TDesign::AddLabel() {
    DesignChanged();
    AddElement(QStringLiteral("TBeschriftung"));
}
void TDesign::AddShape() {
    DesignChanged();
    AddElement(QStringLiteral("TFlaeche"));
}
void TDesign::AddFrame() {
    DesignChanged();
    AddElement(QStringLiteral("TRahmen"));
}
void TDesign::AddPicture() {
    DesignChanged();
    AddElement(QStringLiteral("TLogo"));
}
void TDesign::AddScale() {
    DesignChanged();
    AddElement(QStringLiteral("TSkale"));
}

void TDesign::MoveSelection(int dx, int dy) {
    if (Selection.empty()) return;
    // Acts out one step of a drag on the first frame. Moving has to be set for the call because
    // SizerChanged ignores a frame that is not being moved; the shared limits then hold for this
    // way of moving too.
    TSizer& first = *Selection.front();
    first.OffsetX = dx;
    first.OffsetY = dy;
    first.Moving = true;
    SizerChanged(first);
    first.Moving = false;
}

void TDesign::SizerChanged(TSizer& frame) {
    if (!frame.Moving) return;
    int dx = frame.OffsetX, dy = frame.OffsetY;
    // One offset is found for the whole selection, so the elements keep their distances: whatever
    // limits one frame limits them all.
    for (const TSizer* s : Selection) {
        // Towards the left and top the step is shortened to end at the margin: a frame at x = 2
        // with dx = -20 gets dx = -8 and stops at -6.
        if (s->x() + dx < -kMoveMargin) dx = -s->x() - kMoveMargin;
        if (s->y() + dy < -kMoveMargin) dy = -s->y() - kMoveMargin;
        // Towards the right and bottom the step is dropped for that axis, not shortened. In a
        // design 200 wide, a frame from 150 to 200 may go 6 further, while a step of 10 becomes 0.
        if (s->x() + s->width() + dx > width() + kMoveMargin) dx = 0;
        if (s->y() + s->height() + dy > height() + kMoveMargin) dy = 0;
    }
    if (dx == 0 && dy == 0) return;
    DesignChanged();
    // Set only when something really moved, so that EndMoving can tell a drag from a plain press.
    Moved = true;
    for (TSizer* s : Selection) s->move(s->pos() + QPoint(dx, dy));
    for (TSizer* s : Selection) {
        TFP_Element* e = s->Element();
        if (!e || !e->GetBisteTransparent()) continue;
        if ((dx != 0 && dx != GridStep) || (dy != 0 && dy != GridStep)) e->GrabBackground();
    }
}

void TDesign::StartMoving() {
    Moved = false;
    // Marks all selected frames, not just the one under the mouse, as they travel together.
    for (TSizer* s : Selection) {
        s->Moving = true;
        s->update();
    }
    NextElementPos = QPoint(32, 32);
}

void TDesign::EndMoving() {
    for (TSizer* s : Selection) {
        s->Moving = false;
        s->update();
    }
    // Taking the backgrounds again is needed only if places have changed.
    if (Moved) MachTransparent();
}

void TDesign::MachTransparent() {
    // Cleared at the start, as this call is the refresh that mouseMoveEvent would otherwise do on
    // the next move without a button.
    RefreshPending = false;
    // Qt composes the elements over the design, so a snapshot never contains the element
    // itself: no element has to be hidden while the snapshots are taken.
    for (TFP_Element* e : Elements) {
        if (e->GetBisteTransparent()) {
            e->GrabBackground();
            // Brings a transparent element back to the visibility its page calls for. A selected
            // one is left out.
            if (!IsSelected(e)) e->setVisible(e->FrontplattenNR == aktiveFrontplatte_);
        }
        if (auto* nested = qobject_cast<TDesign*>(e)) nested->MachTransparent();
    }
    update();
}

void TDesign::ShowElementHint(QPoint point) {
    auto hide = [this] {
        if (OnHint) OnHint(QString());
    };
    const int i = ElementAt(point);
    bool frameBusy = false;
    // While a frame is moved or resized, or the mouse is over one of its handles, the hint is
    // cleared instead of shown.
    for (const TSizer* s : Selection) frameBusy |= s->Moving || s->ResizingHandle() != 0 || s->OverHandle();
    if (i < 0 || frameBusy) {
        hide();
        return;
    }
    const TFP_Element* e = Elements[size_t(i)];
    // With neither hint nor name, the text is the single space between them, so that counts as
    // nothing to show.
    const QString text = e->Hint + QLatin1Char(' ') + e->ElementName;
    if (text.isEmpty() || text == QLatin1String(" ")) return;
    if (OnHint) OnHint(text);
}

// ---- mouse ----

void TDesign::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!isEditing_) return;
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int i = ElementAt(p);
    if (i >= 0) {
        // A plain press replaces the selection, one with Shift adds to it. Deselecting does not
        // reorder Elements, so the index found above stays valid.
        if (!shift) Deselect(-1);
        SelectElement(i);
        // The rest of the press goes to the element's new frame: dragging on moves it at once.
        if (TSizer* frame = SizerOf(Elements[size_t(i)]); frame && event->button() == Qt::LeftButton)
            frame->grabMouse();
        return;
    }
    if (!Selection.empty()) {
        if (!shift) Deselect(-1);
        update();
        MachTransparent();
    }
    // A press on empty ground starts the rubber band with both corners at the same point; it is
    // drawn once the mouse moves with the left button down.
    bandActive_ = true;
    bandStart_ = bandEnd_ = p;
    confined_ = true;
}

void TDesign::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!isEditing_) return;
    QPoint p = event->position().toPoint();
    const Qt::MouseButtons buttons = event->buttons();
    if (bandActive_ && (buttons & Qt::LeftButton)) {
        if (confined_) {
            // In a design 200 wide, x is kept between 2 and 195. The inner max keeps the upper
            // limit from falling below the lower one in a very small design, for which std::clamp
            // is undefined.
            p.setX(std::clamp(p.x(), kBandInsetTopLeft,
                              std::max(kBandInsetTopLeft, width() - kBandInsetBottomRight - 1)));
            p.setY(std::clamp(p.y(), kBandInsetTopLeft,
                              std::max(kBandInsetTopLeft, height() - kBandInsetBottomRight - 1)));
        }
        bandEnd_ = p;
        DrawBand();
        return;
    }
    if (buttons == Qt::NoButton) {
        if (RefreshPending) MachTransparent();
        ShowElementHint(p);
    }
}

void TDesign::DrawBand() {
    // One pixel outside the band's rectangle.
    const QRect band = QRect(bandStart_, bandEnd_).normalized();
    // QRect built from two points includes both corners: a band from (10, 10) to (30, 20) gives an
    // outline from (9, 9) to (30, 20).
    Outline()->ShowOutline(QRect(band.topLeft() - QPoint(1, 1), band.bottomRight()));
}

void TDesign::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!isEditing_ || event->button() == Qt::RightButton) return;
    if (!bandActive_) return;
    bandActive_ = false;
    Outline()->ShowOutline(QRect());
    // Right and bottom exclusive, as the band's corners are the mouse positions.
    const int l = std::min(bandStart_.x(), bandEnd_.x()), r = std::max(bandStart_.x(), bandEnd_.x());
    const int t = std::min(bandStart_.y(), bandEnd_.y()), b = std::max(bandStart_.y(), bandEnd_.y());
    // Dragging from x = 10 to 30 covers the pixels 10 to 29. A click without movement gives a null
    // rectangle, which intersects nothing, so no element is selected.
    const QRect band(l, t, r - l, b - t);
    for (size_t i = 0; i < Elements.size(); ++i) {
        const TFP_Element* e = Elements[i];
        if (e->isHidden()) continue;
        if (const auto* nested = qobject_cast<const TDesign*>(e); nested && !nested->isVisible()) continue;
        // Selecting puts elements into frames while the loop runs, so ElementRect is asked for the
        // place. Elements selected before are kept, which is how a band drawn with Shift extends
        // the selection.
        if (band.intersects(ElementRect(e))) SelectElement(int(i));
    }
    confined_ = false;
    update();
}

void TDesign::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is a press like any other.
    mousePressEvent(event);
}

void TDesign::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!isEditing_) return;
    confined_ = false;
    // Has to come before exec, which does not return until the menu has closed.
    PreparePopupMenu();
    popup_->exec(event->globalPos());
}

// ---- popup menu ----

void TDesign::BuildPopupMenu() {
    popup_ = new QMenu(this);
    struct Item {
        const char *de, *en, *fr;
        void (TDesign::*command)();
    };
    const Item items[] = {
        {"Eigenschaften...", "Properties...", "Propriétés...", &TDesign::EditSelection},
        {"Rahmen && Hintergrund...", "Frame && Background...", "Cadre && Fond...",
         &TDesign::FrameDialogSelection},
        {"-", "-", "-", nullptr},
        {"Nach vorne holen", "To front", "Vers l´avant", &TDesign::BringSelectionToFront},
        {"Nach hinten setzen", "To back", "Vers l´arrière", &TDesign::SendSelectionToBack},
        {"-", "-", "-", nullptr},
        {"Neuer Text", "Add label", "Ajouter texte", &TDesign::AddLabel},
        {"Neue Fläche", "Add shape", "Ajouter forme", &TDesign::AddShape},
        {"Neuer Rahmen", "Add frame", "Ajouter cadre", &TDesign::AddFrame},
        {"Neue Bitmap", "Add bitmap", "Ajouter image", &TDesign::AddPicture},
        {"Neue Skale", "Add scale", "Ajouter échelle", &TDesign::AddScale},
        {"-", "-", "-", nullptr},
        {"Löschen", "Delete", "Effacer", &TDesign::DeleteSelected},
        {"-", "-", "-", nullptr},
        {"Duplizieren", "Dublicate", "Dupliquer", &TDesign::DuplicateSelected},
        {"-", "-", "-", nullptr},
    };
    for (const Item& item : items) {
        QAction* a;
        // An entry without a command becomes a separator. It goes into items_ as well, so that the
        // positions match MenuItem.
        if (!item.command) {
            a = popup_->addSeparator();
        } else {
            a = popup_->addAction(tr3(item.de, item.en, item.fr));
            // Copied out of the table, which is local to this function and gone by the time the
            // action is triggered.
            const auto command = item.command;
            connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        }
        items_.push_back(a);
    }
}

void TDesign::PreparePopupMenu() {
    const bool any = !Selection.empty();
    // Starts as false for an empty selection, so deleting and duplicating are disabled then.
    bool allDecor = any;
    for (const TSizer* s : Selection) allDecor = allDecor && IsDecor(s->Element());
    // Without a selection the properties command stays available, because EditSelection then turns
    // to OnProperties. A selection led by a nested design disables it.
    const bool oneClass =
        !any || (SameClassSelected() && !qobject_cast<TDesign*>(Selection.front()->Element()));
    items_[miProperties]->setEnabled(oneClass);
    // FrameDialogSelection treats one element, or the design itself when none is selected.
    items_[miFrame]->setEnabled(Selection.size() < 2);
    items_[miToFront]->setEnabled(any);
    items_[miToBack]->setEnabled(any);
    items_[miDelete]->setEnabled(allDecor);
    items_[miDuplicate]->setEnabled(allDecor);

    // The page items are built anew at every opening, for the main design only.
    while (items_.size() > size_t(miNewPage)) {
        QAction* a = items_.back();
        items_.pop_back();
        popup_->removeAction(a);
        // A submenu owns its own menu action.
        if (QMenu* sub = a->menu())
            delete sub;
        else
            delete a;
    }
    if (!PageTabs) return;
    const QString newPage =
        tr3("Neue Frontplatte hinzufügen", "Add new front panel", "Ajouter nouveau panneau de contrôle");
    QAction* add = popup_->addAction(newPage);
    // Both page actions get fixed object names, so they can be found whatever language their
    // captions are in.
    add->setObjectName(QStringLiteral("NEUEFP"));
    connect(add, &QAction::triggered, this, &TDesign::AddPage);
    items_.push_back(add);

    auto* sub = new QMenu(tr3("Auf andere Frontplatte setzen...", "Move to front panel...",
                              "Déplacer vers panneau de contrôle..."),
                          popup_);
    QAction* subAction = popup_->addMenu(sub);
    subAction->setObjectName(QStringLiteral("FPLSUB"));
    subAction->setEnabled(any && HasPages);
    QAction* forSelection = sub->addAction(newPage);
    connect(forSelection, &QAction::triggered, this, &TDesign::AddPageForSelection);
    sub->addSeparator();
    for (int page = 0; page < PageTabs->Count(); ++page) {
        QAction* a = sub->addAction(PageTabs->Caption(page));
        // The page number is captured by value. It matches the tabs because the submenu is filled
        // from them at each opening.
        connect(a, &QAction::triggered, this, [this, page] {
            MoveSelectionToPanel(page);
            if (PageTabs) PageTabs->Select(page);
        });
    }
    // Both page entries must be in items_, as the loop above finds them there to remove them at
    // the next opening.
    items_.push_back(subAction);
}

// ---- project stream ----

void TDesign::WriteElement(TFP_Element* element, ValueWriter& w) {
    // A framed element is written at its true place in the design, not the frame's.
    const QRect r = ElementRect(element);
    // ReadElement takes these two numbers back in the same order before it hands the reader to the
    // element.
    w.WriteInteger(r.x());
    w.WriteInteger(r.y());
    element->SaveToStream(w);
}

void TDesign::ReadElement(TFP_Element* element, ValueReader& r, int version) {
    DeselectElement(element);
    const int left = std::clamp(r.ReadInteger(), -kMaxElementPlace, kMaxElementPlace);
    const int top = std::clamp(r.ReadInteger(), -kMaxElementPlace, kMaxElementPlace);
    // The element's own record may size it. It is read at the origin, so that no size a record
    // holds puts an edge beyond the coordinate range; the size is then held to what the panel
    // can show and the element put in its place.
    element->move(0, 0);
    element->LoadFromStream(r, version);
    // Measured in 64 bits: the edges a record gave may still lie a whole int range apart.
    const QRect edges = element->geometry();
    const auto held = [](int from, int to) {
        // Both edges belong to the rectangle, hence the + 1: edges 0 and 99 give 100. A right edge
        // just left of the left one gives 0, and a span of the whole int range is cut to
        // kMaxElementSize.
        return int(std::clamp<int64_t>(int64_t(to) - from + 1, 0, kMaxElementSize));
    };
    element->setGeometry(left, top, held(edges.left(), edges.right()), held(edges.top(), edges.bottom()));
}

void TDesign::WriteDesign(ValueWriter& w) {
    int count = 0;
    // Counted with the same test that the loop below uses; ReadDesign relies on the number to know
    // where the elements end and the frame fields begin.
    for (const TFP_Element* e : Elements) count += IsDecor(e) ? 1 : 0;
    w.WriteInteger(count);
    for (TFP_Element* e : Elements) {
        if (!IsDecor(e)) continue;
        w.WriteString(ClassNameOf(e));
        WriteElement(e, w);
    }
    w.WriteInteger(BorderWidth);
    w.WriteInteger(BevelWidth);
    w.WriteInteger(BevelInner);
    w.WriteInteger(BevelOuter);
    w.WriteInteger(int32_t(HintergrundFarbe));
    w.WriteInteger(int32_t(Color));
    w.WriteBoolean(FrameColorFollowsPanel);
    w.WriteBoolean(BackgroundFollowsPanel);
}

void TDesign::ReadDesign(ValueReader& r, int version) {
    // Every element takes several bytes, so a count beyond the bytes left is damage.
    const int count = r.ReadCount(0, int32_t(std::min<qint64>(r.BytesLeft(), INT32_MAX)), "decor elements");
    for (int i = 0; i < count; ++i) {
        GiveWayToClose::Check();
        const QString name = r.ReadString();
        // Checked before AddElement, so that an unknown name is reported through the reader as an
        // error in the data, with the name in the message.
        if (!ElementClasses().Knows(name))
            r.Fail(QStringLiteral("Unknown front-panel element class \"%1\"").arg(name));
        // Elements read are added to those already in the design; removing the old ones is left to
        // ClearDecor.
        TFP_Element* e = AddElement(name);
        try {
            ReadElement(e, r, version);
        } catch (...) {
            // No half-read element stays on the panel.
            RemoveElement(e);
            throw;
        }
    }
    // Older records end after the elements, and the design keeps the frame settings it has.
    if (version < kVersionFrame) return;
    BorderWidth = r.ReadCount(0, kMaxFrameWidth, "border width");
    BevelWidth = r.ReadCount(0, kMaxFrameWidth, "bevel width");
    // The limits are given to the read, so that the cast to TBevelCut is meant for values from
    // bvNone to bvRaised.
    BevelInner = TBevelCut(r.ReadCount(bvNone, bvRaised, "inner bevel"));
    BevelOuter = TBevelCut(r.ReadCount(bvNone, bvRaised, "outer bevel"));
    HintergrundFarbe = TColor(r.ReadInteger());
    Color = TColor(r.ReadInteger());
    FrameColorFollowsPanel = r.ReadBoolean();
    BackgroundFollowsPanel = r.ReadBoolean();
    update();
}

// ---- element operations ----

void TDesign::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int g = GridStep;
    const QWidget* parent = parentWidget();
    // Only the outermost design draws the grid, and only while editing with no simulation running.
    // A parent that is a TSizer means this design is nested and selected at the moment.
    const bool outermost = !qobject_cast<const TDesign*>(parent) && !qobject_cast<const TSizer*>(parent);
    if (!ShowGrid || g < 2 || !outermost || RuntimeMode || SimRunning) return;
    const QColor line = ToQColor(GridColor);
    const QPoint o = GridOffset(this);
    // The offset can shift the lines to the left by up to a step, so one more is drawn. With width
    // 60, step 8 and offset -7, the last visible line is at 57, which needs i = 8.
    for (int i = 0; i <= width() / g + 1; ++i) p.fillRect(QRect(i * g + o.x(), 0, 1, height()), line);
    for (int i = 0; i <= height() / g + 1; ++i) p.fillRect(QRect(0, i * g + o.y(), width(), 1), line);
}

QPoint TDesign::GridOffset(const QWidget* control) {
    const int g = GridStep;
    // A step of 0 has to be caught here, before it becomes the divisor below.
    if (g == 0 || !control) return QPoint(0, 0);
    // Where the parent's grid falls inside the control: at x = 13 with a step of 8 the offset is
    // -5, so lines come at 3, 11 and so on, which are 16 and 24 in the parent. Nested designs add
    // the offsets of the designs around them, and a frame adds its own.
    QPoint o(-(control->x() % g), -(control->y() % g));
    const QWidget* parent = control->parentWidget();
    if (qobject_cast<const TDesign*>(parent)) o += GridOffset(parent);
    if (qobject_cast<const TSizer*>(parent)) o += QPoint(-(parent->x() % g), -(parent->y() % g));
    return o;
}

SelectionOutline* TDesign::Outline() {
    // Created at first use; as a child of the design it is deleted with it.
    if (!outline_) outline_ = new SelectionOutline(this);
    return outline_;
}

void TDesign::Reset() {
    for (TFP_Element* e : Elements) e->Reset();
}

void TDesign::SimStop() {
    for (TFP_Element* e : Elements) e->SimStop();
}

QString TDesign::SectionPrefix(const QString& prefix) const {
    // A design named Amp turns the prefix Panel into Panel.Amp, one without a name passes the
    // prefix on unchanged. Saving, loading and OwnsSection build their sections through this, so a
    // change here affects whether saved states are found again.
    return ElementName.isEmpty() ? prefix : prefix + QLatin1Char('.') + ElementName;
}

void TDesign::SaveState(IniFile& ini, const QString& prefix) {
    const QString p = SectionPrefix(prefix);
    for (auto it = Elements.rbegin(); it != Elements.rend(); ++it) (*it)->SaveState(ini, p);
}

bool TDesign::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString p = SectionPrefix(prefix);
    bool all = true;
    // The element is asked before the result so far is looked at, so one failure does not keep the
    // others from loading.
    for (auto it = Elements.rbegin(); it != Elements.rend(); ++it)
        all = (*it)->LoadState(ini, p, testOnly) && all;
    return all;
}

bool TDesign::OwnsSection(const QString& prefix, const QString& section) const {
    const QString p = SectionPrefix(prefix);
    bool owns = false;
    // False for a design without elements; one element that claims the section is enough for true.
    for (const TFP_Element* e : Elements) owns = e->OwnsSection(p, section) || owns;
    return owns;
}

void TDesign::PanelKeyDown(uint16_t key, uint8_t shift) {
    // Key and shift state are joined into one PanelKey and offered to the whole element list, as
    // on release.
    ElementsKeyDown(Elements, PanelKey{key, shift});
}

void TDesign::PanelKeyUp(uint16_t key, uint8_t shift) {
    ElementsKeyUp(Elements, PanelKey{key, shift});
}

void TDesign::PanelKeysReleased() {
    ElementsKeysReleased(Elements);
}
