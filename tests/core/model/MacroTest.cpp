// Macro blocks and macro pins: block pins from the macro pins inside, names and captions, the
// macro record in all its forms, and the block's symbol.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"

namespace {

using CB = CircuitBuilder;

// Maps the class names found in a stream to the types to create. It is built on first use and
// lives until the program ends, so sheets can hold its address. The probe class is added because
// the test sheets contain probes, which could not be read back otherwise.
const ClassRegistry& Registry() {
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerCoreClasses(r);
        r.Register<Probe>(QStringLiteral("TProbe"));
        return r;
    }();
    return registry;
}

// Answers property dialogs from a script instead of a user. The destructor clears the shared
// pointer before the host member is destroyed, so no dialog can reach a dead host. Tests create it
// first, so that it outlives the objects whose dialogs they open.
struct SharedDialog {
    ScriptedHost host;
    SharedDialog() {
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    ~SharedDialog() { SetSharedPropertyDialog(nullptr); }
};

QStringList PinNames(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names;
}

// ---------------------------------------------------------------- pins and names

TEST(Macro, BlockPinsComeFromTheMacroPinsInsideAndFollowTheirNames) {
    SharedDialog d;
    TPlatine top;
    auto m = CB::AddMacro(top, 3, {0, 0});
    // Three macro pins give four block pins, because both sides get half the number rounded up. P1
    // and P2 become inputs, P3 the first output, and the spare second output has no name.
    EXPECT_EQ(m.Block->PinTotal, 4);
    EXPECT_EQ(PinNames(m.Block->Inputs), (QStringList{"P1", "P2"}));
    EXPECT_EQ(PinNames(m.Block->Outputs), (QStringList{"P3", ""}));
    EXPECT_EQ(m.Pins[0]->Inputs[0].Name(), "");  // a macro pin's own pin has no name

    // The script runs when ShowProperties opens the page, and its return value becomes the
    // dialog's result. The row is found by its translated label, so the lookup follows the
    // language in use.
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        auto& row = page.Get<TEditProp>(Translate(QStringLiteral("Bezeichnung")));
        EXPECT_EQ(row.MaxLength, TBTPin::kMaxNameLength);
        row.Text = QStringLiteral("Start");
        return mrOk;
    };
    EXPECT_EQ(m.Pins[1]->ShowProperties(), mrOk);
    EXPECT_EQ(m.Pins[1]->PinName, QStringLiteral("Start"));
    // Macro pin 1 is the block's second input. Its new name must reach the block without the sheet
    // being rebuilt or read again.
    EXPECT_EQ(m.Block->Inputs[1].Name(), "Start");  // at once

    m.Block->SetPinCount(0);
    EXPECT_EQ(m.Block->InputCount + m.Block->OutputCount, 0);
    // Five is odd, so each side again gets the rounded-up half, three pins, and the block ends up
    // with six.
    m.Block->SetPinCount(5);
    EXPECT_EQ(m.Block->InputCount, 3);
    EXPECT_EQ(m.Block->OutputCount, 3);
}

