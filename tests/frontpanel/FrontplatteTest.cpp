// The panel window: its record in the project stream, pages, keys, closing, printing, and a
// picture of a panel with LEDs and decor elements; a macro's design shown in the main design's
// place is edited with the mouse.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>

#include "components/digital/DigitalClasses.h"
#include "core/print/PreviewDlg.h"
#include "core/print/PrinterSelection.h"
#include "core/services/Globals.h"
#include "core/services/ToolIcons.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/HintBox.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/Leds.h"
#include "frontpanel/Lists.h"
#include "frontpanel/SwitchTimers.h"
#include "frontpanel/TestElement.h"
#include "platform/IniFile.h"
#include "support/OpenDescriptors.h"
#include "support/PdfInfo.h"

namespace {

class FrontplatteTest : public DesignFixture {
protected:
    void SetUp() override {
        DesignFixture::SetUp();
        MakePanel();
    }
    // A new shown panel window with one page.
    void MakePanel() {
        panel = std::make_unique<TFrontplatte>();
        panel->ShowMessage = [this](const QString& text, const QString& caption) {
            messages.append(caption + QStringLiteral(": ") + text);
        };
        panel->OnStopRequest = [this] { requests.append(QStringLiteral("stop")); };
        panel->OnStartRequest = [this] { requests.append(QStringLiteral("start")); };
        panel->resize(400, 300);
        panel->show();
    }
    void TearDown() override {
        panel.reset();
        DesignFixture::TearDown();
    }
    TDesignTestBox* PanelBox(int page, const QString& name) {
        auto* e = static_cast<TDesignTestBox*>(panel->MainDesign()->AddElement(QStringLiteral("TDesignTestBox")));
        e->ElementName = name;
        e->SetFrontplattenNR(page);
        return e;
    }
    void AddPages(int n) {
        for (int i = 0; i < n; ++i) panel->Tabs()->addTab(QStringLiteral("P%1").arg(panel->Tabs()->count() + 1));
    }

    std::unique_ptr<TFrontplatte> panel;
    QStringList messages, requests;
};

}  // namespace

TEST_F(FrontplatteTest, WindowRecordIsWrittenFieldByFieldInItsLayout) {
    panel->setGeometry(12, -3, 300, 200);
    panel->Title = QString(60, u'T');
    panel->Tabs()->setTabText(0, QStringLiteral("Eins"));
    panel->Tabs()->addTab(QStringLiteral("Zwei"));
    panel->Tabs()->setCurrentIndex(1);
    panel->Options.HelpFile = QStringLiteral("HILFE.PDF");
    panel->Options.AutoSave = true;
    panel->Options.ToolbarMode = 2;
    panel->Print.Headline = QStringLiteral("Kopf");
    panel->Print.CommentLines = {QStringLiteral("a"), QStringLiteral("b")};
    panel->Print.SizePosition = 150;
    PanelColor = 0x00112233;
    ValueWriter w(StreamKind::File);
    panel->WritePanelToProject(w);

    // The layout: raw sizes and title, then the tagged fields in the order the files have.
    ValueWriter e(StreamKind::File);
    const QRect g = panel->geometry();
    for (int v : {g.x(), g.y(), g.width(), g.height()}) e.WriteRawInt16(int16_t(v));
    e.WriteRawShortString(QString(50, u'T'), 50);
    e.WriteInteger(2);
    e.WriteString(QStringLiteral("Eins"));
    e.WriteString(QStringLiteral("Zwei"));
    e.WriteInteger(1);
    for (bool b : {true, true, true, false, false, false, true}) e.WriteBoolean(b);
    e.WriteString(QStringLiteral("HILFE.PDF"));
    for (bool b : {true, false, true, true}) e.WriteBoolean(b);
    e.WriteString(QString());
    e.WriteBoolean(false);
    e.WriteRawInt32(0x00112233);
    e.WriteBoolean(false);
    for (int v : {0, 0, 0, 0, 150}) e.WriteInteger(v);
    e.WriteFloat(1.0L);
    e.WriteString(QStringLiteral("Kopf"));
    for (bool b : {false, true, false}) e.WriteBoolean(b);
    e.WriteInteger(-1);
    e.WriteInteger(0);
    e.WriteInteger(2);
    e.WriteString(QStringLiteral("a"));
    e.WriteString(QStringLiteral("b"));
    e.WriteInteger(2);
    EXPECT_EQ(w.Data().toHex(' '), e.Data().toHex(' '));
    EXPECT_EQ(w.Data().mid(8, 1).toHex(), QByteArray("32"));  // length byte 50

    // Read back into a fresh window: the title is its first 50 characters.
    w.WriteRawInt32(0x5EB71E1);
    TFrontplatte other;
    ValueReader r(w.Data(), StreamKind::File, 42);
    other.ReadPanelFromProject(r, 42);
    EXPECT_EQ(r.ReadRawInt32(), 0x5EB71E1);
    EXPECT_EQ(other.Title, QString(50, u'T'));
    EXPECT_EQ(other.MainDesign()->ElementName, other.Title);
    ASSERT_EQ(other.Tabs()->count(), 2);
    EXPECT_EQ(other.Tabs()->tabText(1), QStringLiteral("Zwei"));
    EXPECT_EQ(other.Tabs()->currentIndex(), 1);
    EXPECT_TRUE(other.Options.AutoSave);
    EXPECT_EQ(other.Options.ToolbarMode, 2);
    EXPECT_EQ(other.Print.CommentLines, panel->Print.CommentLines);
    EXPECT_EQ(other.WindowedBounds(), g);
    EXPECT_EQ(PanelColor, 0x00112233u);
}

TEST_F(FrontplatteTest, OldWindowRecordsTakeTheirDefaults) {
    // Version 2: sizes and title only.
    ValueWriter w(StreamKind::File);
    for (int16_t v : {0, 0, 320, 240}) w.WriteRawInt16(v);
    w.WriteRawShortString(QStringLiteral("Alt"), 50);
    panel->Print.SizePosition = 77;
    ValueReader r(w.Data(), StreamKind::File, 2);
    panel->ReadPanelFromProject(r, 2);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(panel->Tabs()->count(), 1);
    EXPECT_EQ(panel->Tabs()->tabText(0), QStringLiteral("Frontplatte 1"));
    EXPECT_TRUE(panel->Options.AutoSave);
    EXPECT_TRUE(panel->Options.Skalierbar);
    EXPECT_FALSE(panel->Options.DlgBtn);
    EXPECT_FALSE(panel->Options.OpenBtn);
    EXPECT_TRUE(panel->Options.ShowHints);
    EXPECT_EQ(PanelColor, clBtnFace);
    EXPECT_EQ(panel->Print.SizePosition, 77);
}

namespace {
QStringList gWarnings;
}  // namespace

TEST_F(FrontplatteTest, NoIconFileReadsNoFile) {
    // A panel without an icon file of its own opens no file: each start used to warn about an
    // empty file name.
    gWarnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { gWarnings.append(text); });
    panel->SetIconFile(QString());
    panel->SetIconFile(QStringLiteral("keines.ico"));
    qInstallMessageHandler(before);
    EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join(u'\n').toStdString();
    EXPECT_TRUE(panel->Options.IconFile.isEmpty());
}

