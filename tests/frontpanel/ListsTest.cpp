// The selection list and the settings list: the bit outputs the entry count asks for, the
// outputs written only when the choice changed, the hotkeys at both ends, the records and state
// keys; the settings files of the project folder in any letter case, loaded by a click with the
// panel window keeping its place, the empty selection after leaving the list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Lists.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/PanelSettings.h"
#include "frontpanel/RecordBytes.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

using ListsTest = OperatorTest;

// Numbering starts at 0, so an entry's text names its own index and the tests can derive one from
// the other.
QStringList Entries(int n) {
    QStringList items;
    for (int i = 0; i < n; ++i) items << QStringLiteral("Eintrag %1").arg(i);
    return items;
}

// The names keep the pin order, so one comparison covers the number of outputs, their names and
// their sequence.
QStringList OutputNames(const TIOBauteil& c) {
    QStringList names;
    for (const TBauteilPin& p : c.Outputs) names << p.Name();
    return names;
}

// A selection list component paired with its element.
struct SelectionPair {
    ComponentBench bench{QStringLiteral("TBTAuswahlliste")};
    std::unique_ptr<TAuswahlliste> list;
    // The element is created by class name through the registry, as a panel would do it, and its
    // ownership then moves to the typed pointer. The cast gives null if the registry returns
    // another class.
    SelectionPair() {
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(QStringLiteral("TAuswahlliste"), nullptr));
        list.reset(qobject_cast<TAuswahlliste*>(e.release()));
        bench.C().SetFrontElement(list.get());
        bench.C().BindFrontElement(*list);
    }
    // The component must let go of the element first: members are destroyed in reverse order, so
    // the list is gone before the bench that still holds the component.
    ~SelectionPair() { bench.C().SetFrontElement(nullptr); }
    TBTAuswahlliste& C() { return bench.As<TBTAuswahlliste>(); }
};

// The project folder for one test, restored afterwards.
struct ProjectFolderScope {
    QTemporaryDir dir;
    // This initialiser runs before the constructor body redirects the global, so it holds the
    // folder that was set before the test. The destructor puts it back before the temporary folder
    // is deleted.
    QString saved = ProjectFolder;
    ProjectFolderScope() { ProjectFolder = dir.path(); }
    ~ProjectFolderScope() { ProjectFolder = saved; }
    void Write(const QString& name, const QByteArray& text) const {
        QFile f(dir.filePath(name));
        // In a helper, ASSERT only leaves the helper. The test is marked as failed but goes on
        // running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// Sorted, so that comparisons don't depend on the order in which the folder is listed. Tests that
// need row numbers read the list widget directly.
QStringList ListNames(const TSetliste& list) {
    QStringList names;
    for (int i = 0; i < list.List().count(); ++i) names << list.List().item(i)->text();
    names.sort();
    return names;
}

}  // namespace

// ---------------------------------------------------------------- selection list

TEST_F(ListsTest, DigitalModeTakesTheFewestBitsThatNumberEveryEntry) {
    SelectionPair p;
    EXPECT_EQ(OutputNames(p.C()), QStringList({"$", "D3", "D2", "D1", "D0"})) << "at creation";
    // Sixteen entries use indices up to 15 and fit in four bits; the seventeenth has index 16 and
    // needs a fifth. Five entries need three bits, and an empty list still keeps two.
    const struct {
        int entries;
        QStringList names;
    } cases[] = {
        {0, {"$", "D1", "D0"}},
        {5, {"$", "D2", "D1", "D0"}},
        {16, {"$", "D3", "D2", "D1", "D0"}},
        {17, {"$", "D4", "D3", "D2", "D1", "D0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        // The page closes with the new entries; the component's hook adjusts the outputs.
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows())
                if (auto* memo = dynamic_cast<TMemoProp*>(row.get())) memo->SetLines(Entries(c.entries));
            return mrOk;
        };
        // The script stands in for the user: it fills the memo row and closes the page with mrOk,
        // so this call returns with the entries already taken over.
        p.list->ShowProperties();
        EXPECT_EQ(p.list->Items(), Entries(c.entries));
        EXPECT_EQ(OutputNames(p.C()), c.names);
    }

    // The component's page: analogue gives "$" and "Z"; the property hook then changes nothing.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Ausgang")).Items, QStringList({"Digital", "Analog"}));
        // Item 1 is "Analog", which replaces all the bit outputs by the single number output.
        page.Get<TComboProp>(QStringLiteral("Ausgang")).SetItemIndex(1);
        return mrOk;
    };
    EXPECT_EQ(p.C().ShowProperties(), mrOk);
    EXPECT_EQ(OutputNames(p.C()), QStringList({"$", "Z"}));
    host.Script = [](PropertyPage&, ScriptedHost&) { return mrOk; };
    // Closing the list's page with mrOk runs the hook again with 17 entries present. In analogue
    // mode it must not bring the bit outputs back.
    p.list->ShowProperties();
    EXPECT_EQ(OutputNames(p.C()), QStringList({"$", "Z"}));
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Ausgang")).ItemIndex, 1);
        page.Get<TComboProp>(QStringLiteral("Ausgang")).SetItemIndex(0);
        return mrOk;
    };
    p.C().ShowProperties();
    // Going back to digital counts the entries again: the 17 from the last case are still in the
    // list, so five bits appear instead of the four at creation.
    EXPECT_EQ(OutputNames(p.C()), QStringList({"$", "D4", "D3", "D2", "D1", "D0"}));
}