TEST(Macro, NamesAreCutWhenReadAndEditedInTheDialog) {
    SharedDialog d;
    TMakro macro;
    TBTPin pin;
    ValueWriter w(StreamKind::Memory);
    // The records are put together by hand from the base class part and the name, so that names
    // longer than the limits get into the stream.
    macro.TIOBauteil::SaveToStream(w);
    w.WriteString(QStringLiteral("Zwoelf_Zchn"));  // 11 characters
    pin.TGrundBT::SaveToStream(w);
    w.WriteString(QStringLiteral("Sieben7"));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    TMakro readMacro;
    TBTPin readPin;
    readMacro.ReadRecord(r);
    readPin.ReadRecord(r);
    // A macro name keeps 10 characters and a pin name 5: the 11 of "Zwoelf_Zchn" lose the last
    // one, and "Sieben7" becomes "Siebe".
    EXPECT_EQ(readMacro.MacroName, QStringLiteral("Zwoelf_Zch"));
    EXPECT_EQ(readPin.PinName, QStringLiteral("Siebe"));
    // Cutting shortens only the stored name; the whole string must still be consumed. Otherwise
    // the pin record would start at the wrong place and bytes would be left over.
    EXPECT_TRUE(r.AtEnd());

    int renamed = 0;
    // Counts the announcements, which are expected even when the dialog is cancelled, so a
    // listener cannot take the call as proof of a changed name.
    macro.OnNameChanged = [&](TMakro*) { ++renamed; };
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.HelpContext, 13010);
        page.Get<TEditProp>(Translate(QStringLiteral("Bezeichnung"))).Text = QStringLiteral("Regler_mit_PID");
        return mrCancel;
    };
    EXPECT_EQ(macro.ShowProperties(), mrCancel);
    EXPECT_TRUE(macro.MacroName.isEmpty());  // cancelled: unchanged, and still announced
    EXPECT_EQ(renamed, 1);
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(Translate(QStringLiteral("Bezeichnung"))).Text = QStringLiteral("Regler_mit_PID");
        return mrOk;
    };
    macro.ShowProperties();
    // The script writes 14 characters straight into the row, and the first 10 are kept.
    EXPECT_EQ(macro.MacroName, QStringLiteral("Regler_mit"));
}

