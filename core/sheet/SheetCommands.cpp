// The commands the editor applies to the selection or to a whole sheet: delete, order, mirror,
// properties (copied onto the other selected objects of the class), the selection as a
// picture, designator numbers, sheet and DDE item names, the configuration tree and the
// search for open wires.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#if __has_include(<QSvgGenerator>)
#include <QSvgGenerator>
#define ZEN_HAVE_SVG_WRITER 1
#endif

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/sheet/ConfigTree.h"
#include "core/sheet/HardwareLink.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/SheetWalk.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"

FrontPanelHooks FrontPanel;
void (*FreeSharedDdeConversations)() = nullptr;

QString DdeItemName(const QString& sheetName, const QString& prefix, int32_t number, int input) {
    return sheetName + QLatin1Char('_') + prefix + QString::number(number) + QStringLiteral("_S") +
           QString::number(input);
}

namespace {

bool IsSegment(const TBauteil& o) {
    return dynamic_cast<const TSegment*>(&o) != nullptr;
}

bool IsPinStub(const TBauteil& o) {
    const auto* s = dynamic_cast<const TSegment*>(&o);
    return s && s->IsStub();
}

QString Designator(const TIOBauteil& c) {
    return c.DesignatorPrefix.str() + QString::number(c.Number);
}

}  // namespace

// ---------------------------------------------------------------- removing

void TPlatine::RemoveObject(TBauteil* object) {
    auto* component = dynamic_cast<TIOBauteil*>(object);
    const std::type_info* cls = component ? &typeid(*component) : nullptr;
    std::optional<QRect> area;
    if (!UpdateLocked) area = object->GetBounds();
    // A component's stubs belong to it: none may stay behind pointing at it.
    if (component) RemovePinStubs(*component);
    DestroyObject(object);
    if (area && Host) Host->InvalidateArea(*this, *area);
    if (cls) RenumberClass(*cls);
    SetSheetName(SheetName);
    CreateDdeItems();
}

void TPlatine::MarkEdited() {
    if (Host) Host->OnEdit(*this);
}

void TPlatine::DeleteSelected() {
    if (AnySelected()) MarkEdited();
    if (!UpdateLocked) DetachSelectedWires();
    const bool wasLocked = UpdateLocked;
    UpdateLocked = true;
    // Stubs go with their components, never alone.
    std::vector<TBauteil*> doomed;
    for (const auto& o : objects_)
        if (o->Selected && !IsPinStub(*o)) doomed.push_back(o.get());
    for (TBauteil* o : doomed) {
        RemovingMacroPin = dynamic_cast<TBTPin*>(o) != nullptr;
        RemoveObject(o);
        RemovingMacroPin = false;
    }
    NormalizeAllWires();
    UpdateLocked = wasLocked;
    if (Host) {
        if (!UpdateLocked) Host->Repaint(*this);
        Host->OnAktTools(*this);
    }
}

// ---------------------------------------------------------------- order

void TPlatine::BringToFront() {
    MarkEdited();
    std::stable_partition(objects_.begin(), objects_.end(), [](const auto& o) { return !o->Selected; });
    for (const auto& o : objects_)
        if (o->Selected) InvalidateObject(*o);
}

void TPlatine::SendToBack() {
    MarkEdited();
    // Each selected object in turn goes to the front of the list, so they end reversed.
    std::vector<std::unique_ptr<TBauteil>> moved, stay;
    for (auto& o : objects_) (o->Selected ? moved : stay).push_back(std::move(o));
    std::reverse(moved.begin(), moved.end());
    objects_.clear();
    for (auto& o : moved) objects_.push_back(std::move(o));
    for (auto& o : stay) objects_.push_back(std::move(o));
    for (const auto& o : objects_)
        if (o->Selected) InvalidateObject(*o);
}

// ---------------------------------------------------------------- mirror

void TPlatine::MirrorSelected() {
    MarkEdited();
    for (const auto& o : objects_) {
        auto* c = dynamic_cast<TIOBauteil*>(o.get());
        if (!c || !c->Selected) continue;
        c->SetMirrored(!c->Mirrored);
        RemovePinStubs(*c);
        AddPinStubs(*c);
        for (auto* pins : {&c->Inputs, &c->Outputs})
            for (TBauteilPin& p : *pins) p.Connected = false;
        break;
    }
    NormalizeSelectedWires();
    if (Host) Host->Repaint(*this);
}

