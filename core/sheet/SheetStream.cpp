// The sheet part of a stream: the objects of one sheet with their records, the front-element
// data of components and the print-settings trailer; and the copy buffer built on it.
#include <algorithm>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/services/Colors.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "platform/CloseBySignal.h"
#include "platform/Rounding.h"

namespace {

// Every stored object takes at least its class name (tag, length, one character) and its
// record version (tag, byte): a count above a quarter of the bytes left cannot be true.
constexpr qint64 kMinObjectBytes = 4;

bool IsPinStub(const TBauteil& object) {
    const TSegment* segment = object.AsSegment();
    return segment && segment->OwnerComponent;
}

void WritePrintSettings(ValueWriter& w, const PrintSettings& p) {
    w.WriteInteger(p.DrawOffsetX);
    w.WriteInteger(p.DrawOffsetY);
    w.WriteInteger(p.PreviewOffsetX);
    w.WriteInteger(p.PreviewOffsetY);
    w.WriteInteger(p.SizePosition);
    w.WriteFloat(p.ZoomFactor);
    w.WriteString(p.Headline);
    w.WriteBoolean(p.BlackWhite);
    w.WriteBoolean(p.CenterOnPage);
    w.WriteBoolean(p.PrintBackground);
    w.WriteInteger(p.PrinterIndex);
    w.WriteInteger(p.Orientation);
    w.WriteInteger(static_cast<int32_t>(p.CommentLines.size()));
    for (const QString& line : p.CommentLines) w.WriteString(line);
}

PrintSettings ReadPrintSettings(ValueReader& r) {
    PrintSettings p;
    p.DrawOffsetX = r.ReadInteger();
    p.DrawOffsetY = r.ReadInteger();
    p.PreviewOffsetX = r.ReadInteger();
    p.PreviewOffsetY = r.ReadInteger();
    p.SizePosition = r.ReadInteger();
    p.ZoomFactor = static_cast<double>(r.ReadFloat());
    p.Headline = r.ReadString();
    p.BlackWhite = r.ReadBoolean();
    p.CenterOnPage = r.ReadBoolean();
    p.PrintBackground = r.ReadBoolean();
    p.PrinterIndex = r.ReadInteger();
    p.Orientation = r.ReadInteger();
    // Each line takes at least a tag and a length byte.
    const int32_t lines = r.ReadCount(0, static_cast<int32_t>(std::min<qint64>(r.BytesLeft() / 2, INT32_MAX)),
                                      "comment line count");
    for (int32_t i = 0; i < lines; ++i) p.CommentLines.append(r.ReadString());
    return p;
}

// Prefixes a read error with the object it happened in; the offset stays where it happened.
[[noreturn]] void RethrowIn(const StreamError& e, const QString& className, int32_t i, int32_t n) {
    throw e.Within(QStringLiteral("%1 (object %2 of %3)").arg(className).arg(i).arg(n));
}

}  // namespace

// ---------------------------------------------------------------- writing

void TPlatine::WriteSheet(ValueWriter& writer, bool selectedOnly) {
    ISheetHost headless;
    ISheetHost& host = Host ? *Host : headless;
    // The reader recreates pin stubs with their components.
    auto written = [selectedOnly](const TBauteil& o) {
        return !IsPinStub(o) && (!selectedOnly || o.GetSelected());
    };

    // One look at each object (a large sheet is written every few seconds while it is
    // edited): whether it is written, and whether it is a component.
    std::vector<std::pair<TBauteil*, TIOBauteil*>> items;
    items.reserve(objects_.size());
    for (const auto& o : objects_)
        if (written(*o)) items.emplace_back(o.get(), o->AsComponent());
    writer.WriteInteger(static_cast<int32_t>(items.size()));
    for (const auto& [o, component] : items) {
        writer.WriteName(o->ClassName());
        o->SaveToStream(writer);
        // Palette libraries carry no front-panel data.
        if (!component || LibraryMode) continue;
        const bool hasElement = component->FrontElement != nullptr;
        writer.WriteBoolean(hasElement);
        if (hasElement) host.OnWriteFPDaten(*this, *component, writer);
    }
    if (writer.Kind() == StreamKind::File) WritePrintSettings(writer, Print);
}

void TPlatine::CopySelection() {
    if (!CopyBuffer) return;
    CopyBuffer->clear();
    // A memory stream: the copy buffer never carries print settings.
    ValueWriter writer(StreamKind::Memory);
    WriteSheet(writer, true);
    *CopyBuffer = writer.Data();
    CopyPicture();
    if (Host) Host->OnAktTools(*this);
}

// ---------------------------------------------------------------- reading