TEST_F(FrontplatteTest, AStandAloneApplicationsPanelTakesAndKeepsItsStoredSize) {
    // A panel that is not sizeable in run mode has a fixed size: the project's, not the one the
    // window was created with.
    panel->setGeometry(185, 710, 600, 300);
    ValueWriter w(StreamKind::File);
    panel->WritePanelToProject(w);
    QTemporaryDir dir;
    IniFile side(dir.filePath(QStringLiteral("COMP_Default.set")), IniFile::Links::Followed);
    RuntimeMode = true;
    {
        TFrontplatte runtime;
        ValueReader r(w.Data(), StreamKind::File, 42);
        runtime.ReadPanelFromProject(r, 42);
        EXPECT_EQ(runtime.geometry(), QRect(185, 710, 600, 300));
        EXPECT_EQ(runtime.minimumSize(), QSize(600, 300));
        EXPECT_EQ(runtime.maximumSize(), QSize(600, 300));
        runtime.SaveDefaultSettings(side);
        EXPECT_EQ(side.ReadInteger(QStringLiteral("Zenvarit"), QStringLiteral("Height"), 0), 300);
        // The side file's bounds are taken the same way.
        side.WriteInteger(QStringLiteral("Zenvarit"), QStringLiteral("Height"), 250);
        runtime.LoadDefaultSettings(side);
        EXPECT_EQ(runtime.geometry(), QRect(185, 710, 600, 250));
        EXPECT_EQ(runtime.maximumSize(), QSize(600, 250));
    }
    RuntimeMode = false;
}

TEST_F(FrontplatteTest, ASideFileRestoresWhatItHoldsAndTheRestStartsAsARunWithoutIt) {
    // The timers' programs and alarm times are the project's: the first run, whose side file
    // does not exist yet, must not empty them. An operator element the file holds nothing for
    // starts on its default, as a run that keeps no settings starts it. Elements inside a
    // macro's design alike.
    registerDigitalElements();
    TDesign& main = *panel->MainDesign();
    main.ElementName = QStringLiteral("Uhren");
    auto& day = dynamic_cast<TTagesSchaltuhr&>(*main.AddElement(QStringLiteral("TTagesSchaltuhr")));
    day.ElementName = QStringLiteral("DTi1");
    for (int hour : {8, 18}) {
        TSchaltZeit entry;
        entry.Hours = uint16_t(hour);
        entry.Action = hour == 8;
        day.SwitchTimes.push_back(entry);
    }
    auto& alarm = dynamic_cast<TSchaltUhr&>(*main.AddElement(QStringLiteral("TSchaltUhr")));
    alarm.ElementName = QStringLiteral("Ti1");
    alarm.AlarmTime = TimeOfDaySerial(7, 0, 0);
    auto& macro = dynamic_cast<TDesign&>(*main.AddElement(QStringLiteral("TDesign")));
    macro.ElementName = QStringLiteral("M");
    auto& inner = dynamic_cast<TSchaltUhr&>(*macro.AddElement(QStringLiteral("TSchaltUhr")));
    inner.ElementName = QStringLiteral("Ti1");
    inner.AlarmTime = TimeOfDaySerial(6, 30, 0);
    // New lists, their entries entered and their default set in the editor, nothing chosen yet.
    const auto newList = [](TDesign& design) -> TAuswahlliste& {
        auto& list = dynamic_cast<TAuswahlliste&>(*design.AddElement(QStringLiteral("TAuswahlliste")));
        list.ElementName = QStringLiteral("LI1");
        list.SetItems({"e0", "e1", "e2", "e3", "e4"});
        list.DefaultIndex = 2;
        return list;
    };
    TAuswahlliste& list = newList(main);
    TAuswahlliste& innerList = newList(macro);
    panel->Options.HWBtn = true;
    panel->Options.AutoSave = true;

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("UHREN_Default.set"));
    for (bool runtime : {false, true}) {
        for (TAuswahlliste* l : {&list, &innerList}) l->Combo().setCurrentIndex(-1);
        RuntimeMode = runtime;
        IniFile missing(name, IniFile::Links::Followed);
        panel->LoadDefaultSettings(missing);
        RuntimeMode = false;
        for (TAuswahlliste* l : {&list, &innerList}) {
            EXPECT_EQ(l->Combo().currentIndex(), 2) << runtime;
            EXPECT_EQ(l->CurrentIndex, 2) << runtime;
        }
        EXPECT_EQ(day.SwitchTimes.size(), 2u) << runtime;
        EXPECT_EQ(alarm.AlarmTime, TimeOfDaySerial(7, 0, 0)) << runtime;
        EXPECT_EQ(inner.AlarmTime, TimeOfDaySerial(6, 30, 0)) << runtime;
        // A stand-alone application's window keeps the project's options too.
        EXPECT_TRUE(panel->Options.HWBtn) << runtime;
        EXPECT_TRUE(panel->Options.AutoSave) << runtime;
    }

    // The sections the file holds are read, an empty program too; the others stay.
    IniFile side(name, IniFile::Links::Followed);
    side.WriteInteger(QStringLiteral("MainModul.Uhren.DTi1"), QStringLiteral("ActionCount"), 0);
    for (const char* key : {"Hour", "Minute", "Second", "Day"})
        side.WriteInteger(QStringLiteral("MainModul.Uhren.M.Ti1"), QString::fromLatin1(key), key[0] == 'H' ? 9 : 0);
    side.WriteInteger(QStringLiteral("MainModul.Uhren.LI1"), QStringLiteral("Value"), 4);
    panel->LoadDefaultSettings(side);
    EXPECT_TRUE(day.SwitchTimes.empty());
    EXPECT_EQ(alarm.AlarmTime, TimeOfDaySerial(7, 0, 0));
    EXPECT_EQ(inner.AlarmTime, TimeOfDaySerial(9, 0, 0));
    EXPECT_EQ(list.CurrentIndex, 4);
    EXPECT_EQ(innerList.CurrentIndex, 2);
}