// ---------------------------------------------------------------- properties

bool TPlatine::CanShowProperties() const {
    int count = 0;
    const TBauteil* single = nullptr;
    const TBauteil* last = nullptr;
    for (const auto& o : objects_) {
        if (!o->Selected || IsSegment(*o)) continue;
        ++count;
        single = o.get();
        if (o->HasProperties) last = o.get();
    }
    if (count == 0) return false;
    if (count == 1) return single->HasProperties;
    if (!last) return false;
    return std::all_of(objects_.begin(), objects_.end(), [last](const auto& o) {
        return !o->Selected || IsSegment(*o) || typeid(*o) == typeid(*last);
    });
}

void TPlatine::ShowSelectedProperties() {
    TBauteil* p = nullptr;
    for (const auto& o : objects_)
        if (o->Selected && o->HasProperties) {
            p = o.get();
            break;
        }
    if (!p) return;
    const int result = p->ShowProperties();
    // A cancelled dialog changed nothing.
    if (result == mrOk) PropertiesConfirmed();
    if (result == mrOk && SelectedCount() > 1 && Host &&
        Host->AskYesNo(*this,
                       Translate(QStringLiteral("Sämtliche Eigenschaften für gewählte Objekte übernehmen?")),
                       Translate(QStringLiteral("Eigenschaften")))) {
        // Renewing stubs appends to the list: take the targets first.
        std::vector<TBauteil*> targets;
        bool after = false;
        for (const auto& o : objects_) {
            if (o.get() == p) {
                after = true;
                continue;
            }
            // Only an object of p's own class can take p's record; any other would be
            // misread.
            if (after && o->Selected && !IsSegment(*o) && typeid(*o) == typeid(*p))
                targets.push_back(o.get());
        }
        if (auto* source = dynamic_cast<TMakro*>(p)) {
            // A macro block's record carries its whole inner sheet and design: reading it into
            // another block would build a second inner sheet and design and orphan the ones it
            // has, and its pin counts belong to its own macro pins. So the block takes the rest
            // of the record: name, mirroring, the inversion of the pins both have, user name
            // and run-time flag.
            ClearSimulationLinks();
            for (TBauteil* t : targets) {
                auto* macro = static_cast<TMakro*>(t);
                macro->MacroName = source->MacroName;
                if (macro->OnNameChanged) macro->OnNameChanged(macro);
                macro->SetMirrored(source->Mirrored);
                for (auto [to, from] : {std::pair{&macro->Inputs, &source->Inputs}, {&macro->Outputs, &source->Outputs}})
                    for (size_t i = 0; i < to->size() && i < from->size(); ++i) (*to)[i].Inverted = (*from)[i].Inverted;
                macro->RuntimeAdjustable = source->RuntimeAdjustable;
                macro->SetUserName(source->UserName);
                // Mirroring moves the pins: their stubs follow.
                AfterPinChange(*macro);
            }
        } else {
            ValueWriter writer(StreamKind::Memory, kCopyPropertiesVersion);
            p->SaveToStream(writer);
            for (TBauteil* t : targets) {
                const QPoint at(t->X, t->Y);
                if (auto* hw = dynamic_cast<IHardwareInterfaceOwner*>(t)) hw->FreeInterface();
                ValueReader reader(writer.Data(), StreamKind::Memory, kCopyPropertiesVersion);
                t->ReadRecord(reader);
                t->X = at.x();
                t->Y = at.y();
                if (auto* c = dynamic_cast<TIOBauteil*>(t)) {
                    c->LayoutPins();
                    AfterPinChange(*c);
                } else {
                    InvalidateObject(*t);
                }
            }
        }
    }
    NormalizeSelectedWires();
}

void TPlatine::PropertiesConfirmed() {
    MarkEdited();
    // The dialog may have changed what any symbol shows (a value, a name, a size); nothing
    // else repaints the sheet before the next change.
    if (Host && !UpdateLocked) Host->Repaint(*this);
}