TEST_F(ListsTest, ChosenEntryDrivesItsBitsAndTextOnlyWhenItChanges) {
    SelectionPair p;
    // Ten entries use indices up to 9, binary 1001, which fits the four bit outputs the component
    // has from creation.
    p.list->SetItems(Entries(10));
    p.list->DefaultIndex = 2;
    p.list->Reset();
    p.bench.Rewire();
    p.bench.Start();
    // The rows build on each other, each starting from the selection the previous one left. The
    // writes column counts writes in that step alone: 1 for the first step and for each change, 0
    // when the same entry is picked again or a hotkey is stopped at either end. Qt emits activated
    // only for a user's choice, so the picks emit it themselves.
    const struct {
        const char* action;
        std::function<void()> act;
        int index;
        int writes;
    } steps[] = {
        {"start", [] {}, 2, 1},
        {"pick 5", [&] { p.list->Combo().setCurrentIndex(5), emit p.list->Combo().activated(5); }, 5, 1},
        {"pick 5 again", [&] { emit p.list->Combo().activated(5); }, 5, 0},
        {"= INC", [&] { p.list->HotkeyPress(laInc); }, 6, 1},
        {"= MAX", [&] { p.list->HotkeyPress(laMax); }, 9, 1},
        {"= INC on the last", [&] { p.list->HotkeyPress(laInc); }, 9, 0},
        {"= MIN", [&] { p.list->HotkeyPress(laMin); }, 0, 1},
        {"= DEC on the first", [&] { p.list->HotkeyPress(laDec); }, 0, 0},
        {"= RST", [&] { p.list->HotkeyPress(laReset); }, 2, 1},
        {"= DEC", [&] { p.list->HotkeyPress(laDec); }, 1, 1},
    };
    int before = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        s.act();
        p.bench.Step();
        EXPECT_EQ(p.list->CurrentIndex, s.index);
        EXPECT_EQ(p.bench.C().Outputs[0].GetPinText(), QStringLiteral("Eintrag %1").arg(s.index));
        int bits = 0;
        // Puts the index together again from the pins, D0 having weight 1: for entry 6, D2 and D1
        // are high, 4 + 2.
        for (int b = 0; b < 4; ++b) bits |= p.bench.High(QStringLiteral("D%1").arg(b)) << b;
        EXPECT_EQ(bits, s.index);
        // The bench's counter keeps running, so the difference to the previous step is compared.
        // Output 1 is D3, the first pin after the text output, and its writes are counted even
        // where its level stays the same.
        EXPECT_EQ(p.bench.Writes(1) - before, s.writes);
        before = p.bench.Writes(1);
    }
    // Entry 5: D2 and D0 high, D1 and D3 low.
    p.list->HotkeyPress(laMin);
    // Starting from entry 0, five increments reach entry 5, binary 0101.
    for (int i = 0; i < 5; ++i) p.list->HotkeyPress(laInc);
    p.bench.Step();
    EXPECT_TRUE(p.bench.High(QStringLiteral("D2")) && p.bench.High(QStringLiteral("D0")));
    EXPECT_FALSE(p.bench.High(QStringLiteral("D1")) || p.bench.High(QStringLiteral("D3")));

    // No selection: every bit high and an empty text.
    p.list->CurrentIndex = -1;
    p.list->Combo().setCurrentIndex(-1);
    p.bench.Step();
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(p.bench.High(QStringLiteral("D%1").arg(b)));
    EXPECT_EQ(p.bench.C().Outputs[0].GetPinText(), QString());
}