// Runs as the main window makes them, with two alarm clocks: T1, whose alarm time the editor
// or the operator sets by turns, and T2, which the operator sets to 10:00 in the first run and
// the editor never touches. A new session is the project opened again in a new window, both
// clocks at 7:00 unless the editor's value was saved.
TEST_F(FrontplatteTest, AValueSetInTheEditorWinsOverWhatTheSideFileKeptAndTheOperatorsSettingsStay) {
    registerDigitalElements();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("UHREN_Default.set"));
    TSchaltUhr *t1 = nullptr, *t2 = nullptr;
    const auto session = [&](double saved) {
        MakePanel();
        panel->Options.AutoSave = true;
        TDesign& main = *panel->MainDesign();
        main.ElementName = QStringLiteral("Uhren");
        t1 = &dynamic_cast<TSchaltUhr&>(*main.AddElement(QStringLiteral("TSchaltUhr")));
        t1->ElementName = QStringLiteral("T1");
        t1->AlarmTime = saved;
        t2 = &dynamic_cast<TSchaltUhr&>(*main.AddElement(QStringLiteral("TSchaltUhr")));
        t2->ElementName = QStringLiteral("T2");
        t2->AlarmTime = TimeOfDaySerial(7, 0, 0);
    };
    bool first = true;
    const auto start = [&] {
        panel->NoteValuesBeforeRun();
        panel->SetRunMode(true);
        IniFile side(name, IniFile::Links::Followed);
        panel->LoadDefaultSettings(side);
        if (first) t2->AlarmTime = TimeOfDaySerial(10, 0, 0);
        first = false;
    };
    const auto stop = [&] {
        {
            IniFile side(name, IniFile::Links::Followed);
            panel->SaveDefaultSettings(side);
        }
        panel->SetRunMode(false);
        panel->NoteValuesAfterRun();
    };
    const double h7 = TimeOfDaySerial(7, 0, 0), h8 = TimeOfDaySerial(8, 0, 0), h9 = TimeOfDaySerial(9, 0, 0);
    // Steps: 's' start, 'S' stop, 'o' the operator sets T1 to 9:00 during a run, 'e' the
    // editor sets T1 to 8:00, '7' the editor sets T1 back to 7:00, 'n' a new session with T1
    // at 7:00, 'N' a new session with the editor's 8:00 saved.
    const std::map<char, std::function<void()>> steps = {
        {'s', start},
        {'S', stop},
        {'o', [&] { t1->AlarmTime = h9; }},
        {'e', [&] { t1->AlarmTime = h8; }},
        {'7', [&] { t1->AlarmTime = h7; }},
        {'n', [&] { session(h7); }},
        {'N', [&] { session(h8); }},
    };
    const struct {
        const char* road;
        const char* steps;
        double t1;  // at the end of the last start
    } roads[] = {
        {"the operator's setting, kept from run to run", "soSs", h9},
        {"... and into the next session", "soSns", h9},
        {"... after two runs too", "soSsSns", h9},
        {"the editor after a run", "sSes", h8},
        {"the editor after the operator", "soSes", h8},
        {"the editor back to the project's value after the operator", "soS7s", h7},
        {"the editor's value saved, in the next session", "sSeNs", h8},
        {"the editor in the next session", "soSnes", h8},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        QFile::remove(name);
        first = true;
        session(h7);
        for (const char* c = r.steps; *c; ++c) steps.at (*c)();
        EXPECT_EQ(t1->AlarmTime, r.t1);
        if (QFile::exists(name)) {
            EXPECT_EQ(t2->AlarmTime, TimeOfDaySerial(10, 0, 0));
        }
        stop();
        // An element's section holds the keys its class writes and no others, in their order,
        // as other programs reading the file expect.
        const QString section = QStringLiteral("MainModul.Uhren.T1");
        EXPECT_EQ(IniFile(name, IniFile::Links::Followed).ReadSection(section),
                  IniFile::FromContents(KeptSettings::Snapshot(*t1, QStringLiteral("MainModul.Uhren")))
                      ->ReadSection(section));
    }

    // A side file written before the editor's values were kept with it keeps the operator's
    // settings it holds.
    QFile::remove(name);
    session(h7);
    {
        IniFile side(name, IniFile::Links::Followed);
        for (const char* key : {"Hour", "Minute", "Second", "Day"})
            side.WriteInteger(QStringLiteral("MainModul.Uhren.T1"), QString::fromLatin1(key),
                              key[0] == 'H' ? 9 : 0);
    }
    t1->AlarmTime = h8;
    first = false;
    start();
    EXPECT_EQ(t1->AlarmTime, h9);
}

TEST_F(FrontplatteTest, ANewProjectKeepsItsLastSettings) {
    // The program's first project, and every project after "Neu".
    EXPECT_TRUE(panel->Options.AutoSave);
    panel->Options.AutoSave = false;
    panel->ResetPanel();
    EXPECT_TRUE(panel->Options.AutoSave);

    // A project read from a file keeps what its file says, off included.
    ValueWriter w(StreamKind::File);
    panel->Options.AutoSave = false;
    panel->WritePanelToProject(w);
    TFrontplatte other;
    ASSERT_TRUE(other.Options.AutoSave);
    ValueReader r(w.Data(), StreamKind::File, 42);
    other.ReadPanelFromProject(r, 42);
    EXPECT_FALSE(other.Options.AutoSave);
}

TEST_F(FrontplatteTest, TheIconIsTakenFromTheProgramFolderByItsFileName) {
    QTemporaryDir dir;
    const QString savedApp = AppFolder;
    AppFolder = dir.path() + QStringLiteral("/");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(AppFolder + QStringLiteral("motor.ico"), "ICO"));
    // The stand-alone build copies the icon beside the program under its file name; the name
    // stored in the project is where it was when the project was made.
    const struct {
        const char* stored;
        bool found;
    } cases[] = {
        {"motor.ico", true},
        {"C:\\Projekte\\motor.ico", true},
        {"/woanders/motor.ico", true},
        {"/woanders/anderes.ico", false},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromLatin1(c.stored);
        panel->SetIconFile(stored);
        EXPECT_EQ(panel->Options.IconFile, c.found ? stored : QString()) << c.stored;
        const QImage shown = panel->windowIcon().pixmap(16, 16).toImage();
        EXPECT_EQ(!shown.isNull() && shown.pixel(8, 8) == qRgb(255, 0, 0), c.found) << c.stored;
    }
    AppFolder = savedApp;
}

TEST_F(FrontplatteTest, PagesAreDeletedOnlyWhenEmptyAndSwapWithTheirNeighbours) {
    AddPages(2);
    TDesignTestBox* a = PanelBox(0, QStringLiteral("A"));
    TDesignTestBox* c = PanelBox(2, QStringLiteral("C"));
    // A page deleted or moved is an edit of the project; a refused delete is none.
    int edits = 0;
    DesignChangeHook = [&edits] { ++edits; };

    panel->Tabs()->setCurrentIndex(0);
    panel->Lschen1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Frontplatte löschen: Es können nur leere Frontplatten gelöscht werden!"));
    EXPECT_EQ(panel->Tabs()->count(), 3);
    EXPECT_EQ(edits, 0);

    panel->Tabs()->setCurrentIndex(1);
    panel->Lschen1Click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(panel->Tabs()->count(), 2);
    EXPECT_EQ(c->FrontplattenNR, 1);
    EXPECT_EQ(panel->Tabs()->currentIndex(), 1);
    EXPECT_EQ(panel->Tabs()->tabText(1), QStringLiteral("P3"));

    // Page 2 to the left: the elements and the captions change places.
    panel->Nachlinks1Click();
    EXPECT_EQ(edits, 2);
    DesignChangeHook = nullptr;
    EXPECT_EQ(a->FrontplattenNR, 1);
    EXPECT_EQ(c->FrontplattenNR, 0);
    EXPECT_EQ(panel->Tabs()->tabText(0), QStringLiteral("P3"));
    EXPECT_EQ(panel->Tabs()->tabText(1), QStringLiteral("Frontplatte 1"));
    EXPECT_EQ(panel->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());

    // A page asked for by the panel-activation component is shown.
    panel->wm_FPActivate(1);
    EXPECT_EQ(panel->Tabs()->currentIndex(), 1);
    EXPECT_TRUE(a->isVisible());

    // An element on a page without tab gets its tabs.
    PanelBox(4, QStringLiteral("E"));
    panel->CheckeFrontplattenNummern();
    EXPECT_EQ(panel->Tabs()->count(), 5);
    EXPECT_EQ(panel->Tabs()->currentIndex(), 4);

    // The tab menu acts on the tab right-clicked, not on the one shown before: the empty page 3
    // goes, while the page shown holds E.
    messages.clear();
    QTabBar& tabs = *panel->Tabs();
    QAction* remove = panel->TabMenu()->actions().last();
    QTimer::singleShot(0, [remove] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
        remove->trigger();
    });
    const QPoint at = tabs.tabRect(2).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tabs.mapToGlobal(at));
    QApplication::sendEvent(&tabs, &rightClick);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.currentIndex(), 2);
}