void TPlatine::SelectObject(TBauteil* object, bool selected) {
    if (object->GetSelected() == selected) return;
    object->SetSelected(selected);
    if (auto* c = dynamic_cast<TIOBauteil*>(object)) {
        if (c->FrontElement && FrontPanel.SelectElement) FrontPanel.SelectElement(c->FrontElement, selected);
        if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerDesign && FrontPanel.SelectDesign)
            FrontPanel.SelectDesign(m->InnerDesign, selected);
    }
    InvalidateObject(*object);
}

// ---------------------------------------------------------------- pictures

namespace {

std::optional<QRect> SelectionBounds(const std::vector<std::unique_ptr<TBauteil>>& objects) {
    std::optional<QRect> all;
    for (const auto& o : objects) {
        if (!o->Selected) continue;
        const QRect b = o->GetBounds();
        all = all ? QRect(QPoint(std::min(all->left(), b.left()), std::min(all->top(), b.top())),
                          QPoint(std::max(all->right(), b.right()), std::max(all->bottom(), b.bottom())))
                  : b;
    }
    return all;
}

// The selected objects drawn in their normal colours.
void PaintSelection(QPainter& canvas, const std::vector<std::unique_ptr<TBauteil>>& objects) {
    for (const auto& o : objects) {
        if (!o->Selected) continue;
        o->Selected = false;
        canvas.save();
        o->Paint(canvas);
        canvas.restore();
        o->Selected = true;
    }
}

}  // namespace