TEST_F(ListsTest, AnalogueModeWritesTheIndexAsANumber) {
    SelectionPair p;
    // Two outputs mean analogue mode, "$" for the text and "Z" for the number.
    p.C().SetOutputCount(2);
    p.bench.Rewire();
    p.list->SetItems({"rot", "grün", "blau"});
    p.list->Reset();
    p.bench.Start();
    p.bench.Step();
    EXPECT_EQ(p.bench.Out(QStringLiteral("Z")), 0.0L);
    p.list->HotkeyPress(laMax);
    p.bench.Step();
    // The last of three entries has index 2, and Z carries that index directly as its value.
    EXPECT_EQ(p.bench.Out(QStringLiteral("Z")), 2.0L);
    EXPECT_EQ(p.bench.C().Outputs[0].GetPinText(), QStringLiteral("blau"));
}

TEST_F(ListsTest, SelectionListRecordAndStateKey) {
    TAuswahlliste a;
    a.SetItems({"Aus", "Ein"});
    a.SetZeichenFarbe(0x0000FF);
    a.SetHintergrundFarbe(0x202020);
    a.DefaultIndex = 1;
    ValueWriter base(StreamKind::File);
    // The qualified call writes just the inherited part. Comparing against it pins down the bytes
    // this class adds without repeating the base layout here.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // After the base part come the entry count, each text with its length, the two colours as
    // plain four-byte values and the default index. Hex text makes a mismatch readable in the test
    // output.
    ASSERT_EQ(w.Data().toHex(' ').toStdString(),
              (base.Data() + Bytes({0x02, 2, 0x06, 3, 'A', 'u', 's', 0x06, 3, 'E', 'i', 'n'}) + Raw32(0x0000FF) +
               Raw32(0x202020) + Bytes({0x02, 1}))
                  .toHex(' ')
                  .toStdString());
    TAuswahlliste b;
    // The extra byte behind the record shows that loading stops exactly at its end.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.Items(), QStringList({"Aus", "Ein"}));
    EXPECT_EQ(b.ZeichenFarbe(), 0x0000FFu);
    EXPECT_EQ(b.HintergrundFarbe, 0x202020u);
    EXPECT_EQ(b.DefaultIndex, 1);
    // The record holds no current selection; loading selects the default entry.
    EXPECT_EQ(b.Combo().currentIndex(), 1);
    EXPECT_EQ(b.CurrentIndex, 1);
    EXPECT_FALSE(b.GetBisteVSkalierbar());

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front");
    b.ElementName = QStringLiteral("LI1");
    // Nothing is stored under this name yet, and LoadState reports that by returning false.
    EXPECT_FALSE(b.LoadState(ini, prefix, true));
    b.HotkeyPress(laMin);
    b.SaveState(ini, prefix);
    // The section is the prefix, a dot and the element's name. The fallback -9 separates a missing
    // key from a stored 0.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainModul.Front.LI1"), QStringLiteral("Value"), -9), 0);
    EXPECT_TRUE(b.LoadState(ini, prefix, true));
    // Moves the selection to entry 1, so that going back to the stored 0 is a visible change.
    b.HotkeyPress(laMax);
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    EXPECT_EQ(b.CurrentIndex, 0);
    // A stored index beyond the entries leaves the combo without a selection.
    ini.WriteInteger(QStringLiteral("MainModul.Front.LI1"), QStringLiteral("Value"), 7);
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    EXPECT_EQ(b.Combo().currentIndex(), -1);
    EXPECT_EQ(b.CurrentIndex, -1);
}