void TPlatine::ReadSheet(ValueReader& reader) {
    ISheetHost headless;
    ISheetHost& host = Host ? *Host : headless;
    const bool top = TopSheet == this;
    // An inner sheet will show its macro's name after this text in the same window, without
    // resetting the bar, once macro blocks are read.
    const QString text = tr3("Öffnen... ", "Reading... ", "Lecture... ");
    const bool showProgress = top && reader.Kind() == StreamKind::File;
    if (showProgress) host.Progress(text, 0, false);
    // An inner sheet shows its macro's name in the same window and leaves the bar alone.
    if (!top && OwnerMacro) host.Progress(text + OwnerMacro->MacroName.str(), -1, false);
    int percent = 0;

    // A failed read takes back everything it added, so the sheet stays exactly as it was and a
    // half-read project can never be saved over the file it came from.
    const size_t before = objects_.size();
    TSegment* const lastSegment = LastSegment;
    try {
        PrintSettings print = Print;
        // A stream of one byte or less is an empty sheet part and holds nothing else.
        if (reader.Size() > 1) {
            const int32_t n = reader.ReadCount(
                0, static_cast<int32_t>(std::min<qint64>(reader.BytesLeft() / kMinObjectBytes, INT32_MAX)),
                "object count");
            // Objects are only appended, so numbering a newcomer after the last of its class gives
            // the same numbers as renumbering the whole class after every insertion. The first
            // newcomer of a class renumbers the class once.
            std::unordered_map<std::type_index, int32_t> lastNumber;
            int32_t componentsAdded = 0;

            for (int32_t i = 1; i <= n; ++i) {
                GiveWayToClose::Check();
                if (showProgress) {
                    const int p = RoundToInt(Extended(i) / n * 100);
                    if (p != percent) host.Progress(text, percent = p, false);
                }
                const qint64 start = reader.Position();
                QString name;
                try {
                    name = reader.ReadString();
                } catch (const StreamError& e) {
                    RethrowIn(e, QStringLiteral("class name"), i, n);
                }
                // Old hardware class names will be mapped to their current classes here.
                std::unique_ptr<TBauteil> object = Registry ? Registry->Create(name) : nullptr;
                if (!object) {
                    reader.Seek(start);
                    reader.Fail(
                        QStringLiteral("Unknown class \"%1\" (object %2 of %3)").arg(name).arg(i).arg(n));
                }
                object->Sheet = this;
                object->Palette = Palette;
                // A macro block reads its inner sheet through this sheet's hooks.
                HookMacroObject(*object);
                try {
                    object->ReadRecord(reader);
                } catch (const StreamError& e) {
                    RethrowIn(e, name, i, n);
                }

                TBauteil* added = AppendObject(std::move(object));
                if (auto* component = dynamic_cast<TIOBauteil*>(added)) {
                    AddPinStubs(*component);
                    const std::type_index cls(typeid(*component));
                    if (auto it = lastNumber.find(cls); it != lastNumber.end()) {
                        Renumbered(*component, ++it->second);
                    } else {
                        RenumberClass(typeid(*component));
                        lastNumber.emplace(cls, component->Number);
                    }
                    // The reader names a nested design after the block's number whatever the
                    // block's own name.
                    if (auto* macro = dynamic_cast<TMakro*>(component);
                        macro && macro->InnerDesign && FrontPanel.NameDesign)
                        FrontPanel.NameDesign(
                            macro->InnerDesign,
                            QStringLiteral("Makro %1: %2").arg(macro->Number).arg(macro->MacroName.str()));
                    ++componentsAdded;
                    try {
                        host.OnNeuesBauteil(*this, *component, reader, reader.Version());
                    } catch (const StreamError& e) {
                        RethrowIn(e, name, i, n);
                    }
                    HookComponent(*component);
                } else if (auto* label = dynamic_cast<TText*>(added)) {
                    label->OnNeuZeichnen = [this](TBauteil* sender) { InvalidateObject(*sender); };
                }
                added->SetSelected(true);
            }

            // Passing the sheet name down and creating the DDE items after every component
            // would walk the sheet once per component; the names only depend on the final
            // list, so once after the last one gives the same result.
            if (componentsAdded > 0) {
                SetSheetName(SheetName);
                CreateDdeItems();
            }

            if (reader.Version() > 39 && reader.Kind() == StreamKind::File) {
                try {
                    print = ReadPrintSettings(reader);
                } catch (const StreamError& e) {
                    throw StreamError(QStringLiteral("Print settings: %1").arg(e.message()), e.offset());
                }
            }
        }
        Print = print;
    } catch (...) {
        while (objects_.size() > before) {
            TBauteil* last = objects_.back().get();
            InvalidateObject(*last);
            DestroyObject(last);
        }
        LastSegment = lastSegment;
        if (top) host.Progress(text, percent, true);
        throw;
    }
    if (top) host.Progress(text, percent, true);
}

// ---------------------------------------------------------------- the macro record

namespace {

// Each level of nesting reads recursively; a damaged or hostile stream must not be able to
// nest deeper than any drawn project does and exhaust the stack.
constexpr int kMaxMacroDepth = 100;

int SheetDepth(const TPlatine& sheet) {
    int depth = 0;
    for (const TPlatine* s = sheet.ParentSheet; s; s = s->ParentSheet) ++depth;
    return depth;
}

// The design part of a nested design without decor elements, in the frame values a new
// design has.
void WriteEmptyDesign(ValueWriter& w) {
    w.WriteInteger(0);                                // decor elements
    w.WriteInteger(0);                                // border width
    w.WriteInteger(1);                                // bevel width
    w.WriteInteger(0);                                // inner bevel: none
    w.WriteInteger(0);                                // outer bevel: none
    w.WriteInteger(static_cast<int32_t>(clBtnFace));  // background
    w.WriteInteger(static_cast<int32_t>(clBtnFace));  // frame colour
    w.WriteBoolean(true);                             // frame colour follows the panel
    w.WriteBoolean(false);                            // background follows the panel
}

}  // namespace

