/*
 * Manages a sheet's object list and the links between nested sheets, and converts between sheet
 * units and view pixels. Objects enter through AppendObject, which takes ownership and installs
 * the macro hooks, and leave through ExtractObject, which drops the sheet's references and hands
 * ownership back; DestroyObject and Clear build on it. LinkUnder and Unlink keep TopSheet uniform
 * across a subtree. The conversions share one rounded zoom factor, so painting and mouse positions
 * agree. Redraw requests and removals are reported to Host, which may be null.
 */
#include "core/sheet/Platine.h"

#include <algorithm>

#include "core/sheet/SheetEditor.h"
#include "core/sheet/SheetWalk.h"
#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

// The flag is consumed even when it is false, which leaves the reader at the data after it.
void ISheetHost::OnNeuesBauteil(TPlatine&, TIOBauteil& component, ValueReader& reader, uint8_t) {
    // Without a front panel the element's record cannot be read: its length is known only to
    // the element class, so a stream that carries one cannot be continued.
    if (reader.ReadBoolean())
        reader.Fail(QStringLiteral("Front-panel element data of %1 cannot be read here")
                        .arg(QString::fromLatin1(component.ClassName())));
}

PrintSettings SheetPrintDefaults() {
    PrintSettings p;
    p.ZoomFactor = 0.5;
    p.SizePosition = 120;
    p.BlackWhite = true;
    p.PrintBackground = false;
    return p;
}

TPlatine::TPlatine(ISheetHost* host) : Host(host) {}

TPlatine::~TPlatine() {
    // Stops redraw requests during teardown; Clear still reports each component to Host, so a host
    // that is set must outlive the sheet.
    UpdateLocked = true;
    Clear();
}

// ---------------------------------------------------------------- objects

int TPlatine::IndexOf(const TBauteil* object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].get() == object) return static_cast<int>(i);
    return -1;
}

TBauteil* TPlatine::AppendObject(std::unique_ptr<TBauteil> object) {
    // Set before the hooks are installed, because a macro block's Sheet is its inner sheet and a
    // later assignment would overwrite that.
    object->Sheet = this;
    object->Palette = Palette;
    HookMacroObject(*object);
    objects_.push_back(std::move(object));
    return objects_.back().get();
}

void TPlatine::LinkUnder(TMakro& owner, TPlatine& parent) {
    OwnerMacro = &owner;
    ParentSheet = &parent;
    TPlatine* top = parent.TopSheet;
    // Sheets nested deeper need the new top as well, so the whole subtree is walked and not just
    // this sheet.
    sheetwalk::ForEachSheet(*this, [top](TPlatine& sheet) { sheet.TopSheet = top; });
}

// This sheet becomes the top of its own subtree. OwnerMacro keeps its value, so an owner can be
// set without a parent sheet.
void TPlatine::Unlink() {
    ParentSheet = nullptr;
    sheetwalk::ForEachSheet(*this, [this](TPlatine& sheet) { sheet.TopSheet = this; });
}

void TPlatine::HookMacroObject(TBauteil& object) {
    if (auto* macro = dynamic_cast<TMakro*>(&object)) {
        // A macro block's Sheet is its inner sheet.
        macro->AttachTo(*this);
        // The hooks capture this sheet; appending the block to another sheet replaces them.
        macro->OnReadMacro = [this](TMakro& m, ValueReader& r) { ReadMacroRecord(m, r); };
        macro->OnWriteMacro = [this](const TMakro& m, ValueWriter& w) { WriteMacroRecord(m, w); };
    } else if (auto* pin = dynamic_cast<TBTPin*>(&object)) {
        pin->OnPinNameChanged = [this](TBTPin* p) { PinNameChanged(*p); };
    }
}

std::unique_ptr<TBauteil> TPlatine::ExtractObject(TBauteil* object) {
    // Runs before the search, so the links of the last preparation go even when the object turns
    // out not to be on this sheet.
    ClearSimulationLinks();
    if (object == repairFor_) repairFor_ = nullptr;
    // Searched from the end: the object removed is most often one added last.
    for (size_t i = objects_.size(); i-- > 0;) {
        if (objects_[i].get() == object) {
            std::unique_ptr<TBauteil> out = std::move(objects_[i]);
            objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
            // LastSegment and WireList do not own what they point to, so both must forget the
            // object before the caller can destroy it.
            if (LastSegment == reinterpret_cast<TSegment*>(object)) LastSegment = nullptr;
            std::erase(WireList, reinterpret_cast<TSegment*>(object));
            return out;
        }
    }
    return nullptr;
}

void TPlatine::DestroyObject(TBauteil* object) {
    // The host is told while the component is still alive and in the list.
    if (auto* c = dynamic_cast<TIOBauteil*>(object); c && Host) Host->OnEntferneBauteil(*this, *c);
    std::unique_ptr<TBauteil> gone = ExtractObject(object);
}

