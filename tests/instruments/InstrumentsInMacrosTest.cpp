// The instruments that take an unwired input for an unused channel, the y(t) recorder and the
// oscilloscope, inside a macro and inside a macro inside a macro: in the editor with the real
// front panel, after the macro came in by opening a project, by importing the macro file and by
// pasting the block, they record the value wired to them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

#include "app/MacroFiles.h"
#include "components/analog/MathFunctions.h"
#include "core/model/Makro.h"
#include "core/sheet/SheetEditor.h"
#include "instruments/Oszillograph.h"
#include "instruments/Scope.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"
#include "support/PanelExamples.h"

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
                [&] { return recorder.SampleLists[0].size() >= 5 && o.ChannelAOn && o.SweepPos > 5; }, 5000);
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