void ISheetHost::OnNeuesMakro(TMakro& macro, ValueReader& reader, TPlatine& sheet) {
    auto inner = std::make_unique<TPlatine>(sheet.Host);
    inner->Registry = sheet.Registry;
    inner->CopyBuffer = sheet.CopyBuffer;
    inner->Palette = sheet.Palette;
    inner->Visible = false;
    TPlatine& s = *inner;
    macro.SetInnerSheet(std::move(inner), sheet);
    s.ReadSheet(reader);

    // The nested design: without a front panel only its frame values can be passed over.
    if (reader.ReadInteger() != 0)
        reader.Fail(QStringLiteral("Front-panel design data of macro %1 cannot be read here")
                        .arg(macro.MacroName.str()));
    if (reader.Version() >= 40) {
        for (int i = 0; i < 6; ++i) reader.ReadInteger();
        reader.ReadBoolean();
        reader.ReadBoolean();
    }

    macro.SetPinCount(s.MacroPinCount());
    for (int32_t k = 1; k <= macro.PinTotal; ++k) macro.SetPinName(k, s.MacroPinName(k));
}

void ISheetHost::OnPlaceMakroDesign(TPlatine&, TMakro& macro, const MacroDesignFrame& frame, bool withOrder,
                                    bool withPage) {
    MacroDesignFrame& d = macro.DesignFrame;
    if (withOrder) {
        d.ZOrder = frame.ZOrder;
        d.Transparent = frame.Transparent;
    }
    if (withPage) d.Page = frame.Page;
    d.Left = frame.Left;
    d.Top = frame.Top;
    d.Width = frame.Width;
    d.Height = frame.Height;
}

MacroDesignFrame ISheetHost::MakroDesignFrameOf(TPlatine&, const TMakro& macro) {
    return macro.DesignFrame;
}

void ISheetHost::OnWriteMakroDesign(TPlatine&, const TMakro&, ValueWriter& writer) {
    WriteEmptyDesign(writer);
}

void TPlatine::WriteMacroRecord(const TMakro& macro, ValueWriter& writer) {
    ISheetHost headless;
    ISheetHost& host = Host ? *Host : headless;
    const MacroDesignFrame d = host.MakroDesignFrameOf(*this, macro);
    writer.WriteInteger(-2);
    writer.WriteInteger(d.ZOrder);
    writer.WriteBoolean(d.Transparent);
    writer.WriteInteger(d.Left);
    writer.WriteInteger(d.Top);
    writer.WriteInteger(d.Width);
    writer.WriteInteger(d.Height);
    writer.WriteInteger(d.Page);
    if (TPlatine* inner = macro.InnerSheet()) {
        inner->WriteSheet(writer, false);
    } else {
        TPlatine empty;
        empty.WriteSheet(writer, false);
    }
    host.OnWriteMakroDesign(*this, macro, writer);
}

void TPlatine::ReadMacroRecord(TMakro& macro, ValueReader& reader) {
    ISheetHost headless;
    ISheetHost& host = Host ? *Host : headless;
    if (SheetDepth(*this) >= kMaxMacroDepth)
        reader.Fail(QStringLiteral("Macros nested more than %1 deep").arg(kMaxMacroDepth));

    // Three forms: marker -2 (with page), marker -1 (without), and the oldest without a
    // marker, which holds only the design's place.
    MacroDesignFrame d;
    const int32_t first = reader.ReadInteger();
    const bool marked = first == -1 || first == -2;
    if (marked) {
        d.ZOrder = reader.ReadInteger();
        d.Transparent = reader.ReadBoolean();
        d.Left = reader.ReadInteger();
    } else {
        d.Left = first;
    }
    d.Top = reader.ReadInteger();
    d.Width = reader.ReadInteger();
    d.Height = reader.ReadInteger();
    if (first == -2) d.Page = reader.ReadInteger();

    ReadInnerSheet(macro, reader);
    host.OnPlaceMakroDesign(*this, macro, d, marked, first == -2 && reader.Kind() == StreamKind::File);
}

void TPlatine::ReadInnerSheet(TMakro& macro, ValueReader& reader) {
    ISheetHost headless;
    ISheetHost& host = Host ? *Host : headless;
    host.OnNeuesMakro(macro, reader, *this);
    // An inner sheet is tidied as the main sheet is after a load, so that its nets are settled
    // and the pins its wires reach count as connected: instruments take an unconnected input
    // for an unused channel. A macro nested in it was tidied as it was read.
    if (TPlatine* inner = macro.InnerSheet()) inner->NormalizeReadSheet();
}