// ---------------------------------------------------------------- settings list

TEST_F(ListsTest, SettingsListShowsTheSettingsFilesInAnyCaseAndLoadsByTheRealName) {
    // Four files probe the filter: both spellings of the extension count, another extension does
    // not, and "dEST" fails because it has no dot.
    ProjectFolderScope folder;
    folder.Write(QStringLiteral("a.EST"), "[Zenvarit]\r\n");
    folder.Write(QStringLiteral("b.est"), "[Zenvarit]\r\n");
    folder.Write(QStringLiteral("c.txt"), "");
    folder.Write(QStringLiteral("dEST"), "");
    TSetliste list;
    EXPECT_EQ(list.List().count(), 0) << "empty until the simulation is prepared";
    list.RefreshList();
    EXPECT_EQ(ListNames(list), QStringList({"a", "b"}));

    QStringList loaded;
    bool flagged = false;
    // The flag is copied inside the callback because it is set only while the load runs; after
    // LoadSelected it must be false again.
    LoadSettingsProc = [&](const QString& file) {
        loaded << file;
        flagged = LoadingFromSettingsList;
    };
    const int b = list.List().row(list.List().findItems(QStringLiteral("b"), Qt::MatchExactly).front());
    list.List().setCurrentRow(b);
    list.LoadSelected();
    // The callback is global and refers to local variables of this test, so it has to be removed
    // before they go out of scope.
    LoadSettingsProc = nullptr;
    // The path carries the extension as it is on disk. Adding a fixed ".EST" to the shown name
    // would point to a file that doesn't exist on a case-sensitive file system.
    EXPECT_EQ(loaded, QStringList({folder.dir.filePath(QStringLiteral("b.est"))}));
    EXPECT_TRUE(flagged);
    EXPECT_FALSE(LoadingFromSettingsList);
    EXPECT_EQ(list.Index(), b) << "listed again and selected again";
}

TEST_F(ListsTest, SettingsListLeavesOutTheNamesTheGateRefuses) {
    // A hidden file, a link out of the project's folder, a FIFO and a folder are not listed;
    // a link that stays inside the folder is.
    ProjectFolderScope folder;
    QTemporaryDir outside;
    folder.Write(QStringLiteral("gut.est"), "[Zenvarit]\r\n");
    folder.Write(QStringLiteral(".versteckt.est"), "[Zenvarit]\r\n");
    // The link target really exists, so leaving the link out is due to where it leads and not to a
    // missing file.
    QFile(outside.filePath(QStringLiteral("fremd.est"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("fremd.est")),
                            folder.dir.filePath(QStringLiteral("raus.est"))));
    ASSERT_TRUE(QFile::link(folder.dir.filePath(QStringLiteral("gut.est")),
                            folder.dir.filePath(QStringLiteral("drin.est"))));
    // A FIFO can carry a matching name, but opening it for reading normally waits until something
    // writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.dir.filePath(QStringLiteral("fifo.est"))).constData(), 0600),
              0);
    ASSERT_TRUE(QDir(folder.dir.path()).mkdir(QStringLiteral("ordner.est")));
    TSetliste list;
    list.RefreshList();
    EXPECT_EQ(ListNames(list), QStringList({"drin", "gut"}));
    // The accepted link appears under its own path in the project folder, not under that of the
    // file it points to.
    QStringList listed = list.ListedFiles();
    listed.sort();
    EXPECT_EQ(listed, QStringList({folder.dir.filePath(QStringLiteral("drin.est")),
                                   folder.dir.filePath(QStringLiteral("gut.est"))}));
}