TEST_F(FrontplatteTest, EveryPanelCommandThatChangesTheProjectSetsTheEditMarkAndNothingElseDoes) {
    // The mark decides whether a close by signal keeps the project: an edit it misses is lost,
    // a look at the panel it counts writes a copy over edits an earlier session kept.
    ScriptedHost dialog;
    SetSharedPropertyDialog(&dialog);
    const auto answer = [&dialog](int result) {
        dialog.Script = [result](PropertyPage&, ScriptedHost&) { return result; };
    };
    // The preview closed with `result` after the zoom was changed.
    const auto preview = [this](int result) {
        panel->ExecPrintPreview = [result](TPreviewDlg& d) {
            d.ZoomScroller->setValue(d.ZoomScroller->value() == 150 ? 140 : 150);
            return result;
        };
        panel->PrintBtnClick();
    };
    const struct {
        const char* what;
        std::function<void()> act;
        bool edits;
    } cases[] = {
        {"a page added", [this] { panel->NeueFrontplatte1Click(); }, true},
        {"a page moved to the left",
         [this] {
             AddPages(1);
             panel->Tabs()->setCurrentIndex(1);
             panel->Nachlinks1Click();
         },
         true},
        {"a page moved to the right",
         [this] {
             AddPages(1);
             panel->Tabs()->setCurrentIndex(0);
             panel->Nachrechts1Click();
         },
         true},
        {"the last page moved to the right",
         [this] {
             AddPages(1);
             panel->Tabs()->setCurrentIndex(1);
             panel->Nachrechts1Click();
         },
         false},
        {"an empty page deleted",
         [this] {
             AddPages(1);
             panel->Tabs()->setCurrentIndex(1);
             panel->Lschen1Click();
         },
         true},
        {"a page with elements kept",
         [this] {
             AddPages(1);
             PanelBox(1, QStringLiteral("A"));
             panel->Tabs()->setCurrentIndex(1);
             panel->Lschen1Click();
         },
         false},
        {"the settings confirmed",
         [&] {
             answer(mrOk);
             panel->SetupBtnClick();
         },
         true},
        {"the settings cancelled",
         [&] {
             answer(mrCancel);
             panel->SetupBtnClick();
         },
         false},
        {"print settings kept", [&] { preview(TPreviewDlg::kOk); }, true},
        {"the print preview cancelled", [&] { preview(TPreviewDlg::kCancel); }, false},
        {"print settings changed while running",
         [&] {
             panel->SetRunMode(true);
             preview(TPreviewDlg::kOk);
             panel->SetRunMode(false);
         },
         false},
    };
    int edits = 0;
    DesignChangeHook = [&edits] { ++edits; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakePanel();
        edits = 0;
        c.act();
        EXPECT_EQ(edits > 0, c.edits) << edits;
    }
    DesignChangeHook = nullptr;
    SetSharedPropertyDialog(nullptr);
}

TEST_F(FrontplatteTest, ButtonsFollowTheModeAndTheOptions) {
    panel->Options.OpenBtn = panel->Options.SaveBtn = true;
    panel->Options.PrintBtn = false;
    panel->SetRunMode(false);
    EXPECT_FALSE(panel->ButtonVisible(QStringLiteral("OpenBtn")));
    EXPECT_FALSE(panel->ButtonVisible(QStringLiteral("SaveBtn")));
    EXPECT_TRUE(panel->ButtonVisible(QStringLiteral("PrintBtn")));
    EXPECT_FALSE(panel->StatusBar()->isHidden());
    panel->SetRunMode(true);
    EXPECT_TRUE(panel->ButtonVisible(QStringLiteral("OpenBtn")));
    EXPECT_TRUE(panel->ButtonVisible(QStringLiteral("SaveBtn")));
    EXPECT_FALSE(panel->ButtonVisible(QStringLiteral("PrintBtn")));
    EXPECT_TRUE(panel->StatusBar()->isHidden());
}