void TPlatine::Clear() {
    // The old value is restored at the end, so a Clear inside another leaves the flag set for the
    // outer one.
    const bool before = Clearing;
    Clearing = true;
    while (!objects_.empty()) DestroyObject(objects_.back().get());
    Clearing = before;
    WireList.clear();
    LastSegment = nullptr;
}

// ---------------------------------------------------------------- view

void TPlatine::SetZoom(double zoom) { zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom); }

double TPlatine::Scale() const { return static_cast<double>(RoundToInt(zoom_ * 16)) / 254.0; }

QSize TPlatine::PixelSize() const {
    // Multiplies in 64 bits before dividing, and the division truncates: 20000 units at zoom 5
    // give 20000 * 80 / 254 = 6299 pixels.
    const int64_t f = RoundToInt(zoom_ * 16);
    return QSize(static_cast<int>(int64_t(SheetWidth) * f / 254), static_cast<int>(int64_t(SheetHeight) * f / 254));
}

QTransform TPlatine::Mapping() const {
    const double s = Scale();
    // ScrollX/ScrollY are the view's scroll position: the sheet moves left as it grows.
    return QTransform(s, 0, 0, s, -ScrollX, -ScrollY);
}

QPoint TPlatine::DeviceToSheet(QPoint pixel) const {
    const double s = Scale();
    // The scroll position is in pixels, so it is added before scaling. With no scroll at zoom 5,
    // pixel 10 becomes unit 32, which SheetToDevice maps back to 10.
    return QPoint(RoundToInt((pixel.x() + ScrollX) / s), RoundToInt((pixel.y() + ScrollY) / s));
}

QPoint TPlatine::SheetToDevice(QPoint sheet) const {
    const double s = Scale();
    return QPoint(RoundToInt(sheet.x() * s) - ScrollX, RoundToInt(sheet.y() * s) - ScrollY);
}

QPoint TPlatine::SnapToGrid(QPoint p) const {
    const Extended g = SheetGrid;
    // With a grid of 20, both 30 (1.5 steps) and 50 (2.5 steps) snap to 40. The grid must not be
    // zero, since it is the divisor.
    return QPoint(RoundToInt(RoundHalfEven(p.x() / g) * g), RoundToInt(RoundHalfEven(p.y() / g) * g));
}

void TPlatine::InvalidateObject(const TBauteil& object) {
    // A request made while locked is dropped, not kept for later.
    if (UpdateLocked || !Host) return;
    Host->InvalidateArea(*this, object.GetBounds());
}

// ---------------------------------------------------------------- components

void TPlatine::HookComponent(TIOBauteil& component) {
    component.StubHost = this;
    // Both handlers capture this sheet, so a component moved to another sheet has to be hooked
    // there again.
    component.OnBeforePinChange = [this](TIOBauteil* c) { BeforePinChange(*c); };
    component.OnAfterPinChange = [this](TIOBauteil* c) { AfterPinChange(*c); };
}

// ---------------------------------------------------------------- selection

bool TPlatine::AnySelected() const {
    return std::any_of(objects_.begin(), objects_.end(), [](const auto& o) { return o->Selected; });
}

void TPlatine::SelectAll(bool selected) {
    for (const auto& o : objects_) SelectObject(o.get(), selected);
}

SheetEditor& TPlatine::Editor() {
    // SheetEditor is created on the first call, so a sheet that is never edited has none.
    if (!editor_) editor_ = std::make_unique<SheetEditor>(*this);
    return *editor_;
}

bool TPlatine::CopyBufferFilled() const { return CopyBuffer && !CopyBuffer->isEmpty(); }

// ---------------------------------------------------------------- macros

int TPlatine::MacroPinCount() const {
    return static_cast<int>(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) {
        return dynamic_cast<const TBTPin*>(o.get()) != nullptr;
    }));
}

QString TPlatine::MacroPinName(int32_t k) const {
    // If several pins share a number, the first in list order wins. An empty result can also mean
    // a pin whose name is empty.
    for (const auto& o : objects_)
        if (auto* pin = dynamic_cast<const TBTPin*>(o.get()); pin && pin->Number == k) return pin->PinName;
    return QString();
}

void TPlatine::PinNameChanged(TBTPin& pin) {
    InvalidateObject(pin);
    if (!OwnerMacro) return;
    OwnerMacro->SetPinName(pin.Number, pin.PinName);
    // The block is drawn on the parent sheet, so that sheet has to redraw it; the call above
    // covers only the pin on this one.
    if (ParentSheet) ParentSheet->InvalidateObject(*OwnerMacro);
}
