// The instruments that take an unwired input for an unused channel, the y(t) recorder and the
// oscilloscope, inside a macro and inside a macro inside a macro: in the editor with the real
// front panel, after the macro came in by opening a project, by importing the macro file and by
// pasting the block, they record the value wired to them. A macro's recorder is moved and set
// up with the mouse on the macro's design, as the panel shows it while the macro is edited.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

#include "app/MacroFiles.h"
#include "components/analog/MathFunctions.h"
#include "core/model/Makro.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/SheetEditor.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Sizer.h"
#include "instruments/Oszillograph.h"
#include "instruments/Scope.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"
#include "support/PanelExamples.h"
#include "support/TestMouse.h"

namespace {

constexpr Extended kWired = 1.5L;

// A fixed value wired to the recorder's E1 and the scope's A over one trunk.
void BuildInstruments(TPlatine& sheet) {
    TBTGraf& yt = CircuitBuilder::Add<TBTGraf>(sheet, QPoint(1200, 0));
    TBT_Scope& scope = CircuitBuilder::Add<TBT_Scope>(sheet, QPoint(1200, 1200));
    const QPoint e1 = At(yt.Inputs[TBTGraf::kFirstChannel]), a = At(scope.Inputs[TBT_Scope::kA]);
    TBTFest& fixed = CircuitBuilder::Add<TBTFest>(sheet, QPoint(0, (e1.y() + a.y()) / 2));
    fixed.Value = kWired;
    const QPoint out = At(fixed.Outputs[0]);
    const int trunk = std::min(e1.x(), a.x()) - 200;
    Route(sheet, {out, QPoint(trunk, out.y())});
    Route(sheet, {e1, QPoint(trunk, e1.y()), QPoint(trunk, a.y()), a});
    sheet.NormalizeAllWires();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The first object of class T on the sheet or inside one of its macros, with its depth.
template <class T>
T* FindNested(const TPlatine& sheet, int& depth) {
    for (const auto& o : sheet.Objects())
        if (auto* t = dynamic_cast<T*>(o.get())) return t;
    for (const auto& o : sheet.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->InnerSheet()) {
            int inner = depth + 1;
            if (T* t = FindNested<T>(*m->InnerSheet(), inner)) {
                depth = inner;
                return t;
            }
        }
    return nullptr;
}

// The last object of class T on the sheet itself (not inside its macros).
template <class T>
T* OnSheet(const TPlatine& sheet) {
    T* found = nullptr;
    for (const auto& o : sheet.Objects())
        if (auto* t = dynamic_cast<T*>(o.get())) found = t;
    return found;
}

class InstrumentsInMacros : public PanelExampleTest {
protected:
    // The macro files: "depth1.mak" holds the instruments, "depth2.mak" a macro of the first.
    void WriteMacroFiles() {
        FrontPanelLink noPanel;
        TPlatine instruments;
        BuildInstruments(instruments);
        const QByteArray inner = MacroFileBytes(instruments, noPanel);
        ASSERT_NO_FATAL_FAILURE(WriteFile(MacroFile(1), inner));
        TPlatine outer;
        outer.Registry = &ProgramRegistry();
        ImportMacroBytes(inner, MacroFile(1), outer);
        ASSERT_NO_FATAL_FAILURE(WriteFile(MacroFile(2), MacroFileBytes(outer, noPanel)));
    }
    QString MacroFile(int depth) const { return Path(QStringLiteral("depth%1.mak").arg(depth)); }

    // Drops what hangs at the cursor after a paste.
    static void Drop(TPlatine& sheet) {
        ASSERT_EQ(sheet.EditMode, 3);
        sheet.Editor().MouseUp(Qt::LeftButton, {}, QPoint());
        ASSERT_EQ(sheet.EditMode, 1);
    }
};

}  // namespace

TEST_F(InstrumentsInMacros, RecordTheirWiredValueAfterALoadAnImportAndAPasteAtEveryDepth) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(WriteMacroFiles());
    TPlatine& main = w.MainSheet();
    const struct {
        const char* way;
        std::function<void(const QString& macroFile)> bring;
    } ways[] = {
        {"opened with a project",
         [&](const QString& file) {
             ASSERT_TRUE(w.ImportMacroFile(file, false, main));
             const QString project = Path(QStringLiteral("holds.prj"));
             ASSERT_TRUE(w.SaveProject(project, true));
             w.ResetProject();
             ASSERT_TRUE(w.OpenProject(project));
         }},
        {"imported and placed",
         [&](const QString& file) {
             ASSERT_TRUE(w.ImportMacroFile(file, true, main));
             ASSERT_NO_FATAL_FAILURE(Drop(main));
         }},
        {"copied into another project and pasted",
         [&](const QString& file) {
             ASSERT_TRUE(w.ImportMacroFile(file, false, main));
             w.Kopieren1Click();
             w.ResetProject();
             w.Einfgen1Click();
             ASSERT_NO_FATAL_FAILURE(Drop(main));
         }},
    };
    for (const auto& way : ways) {
        for (const int depth : {1, 2}) {
            SCOPED_TRACE(testing::Message() << way.way << ", depth " << depth);
            w.ResetProject();
            ASSERT_NO_FATAL_FAILURE(way.bring(MacroFile(depth)));
            int ytDepth = 0, scopeDepth = 0;
            TBTGraf* yt = FindNested<TBTGraf>(main, ytDepth);
            TBT_Scope* scope = FindNested<TBT_Scope>(main, scopeDepth);
            ASSERT_TRUE(yt && scope && scope->Window);
            ASSERT_EQ(ytDepth, depth);
            ASSERT_EQ(scopeDepth, depth);
            TOscillograph& o = *scope->Window;
            o.SetTriggerIndex(0);  // free run
            o.CB_TimeBase->setCurrentIndex(0);
            o.Samples[0].fill(0);

            w.StartSimulation();
            ASSERT_TRUE(SimRunning);
            auto& recorder = ElementOf<TFPGraf>(*yt);
            recorder.ToolbarClick(1);  // "REC"
            const bool recorded = ProcessEventsUntil(
                [&] { return recorder.SampleLists[0].size() >= 5 && o.ChannelAOn && o.SweepPos > 5; });
            // A stop empties both.
            const std::deque<ChartPoint> e1 = recorder.SampleLists[0];
            const bool e2Empty = recorder.SampleLists[1].empty();
            const bool aOn = o.ChannelAOn, bOn = o.ChannelBOn;
            const float first = o.Samples[0][0];
            w.SB_StopClick();
            ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
            EXPECT_TRUE(recorded) << e1.size() << " samples on E1";
            for (const ChartPoint& s : e1) EXPECT_EQ(s.Y, double(kWired));
            EXPECT_TRUE(e2Empty) << "E2 is not wired";
            EXPECT_TRUE(aOn);
            EXPECT_FALSE(bOn);
            EXPECT_EQ(first, float(kWired));
        }
    }
}