TEST_F(ListsTest, SettingsListHotkeysSelectAndLoadResetOnlySelects) {
    ProjectFolderScope folder;
    for (const char* name : {"x.EST", "y.EST", "z.EST"}) folder.Write(QString::fromLatin1(name), "");
    TSetliste list;
    list.RefreshList();
    // Taken in row order, since the hotkeys move by row; the sorted helper could hide a different
    // order.
    QStringList names;
    for (int i = 0; i < list.List().count(); ++i) names << list.List().item(i)->text();
    QStringList loaded;
    // Dropping folder and extension leaves the same text the list shows, so loads can be compared
    // with entries.
    LoadSettingsProc = [&](const QString& file) { loaded << QFileInfo(file).completeBaseName(); };
    list.DefaultIndex = 1;
    list.Reset();
    EXPECT_EQ(list.Index(), 1);
    EXPECT_TRUE(loaded.isEmpty()) << "a reset loads nothing";
    // Each row continues from the one before, beginning at entry 1 after the reset. laInc on row 2
    // and laDec on row 0 stay where they are but still load, so seven hotkeys give seven loads.
    const std::pair<int, int> table[] = {{laReset, 1}, {laMax, 2}, {laInc, 2}, {laMin, 0},
                                         {laDec, 0},   {laInc, 1}, {laNone, 1}};
    QStringList expected;
    for (const auto& [action, index] : table) {
        list.HotkeyPress(action);
        EXPECT_EQ(list.Index(), index) << action;
        expected << names[index];
    }
    EXPECT_EQ(loaded, expected) << "every hotkey loads, \" ---\" the selected entry again";
    LoadSettingsProc = nullptr;
}

TEST_F(ListsTest, SettingsListComponentFollowsTheSelectionInEveryStep) {
    ProjectFolderScope folder;
    ComponentBench bench(QStringLiteral("TBTSetliste"));
    EXPECT_EQ(OutputNames(bench.C()), QStringList({"$", "i"}));
    TSetliste list;
    bench.C().SetFrontElement(&list);
    // Preparing the simulation fills the list from the folder, which is still empty here.
    bench.C().PrepareSim();
    bench.Start();
    bench.Step();
    EXPECT_EQ(bench.Out(QStringLiteral("i")), -1.0L) << "a folder without settings files";
    EXPECT_EQ(bench.C().Outputs[0].GetPinText(), QString());

    folder.Write(QStringLiteral("Abend.EST"), "");
    // The file was added after the first preparation, so the folder has to be read again before
    // row 0 exists.
    bench.C().PrepareSim();
    list.List().setCurrentRow(0);
    bench.Step();
    EXPECT_EQ(bench.Out(QStringLiteral("i")), 0.0L);
    EXPECT_EQ(bench.C().Outputs[0].GetPinText(), QStringLiteral("Abend"));
    // Leaving the list clears its selection.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    // The event is sent straight to the widget, so the test needs neither a visible window nor
    // real keyboard focus.
    QCoreApplication::sendEvent(&list.List(), &out);
    bench.Step(2);
    EXPECT_EQ(bench.Out(QStringLiteral("i")), -1.0L);
    EXPECT_EQ(bench.C().Outputs[0].GetPinText(), QString());
    // One step, one step and then two make four writes, although the last two steps produced the
    // same value.
    EXPECT_EQ(bench.Writes(1), 4) << "written in every step";
    // The list was declared after the bench and is destroyed first, so the component has to drop
    // its pointer before that.
    bench.C().SetFrontElement(nullptr);
}