// Without a name of its own a macro uses the word for it in the current language, and its hint
// then ends right after the "\r". With a name, the name replaces the caption and also follows the
// "\r".
TEST(Macro, CaptionsAndHintsByLanguage) {
    struct Case {
        uint8_t language;
        const char* macroName;
        const char* caption;
        const char* hint;
        const char* pinCaption;
    };
    const Case cases[] = {
        {0, "", "Makro", "Makro 1\r", "Pin (Makros)"},
        {1, "", "Macro", "Macro 1\r", "Macro pin"},
        {2, "", "Macro", "Macro 1\r", "Broche macro"},
        {0, "Timer", "Timer", "Timer 1\rTimer", "Pin (Makros)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The language is a global index, set before the objects are created so that texts taken
        // in the constructor would follow it as well.
        LanguageIndex = c.language;
        TMakro macro;
        macro.MacroName = QString::fromUtf8(c.macroName);
        macro.SetNumber(1);
        EXPECT_EQ(macro.GetDefaultCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(macro.GetHint(), QString::fromUtf8(c.hint));
        TBTPin pin;
        EXPECT_EQ(pin.GetDefaultCaption(), QString::fromUtf8(c.pinCaption));
    }
    // Puts the language back, since the checks below expect the German caption and the loop ended
    // with whatever its last case had set.
    ResetGlobals();
    auto pin = MakeObject<TBTPin>();
    pin->SetNumber(2);
    pin->PinName = QStringLiteral("Takt");
    EXPECT_EQ(pin->GetHint(), "Pin 2\rPin (Makros)\rTakt");
    EXPECT_EQ(pin->HelpContext, 18520);
    EXPECT_EQ(pin->OutputCount, 0);
}

// ---------------------------------------------------------------- the macro record

// A top sheet with a macro "Outer" holding a probe, two macro pins, wires and a macro "Inner".
void BuildNested(TPlatine& top) {
    CB::AddProbe(top, "A", {0, 0});
    auto outer = CB::AddMacro(top, 2, {2000, 0}, QStringLiteral("Outer"));
    // The values are z-order 3, transparent, left 10, top 20, width 300, height 200 and page 2.
    // They differ from one another, so a swapped pair would show up after reading.
    outer.Block->DesignFrame = {3, true, 10, 20, 300, 200, 2};
    // Set only to tell the two stream kinds apart: it must survive in a file and be lost in
    // memory.
    outer.Inner->Print.Headline = QStringLiteral("inside");
    Probe& p = CB::AddProbe(*outer.Inner, "B", {1000, 0});
    CB::Wire(*outer.Inner, CB::InnerPin(outer, 1), p.Inputs[0]);
    auto inner = CB::AddMacro(*outer.Inner, 1, {2000, 0}, QStringLiteral("Inner"));
    CB::AddProbe(*inner.Inner, "C", {1000, 0});
    top.SelectAll(false);
}

// Returns the raw bytes, so that two sheets can be compared through what they write, without
// naming each field.
QByteArray Write(TPlatine& sheet, StreamKind kind) {
    ValueWriter w(kind);
    sheet.WriteSheet(w, false);
    return w.Data();
}

// Gives access to the page of the first macro lying directly on the sheet. The reference stays
// valid while that macro exists. It throws if there is none, so callers need no null check.
int32_t& outerPage(TPlatine& sheet) {
    for (const auto& o : sheet.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get())) return m->DesignFrame.Page;
    throw std::logic_error("no macro");
}

TEST(MacroRecord, ANestedMacroReadsBackAsItWasWritten) {
    for (const StreamKind kind : {StreamKind::File, StreamKind::Memory}) {
        SCOPED_TRACE(kind == StreamKind::File ? "file" : "memory");
        TPlatine top;
        BuildNested(top);
        const QByteArray bytes = Write(top, kind);

        TPlatine read;
        // The registry has to be set before reading, because the objects are created from the
        // class names in the stream.
        read.Registry = &Registry();
        ValueReader r(bytes, kind, kFormatVersion);
        read.ReadSheet(r);
        EXPECT_TRUE(r.AtEnd());
        // A memory stream does not carry the design's page back: written again it has page 0.
        outerPage(read) = 2;
        // Compared as hex text with spaces, so a mismatch prints readable bytes.
        EXPECT_EQ(Write(read, kind).toHex(' '), bytes.toHex(' '));

        TMakro* outer = nullptr;
        for (const auto& o : read.Objects())
            if (auto* m = dynamic_cast<TMakro*>(o.get())) outer = m;
        ASSERT_TRUE(outer && outer->InnerSheet());
        TPlatine& inside = *outer->InnerSheet();
        EXPECT_EQ(outer->MacroName, QStringLiteral("Outer"));
        // A macro block belongs to the sheet it lies on but keeps its inner sheet in Sheet.
        // Reading has to restore this link as well as the ones back from the inner sheet to the
        // block and to the sheet above.
        EXPECT_EQ(outer->Sheet, &inside);
        EXPECT_EQ(inside.OwnerMacro, outer);
        EXPECT_EQ(inside.ParentSheet, &read);
        EXPECT_EQ(PinNames(outer->Inputs), QStringList{"P1"});
        EXPECT_EQ(PinNames(outer->Outputs), QStringList{"P2"});
        EXPECT_EQ(outer->DesignFrame.ZOrder, 3);
        EXPECT_EQ(outer->DesignFrame.Width, 300);
        // The page number and an inner sheet's print settings travel in files only.
        EXPECT_EQ(outer->DesignFrame.Height, 200);
        EXPECT_EQ(inside.Print.Headline, kind == StreamKind::File ? "inside" : "");

        TMakro* nested = nullptr;
        for (const auto& o : inside.Objects())
            if (auto* m = dynamic_cast<TMakro*>(o.get())) nested = m;
        ASSERT_TRUE(nested && nested->InnerSheet());
        // Two levels down, TopSheet still means the outermost sheet, while ParentSheet is only one
        // level up. The two differ first at this depth, so only a nested macro can prove them.
        EXPECT_EQ(nested->InnerSheet()->TopSheet, &read);
        EXPECT_EQ(nested->InnerSheet()->ParentSheet, &inside);
        EXPECT_FALSE(nested->InnerSheet()->Visible);
    }
}

// Inner sheets are read as files are opened: their wiring tidied as a whole, at every depth.
TEST(MacroRecord, EveryInnerSheetReadIsTidiedAsAWhole) {
    TPlatine top;
    auto outer = CB::AddMacro(top, 1, {}, QStringLiteral("Outer"));
    auto inner = CB::AddMacro(*outer.Inner, 1, {2000, 0}, QStringLiteral("Inner"));
    // Two wires of each inner sheet run along each other, as a file may hold them.
    for (TPlatine* sheet : {outer.Inner, inner.Inner}) {
        // The wires cover x 0 to 100 and x 50 to 150 at the same height. They overlap from 50 to
        // 100, so tidying must leave a single wire from 0 to 150.
        CB::Wire(*sheet, QPoint(0, 1000), QPoint(100, 1000));
        CB::Wire(*sheet, QPoint(50, 1000), QPoint(150, 1000));
    }
    const QByteArray bytes = Write(top, StreamKind::File);

    TPlatine read;
    read.Registry = &Registry();
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    read.ReadSheet(r);
    std::vector<TPlatine*> sheets;
    // Walks down one macro per level and stops at the sheet that holds none. The top sheet is not
    // collected, so two nested macros give two sheets.
    for (TPlatine* sheet = &read;;) {
        TMakro* macro = nullptr;
        for (const auto& o : sheet->Objects())
            if (auto* m = dynamic_cast<TMakro*>(o.get())) macro = m;
        if (!macro) break;
        sheet = macro->InnerSheet();
        sheets.push_back(sheet);
    }
    ASSERT_EQ(sheets.size(), 2u);
    for (TPlatine* sheet : sheets) {
        std::vector<std::pair<QPoint, QPoint>> wires;
        for (const auto& o : sheet->Objects())
            if (auto* s = dynamic_cast<const TSegment*>(o.get()); s && !s->IsStub())
                wires.emplace_back(s->StartPoint, s->EndPoint);
        EXPECT_EQ(wires, (std::vector<std::pair<QPoint, QPoint>>{{QPoint(0, 1000), QPoint(150, 1000)}}));
        // The tidying must not leave the wires it worked on selected.
        EXPECT_EQ(sheet->SelectedCount(), 0);
    }
}

TEST(MacroRecord, TheRecordFollowsTheBlocksOwnFields) {
    TPlatine top;
    auto m = CB::AddMacro(top, 0, {0, 0});
    m.Block->DesignFrame = {3, true, 10, 20, 30, 40, 2};
    ValueWriter own(StreamKind::Memory);
    // Calls the base class version by name to get only the part before the macro's own data.
    // Followed by the name, it must be an exact prefix of the full record.
    m.Block->TIOBauteil::SaveToStream(own);
    own.WriteString(m.Block->MacroName);
    ValueWriter all(StreamKind::Memory);
    m.Block->SaveToStream(all);
    ASSERT_TRUE(all.Data().startsWith(own.Data()));
    // Marker -2, z-order, transparent, left, top, width, height, page, then the inner sheet.
    EXPECT_EQ(all.Data().mid(own.Data().size(), 19).toHex(' '),
              "02 fe 02 03 09 02 0a 02 14 02 1e 02 28 02 02 02 00 02 00");
}

// The stream of one macro block with an empty inner sheet, the record in a given form.
QByteArray MacroStream(StreamKind kind, const std::function<void(ValueWriter&)>& form, int decor = 0) {
    ValueWriter w(kind);
    // One object follows, and its class name leads the record, as a sheet's stream has it.
    w.WriteInteger(1);
    w.WriteString(QStringLiteral("TMakro"));
    TMakro macro;
    macro.MacroName = QStringLiteral("Alt");
    // The macro's own SaveToStream is not used, since it would write the current form of the
    // frame; the form function supplies that part instead.
    macro.TIOBauteil::SaveToStream(w);
    w.WriteString(macro.MacroName);
    form(w);
    TPlatine().WriteSheet(w, false);
    if (decor) {
        // A count other than zero announces decor elements. None are written after it, because
        // reading is expected to stop at the count.
        w.WriteInteger(decor);
    } else {
        TPlatine sheet;
        // The plain ISheetHost writes the design as it looks without a front panel, so the normal
        // case stays in step with what the program itself writes.
        ISheetHost().OnWriteMakroDesign(sheet, macro, w);
    }
    w.WriteBoolean(false);  // no front element
    if (kind == StreamKind::File) {
        // The top sheet's print settings: those of an empty sheet part after its count.
        ValueWriter trailer(StreamKind::File);
        TPlatine().WriteSheet(trailer, false);
        // The empty sheet begins with its object count 0, which takes two bytes. Skipping them
        // leaves the print settings, which a file has at its end and a memory stream does not.
        w.WriteRaw(trailer.Data().mid(2));
    }
    return w.Data();
}

TEST(MacroRecord, OlderFormsAreRead) {
    struct Case {
        const char* name;
        StreamKind kind;
        std::function<void(ValueWriter&)> form;
        MacroDesignFrame expect;
    };
    const Case cases[] = {
        {"marker -2, file",
         StreamKind::File,
         [](ValueWriter& w) {
             w.WriteInteger(-2);
             w.WriteInteger(5);
             w.WriteBoolean(true);
             for (int32_t i : {1, 2, 3, 4, 6}) w.WriteInteger(i);
         },
         {5, true, 1, 2, 3, 4, 6}},
        {"marker -2, memory: no page",
         StreamKind::Memory,
         [](ValueWriter& w) {
             // Writes the same values as the file case, page 6 included. A memory reader has to
             // consume the page but leave the field at 0.
             w.WriteInteger(-2);
             w.WriteInteger(5);
             w.WriteBoolean(true);
             for (int32_t i : {1, 2, 3, 4, 6}) w.WriteInteger(i);
         },
         {5, true, 1, 2, 3, 4, 0}},
        {"marker -1: no page",
         StreamKind::Memory,
         [](ValueWriter& w) {
             // This form ends after the height. A reader expecting a page here would take the
             // first bytes of the inner sheet for it.
             w.WriteInteger(-1);
             w.WriteInteger(5);
             w.WriteBoolean(true);
             for (int32_t i : {1, 2, 3, 4}) w.WriteInteger(i);
         },
         {5, true, 1, 2, 3, 4, 0}},
        {"no marker: the place only",
         StreamKind::Memory,
         [](ValueWriter& w) {
             // The first integer is already the left edge, 7, and not a negative marker. Z-order,
             // transparency and page keep their defaults.
             for (int32_t i : {7, 8, 9, 10}) w.WriteInteger(i);
         },
         {0, false, 7, 8, 9, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = MacroStream(c.kind, c.form);
        TPlatine top;
        top.Registry = &Registry();
        ValueReader r(bytes, c.kind, kFormatVersion);
        top.ReadSheet(r);
        // Shows that each form is consumed to the exact byte, including the inner sheet and the
        // design that follow the frame.
        EXPECT_TRUE(r.AtEnd());
        ASSERT_EQ(top.ObjectCount(), 1);  // no macro pins inside: a block without pins
        auto* m = dynamic_cast<TMakro*>(top.Objects()[0].get());
        ASSERT_TRUE(m && m->InnerSheet());
        const MacroDesignFrame& d = m->DesignFrame;
        // Compared as one list, so a failure shows all the fields at once and a shift between them
        // is easy to see.
        EXPECT_EQ((std::vector<int32_t>{d.ZOrder, d.Left, d.Top, d.Width, d.Height, d.Page}),
                  (std::vector<int32_t>{c.expect.ZOrder, c.expect.Left, c.expect.Top, c.expect.Width,
                                        c.expect.Height, c.expect.Page}));
        EXPECT_EQ(d.Transparent, c.expect.Transparent);
        EXPECT_EQ(m->PinTotal, 0);  // no macro pins inside
    }
}

TEST(MacroRecord, StreamsThatCannotBeReadLeaveTheSheetAsItWas) {
    // Decor elements of the nested design need the front panel.
    {
        const QByteArray bytes = MacroStream(
            StreamKind::Memory,
            [](ValueWriter& w) {
                for (int32_t i : {7, 8, 9, 10}) w.WriteInteger(i);
            },
            1);
        TPlatine top;
        top.Registry = &Registry();
        ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(top.ReadSheet(r), StreamError);
        // The block had been partly read when the error came; nothing of it may remain on the
        // sheet.
        EXPECT_EQ(top.ObjectCount(), 0);
    }
    // Macros nested deeper than any drawing does would exhaust the stack.
    for (const auto& [depth, readable] : {std::pair{20, true}, std::pair{101, false}}) {
        SCOPED_TRACE(depth);
        TPlatine top;
        TPlatine* sheet = &top;
        // Each new block goes on the inner sheet of the one before, so the loop builds a single
        // chain with one object per sheet.
        for (int i = 0; i < depth; ++i) sheet = CB::AddMacro(*sheet, 0, {0, 0}).Inner;
        const QByteArray bytes = Write(top, StreamKind::Memory);
        TPlatine read;
        read.Registry = &Registry();
        ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
        if (readable) {
            read.ReadSheet(r);
            // Only the outermost block lies on the top sheet; the other 19 are inside it.
            EXPECT_EQ(read.ObjectCount(), 1);
        } else {
            try {
                read.ReadSheet(r);
                // Reached only if the read succeeded, which would otherwise pass unnoticed because
                // the checks are in the handler.
                ADD_FAILURE() << "read";
            } catch (const StreamError& e) {
                // The path counts 101 blocks as the outermost, 99 between and the innermost.
                EXPECT_TRUE(e.message().contains("nested")) << e.message().toStdString();
                // The object path is named once: the outermost and innermost block and the
                // count between, not one prefix per level.
                EXPECT_TRUE(e.message().startsWith("TMakro (object 1 of 1): (99 levels between): TMakro (object 1 "
                                                   "of 1): "))
                    << e.message().toStdString();
                // One prefix has 24 characters, so naming all 101 levels would take more than
                // 2400.
                EXPECT_LT(e.message().size(), 200) << e.message().toStdString();
            }
            EXPECT_EQ(read.ObjectCount(), 0);
        }
    }
}

// ---------------------------------------------------------------- the symbol

TEST(MacroPaint, TheBodyIsBlackWithANotchOnTopOrBelowWhenMirrored) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        TMakro macro;
        macro.DesignatorPrefix = "";  // no text over the body
        // MoveBy takes an offset, so the current position is subtracted to land at (100,100)
        // wherever a new macro starts.
        macro.MoveBy(QPoint(100, 100) - QPoint(macro.X, macro.Y));
        macro.SetMirrored(mirrored);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter is confined to this block, so that it has finished with the image before
            // the pixels are read.
            QPainter p(&image);
            macro.Paint(p);
        }
        // Body 100..200 x 100..180; the notch is 40 wide and 20 deep at the middle.
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // The middle of the body lies outside the notch in both orientations and is always black.
        EXPECT_EQ(image.pixel(150, 140), black);
        // The notch covers x 130 to 170 and y 100 to 120, so this point lies inside it. Mirrored,
        // it covers y 160 to 180 instead, and the point at y 170 is the white one.
        EXPECT_EQ(image.pixel(150, 110), mirrored ? black : white);
        EXPECT_EQ(image.pixel(150, 170), mirrored ? white : black);
        // The pins: silver while unconnected, 40 units long.
        EXPECT_EQ(image.pixel(mirrored ? 230 : 70, 140), qRgb(192, 192, 192));
    }
}

}  // namespace