// "Makro bearbeiten" shows the macro's design on the panel, and the mouse edits it there: a
// macro imported into the macro, which lands right over the outer macro's recorder, is dragged
// off it as one group; the recorder is then dragged and its properties opened by a double-click.
// Saved from the main sheet and opened again, the project keeps the places and the new range.
TEST_F(InstrumentsInMacros, AMacrosDesignIsEditedWithTheMouseWhileTheMacroIsEdited) {
    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(WriteMacroFiles());
    TPlatine& main = w.MainSheet();
    ScriptedHost host;
    // The grid and the property dialog go back as they were however the test ends.
    struct Restore {
        int grid = GridStep;
        ~Restore() {
            SetSharedPropertyDialog(nullptr);
            GridStep = grid;
        }
    } restore;
    GridStep = 16;
    SetSharedPropertyDialog(&host);
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        for (const auto& row : page.Rows())
            if (auto* range = dynamic_cast<TRangeProp*>(row.get())) {
                range->SetTexts(QStringLiteral("0"), QStringLiteral("5"));
                return mrOk;
            }
        return mrCancel;
    };

    ASSERT_TRUE(w.ImportMacroFile(MacroFile(1), false, main));
    TMakro* outer = OnSheet<TMakro>(main);
    ASSERT_TRUE(outer && outer->Selected);
    w.Bearbeiten2Click();
    ASSERT_EQ(w.CurrentSheet(), outer->InnerSheet());
    TFrontplatte& panel = static_cast<PanelLink&>(w.FrontPanel()).Window();
    TDesign* shown = outer->InnerDesign;
    ASSERT_EQ(panel.CurrentDesign(), shown);
    ASSERT_TRUE(w.ImportMacroFile(MacroFile(1), false, *outer->InnerSheet()));
    TMakro* nested = OnSheet<TMakro>(*outer->InnerSheet());
    TBTGraf* yt = OnSheet<TBTGraf>(*outer->InnerSheet());
    ASSERT_TRUE(nested && nested->InnerDesign && yt);
    TDesign* group = nested->InnerDesign;
    auto& recorder = ElementOf<TFPGraf>(*yt);
    // The import selected the new block, and so its design on the panel; deselected on the
    // sheet, the design stands in the outer macro's design again.
    EXPECT_TRUE(shown->IsSelected(group));
    outer->InnerSheet()->SelectAll(false);
    ASSERT_EQ(group->parentWidget(), shown);
    panel.setGeometry(40, 40, 1200, 1600);
    panel.show();
    ProcessEventsFor(50);

    const QRect recorderAt = shown->ElementRect(&recorder);
    group->move(recorderAt.topLeft());
    const auto at = [&](QPoint p) { return shown->mapTo(&panel, p); };
    // A spot where a press reaches the element (the scope may cover part of the recorder).
    const auto spotOf = [&](const TFP_Element* e) {
        const QRect r = shown->ElementRect(e);
        for (int y = r.top() + 8; y < r.bottom() - 8; y += 8)
            for (int x = r.left() + 8; x < r.right() - 8; x += 8)
                if (shown->ElementAt({x, y}) == shown->IndexOfElement(e)) return QPoint(x, y);
        ADD_FAILURE() << "no spot reaches the element";
        return r.center();
    };
    TestMouse mouse(&panel);
    // A press that selects hands the rest of the press to the new frame, whose drag starts at
    // the first move: one pixel down first, then the whole way.
    const auto selectAndDrag = [&](QPoint from, QPoint to) {
        mouse.Press(at(from));
        mouse.Move(at(from + QPoint(0, 1)));
        mouse.Move(at(to + QPoint(0, 1)));
        mouse.Release(at(to + QPoint(0, 1)));
    };
    // Down by whole grid steps until it lies below the recorder.
    const int down = (recorderAt.height() / 16 + 2) * 16;
    ASSERT_LE(recorderAt.top() + down + group->height(), shown->height()) << "the panel is too small";
    const QPoint onGroup = spotOf(group);
    EXPECT_TRUE(recorderAt.contains(onGroup)) << "the imported macro covers the recorder";
    selectAndDrag(onGroup, onGroup + QPoint(0, down));
    ASSERT_EQ(shown->Selection.size(), 1u);
    EXPECT_EQ(shown->Selection[0]->Element(), group) << "the imported macro is one element";
    EXPECT_TRUE(group->Selection.empty());
    const QRect groupAt = shown->ElementRect(group);
    EXPECT_EQ(groupAt.topLeft(), recorderAt.topLeft() + QPoint(0, down));
    EXPECT_FALSE(groupAt.intersects(recorderAt));
    EXPECT_EQ(shown->ElementRect(&recorder), recorderAt);

    const QPoint onRecorder = spotOf(&recorder);
    selectAndDrag(onRecorder, onRecorder + QPoint(32, 0));
    const QRect movedTo = recorderAt.translated(32, 0);
    EXPECT_EQ(shown->ElementRect(&recorder), movedTo);
    // Moved under the scope placed after it: brought to the front, as the designer's menu does.
    shown->BringSelectionToFront();
    mouse.DoubleClick(at(spotOf(&recorder)));
    EXPECT_EQ(host.Showings, 1);
    EXPECT_EQ(recorder.yRangeHigh, 5);

    // Saved from the main sheet, opened again.
    w.TabSetChange(0);
    const QString project = Path(QStringLiteral("edited.prj"));
    ASSERT_TRUE(w.SaveProject(project, true));
    w.ResetProject();
    ASSERT_TRUE(w.OpenProject(project));
    outer = OnSheet<TMakro>(main);
    ASSERT_TRUE(outer && outer->InnerSheet() && outer->InnerDesign);
    nested = OnSheet<TMakro>(*outer->InnerSheet());
    yt = OnSheet<TBTGraf>(*outer->InnerSheet());
    ASSERT_TRUE(nested && nested->InnerDesign && yt);
    auto& reopened = ElementOf<TFPGraf>(*yt);
    EXPECT_EQ(outer->InnerDesign->ElementRect(&reopened), movedTo);
    EXPECT_EQ(reopened.yRangeLow, 0);
    EXPECT_EQ(reopened.yRangeHigh, 5);
    EXPECT_EQ(outer->InnerDesign->ElementRect(nested->InnerDesign), groupAt);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// "Macro in macro.prj" (tests/e2e/fixtures): a macro holding a y(t) recorder, with the same