TEST_F(ListsTest, SettingsListRecordAndStateKey) {
    ProjectFolderScope folder;
    for (const char* name : {"p.EST", "q.EST"}) folder.Write(QString::fromLatin1(name), "");
    TSetliste a;
    a.RefreshList();
    a.SetFontColour(0x00FFFF);
    a.DefaultIndex = 1;
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Here the colour is a tagged integer: 0x04, then 0x00FFFF as four bytes with the lowest
    // first. The default index follows as 0x02 and 1.
    ASSERT_EQ(w.Data(), base.Data() + Bytes({0x04, 0xFF, 0xFF, 0, 0, 0x02, 1}));
    TSetliste b;
    // The entries have to be there before loading, because the load selects the default row 1 and
    // the record itself contains no entries.
    b.RefreshList();
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.FontColour(), 0x00FFFFu);
    EXPECT_EQ(b.DefaultIndex, 1);
    EXPECT_EQ(b.Index(), 1);

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front");
    b.ElementName = QStringLiteral("SL1");
    EXPECT_FALSE(b.LoadState(ini, prefix, true));
    b.List().setCurrentRow(0);
    b.SaveState(ini, prefix);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainModul.Front.SL1"), QStringLiteral("Index"), -9), 0);
    int loads = 0;
    LoadSettingsProc = [&](const QString&) { ++loads; };
    // Row 1 is selected so that the return to the stored row 0 can be seen, with the callback
    // already counting loads.
    b.List().setCurrentRow(1);
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    EXPECT_EQ(b.Index(), 0);
    // An index beyond the entries is ignored.
    ini.WriteInteger(QStringLiteral("MainModul.Front.SL1"), QStringLiteral("Index"), 5);
    // The key exists, so the result is true although row 5 does not. The selection list behaves
    // differently here: it ends up without a selection, while this one keeps its row.
    EXPECT_TRUE(b.LoadState(ini, prefix, false));
    EXPECT_EQ(b.Index(), 0);
    EXPECT_EQ(loads, 0) << "restoring the state loads no file";
    LoadSettingsProc = nullptr;
}

// The settings list inside a real panel window: a click on an entry loads that file, the panel
// takes the elements' values and options from it and stays where and as large as it was.
class SettingsListPanel : public DesignFixture {};

TEST_F(SettingsListPanel, AClickLoadsTheFileAndKeepsTheWindowsPlace) {
    ProjectFolderScope folder;
    // The stored place and size differ in all four numbers from the geometry the panel gets below,
    // so taking any of them over would be noticed.
    const QByteArray window = "Window state=0\r\nLeft=5\r\nTop=6\r\nWidth=700\r\nHeight=500\r\n";
    folder.Write(QStringLiteral("a.EST"), "[Zenvarit]\r\nProject=X\r\nOpenBtn=1\r\n" + window +
                                              "[MainModul.Frontplatte.SL1]\r\nIndex=0\r\n");
    folder.Write(QStringLiteral("b.est"), "[Zenvarit]\r\nProject=X\r\nOpenBtn=0\r\n" + window +
                                              "[MainModul.Frontplatte.SL1]\r\nIndex=0\r\n");
    TFrontplatte panel;
    QStringList messages;
    // Messages and questions are recorded instead of opening a dialog that would wait for a user.
    // The list must stay empty, so even a question answered with yes counts as a failure.
    panel.ShowMessage = [&](const QString& text, const QString&) { messages << text; };
    panel.AskYesNo = [&](const QString& text, const QString&) {
        messages << text;
        return true;
    };
    auto* list = static_cast<TSetliste*>(panel.MainDesign()->AddElement(QStringLiteral("TSetliste")));
    // The name must match the last part of the section in both files, or the stored values would
    // not be found for this element.
    list->ElementName = QStringLiteral("SL1");
    panel.setGeometry(40, 50, 420, 310);
    panel.show();
    panel.SetRunMode(true);
    list->RefreshList();
    // Read only after showing the panel and switching to run mode, so that the comparison covers
    // the click alone.
    const QRect before = panel.geometry();
    // value(0) gives null when nothing matches, which the next line turns into a test failure
    // instead of a crash.
    QListWidgetItem* b = list->List().findItems(QStringLiteral("b"), Qt::MatchExactly).value(0);
    ASSERT_NE(b, nullptr);
    // The rows are drawn on the viewport and visualItemRect uses its coordinates, so the click
    // goes there and not to the list widget itself.
    QTest::mouseClick(list->List().viewport(), Qt::LeftButton, {}, list->List().visualItemRect(b).center());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(panel.Options.OpenBtn) << "the file's options are taken";
    EXPECT_EQ(panel.geometry(), before) << "the window keeps its place and size";
    // Both files store Index=0 for this very list. Whatever row "b" has, the entry that was
    // clicked must remain the selected one.
    EXPECT_EQ(list->SelectedText(), QStringLiteral("b"));
}