TEST_F(FrontplatteTest, AnElementsHintGoesWhenTheMouseLeavesThePageChangesOrARunStartsOrStops) {
    panel->Options.ShowHints = true;
    // Sizeable in run mode as well: a run's start or stop does not make the window anew, which
    // would show it again and its first page with it.
    panel->Options.Skalierbar = true;
    AddPages(1);
    TDesignTestBox* box = PanelBox(0, QStringLiteral("YT1"));
    box->Hint = QStringLiteral("Y(t)-Schreiber");
    box->setGeometry(40, 40, 80, 60);
    panel->SetRunMode(false);
    const THintBox* hint = panel->HintBox();
    const QString text = QStringLiteral("Y(t)-Schreiber YT1");
    // The hint as the designer shows it for the element under the mouse; the mouse itself stays
    // off the window, so that nothing but the road itself can take the hint away.
    const struct {
        const char* road;
        std::function<void()> act;
    } roads[] = {
        {"another page", [&] { panel->Tabs()->setCurrentIndex(1); }},
        {"a run starts", [&] { panel->SetRunMode(true); }},
        {"the run stops", [&] { panel->SetRunMode(false); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        panel->WMShowHint(text);
        ASSERT_TRUE(hint->isVisible());
        r.act();
        EXPECT_FALSE(hint->isVisible());
    }

    // The mouse over the element shows its hint, which stays while it moves about on it and
    // goes when it leaves the elements for the window's tool strip.
    panel->Tabs()->setCurrentIndex(0);
    TestMouse mouse(panel.get());
    mouse.Move(box->mapTo(panel.get(), QPoint(20, 20)));
    mouse.Move(box->mapTo(panel.get(), QPoint(21, 20)));
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->HintText(), text);
    mouse.Move(box->mapTo(panel.get(), QPoint(30, 25)));
    EXPECT_TRUE(hint->isVisible());
    mouse.Move(panel->ToolPanel()->mapTo(panel.get(), QPoint(3, 3)));
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(FrontplatteTest, SeparatorStandsOnlyBetweenShownTabsAndShownButtons) {
    auto* line = panel->findChild<QFrame*>(QStringLiteral("Splitter1"));
    ASSERT_NE(line, nullptr);
    panel->Options.PrintBtn = true;
    const struct {
        bool run;
        int pages;
        bool print;
        bool shown;
    } cases[] = {{true, 1, true, false},
                 {true, 2, true, true},
                 {true, 2, false, false},
                 {false, 2, true, false},
                 {true, 1, false, false}};
    for (const auto& c : cases) {
        while (panel->Tabs()->count() > c.pages) panel->Tabs()->removeTab(panel->Tabs()->count() - 1);
        if (panel->Tabs()->count() < c.pages) AddPages(c.pages - panel->Tabs()->count());
        panel->Options.PrintBtn = c.print;
        panel->Options.CopyBtn = panel->Options.DlgBtn = panel->Options.OpenBtn = panel->Options.SaveBtn =
            false;
        panel->SetRunMode(c.run);
        panel->TabControl1Change();
        EXPECT_EQ(line->isVisibleTo(panel.get()), c.shown) << c.run << " " << c.pages << " " << c.print;
    }
}

TEST_F(FrontplatteTest, KeysGoToTheRequestsAndInRunModeToTheElements) {
    PanelBox(0, QStringLiteral("K"));
    panel->FormKeyDown(27, 0);
    panel->FormKeyDown(120, 0);
    EXPECT_EQ(requests, QStringList({QStringLiteral("stop"), QStringLiteral("start")}));
    EXPECT_FALSE(log.contains(QStringLiteral("key K")));
    panel->SetRunMode(true);
    panel->FormKeyDown(65, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("key K")));

    // Edit mode: with Ctrl an arrow moves the selection by one pixel.
    panel->SetRunMode(false);
    TDesignTestBox* box = PanelBox(0, QStringLiteral("M"));
    box->move(40, 40);
    panel->MainDesign()->SelectElement(panel->MainDesign()->IndexOfElement(box));
    GridStep = 16;
    panel->FormKeyDown(39, 4);
    panel->FormKeyDown(40, 0);
    panel->MainDesign()->Deselect(-1);
    EXPECT_EQ(panel->MainDesign()->ElementRect(box).topLeft(), QPoint(41, 56));
    EXPECT_EQ(GridStep, 16);
}

TEST_F(FrontplatteTest, AKeyHeldDownReachesTheElementsOnceUntilItIsReleased) {
    // The display repeats a held key with presses alone while the circuit runs: only the first
    // counts until the key comes up. A key the window lost meanwhile counts up again.
    PanelBox(0, QStringLiteral("K"));
    panel->SetRunMode(true);
    const auto send = [this](QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, 38, 'a', 0, QStringLiteral("a"));
        QApplication::sendEvent(panel.get(), &key);
        return int(log.count(QStringLiteral("key K")));
    };
    const struct {
        QEvent::Type type;
        int reached;
    } keys[] = {{QEvent::KeyPress, 1},   {QEvent::KeyPress, 1}, {QEvent::KeyPress, 1},
                {QEvent::KeyRelease, 1}, {QEvent::KeyPress, 2}, {QEvent::WindowDeactivate, 2},
                {QEvent::KeyPress, 3}};
    for (const auto& k : keys) {
        if (k.type == QEvent::WindowDeactivate) {
            QEvent lost(QEvent::WindowDeactivate);
            QApplication::sendEvent(panel.get(), &lost);
            continue;
        }
        EXPECT_EQ(send(k.type), k.reached);
    }
    panel->SetRunMode(false);
}

TEST_F(FrontplatteTest, AKeyHandledAtItsFirstReceiverIsNotHandledAgainOnItsWayUp) {
    // A key goes to the widget with the focus and, not taken there, up through its parents to
    // the window. What it did at its first receiver may have opened a dialog: the window lost
    // the keyboard meanwhile (the keys held count as up) and got it back on another widget. Here
    // each receiver after the first is given the focus that way before the panel sees the key
    // there, and the key still reaches the elements once.
    PanelBox(0, QStringLiteral("K"));
    panel->SetRunMode(true);
    QApplication::setActiveWindow(panel.get());
    // A widget deep in the page that takes no key: the key goes up from it.
    auto* first = new QWidget(panel->MainDesign());
    first->setFocusPolicy(Qt::StrongFocus);
    first->show();
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    struct DialogOnTheWay : QObject {
        QWidget* window;
        QWidget* first;
        QStringList receivers;
        DialogOnTheWay(QWidget* w, QWidget* f) : window(w), first(f) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() != QEvent::KeyPress || !widget || widget->window() != window) return false;
            receivers.append(QString::fromLatin1(widget->metaObject()->className()));
            if (widget != first) {
                QEvent lost(QEvent::WindowDeactivate);
                QApplication::sendEvent(window, &lost);
                widget->setFocus();
            }
            return false;
        }
    } dialog(panel.get(), first);
    // Installed after the panel's filter, it sees each receiver first.
    qApp->installEventFilter(&dialog);
    for (int press = 1; press <= 2; ++press) {
        first->setFocus();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, 38, 'a', 0, QStringLiteral("a"));
            QApplication::sendEvent(first, &key);
        }
        EXPECT_EQ(log.count(QStringLiteral("key K")), press) << dialog.receivers.join(u' ').toStdString();
    }
    qApp->removeEventFilter(&dialog);
    ASSERT_FALSE(dialog.receivers.isEmpty());
    EXPECT_EQ(dialog.receivers.last(), QStringLiteral("TFrontplatte")) << "the key went up to the window";
    panel->SetRunMode(false);
}

// A key held when the panel loses the keyboard comes up elsewhere: the hotkeys it pressed, an
// element's and a receive-hotkey's, count as released (the receiver's output goes low), and
// back on the panel the next press acts.
TEST_F(FrontplatteTest, HotkeysHeldWhenThePanelLosesTheKeyboardCountAsReleased) {
    TestElement element(1, panel->MainDesign());
    element.Hotkey(0).KeyCode = 'B';
    element.Hotkey(0).ShiftBits = kHotkeyCtrl;
    panel->MainDesign()->Elements.push_back(&element);
    THotkey receiver;
    receiver.KeyCode = 'B';
    receiver.ShiftBits = kHotkeyCtrl;
    QStringList output;
    receiver.OnPress = [&output](THotkey&) { output << QStringLiteral("high"); };
    receiver.OnRelease = [&output](THotkey&) { output << QStringLiteral("low"); };
    HotkeyReceivers.push_back(&receiver);
    panel->SetRunMode(true);
    const auto send = [this](QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_B, Qt::ControlModifier, 56, 'b', 0x4, QStringLiteral("b"));
        QApplication::sendEvent(panel.get(), &key);
    };

    send(QEvent::KeyPress);
    EXPECT_EQ(element.Events, QStringList({QStringLiteral("P0")}));
    EXPECT_EQ(output, QStringList({QStringLiteral("high")}));
    QEvent lost(QEvent::WindowDeactivate);
    QApplication::sendEvent(panel.get(), &lost);
    EXPECT_EQ(element.Events, QStringList({QStringLiteral("P0"), QStringLiteral("R0")}));
    EXPECT_EQ(output, QStringList({QStringLiteral("high"), QStringLiteral("low")}));
    // The release went to another window; the next press here acts.
    send(QEvent::KeyPress);
    send(QEvent::KeyRelease);
    EXPECT_EQ(element.Events, QStringList({QStringLiteral("P0"), QStringLiteral("R0"), QStringLiteral("P0"),
                                           QStringLiteral("R0")}));
    EXPECT_EQ(output, QStringList({QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("high"),
                                   QStringLiteral("low")}));
    // Nothing held: losing the keyboard releases nothing.
    QApplication::sendEvent(panel.get(), &lost);
    EXPECT_EQ(output.size(), 4);

    panel->SetRunMode(false);
    HotkeyReceivers.erase(std::find(HotkeyReceivers.begin(), HotkeyReceivers.end(), &receiver));
    auto& elements = panel->MainDesign()->Elements;
    elements.erase(std::find(elements.begin(), elements.end(), &element));
}