// macro imported into it, as a user does after "Makro bearbeiten": the inner macro's design
// lies right over the outer macro's recorder, where the import put it. The whole-program case
// moves both apart with the real mouse and changes the recorder's range; it clicks where this
// test finds the elements.
TEST_F(InstrumentsInMacros, MacroInMacroFixtureIsWhatTheGeneratorWritesWithTheInnerDesignOverTheRecorder) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    TPlatine recorderOnly;
    CircuitBuilder::Add<TBTGraf>(recorderOnly, QPoint(1200, 0));
    FrontPanelLink noPanel;
    const QString macroFile = Path(QStringLiteral("REC.mak"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(macroFile, MacroFileBytes(recorderOnly, noPanel)));
    const auto dress = [&](MainWindow& window) {
        TPlatine& main = window.MainSheet();
        ASSERT_TRUE(window.ImportMacroFile(macroFile, false, main));
        TMakro* outer = OnSheet<TMakro>(main);
        ASSERT_TRUE(outer);
        window.Bearbeiten2Click();
        ASSERT_TRUE(window.ImportMacroFile(macroFile, false, *outer->InnerSheet()));
        outer->InnerSheet()->SelectAll(false);
        window.TabSetChange(0);
        main.SelectAll(false);
        TMakro* nested = OnSheet<TMakro>(*outer->InnerSheet());
        ASSERT_TRUE(nested && nested->InnerDesign);
        // The places an import gives in a fresh program, set as such: where an import puts a
        // new element depends on what the process placed before.
        ElementOf<TFPGraf>(*OnSheet<TBTGraf>(*outer->InnerSheet())).setGeometry(96, 32, 320, 192);
        ElementOf<TFPGraf>(*OnSheet<TBTGraf>(*nested->InnerSheet())).setGeometry(160, 32, 320, 192);
        nested->InnerDesign->setGeometry(0, 0, 492, 236);
        outer->InnerDesign->resize(428, 236);
        // Tall enough to take the inner design below the recorder; on the screen's right, over
        // the editor's right edge.
        PlacePanelWindow(window, QStringLiteral("Makro im Makro"), QSize(680, 640));
        TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
        panel.move(600, 40);
        panel.Options.AutoSave = false;
    };
    ASSERT_NO_FATAL_FAILURE(ExpectShippedAsGenerated(
        w, "Macro in macro.prj", [](TPlatine&) {}, dress, Path(QStringLiteral("macro.prj")),
        E2eFixtureFolder()));
    TMakro* outer = OnSheet<TMakro>(w.MainSheet());
    ASSERT_TRUE(outer && outer->InnerSheet() && outer->InnerDesign);
    TMakro* nested = OnSheet<TMakro>(*outer->InnerSheet());
    TBTGraf* yt = OnSheet<TBTGraf>(*outer->InnerSheet());
    ASSERT_TRUE(nested && nested->InnerDesign && yt);
    auto& recorder = ElementOf<TFPGraf>(*yt);
    // Where the case's mouse goes: the inner design covers the recorder whole.
    const QRect recorderAt = outer->InnerDesign->ElementRect(&recorder);
    const QRect groupAt = outer->InnerDesign->ElementRect(nested->InnerDesign);
    EXPECT_EQ(recorderAt, QRect(96, 32, 320, 192));
    EXPECT_EQ(groupAt, QRect(0, 0, 492, 236));
    EXPECT_EQ(recorder.yRangeHigh, 10);
}