QImage TPlatine::SelectionImage() {
    const std::optional<QRect> b = SelectionBounds(objects_);
    if (!b) return QImage();
    const int w = std::max(1, b->right() - b->left()), h = std::max(1, b->bottom() - b->top());
    // A picture of the whole sheet would take gigabytes at one pixel per unit.
    const double scale = std::min(1.0, double(kMaxPictureSide) / std::max(w, h));
    // The small allowance keeps a side scaled to exactly the limit from rounding up past it.
    QImage image(std::max(1, int(std::ceil(w * scale - 1e-6))), std::max(1, int(std::ceil(h * scale - 1e-6))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // 0.2 mm per sheet unit.
    const int dotsPerMetre = int(std::lround(5000 * scale));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.scale(scale, scale);
    canvas.translate(-b->left(), -b->top());
    PaintSelection(canvas, objects_);
    return image;
}

QByteArray TPlatine::SelectionSvg() {
#ifdef ZEN_HAVE_SVG_WRITER
    const std::optional<QRect> b = SelectionBounds(objects_);
    if (!b) return QByteArray();
    const int w = std::max(1, b->right() - b->left()), h = std::max(1, b->bottom() - b->top());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    // 127 units per inch: 0.2 mm per unit.
    svg.setResolution(127);
    QPainter canvas(&svg);
    canvas.translate(-b->left(), -b->top());
    PaintSelection(canvas, objects_);
    canvas.end();
    return buffer.data();
#else
    return QByteArray();
#endif
}

void TPlatine::CopyPicture() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QImage image = SelectionImage();
    if (image.isNull()) return;
    auto* mime = new QMimeData;
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    mime->setData(QStringLiteral("image/png"), png.data());
    mime->setImageData(image);
    const QByteArray svg = SelectionSvg();
    if (!svg.isEmpty()) mime->setData(QStringLiteral("image/svg+xml"), svg);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// ---------------------------------------------------------------- numbers and names

void TPlatine::RenumberClass(const std::type_info& cls) {
    int32_t n = 0;
    for (const auto& o : objects_) {
        if (typeid(*o) != cls) continue;
        if (auto* component = dynamic_cast<TIOBauteil*>(o.get())) Renumbered(*component, ++n);
    }
}

void TPlatine::Renumbered(TIOBauteil& component, int32_t n) {
    component.SetNumber(n);
    InvalidateObject(component);
    if (auto* window = dynamic_cast<INumberedWindowOwner*>(&component)) window->UpdateWindowCaption();
    if (auto* macro = dynamic_cast<TMakro*>(&component)) {
        if (macro->InnerDesign && FrontPanel.NameDesign)
            FrontPanel.NameDesign(macro->InnerDesign, macro->GetDefaultCaption() + QLatin1Char(' ') +
                                                          QString::number(n) + QStringLiteral(": ") +
                                                          macro->MacroName.str());
    } else if (component.FrontElement && FrontPanel.NameElement) {
        FrontPanel.NameElement(component.FrontElement, Designator(component));
    }
}

void TPlatine::SetSheetName(const QString& name) {
    SheetName = name;
    for (const auto& o : objects_) {
        if (auto* macro = dynamic_cast<TMakro*>(o.get())) {
            if (TPlatine* inner = macro->InnerSheet())
                inner->SetSheetName(name + QLatin1Char('_') + Designator(*macro));
        } else if (auto* dde = dynamic_cast<IDdeServerComponent*>(o.get())) {
            dde->SetDdeSheetName(name);
        }
    }
}

void TPlatine::CreateDdeItems() {
    // An inner sheet still called "MAIN" has not been named by its parent yet.
    if (TopSheet != this && SheetName == QLatin1String("MAIN")) return;
    for (const auto& o : objects_) {
        if (auto* dde = dynamic_cast<IDdeServerComponent*>(o.get())) dde->CreateDdeItems();
        if (auto* macro = dynamic_cast<TMakro*>(o.get()); macro && macro->InnerSheet())
            macro->InnerSheet()->CreateDdeItems();
    }
}

void TPlatine::ShareDdeConversations() {
    sheetwalk::ForEachSheet(*this, [](TPlatine& sheet) {
        for (TIOBauteil* c : sheet.CalcList)
            if (auto* client = dynamic_cast<IDdeClientComponent*>(c)) client->ShareDdeConversation();
    }, sheetwalk::Blocks::Prepared);
}

// ---------------------------------------------------------------- configuration tree

void TPlatine::FillObjectTree(ConfigTree& tree, ConfigTreeNode* parent, bool (*isOfClass)(const TBauteil&)) {
    for (size_t i = objects_.size(); i-- > 0;) {
        TBauteil* o = objects_[i].get();
        if (auto* macro = dynamic_cast<TMakro*>(o)) {
            ConfigTreeNode* node = tree.Add(parent, macro->MacroName.str() + QStringLiteral(" (") +
                                                        Designator(*macro) + QLatin1Char(')'));
            if (TPlatine* inner = macro->InnerSheet()) inner->FillObjectTree(tree, node, isOfClass);
            if (node->Children.empty()) tree.Remove(node);
            continue;
        }
        auto* c = dynamic_cast<TIOBauteil*>(o);
        if (!c || !isOfClass(*o) || !o->HasProperties || (SimRunning && !c->RuntimeAdjustable)) continue;
        const QString designator = QStringLiteral(" (") + Designator(*c) + QLatin1Char(')');
        const auto* pin = dynamic_cast<const TBTPin*>(c);
        const QString text =
            pin ? QStringLiteral("Pin ") + pin->PinName.str() + designator : c->GetUserName() + designator;
        o->TreeNode = tree.Add(parent, text, o);
    }
    tree.Sort(parent, parent == nullptr);
}

// ---------------------------------------------------------------- open wires

bool TPlatine::SelectOpenWire() {
    DeleteEmptyWires();
    auto key = [](QPoint p) { return (int64_t(p.x()) << 32) ^ uint32_t(p.y()); };
    // How many ends of unselected segments lie on each point.
    std::unordered_map<int64_t, int> ends;
    for (const auto& o : objects_)
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->Selected) {
            ++ends[key(s->StartPoint)];
            ++ends[key(s->EndPoint)];
        }
    for (size_t i = objects_.size(); i-- > 0;) {
        auto* s = dynamic_cast<TSegment*>(objects_[i].get());
        if (!s || s->IsStub() || s->Selected) continue;
        for (const QPoint e : {s->StartPoint, s->EndPoint}) {
            const int own = (s->StartPoint == e) + (s->EndPoint == e);
            if (ends[key(e)] - own == 0) {
                SelectObject(s, true);
                return true;
            }
        }
    }
    return false;
}

void TPlatine::CleanUp() {
    SelectAll(false);
    const int before = ObjectCount();
    while (SelectOpenWire()) {
    }
    // Wires of no length removed are an edit; a selection alone is none.
    if (ObjectCount() != before) MarkEdited();
    if (Host) Host->Repaint(*this);
}