TEST_F(FrontplatteTest, ClosingInRunModeStopsInsteadOfClosing) {
    panel->SetRunMode(true);
    EXPECT_FALSE(panel->close());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(requests, QStringList({QStringLiteral("stop")}));
    panel->SetRunMode(false);
    EXPECT_TRUE(panel->close());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FrontplatteTest, ThePanelPrintsThroughThePreview) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("panel.pdf"));
    panel->Print.Headline = QStringLiteral("Kopfzeile");
    bool boxesHidden = false;
    panel->ExecPrintPreview = [&](TPreviewDlg& d) {
        boxesHidden = d.CB_SW->isHidden() && d.cb_Hintergrund->isHidden() && !d.TextBtn->isHidden();
        d.TextDlg->SetCommentLines({QStringLiteral("Zeile")});
        d.ZoomScroller->setValue(200);
        return 6;
    };
    panel->AskPrintFileName = [&] { return pdf; };
    panel->PrintBtnClick();
    EXPECT_TRUE(boxesHidden);
    EXPECT_EQ(panel->Print.CommentLines, QStringList({QStringLiteral("Zeile")}));
    EXPECT_EQ(panel->Print.SizePosition, 200);
    EXPECT_DOUBLE_EQ(panel->Print.ZoomFactor, 0.1);
    EXPECT_EQ(panel->ToolStripHeight(), 25);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "FPL");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "1");

    // A cancelled preview keeps the settings and prints nothing; comment lines written in it
    // stay as typed.
    QFile::remove(pdf);
    panel->ExecPrintPreview = [](TPreviewDlg& d) {
        d.CB_Mitte->setChecked(false);
        d.ZoomScroller->setValue(100);
        d.TextDlg->SetCommentLines({QStringLiteral("Neu")});
        d.ExecTextDlg = [] { return 1; };
        d.TextBtnClick();
        return 2;
    };
    panel->PrintBtnClick();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(panel->Print.CenterOnPage);
    EXPECT_EQ(panel->Print.SizePosition, 200);
    EXPECT_DOUBLE_EQ(panel->Print.ZoomFactor, 0.1) << "the zoom moved in the preview is not kept";
    EXPECT_EQ(panel->Print.Headline, QStringLiteral("Kopfzeile"));
    EXPECT_EQ(panel->Print.CommentLines, QStringList({QStringLiteral("Neu")}));
}

TEST_F(FrontplatteTest, ThePrintedPanelLeavesOutTheDesignersStripAndWrapsALongComment) {
    // In edit mode the window shows the designer's strip (grid and alignment tools) below the
    // panel: the picture of the panel ends above it.
    ASSERT_FALSE(panel->StatusBar()->isHidden());
    EXPECT_EQ(panel->PanelImage().height(), panel->StatusBar()->y());
    panel->SetRunMode(true);
    EXPECT_EQ(panel->PanelImage().height(), panel->height());
    panel->SetRunMode(false);

    // A comment line wider than the page goes on below itself instead of running off the page,
    // and begins on the page when the panel begins left of it.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const auto printed = [&](int offsetX) {
        QImage page(400, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        PrintSettings print = panel->Print;
        print.CenterOnPage = false;
        print.DrawOffsetX = offsetX;
        print.CommentLines = {QString(QStringLiteral("Messung ")).repeated(30).trimmed()};
        QPainter p(&page);
        panel->RenderPanel(p, picture, page.size(), true, print);
        return page;
    };
    const QImage page = printed(0);
    EXPECT_EQ(printed(-150), page);
    // The bands of rows with ink below the panel's picture, and the rightmost ink.
    int bands = 0, right = 0;
    bool inked = false;
    for (int y = 0; y < page.height(); ++y) {
        bool row = false;
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                row = true;
                right = std::max(right, x);
            }
        bands += row && !inked;
        inked = row;
    }
    EXPECT_GE(bands, 2);
    EXPECT_LT(right, page.width() - 1);
}

TEST_F(FrontplatteTest, ScreenshotOfAPanelWithLedsAndDecor) {
    TDesign* d = panel->MainDesign();
    auto* label = static_cast<TBeschriftung*>(d->AddElement(QStringLiteral("TBeschriftung")));
    label->LabelString = "Anlage 1";
    label->setGeometry(20, 10, 120, 24);
    auto* frame = d->AddElement(QStringLiteral("TRahmen"));
    frame->setGeometry(10, 40, 250, 80);
    const struct {
        const char* cls;
        int x, shape;
        QString text;
    } leds[] = {{"TPLED", 30, 0, {}},   {"TPLED", 70, 1, {}},  {"TDuoLED", 110, 2, {}},
                {"TRGBLED", 150, 0, {}}, {"TPLED", 190, 6, QStringLiteral("RUN")}};
    std::vector<TPLED*> made;
    for (const auto& l : leds) {
        auto* e = static_cast<TPLED*>(d->AddElement(QString::fromLatin1(l.cls)));
        e->setGeometry(l.x, 60, l.shape == 6 ? 50 : 24, 24);
        e->Shape = uint8_t(l.shape);
        e->LightText = l.text;
        made.push_back(e);
    }
    made[0]->SetEingeschaltet(true);
    made[2]->SetDuoLEDStatus(2);
    made[3]->SetRGBFarbe(0xFF8000);
    made[4]->SetEingeschaltet(true);
    panel->SetRunMode(true);
    QCoreApplication::processEvents();
    const QImage image = panel->grab().toImage();
    SavePng(image, QStringLiteral("frontplatte.png"));
    const QPoint origin = d->mapTo(panel.get(), QPoint(0, 0));
    EXPECT_EQ(image.pixel(origin + QPoint(42, 72)) & 0xFFFFFF, 0x00FF00u);   // lit LED
    EXPECT_EQ(image.pixel(origin + QPoint(82, 72)) & 0xFFFFFF, 0x808080u);   // dark LED
    EXPECT_EQ(image.pixel(origin + QPoint(162, 72)) & 0xFFFFFF, 0x0080FFu);  // RGB $FF8000
}

// An LED repaints at once when it changes: while the circuit runs and changes it in every step,
// the window still paints at most once a frame of its screen (at most 240 a second), and the
// last state is painted. Stopped, every repaint paints at once again.
TEST_F(FrontplatteTest, WhileRunningTheWindowPaintsAtMostOnceAFrame) {
    const auto pumpUntil = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!done() && t.elapsed() < ms);
        return done();
    };
    const auto PumpEvents = [&pumpUntil](int ms) { pumpUntil([] { return false; }, ms); };
    const auto PumpUntil = pumpUntil;
    auto* led = static_cast<TPLED*>(panel->MainDesign()->AddElement(QStringLiteral("TPLED")));
    led->setGeometry(30, 60, 24, 24);
    panel->SetRunMode(true);
    ASSERT_TRUE(panel->Pacer().Active());
    PumpEvents(50);
    const int before = panel->Pacer().Paints();
    QElapsedTimer took;
    took.start();
    constexpr int kSteps = 3000;
    for (int step = 1; step <= kSteps; ++step) {
        led->SetEingeschaltet(step % 2 == 1);
        // The fast loop lets window events through every 17th step.
        if (step % 17 == 0) QCoreApplication::processEvents();
    }
    const qint64 ms = took.elapsed();
    const int during = panel->Pacer().Paints() - before;
    EXPECT_LE(during, ms * 240 / 1000 + 2) << during << " paints in " << ms << " ms";
    // The last change is painted within a frame or so.
    ASSERT_TRUE(PumpUntil([&] { return panel->Pacer().Paints() > before + during; }, 2000));
    panel->SetRunMode(false);
    EXPECT_FALSE(panel->Pacer().Active());
    PumpEvents(50);
    const int stopped = panel->Pacer().Paints();
    for (int i = 0; i < 5; ++i) led->SetEingeschaltet(i % 2 == 0);
    EXPECT_EQ(panel->Pacer().Paints(), stopped + 5);
}

TEST_F(FrontplatteTest, ANarrowPanelWindowIsWrittenBackAsItWasRead) {
    // A record written by hand: a window 300 pixels wide, far narrower than the tools of its
    // strips, with the fields of a version-42 record after it.
    ValueWriter e(StreamKind::File);
    for (int16_t v : {40, 60, 300, 180}) e.WriteRawInt16(v);
    e.WriteRawShortString(QStringLiteral("Schmal"), 50);
    e.WriteInteger(1);
    e.WriteString(QStringLiteral("Seite"));
    e.WriteInteger(0);
    for (bool b : {true, true, true, false, false, false, true}) e.WriteBoolean(b);
    e.WriteString(QString());
    for (bool b : {true, false, false, false}) e.WriteBoolean(b);
    e.WriteString(QString());
    e.WriteBoolean(false);
    e.WriteRawInt32(int32_t(clBtnFace));
    e.WriteBoolean(false);
    for (int v : {0, 0, 0, 0, 100}) e.WriteInteger(v);
    e.WriteFloat(1.0L);
    e.WriteString(QString());
    for (bool b : {false, true, false}) e.WriteBoolean(b);
    e.WriteInteger(-1);
    e.WriteInteger(0);
    e.WriteInteger(0);
    e.WriteInteger(0);

    ValueReader r(e.Data(), StreamKind::File, 42);
    panel->ReadPanelFromProject(r, 42);
    EXPECT_TRUE(r.AtEnd());
    // In edit mode and in run mode, after the layout has had its say.
    for (bool run : {false, true, false}) {
        panel->SetRunMode(run);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->width(), 300) << run;
        // The status bar is cut at the right: its first button shows whole.
        if (!run) {
            const auto* raster = panel->findChild<QToolButton*>(QStringLiteral("SB_Raster"));
            EXPECT_GE(raster->mapTo(panel.get(), QPoint(0, 0)).x(), 0);
            EXPECT_GE(raster->width(), raster->sizeHint().width());
        }
        ValueWriter w(StreamKind::File);
        panel->WritePanelToProject(w);
        EXPECT_EQ(w.Data().toHex(' '), e.Data().toHex(' ')) << run;
    }
}

TEST_F(FrontplatteTest, OnlyDocumentsOfTheHelpFilterAreHandedToTheDesktop) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"Hilfe.pdf", true},       {"HILFE.CHM", true},  {"a/b/manual.htm", true}, {"manual.html", true},
        {"notes.txt", true},       {"x.rtf", true},      {"x.doc", true},          {"x.wri", true},
        {"x.hlp", true},           {"x.pdfsh", false},   {"x.htmlx", false},       {"x.chm.exe", false},
        {"x.sh", false},           {"x.desktop", false}, {"Hilfe", false},         {"x.pd", false},
        {"dir.pdf/run.sh", false}, {"x.docm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHelpDocument(QString::fromLatin1(c.name)), c.allowed) << c.name;
}

TEST_F(FrontplatteTest, TheHelpFileIsHandedOverWhereTheGateFoundItAndNoOpenIsLeftBehind) {
    // The help file's name is a link inside the project's folder: the desktop gets the file
    // it leads to, which the gate opened. Passing and refused names leave no descriptor open.
    QTemporaryDir dir;
    const QString saved = ProjectFolder;
    ProjectFolder = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("doku"));
    QFile(dir.filePath(QStringLiteral("doku/handbuch.pdf"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral(".versteckt.pdf"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("doku/handbuch.pdf")),
                            dir.filePath(QStringLiteral("Hilfe.pdf"))));
    QStringList opened;
    panel->OpenHelpDocument = [&opened](const QString& file) { opened << file; };
    panel->SetRunMode(true);
    const int before = OpenDescriptors();
    for (int i = 0; i < 10; ++i) {
        panel->Options.HelpFile =
            dir.filePath(i % 2 ? QStringLiteral(".versteckt.pdf") : QStringLiteral("Hilfe.pdf"));
        panel->HelpBtnClick();
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(opened, QStringList(5, dir.filePath(QStringLiteral("doku/handbuch.pdf"))));
    EXPECT_EQ(messages.size(), 5) << "each refused name is told";
    panel->SetRunMode(false);
    ProjectFolder = saved;
}

namespace {
class PickerStub final : public ColourChooser {
public:
    bool Choose(TColor& colour, CustomColours&) override {
        shown.push_back(colour);
        colour = answer;
        return true;
    }
    std::vector<TColor> shown;
    TColor answer = 0x0000FF;
};
}  // namespace

TEST_F(FrontplatteTest, GridColourButtonOpensThePickerOnTheGridColour) {
    QTemporaryDir dir;
    const QString savedFolder = AppFolder;
    AppFolder = dir.path() + u'/';
    PickerStub picker;
    SetColourChooser(&picker);
    panel->SetGridColour(0x808080);
    auto* button = panel->findChild<QToolButton*>(QStringLiteral("GridColorBtn"));
    ASSERT_NE(button, nullptr);
    button->click();
    SetColourChooser(nullptr);
    AppFolder = savedFolder;
    EXPECT_EQ(picker.shown, std::vector<TColor>({0x808080}));
    EXPECT_EQ(GridColor, 0x0000FFu);
    // The button shows the colour now in use.
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("#ff0000")))
        << button->styleSheet().toStdString();
}

TEST_F(FrontplatteTest, ToolbarShowsItsOwnDrawnPictures) {
    // Each button its own picture, none of them a blank or a style's stock glyph of another
    // meaning: the pictures of the main window's commands.
    QList<QImage> seen;
    for (const QString& name :
         {QStringLiteral("OpenBtn"), QStringLiteral("SaveBtn"), QStringLiteral("PrintBtn"),
          QStringLiteral("CopyBtn"), QStringLiteral("InternalBtn"), QStringLiteral("HWBtn"),
          QStringLiteral("DlgBtn"), QStringLiteral("HintBtn"), QStringLiteral("HelpBtn")}) {
        const QImage image = panel->Button(name)->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_FALSE(seen.contains(image)) << name.toStdString();
        seen.append(image);
    }
    EXPECT_EQ(panel->Button(QStringLiteral("PrintBtn"))->icon().pixmap(16, 16).toImage(),
              MakeToolIcon(ToolIcon::Print, 16).pixmap(16, 16).toImage());
}

// A macro's design shown in the main design's place takes the designer's mouse as the main
// design does; a macro nested in it (placed, as an import places it, right over the outer
// macro's recorder) is one element of it and is moved off the recorder as a group; in run mode
// its elements take the input; the nested macro's design, shown in its turn, takes the mouse as
// well; shown again, the main design holds the macro's design as one element and its inner
// elements stay out of reach.
TEST_F(FrontplatteTest, TheShownMacroDesignIsEditedWithTheMouseAsTheMainOne) {
    TDesign* main = panel->MainDesign();
    auto* outer = static_cast<TDesign*>(main->AddElement(QStringLiteral("TDesign")));
    outer->setGeometry(20, 20, 120, 100);
    auto* recorder = static_cast<TDesignTestBox*>(outer->AddElement(QStringLiteral("TDesignTestBox")));
    recorder->setGeometry(40, 40, 80, 60);
    auto* inner = static_cast<TDesign*>(outer->AddElement(QStringLiteral("TDesign")));
    inner->setGeometry(40, 40, 80, 60);
    auto* innerBox = static_cast<TDesignTestBox*>(inner->AddElement(QStringLiteral("TDesignTestBox")));
    innerBox->setGeometry(10, 10, 40, 30);
    // Selected in the main design, as while its macro block is selected on the sheet.
    main->SelectElement(main->IndexOfElement(outer));
    panel->ShowDesign(outer);
    panel->SetRunMode(false);
    ASSERT_EQ(outer->parentWidget(), main->parentWidget()) << "shown in the main design's place";
    ASSERT_GE(outer->width(), 300);

    TestMouse mouse(panel.get());
    const auto at = [&](QPoint p) { return outer->mapTo(panel.get(), p); };
    // A press that selects hands the rest of the press to the new frame, whose drag starts at
    // the first move: one pixel down first, then the whole way.
    const auto selectAndDrag = [&](QPoint from, QPoint to) {
        mouse.Press(from);
        mouse.Move(from + QPoint(0, 1));
        mouse.Move(to + QPoint(0, 1));
        mouse.Release(to + QPoint(0, 1));
    };
    GridStep = 16;

    // The nested macro lies over the recorder: a drag on that spot takes the whole group away.
    selectAndDrag(at({80, 70}), at({80 + 128, 70}));
    ASSERT_EQ(outer->Selection.size(), 1u);
    EXPECT_EQ(outer->Selection[0]->Element(), inner);
    EXPECT_EQ(outer->ElementRect(inner).topLeft(), QPoint(168, 40));
    EXPECT_TRUE(inner->Selection.empty()) << "the nested macro's elements are not selected one by one";
    EXPECT_EQ(innerBox->parentWidget(), inner);
    EXPECT_EQ(outer->ElementRect(recorder).topLeft(), QPoint(40, 40));

    // Now the recorder is reached: a click selects it alone, a drag moves it, a double-click
    // opens its properties.
    selectAndDrag(at({60, 50}), at({60, 50 + 32}));
    ASSERT_EQ(outer->Selection.size(), 1u);
    EXPECT_EQ(outer->Selection[0]->Element(), recorder);
    EXPECT_EQ(outer->ElementRect(recorder).topLeft(), QPoint(40, 72));
    mouse.DoubleClick(at({60, 90}));
    EXPECT_EQ(recorder->PropertyShowings, 1);

    // A rubber band over both selects both; a click on empty space drops them.
    mouse.Drag(at({30, 30}), at({260, 150}));
    EXPECT_EQ(outer->Selection.size(), 2u);
    mouse.Click(at({290, 190}));
    EXPECT_TRUE(outer->Selection.empty());

    // The designer's menu opens on a right-click.
    QWidget* shownMenu = nullptr;
    QTimer::singleShot(0, [&shownMenu] {
        shownMenu = QApplication::activePopupWidget();
        if (shownMenu) shownMenu->close();
    });
    mouse.Press(at({290, 190}), {}, Qt::RightButton);
    mouse.Release(at({290, 190}), {}, Qt::RightButton);
    EXPECT_EQ(shownMenu, static_cast<QWidget*>(outer->PopupMenu()));

    // In run mode the elements take the operator's input (a recorder adjustable at run time
    // opens its properties itself) and nothing moves.
    panel->SetRunMode(true);
    recorder->RuntimeAdjustable = true;
    EXPECT_EQ(panel->childAt(at({60, 90})), recorder);
    mouse.Drag(at({60, 90}), at({160, 90}));
    EXPECT_EQ(outer->ElementRect(recorder).topLeft(), QPoint(40, 72));
    mouse.DoubleClick(at({60, 90}));
    EXPECT_EQ(recorder->PropertyShowings, 2);
    panel->SetRunMode(false);

    // The macro inside the macro, edited in its turn, takes the mouse in the same way.
    panel->ShowDesign(inner);
    mouse.Click(inner->mapTo(panel.get(), QPoint(20, 20)));
    ASSERT_EQ(inner->Selection.size(), 1u);
    EXPECT_EQ(inner->Selection[0]->Element(), innerBox);

    // Back on the main design the macro's design is one element of it again.
    panel->ShowDesign(main);
    EXPECT_EQ(inner->parentWidget(), outer);
    EXPECT_EQ(outer->parentWidget(), main);
    EXPECT_EQ(outer->geometry(), QRect(20, 20, 120, 100));
    const auto onMain = [&](QPoint p) { return main->mapTo(panel.get(), p); };
    mouse.Click(onMain({20 + 60, 20 + 90}));
    ASSERT_EQ(main->Selection.size(), 1u);
    EXPECT_EQ(main->Selection[0]->Element(), outer);
    EXPECT_TRUE(outer->Selection.empty());
}
