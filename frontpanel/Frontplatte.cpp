/*
 * Runs the window that hosts the main design, or a macro's design standing in its place, and
 * switches it between editing and running. BuildWidgets lays a tool strip with page tabs over a
 * scrolled canvas and an editing strip. ShowDesign decides which design fills the canvas, and
 * SetRunMode hands the current Options to ApplyRunOptions, so code that replaces Options calls
 * SetRunMode afterwards. Key events come through an application-wide filter and end in FormKeyDown
 * and FormKeyUp. The rest moves Title, Options, Print, tabs and element values to and from project
 * records and settings files, and pictures the panel for clipboard and printer.
 */
#include "frontpanel/Frontplatte.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <cmath>

#include "core/print/PreviewDlg.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/Headings.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/HintBox.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/Design.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "platform/AppPaths.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {
// Set as the constructor nears its end and cleared by the destructor of the same window. If a
// second window has taken the place meanwhile, destroying the first leaves the pointer alone.
TFrontplatte* g_window = nullptr;

// Records from this version carry the pages and the options ...
constexpr int kVersionPages = 3;
// ... and from this one the print settings, the application button and the toolbar mode.
constexpr int kVersionPrint = 40;
// The project record stores the title as a short string of this capacity. The property dialog and
// the writer both cut to it, so a title that was accepted comes back unchanged.
constexpr int kTitleCapacity = 50;
// Heights in pixels of the tool strip and the editing strip. A closed strip keeps 2 pixels instead
// of vanishing, so that the mouse still has something to touch when it is to open again.
constexpr int kStripOpen = 25;
constexpr int kStripClosed = 2;
constexpr int kStatusOpen = 24;
constexpr int kIconSide = 16;

// Virtual-key codes the window itself answers.
constexpr uint16_t vkEscape = 27, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40;
constexpr uint16_t vkF1 = 112, vkF2 = 113, vkF3 = 114, vkF4 = 115, vkF5 = 116, vkF6 = 117, vkF7 = 118,
                   vkF8 = 119, vkF9 = 120;
// The Ctrl bit of the shift byte that the elements' PanelKeyDown describes (Shift 1, Alt 2, Ctrl
// 4). It is tested as a bit, so Ctrl together with Shift still counts as Ctrl.
constexpr uint8_t kCtrl = 4;

// The copy of a stored file in the program folder, found by the stored name's file part (the
// stand-alone build copies files there under that name); empty when there is none.
QString CopyInProgramFolder(const QString& stored) {
    // AppFolder is joined to the name without a separator, so it has to end in one. An empty name
    // stops here, since the folder alone would be no file.
    const QString file = FilePart(stored);
    if (file.isEmpty()) return {};
    const QString local = AppFolder + file;
    return QFileInfo(local).isFile() ? local : QString();
}

// The run-time buttons in toolbar order.
const char* const kButtons[] = {"OpenBtn", "SaveBtn",  "PrintBtn", "CopyBtn", "InternalBtn",
                                "HWBtn",   "DlgBtn",   "HintBtn",  "HelpBtn"};

// Document types a help file may be; anything else (a program, a script) is never handed to
// the desktop, since the name comes from the project. "HTML" is the long form of the filter's
// "*.HTM".
const QStringList kHelpExtensions = {QStringLiteral("HLP"), QStringLiteral("CHM"),  QStringLiteral("TXT"),
                                     QStringLiteral("RTF"), QStringLiteral("DOC"),  QStringLiteral("WRI"),
                                     QStringLiteral("HTM"), QStringLiteral("HTML"), QStringLiteral("PDF")};

// The result has to fit an int, because the cast checks nothing. RenderPanel divides by its scale
// before calling this, which is why it leaves early for a scale that is not above zero.
int RoundInt(Extended v) {
    return int(RoundHalfEven(v));
}

// Widths of the printout's comment lines.
class PrintMeasurer final : public TextMeasurer {
public:
    // Keeps a reference to the metrics and no copy, so they must outlive the measurer. RenderPanel
    // meets this with a local that lives longer than the temporary measurer built for each Wrap
    // call.
    explicit PrintMeasurer(const QFontMetrics& metrics) : metrics_(metrics) {}
    int TextWidth(const QString& text, bool) const override { return metrics_.horizontalAdvance(text); }

private:
    const QFontMetrics& metrics_;
};

// Takes the language at the moment of the call. The text is then stored in Title like one the user
// typed, so ApplyLanguageCaptions shows it as it stands and does not translate it again.
QString DefaultTitle() {
    return tr3("Frontplatte", "Front panel", "Panneau de contrôle");
}

// Edit or run mode for a design and every design nested in it. The design the window shows,
// the main one or a macro's, takes the designer's mouse in edit mode; nested in it or in any
// other design, a design is one element of its parent, which passes the mouse on to that parent
// and takes the operator's input only in run mode.
void SetEditingDeep(TDesign* design, bool editing, bool nested, const TDesign* shown) {
    // The design's own mode is set before the walk into its elements, because setting it also
    // changes how its elements treat the mouse. A nested design then settles its own state after
    // its parent has touched it; the reverse order would lose the exception made for the shown
    // design at the end.
    design->SetisEditing(editing);
    for (TFP_Element* e : design->Elements) {
        if (auto* inner = qobject_cast<TDesign*>(e)) {
            // In edit mode a design directly inside the main one stays enabled. One nested deeper
            // is disabled unless it is the design shown. For main > A > B, A is reached with
            // nested false and stays enabled, while B is reached with nested true and is disabled
            // until ShowDesign shows it. In run mode all of them are enabled.
            inner->setEnabled(!editing || !nested || inner == shown);
            SetEditingDeep(inner, editing, true, shown);
        }
    }
    // Its parent design has just made it pass the mouse on, as every element of it.
    if (design == shown) design->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}
}  // namespace

// Differs from a fresh PrintSettings in the background alone. ResetPanel uses it too, so a new
// project starts with the same print settings.
PrintSettings PanelPrintDefaults() {
    PrintSettings p;
    p.PrintBackground = false;
    return p;
}

// The suffix is what follows the last dot, compared in capitals: "manual.v2.pdf" gives "PDF" and
// passes, while "readme" has an empty suffix and is refused.
bool IsHelpDocument(const QString& fileName) {
    // The whole suffix counts: "x.pdfsh" is no PDF document.
    return kHelpExtensions.contains(QFileInfo(fileName).suffix().toUpper());
}

// Null until a window's constructor has nearly finished and again after that window is destroyed,
// so callers have to test the answer.
TFrontplatte* FrontplatteWindow() {
    return g_window;
}

// ---------------------------------------------------------------- the tabs for the designer

class TFrontplatte::Pages final : public DesignPages {
public:
    // Lets the main design count, name, add and select pages without knowing the tab bar. It
    // refers to the window and owns nothing; the window deletes it after the design that holds a
    // pointer to it.
    explicit Pages(TFrontplatte& window) : w_(window) {}
    int Count() const override { return w_.tabs_->count(); }
    QString Caption(int page) const override { return w_.tabs_->tabText(page); }
    void Append(const QString& caption) override { w_.tabs_->addTab(caption); }
    void Select(int page) override {
        // With the signal blocked, the change handler runs exactly once, by the direct call below.
        // It also runs when `page` is current already, a case in which the tab bar would send no
        // signal; callers that have renumbered elements rely on this refresh.
        const QSignalBlocker block(w_.tabs_);
        w_.tabs_->setCurrentIndex(page);
        w_.TabControl1Change();
    }

private:
    TFrontplatte& w_;
};

// ---------------------------------------------------------------- creation

TFrontplatte::TFrontplatte(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TFrontplatte"));
    pacer_ = std::make_unique<RepaintPacer>(*this);
    GridStep = 16;
    ShowGrid = false;
    GridColor = 0x808080;
    Title = DefaultTitle();
    PanelColor = clBtnFace;
    // The program starts with a new project: it keeps its last settings between runs.
    Options.AutoSave = true;

    // The questions, file dialogs, help opener and print preview are stored as replaceable
    // functions, and the methods below call them instead of opening dialogs themselves. The texts
    // may carry carriage returns as line ends, which are turned into newlines on a copy.
    AskYesNo = [this](const QString& text, const QString& caption) {
        return ShowMessageBox(this, QMessageBox::Warning, caption, QString(text).replace(u'\r', u'\n'),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowMessage = [this](const QString& text, const QString& caption) {
        ShowMessageBox(this, QMessageBox::Information, caption, QString(text).replace(u'\r', u'\n'));
    };
    AskSaveFileName = [this](const QString& proposed) {
        // QDir::filePath leaves an absolute path as it is. A file opened earlier is therefore
        // proposed in its own folder, while a bare "Name.EST" lands in the project folder.
        QFileDialog dialog(this, QString(), QDir(ProjectFolder).filePath(proposed), SettingsFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("EST"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    AskOpenFileName = [this] {
        return QFileDialog::getOpenFileName(this, QString(), ProjectFolder, SettingsFileFilter(), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    OpenHelpDocument = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    ExecPrintPreview = [](TPreviewDlg& dialog) { return dialog.exec(); };
    AskPrintFileName = [this] {
        return QFileDialog::getSaveFileName(this, QString(), ProjectFolder, QStringLiteral("PDF (*.pdf)"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };

    // The widgets have to exist before the captions, which look the buttons up by object name and
    // write to the menu actions through their pointers.
    BuildWidgets();
    ApplyLanguageCaptions();

    pages_ = new Pages(*this);
    // The design is created on the canvas and gets its page list before the first tab is added,
    // since adding that tab already reaches the design.
    mainDesign_ = new TDesign(canvas_);
    mainDesign_->PageTabs = pages_;
    mainDesign_->HasPages = true;
    mainDesign_->ElementName = Title;
    mainDesign_->OnHint = [this](const QString& text) { WMShowHint(text); };
    mainDesign_->SetisEditing(true);
    // The first tab of an empty bar becomes current and emits currentChanged, so TabControl1Change
    // runs right here. It uses the hint box, the splitter and mainDesign_, all of which must exist
    // by now. The title set above has to be in place as well if NewPanelName is to see it.
    tabs_->addTab(mainDesign_->NewPanelName());
    hintBox_->raise();
    // Remembers the bounds to return to from full screen before any mode is applied, so that
    // ApplyRunOptions has a valid rectangle from the start.
    windowed_ = geometry();
    SetRunMode(false);
    ShowDesign(mainDesign_);
    g_window = this;
    LoadSettingsProc = [this](const QString& fileName) { LoadSettingsFile(fileName); };
    // Installed on the application, the filter sees the events of every object in the main thread,
    // including other windows and dialogs. eventFilter must therefore check that a widget belongs
    // to this window before it treats a key as the panel's.
    qApp->installEventFilter(this);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    timer1_.start(1000);
}

TFrontplatte::~TFrontplatte() {
    // The filter goes first, so that events sent while the widgets are torn down no longer reach
    // eventFilter, which works with the design and the canvas.
    qApp->removeEventFilter(this);
    if (g_window == this) {
        g_window = nullptr;
        LoadSettingsProc = nullptr;
    }
    // The design goes before pages_, because its PageTabs points there and may still be used while
    // it is being destroyed.
    delete mainDesign_;
    mainDesign_ = nullptr;
    delete pages_;
}

void TFrontplatte::BuildWidgets() {
    resize(600, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolPanel_ = new QWidget(this);
    toolPanel_->setFixedHeight(kStripOpen);
    // The strips clip what does not fit: the window's width is the project's, whatever the
    // tools would need (a stored narrow panel must be written back as it was read).
    toolPanel_->setMinimumWidth(1);
    // Without tracking, Qt reports mouse moves only while a button is held. eventFilter needs the
    // plain moves to open a closed strip under the mouse.
    toolPanel_->setMouseTracking(true);
    auto* strip = new QHBoxLayout(toolPanel_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    tabs_ = new QTabBar(toolPanel_);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { TabControl1Change(); });
    connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
        // The page commands change the project, so the menu does not open while the circuit runs
        // or in a stand-alone application.
        if (RunMode || RuntimeMode) return;
        // The menu acts on the page whose tab was clicked: it is shown first.
        if (const int tab = tabs_->tabAt(at); tab >= 0 && tab != tabs_->currentIndex())
            tabs_->setCurrentIndex(tab);
        nachLinks_->setEnabled(tabs_->currentIndex() > 0);
        nachRechts_->setEnabled(tabs_->currentIndex() < tabs_->count() - 1);
        fpopup_->exec(tabs_->mapToGlobal(at));
    });
    strip->addWidget(tabs_, 1);
    // Keeps the toolbar at the right end while the tabs are hidden.
    strip->addStretch(0);
    splitter_ = new QFrame(toolPanel_);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setFrameShape(QFrame::VLine);
    strip->addWidget(splitter_);
    toolBar_ = new QToolBar(toolPanel_);
    toolBar_->setIconSize(QSize(kIconSide, kIconSide));
    // The pictures of the main window's toolbar for the same commands, drawn by us.
    const ToolIcon icons[] = {ToolIcon::Open,       ToolIcon::Save,           ToolIcon::Print,
                              ToolIcon::Copy,       ToolIcon::Configure,      ToolIcon::ConfigureHardware,
                              ToolIcon::FrontPanel, ToolIcon::ComponentHints, ToolIcon::Help};
    static_assert(std::size(icons) == std::size(kButtons));
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(QString::fromLatin1(kButtons[i]));
        b->setIcon(MakeToolIcon(icons[i], kIconSide));
        b->setAutoRaise(true);
        // A widget in a toolbar is shown and hidden through its action.
        b->setProperty("action", QVariant::fromValue(static_cast<QObject*>(toolBar_->addWidget(b))));
    }
    // The toggle writes straight to Options.ShowHints. ApplyRunOptions goes the other way and
    // shows the option on the button, with the button's signals blocked.
    Button(QStringLiteral("HintBtn"))->setCheckable(true);
    connect(Button(QStringLiteral("OpenBtn")), &QToolButton::clicked, this, [this] { OpenBtnClick(); });
    connect(Button(QStringLiteral("SaveBtn")), &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    connect(Button(QStringLiteral("PrintBtn")), &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(Button(QStringLiteral("CopyBtn")), &QToolButton::clicked, this, [this] { CopyBtnClick(); });
    connect(Button(QStringLiteral("InternalBtn")), &QToolButton::clicked, this, [this] {
        if (OnAppConfig) OnAppConfig();
    });
    connect(Button(QStringLiteral("HWBtn")), &QToolButton::clicked, this, [this] {
        if (OnHardwareConfig) OnHardwareConfig();
    });
    connect(Button(QStringLiteral("DlgBtn")), &QToolButton::clicked, this, [this] { SetupBtnClick(); });
    connect(Button(QStringLiteral("HintBtn")), &QToolButton::toggled, this,
            [this](bool on) { Options.ShowHints = on; });
    connect(Button(QStringLiteral("HelpBtn")), &QToolButton::clicked, this, [this] { HelpBtnClick(); });
    strip->addWidget(toolBar_);
    layout->addWidget(toolPanel_);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setFrameShape(QFrame::NoFrame);
    // The canvas follows the size of the scroll area's viewport. The Resize event it then gets is
    // what eventFilter uses to fit the shown design, as no layout manages the designs themselves.
    scrollBox_->setWidgetResizable(true);
    canvas_ = new QWidget;
    // Watches the canvas before the application-wide filter is installed at the end of the
    // constructor. From then on canvas events arrive through both, so their branches in
    // eventFilter have to bear running twice.
    canvas_->installEventFilter(this);
    scrollBox_->setWidget(canvas_);
    layout->addWidget(scrollBox_, 1);

    hintBox_ = new THintBox(canvas_);

    statusBar_ = new QWidget(this);
    statusBar_->setFixedHeight(kStatusOpen);
    statusBar_->setMinimumWidth(1);
    // The buttons keep their sizes from the left edge on: a window narrower than the row cuts
    // it at the right, never the first button.
    auto* statusRow = new QWidget(statusBar_);
    auto* sb = new QHBoxLayout(statusRow);
    sb->setContentsMargins(2, 0, 2, 0);
    sb->setSpacing(1);
    auto tool = [statusRow, sb](const QString& name, const QString& text) {
        auto* b = new QToolButton(statusRow);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        sb->addWidget(b);
        return b;
    };
    QToolButton* raster = tool(QStringLiteral("SB_Raster"), QString());
    raster->setCheckable(true);
    // Checked before the toggled handler is connected further down. Run now, the handler would
    // look for SB_ZeichneRaster, which does not exist yet, and use a null pointer.
    raster->setChecked(true);
    auto* group = new QButtonGroup(statusBar_);
    group->setExclusive(true);
    // Each button's group id is its step in pixels, so checkedId() gives the step back directly.
    // The button checked at the start, 16, has to agree with the GridStep set in the constructor.
    for (int step : {4, 8, 16, 32}) {
        QToolButton* b = tool(QStringLiteral("SB_R%1").arg(step), QString::number(step));
        b->setCheckable(true);
        b->setChecked(step == 16);
        group->addButton(b, step);
        connect(b, &QToolButton::clicked, this, [this, step] { GridButtonClick(step); });
    }
    // Switching the grid off sets the step to 1 but leaves the chosen size button checked.
    // Switching it on takes that size up again: with 8 checked, GridStep goes 8, 1, 8. An id of -1
    // would mean that no size is checked, hence the test for a positive one.
    connect(raster, &QToolButton::toggled, this, [this, group](bool on) {
        for (QAbstractButton* b : group->buttons()) b->setEnabled(on);
        findChild<QToolButton*>(QStringLiteral("SB_ZeichneRaster"))->setEnabled(on);
        if (on && group->checkedId() > 0)
            GridButtonClick(group->checkedId());
        else if (!on)
            GridStep = 1;
    });
    QToolButton* showGrid = tool(QStringLiteral("SB_ZeichneRaster"), QStringLiteral("V"));
    showGrid->setCheckable(true);
    connect(showGrid, &QToolButton::toggled, this, [this](bool on) {
        ShowGrid = on;
        if (current_) {
            current_->update();
            current_->MachTransparent();
        }
    });
    QToolButton* gridColour = tool(QStringLiteral("GridColorBtn"), QStringLiteral("■"));
    connect(gridColour, &QToolButton::clicked, this, [this] { GridColorBtnClick(); });
    const struct {
        const char* name;
        Qt::ArrowType arrow;
        int tag;
    } moves[] = {{"SB_Left", Qt::LeftArrow, 1}, {"SB_Up", Qt::UpArrow, 2}, {"SB_Down", Qt::DownArrow, 3},
                 {"SB_Right", Qt::RightArrow, 4}};
    // The tags 1 to 4 stand for left, up, down and right. MoveButtonClick uses them as positions
    // in its table of directions, and FormKeyDown passes the same numbers for the arrow keys, so
    // all three have to change together.
    for (const auto& m : moves) {
        QToolButton* b = tool(QString::fromLatin1(m.name), QString());
        b->setArrowType(m.arrow);
        const int tag = m.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { MoveButtonClick(tag); });
    }
    const struct {
        const char* name;
        const char* text;
        int tag;
    } aligns[] = {{"ar_Links_Btn", "|<", 0}, {"SpeedButton3", "|", 4},     {"ar_Rechts_Btn", ">|", 1},
                  {"ar_Oben_Btn", "T", 2},   {"SpeedButton4", "-", 5},     {"ar_Unten_Btn", "_", 3}};
    for (const auto& a : aligns) {
        QToolButton* b = tool(QString::fromLatin1(a.name), QString::fromLatin1(a.text));
        const int tag = a.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] {
            if (current_) current_->AlignSelection(tag);
        });
    }
    // The row takes the size its buttons ask for, also when their texts change.
    sb->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(statusBar_);

    fpopup_ = new QMenu(this);
    umbenennen_ = fpopup_->addAction(QString(), this, [this] { SetupBtnClick(); });
    fpopup_->addSeparator();
    nachLinks_ = fpopup_->addAction(QString(), this, [this] { Nachlinks1Click(); });
    nachRechts_ = fpopup_->addAction(QString(), this, [this] { Nachrechts1Click(); });
    fpopup_->addSeparator();
    neueFrontplatte_ = fpopup_->addAction(QString(), this, [this] { NeueFrontplatte1Click(); });
    fpopup_->addSeparator();
    loeschen_ = fpopup_->addAction(QString(), this, [this] { Lschen1Click(); });
}

// Can be called again when the language changes, since it only rewrites texts. The tooltip helper
// skips a name it does not find, whereas SB_Raster is used unchecked and has to exist. Page
// captions belong to the project and are left alone.
void TFrontplatte::ApplyLanguageCaptions() {
    setWindowTitle(Title);
    findChild<QToolButton*>(QStringLiteral("SB_Raster"))->setText(tr3("Raster", "Grid", "Grille"));
    const auto hint = [this](const char* name, const QString& text) {
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name))) b->setToolTip(text);
    };
    hint("OpenBtn", tr3("Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"));
    hint("SaveBtn",
         tr3("Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"));
    hint("PrintBtn", tr3("Frontplatte drucken... (F5)", "Print front panel... F5",
                         "Imprimer panneau de contrôle... F5"));
    hint("CopyBtn", tr3("Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                        "Copier panneau de contrôle dans presse-papiers F4"));
    hint("HintBtn", tr3("Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"));
    hint("HelpBtn",
         tr3("Hilfedokument anzeigen... (F1)", "Show help document... F1", "Montrer document d´aide... F1"));
    const QString config = Translate(QStringLiteral("Konfiguration")) + QStringLiteral(": ");
    hint("InternalBtn", config + Translate(QStringLiteral("Anwendung")) + QStringLiteral("..."));
    hint("HWBtn", config + Translate(QStringLiteral("Hardware")) + QStringLiteral("... F6"));
    hint("DlgBtn", config + Translate(QStringLiteral("Frontplatte")) + QStringLiteral("... F7"));
    hint("SB_Raster", tr3("Rasterfang ein/aus", "Capture on/off", "Capture on/off"));
    // The byte array behind constData() is a temporary that lives until the hint call has
    // returned. That is enough, because the helper looks the button up at once and does not keep
    // the pointer.
    for (int step : {4, 8, 16, 32})
        hint(QStringLiteral("SB_R%1").arg(step).toLatin1().constData(),
             tr3("Raster: %1 Pixel", "Grid: %1 pixels", "Grille: %1 pixels").arg(step));
    hint("SB_ZeichneRaster", tr3("Raster einblenden", "Show grid", "Montrer grille"));
    hint("SB_Left", tr3("Nach links verschieben", "Move left", "Déplacer à gauche"));
    hint("SB_Right", tr3("Nach rechts verschieben", "Move right", "Déplacer à droite"));
    hint("SB_Up", tr3("Nach oben verschieben", "Move up", "Déplacer en haut"));
    hint("SB_Down", tr3("Nach unten verschieben", "Move down", "Déplacer en bas"));
    hint("ar_Links_Btn", tr3("Links ausrichten", "Adjust left", "Ajuster à gauche"));
    hint("ar_Rechts_Btn", tr3("Rechts ausrichten", "Adjust right", "Ajuster à droite"));
    hint("ar_Oben_Btn", tr3("Oben ausrichten", "Adjust top", "Ajuster en haut"));
    hint("ar_Unten_Btn", tr3("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
    hint("SpeedButton3", tr3("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    hint("SpeedButton4", tr3("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    hint("GridColorBtn", tr3("Rasterfarbe", "Grid colour", "Couleur grille"));
    umbenennen_->setText(Translate(QStringLiteral("Eigenschaften")) + QStringLiteral("..."));
    nachLinks_->setText(tr3("Nach links setzen", "Move left", "Déplacer à gauche"));
    nachRechts_->setText(tr3("Nach rechts setzen", "Move right", "Déplacer à droite"));
    neueFrontplatte_->setText(
        tr3("Neue Frontplatte hinzufügen", "Add new front panel", "Ajouter nouveau panneau de contrôle"));
    loeschen_->setText(tr3("Frontplatte löschen", "Remove front panel", "Enlever panneau decontrôle"));
}

// Answers null for an unknown name. ButtonVisible and SetButtonVisible accept that, but the
// connections in BuildWidgets and the hint button code use the result directly and depend on the
// names in kButtons.
QToolButton* TFrontplatte::Button(const QString& name) const {
    return toolBar_->findChild<QToolButton*>(name);
}

// ---------------------------------------------------------------- designs and modes

void TFrontplatte::ClearPanel() {
    // The selection is dropped before the elements go. The loop below ends because RemoveElement
    // takes the element out of the list; taking the last one each time leaves the positions of the
    // others unchanged.
    mainDesign_->Deselect(-1);
    while (!mainDesign_->Elements.empty()) mainDesign_->RemoveElement(mainDesign_->Elements.back());
}

// Brings a design to the canvas; null stands for the main one. shownParent_ and shownBounds_
// remember the one place a borrowed macro design came from. Going from macro A straight to macro B
// therefore first returns A with these values and then overwrites them with B's. Calling it again
// for the design already shown skips both moves and just refits and refreshes it.
void TFrontplatte::ShowDesign(TDesign* design) {
    if (!design) design = mainDesign_;
    // Put back a macro's design that stood in the main one's place.
    if (current_ && current_ != mainDesign_ && current_ != design) {
        // Selection frames are removed while the design is still the shown one, before it becomes
        // an element of its parent again and gets its old bounds back.
        TDesign* old = current_;
        old->Deselect(-1);
        old->NumberZOrder();
        old->RestoreZOrder();
        // setParent hides a widget and changes its stacking, hence the show() below. show() pays
        // no heed to pages, so the parent then applies its active page again, which decides
        // whether the design is to be seen there.
        old->setParent(shownParent_ ? static_cast<QWidget*>(shownParent_) : canvas_);
        old->setGeometry(shownBounds_);
        old->show();
        if (shownParent_) shownParent_->ShowPage(shownParent_->AktiveFrontplatte());
    }
    if (design != mainDesign_ && design != current_) {
        // A macro block selected on its sheet has its design framed in the parent design: out
        // of the frame first, so that it goes back into that design and not into the frame.
        if (TDesign* owner = design->OwnerDesign) owner->DeselectElement(design);
        // Parent and bounds must be read before setParent moves the design to the canvas. The cast
        // gives null when the parent is no design, and the way back then leads to the canvas.
        shownParent_ = qobject_cast<TDesign*>(design->parentWidget());
        shownBounds_ = design->geometry();
        design->setParent(canvas_);
    }
    mainDesign_->setVisible(design == mainDesign_);
    // In full screen the main design is sized from the screen and not from the canvas: 1920 x 1080
    // gives it 1920 x 1078. eventFilter leaves it out when the canvas is resized, so that this
    // size stays.
    if (design == mainDesign_ && Options.FullScreen && screen())
        design->setGeometry(0, 0, screen()->size().width(), screen()->size().height() - 2);
    else
        design->setGeometry(canvas_->rect());
    // A design nested more deeply may have been disabled by SetEditingDeep while it was an element
    // of its parent. Shown by itself, it has to take input again.
    design->setEnabled(true);
    design->show();
    design->RestoreZOrder();
    // Set before SetEditingDeep, UpdateTabsVisible and the page selection below, which all ask
    // current_ which design is shown.
    current_ = design;
    hintBox_->hide();
    // A design just moved to the canvas lies on top of its siblings there and would cover the hint
    // box.
    hintBox_->raise();
    // The shown design takes the designer's mouse; one put back is an element of its parent again.
    SetEditingDeep(mainDesign_, !RunMode, false, current_);
    design->OnHint = [this](const QString& text) { WMShowHint(text); };

    if (design == mainDesign_) {
        mainDesign_->OnProperties = [this] { SetupBtnClick(); };
        setWindowTitle(Title);
    } else {
        setWindowTitle(design->ElementName.toUpper());
        // The tabs follow the page that the macro lies on, so that going back to the main design
        // shows that page. A page number without a tab is ignored.
        const int page = design->FrontplattenNR;
        if (page >= 0 && page < tabs_->count()) pages_->Select(page);
    }
    UpdateTabsVisible();
    design->MachTransparent();
}

// True only when neither the circuit runs nor the program is a stand-alone application. A
// stand-alone application whose circuit has stopped is thus not editing, and its window keeps the
// operator's restrictions.
bool TFrontplatte::Editing() const {
    return !RunMode && !RuntimeMode;
}

// Also called with the mode unchanged, after Options have been replaced by the dialog, a project
// or a settings file: this is the way to apply them to the window. The calls must therefore stay
// harmless when nothing changes. current_ is still null at the first call, from the constructor.
void TFrontplatte::SetRunMode(bool run) {
    // The hint named an element under the mouse of the mode that ends.
    hintBox_->hide();
    RunMode = run;
    pacer_->SetActive(run);
    // While the circuit runs, a held key is told by its presses alone. Only then: the editor's
    // menu commands rely on the repeats the display marks, which it no longer can.
    RepeatHeldKeysWithoutRelease(run);
    ApplyRunOptions();
    if (current_) current_->MachTransparent();
}

// Answers null for a null button or one without the property. BuildWidgets stored the toolbar's
// action there, because hiding the button itself would not last inside a toolbar.
static QAction* ActionOf(const QToolButton* b) {
    return b ? qobject_cast<QAction*>(b->property("action").value<QObject*>()) : nullptr;
}

bool TFrontplatte::ButtonVisible(const QString& name) const {
    const QAction* a = ActionOf(Button(name));
    return a && a->isVisible();
}

void TFrontplatte::SetButtonVisible(const QString& name, bool visible) {
    if (QAction* a = ActionOf(Button(name))) a->setVisible(visible);
}

// Brings border, size limits, full screen, buttons and modes into line with Options and the
// current mode. It compares with the present state before changing flags or window state, so that
// repeated calls do not make the window flicker or lose its remembered bounds.
void TFrontplatte::ApplyRunOptions() {
    const bool editing = Editing();
    const PanelOptions& o = Options;
    // Border: sizeable while editing or with "Grösse einstellbar"; a tool-window caption with
    // "Kleine Titelzeile"; no border in full screen.
    const bool sizeable = editing || o.Skalierbar;
    Qt::WindowFlags flags = Qt::Window;
    if (o.ToolTitel) flags = Qt::Tool;
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (editing || (o.Skalierbar && !o.FullScreen)) flags |= Qt::WindowMinMaxButtonsHint;
    if (flags != windowFlags()) {
        // setWindowFlags hides a visible window, so its visibility is read first and restored
        // afterwards. A window that was hidden stays hidden.
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown) show();
    }
    // Three cases: a sizeable window has its limits lifted, a fixed one is held at the size it has
    // now, and a running full screen window is left out, since fixing it would keep it from
    // filling the screen.
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (!(o.FullScreen && (RunMode || RuntimeMode))) {
        setFixedSize(size());
    }
    const bool fullScreen = o.FullScreen && (RunMode || RuntimeMode);
    if (fullScreen && !(windowState() & Qt::WindowFullScreen)) {
        // The bounds are kept before the state changes, while geometry() still tells those of the
        // window. The test on the state makes this happen once per change; a second pass would
        // store the full screen size as the windowed one.
        windowed_ = geometry();
        setWindowState(Qt::WindowFullScreen);
    } else if (!fullScreen && (windowState() & Qt::WindowFullScreen)) {
        setWindowState(Qt::WindowNoState);
        setGeometry(windowed_);
    }

    toolPanel_->show();
    for (const char* name : {"OpenBtn", "SaveBtn", "HintBtn"}) {
        // The first letter tells the three names apart. These buttons need their option and a
        // running circuit, while the six below also show during editing whatever their option
        // says.
        const bool option = name[0] == 'O' ? o.OpenBtn : name[0] == 'S' ? o.SaveBtn : o.HintBtn;
        SetButtonVisible(QString::fromLatin1(name), option && RunMode);
    }
    const std::pair<const char*, bool> always[] = {{"DlgBtn", o.DlgBtn},     {"HelpBtn", o.HelpBtn},
                                                   {"HWBtn", o.HWBtn},       {"PrintBtn", o.PrintBtn},
                                                   {"CopyBtn", o.CopyBtn},   {"InternalBtn", o.InternalBtn}};
    for (const auto& [name, option] : always) SetButtonVisible(QString::fromLatin1(name), option || editing);
    {
        // Setting the check mark here only displays the option. Without the blocker it would run
        // the toggled handler as if the operator had clicked.
        const QSignalBlocker block(Button(QStringLiteral("HintBtn")));
        Button(QStringLiteral("HintBtn"))->setChecked(o.ShowHints);
    }

    statusBar_->setVisible(editing);
    SetEditingDeep(mainDesign_, !RunMode, false, current_);
    mainDesign_->move(mainDesign_->x(), 0);

    UpdateSplitter();
}

void TFrontplatte::UpdateSplitter() {
    // The line separates the tabs from the buttons in run mode; without both of them shown it
    // would stand alone at an end of the strip.
    bool anyButton = false;
    for (const char* name : {"SaveBtn", "OpenBtn", "HelpBtn", "DlgBtn", "PrintBtn", "CopyBtn", "HWBtn"})
        anyButton = anyButton || ButtonVisible(QString::fromLatin1(name));
    // isHidden() tells whether the tabs themselves were hidden, also while the window is not on
    // the screen; isVisible() would be false then, and the line would be missing once the window
    // opens.
    splitter_->setVisible(current_ == mainDesign_ && RunMode && !tabs_->isHidden() && anyButton);
}

void TFrontplatte::UpdateTabsVisible() {
    // A single page needs no tabs, and a macro's design has none of its own. The splitter depends
    // on the result, so it is updated after the tabs.
    tabs_->setVisible(tabs_->count() >= 2 && current_ == mainDesign_);
    UpdateSplitter();
}

// The one place where the main design takes over the page of the current tab, reached by the tab
// bar's signal or by a direct call where that signal is blocked. The selection is dropped first,
// while the page it belongs to is still active.
void TFrontplatte::TabControl1Change() {
    hintBox_->hide();
    mainDesign_->Deselect(-1);
    mainDesign_->SetAktiveFrontplatte(tabs_->currentIndex());
    UpdateTabsVisible();
    mainDesign_->MachTransparent();
}

void TFrontplatte::wm_FPActivate(int page) {
    if (page < 0 || page >= tabs_->count()) return;
    pages_->Select(page);
}

// Adds tabs until the page of every element in the main design exists. With one tab and an element
// on page 2, two tabs are added, at 1 and 2, and page 2 is selected. When nothing is added, the
// current tab stays, but the page is still applied again.
void TFrontplatte::CheckeFrontplattenNummern() {
    int last = -1;
    for (const TFP_Element* e : mainDesign_->Elements) {
        while (tabs_->count() <= e->FrontplattenNR) {
            pages_->Append(mainDesign_->NewPanelName());
            last = tabs_->count() - 1;
        }
    }
    if (last >= 0) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(last);
    }
    TabControl1Change();
}

// ---------------------------------------------------------------- pages

int TFrontplatte::ElementsOnPage(int page) const {
    // Looks at the main design's own elements. A macro's design counts once, as the one element it
    // is there, and its contents are not searched.
    int n = 0;
    for (const TFP_Element* e : mainDesign_->Elements) n += e->FrontplattenNR == page ? 1 : 0;
    return n;
}

void TFrontplatte::NeueFrontplatte1Click() {
    mainDesign_->AddPageForSelection();
    UpdateTabsVisible();
}

// Exchanges two pages by renumbering their elements and swapping the captions. The tabs keep their
// places, so the selection has to move to `b` for the page the user moved to stay in view.
void TFrontplatte::SwapPages(int a, int b) {
    DesignChanged();
    for (TFP_Element* e : mainDesign_->Elements) {
        // The second test must remain an else. Swapping 2 and 1, an element on page 2 gets 1; a
        // separate test would then find it on page 1 and send it back to 2.
        if (e->FrontplattenNR == a)
            e->SetFrontplattenNR(b);
        else if (e->FrontplattenNR == b)
            e->SetFrontplattenNR(a);
    }
    const QString caption = tabs_->tabText(a);
    tabs_->setTabText(a, tabs_->tabText(b));
    tabs_->setTabText(b, caption);
    pages_->Select(b);
}

void TFrontplatte::Nachlinks1Click() {
    const int sel = tabs_->currentIndex();
    if (sel > 0) SwapPages(sel, sel - 1);
}

void TFrontplatte::Nachrechts1Click() {
    const int sel = tabs_->currentIndex();
    if (sel >= 0 && sel < tabs_->count() - 1) SwapPages(sel, sel + 1);
}

void TFrontplatte::Lschen1Click() {
    const int sel = tabs_->currentIndex();
    if (sel < 0) return;
    if (ElementsOnPage(sel) > 0) {
        ShowMessage(tr3("Es können nur leere Frontplatten gelöscht werden!", "Only empty front panels can be deleted!",
                        "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                    tr3("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"));
        return;
    }
    DesignChanged();
    {
        // removeTab may emit currentChanged, which would show a page while the elements still
        // carry their old numbers. The page is selected below, once the numbers are right.
        const QSignalBlocker block(tabs_);
        tabs_->removeTab(sel);
    }
    // The pages behind the removed one move up by one: with page 1 deleted, an element on page 2
    // gets 1. None can be on the deleted page itself, since that was checked above.
    for (TFP_Element* e : mainDesign_->Elements)
        if (e->FrontplattenNR > sel) e->SetFrontplattenNR(e->FrontplattenNR - 1);
    // The page that moved into the gap is shown, or the new last one: deleting page 2 of three
    // leaves two, and min(2, 1) selects page 1.
    pages_->Select(std::min(sel, tabs_->count() - 1));
}

// ---------------------------------------------------------------- keys and hints

void TFrontplatte::ClickIfVisible(const QString& name, const std::function<void()>& action) {
    // Ties a key to its toolbar button: when an option hides the button, the key does nothing
    // either.
    if (ButtonVisible(name)) action();
}

// Escape and F9 work in both modes. RunMode is tested after their requests, so a mode changed by
// them already counts for the rest of this same key press.
void TFrontplatte::FormKeyDown(uint16_t key, uint8_t shift) {
    if (key == vkEscape) {
        if (OnStopRequest) OnStopRequest();
    } else if (key == vkF9) {
        if (OnStartRequest) OnStartRequest();
    }
    if (RunMode) {
        switch (key) {
            case vkF1:
                ClickIfVisible(QStringLiteral("HelpBtn"), [this] { HelpBtnClick(); });
                break;
            // F2 and F3 need no ClickIfVisible, because SaveBtnClick and OpenBtnClick test their
            // button themselves.
            case vkF2:
                SaveBtnClick();
                break;
            case vkF3:
                OpenBtnClick();
                break;
            case vkF4:
                ClickIfVisible(QStringLiteral("CopyBtn"), [this] { CopyBtnClick(); });
                break;
            case vkF5:
                ClickIfVisible(QStringLiteral("PrintBtn"), [this] { PrintBtnClick(); });
                break;
            case vkF6:
                ClickIfVisible(QStringLiteral("HWBtn"), [this] {
                    if (OnHardwareConfig) OnHardwareConfig();
                });
                break;
            case vkF7:
                ClickIfVisible(QStringLiteral("DlgBtn"), [this] { SetupBtnClick(); });
                break;
            case vkF8:
                ClickIfVisible(QStringLiteral("HintBtn"), [this] { Button(QStringLiteral("HintBtn"))->toggle(); });
                break;
            default:
                break;
        }
        // Each key goes on to the panel, also one that a button has just answered. An element may
        // therefore use a function key as its hotkey, and both act.
        RoutePanelKeyDown(mainDesign_, PanelKey{key, uint8_t(shift & 0xFF)});
        return;
    }
    // Ctrl moves the selection by single pixels: with a grid of 16, Right moves it 16 pixels and
    // Ctrl+Right 1. MoveButtonClick reads GridStep, so the step is changed for this one call and
    // put back at the end; a return before that would leave the grid at 1.
    const int saved = GridStep;
    if (shift & kCtrl) GridStep = 1;
    switch (key) {
        case vkLeft:
            MoveButtonClick(1);
            break;
        case vkUp:
            MoveButtonClick(2);
            break;
        case vkDown:
            MoveButtonClick(3);
            break;
        case vkRight:
            MoveButtonClick(4);
            break;
        case vkF1:
            ShowHelpTopic(0);
            break;
        default:
            break;
    }
    GridStep = saved;
}

void TFrontplatte::FormKeyUp(uint16_t key, uint8_t shift) {
    if (RunMode) RoutePanelKeyUp(mainDesign_, PanelKey{key, shift});
}

void TFrontplatte::WMShowHint(const QString& text) {
    if (text.isEmpty() || !Options.ShowHints) {
        hintBox_->hide();
        return;
    }
    // The text is set before the position is worked out, because the box's width and height are
    // used for it.
    hintBox_->ShowText(text);
    QPoint at = canvas_->mapFromGlobal(QCursor::pos());
    int x = at.x();
    // Keeps the right end of the box at least 10 pixels inside the canvas: on a canvas 600 wide, a
    // box of 120 starts at 470 at the most. Its lower edge lies 5 pixels above the mouse, so the
    // box does not cover the pointer.
    x = std::min(x, canvas_->width() - 10 - hintBox_->width());
    hintBox_->move(x, at.y() - 5 - hintBox_->height());
    hintBox_->show();
    hintBox_->raise();
}

// ---------------------------------------------------------------- tools

void TFrontplatte::GridButtonClick(int step) {
    // Also runs when the grid is switched on again, with the size that is still checked. current_
    // may be null, as the buttons exist before the first design is shown.
    GridStep = step;
    if (current_) {
        current_->update();
        current_->MachTransparent();
    }
}

void TFrontplatte::GridColorBtnClick() {
    SetGridColour(pickColour(GridColor));
    if (current_) {
        current_->update();
        current_->MachTransparent();
    }
}

void TFrontplatte::SetGridColour(TColor colour) {
    GridColor = colour;
    if (auto* b = findChild<QToolButton*>(QStringLiteral("GridColorBtn")))
        b->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(colour).name()));
}

void TFrontplatte::MoveButtonClick(int tag) {
    if (!current_ || current_->Selection.empty()) return;
    const int g = GridStep;
    static const QPoint kMoves[] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    // The tag picks a unit direction, which the grid step then scales: tag 3 at step 16 gives (0,
    // 16), a move down. The clamp keeps a tag outside 1 to 4 from reading beyond the table.
    const QPoint d = kMoves[std::clamp(tag, 1, 4) - 1] * g;
    current_->MoveSelection(d.x(), d.y());
}

void TFrontplatte::HelpBtnClick() {
    if (!RunMode) {
        ShowHelpTopic(5000);
        return;
    }
    // A copy in the program folder wins over the stored path, and Options keeps the new path from
    // then on. The extension is tested after this replacement, so the test applies to the file
    // that would really be opened.
    if (const QString local = CopyInProgramFolder(Options.HelpFile); !local.isEmpty()) Options.HelpFile = local;
    if (Options.HelpFile.isEmpty() || !IsHelpDocument(Options.HelpFile)) return;
    // The name a project gives passes the gate; the desktop is given where the file the gate
    // opened really lies.
    const QString file = GatedFilePath(QFileInfo(Options.HelpFile).absoluteFilePath());
    // errno is read at once, because calls that follow may overwrite it. It carries the reason for
    // an empty answer and means nothing when a path came back.
    const int refused = file.isEmpty() ? errno : 0;
    if (!file.isEmpty()) {
        OpenHelpDocument(file);
    } else if (refused != ENOENT && refused != ENOTDIR) {
        // A missing file is one the desktop could not open either; a refused one is told.
        ShowMessage(tr3("Die Hilfedatei \"%1\" wird nicht geöffnet: %2", "The help file \"%1\" is not opened: %2",
                        "Le fichier d´aide \"%1\" n´est pas ouvert : %2")
                        .arg(Options.HelpFile, FileErrorText(refused)),
                    windowTitle());
    }
}

void TFrontplatte::SetBounds(const QRect& bounds) {
    // Equal minimum and maximum sizes mark a window fixed by ApplyRunOptions. Qt would hold
    // setGeometry to that size, so the limits are lifted for the change and then set again at the
    // new size.
    const bool fixed = minimumSize() == maximumSize();
    if (fixed) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    setGeometry(bounds);
    if (fixed) setFixedSize(bounds.size());
}

void TFrontplatte::SetIconFile(const QString& name) {
    QString path = name;
    if (const QString local = CopyInProgramFolder(name); !local.isEmpty()) path = local;
    // No name, no icon of its own; the file passes the gate.
    const QImage image = name.isEmpty() ? QImage() : IconFilePicture(path, ProjectFolder);
    if (!image.isNull()) {
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
        // Stores the name as given and not the path of the copy that was loaded, so the project
        // keeps its own reference wherever the program folder lies.
        Options.IconFile = name;
    } else {
        setWindowIcon(QApplication::windowIcon());
        // A name whose picture cannot be loaded is forgotten. `name` may be a reference to
        // Options.IconFile itself, as in ReadPanelIni, so it must not be read after this line.
        Options.IconFile.clear();
    }
}

int TFrontplatte::ToolStripHeight() const {
    return toolPanel_->height();
}

void TFrontplatte::Timer1Timer() {
    // Mode 0 is the strip that stays open, so there is nothing to do. In modes 1 and 2 this timer
    // closes the strip, and eventFilter is what opens it again.
    if (Options.ToolbarMode == 0) return;
    const QPoint p = toolPanel_->mapFromGlobal(QCursor::pos());
    // The lowest 5 pixels do not count as inside: an open strip of 25 holds itself open for rows 0
    // to 19. For a closed strip of 2 the limit is -3, so the timer alone can never find the mouse
    // inside and leaves it closed.
    const bool inStrip = p.x() >= 0 && p.x() < toolPanel_->width() && p.y() >= 0 && p.y() < toolPanel_->height() - 5;
    if (!inStrip) toolPanel_->setFixedHeight(kStripClosed);
    const QPoint s = statusBar_->mapFromGlobal(QCursor::pos());
    // The editing strip has no branch in eventFilter, so the timer both opens and closes it, up to
    // a second after the mouse has moved.
    statusBar_->setFixedHeight(statusBar_->rect().contains(s) ? kStatusOpen : kStripClosed);
}

bool TFrontplatte::eventFilter(QObject* watched, QEvent* event) {
    // The mouse left the panel's elements: no hint names one any more. Moving onto an element
    // or a frame leaves nothing, as they lie inside the canvas.
    if (watched == canvas_ && event->type() == QEvent::Leave) {
        hintBox_->hide();
        return false;
    }
    if (watched == canvas_ && event->type() == QEvent::Resize) {
        // The main design in full screen keeps the size ShowDesign gave it. Any other shown design
        // follows the canvas.
        if (current_ && !(current_ == mainDesign_ && Options.FullScreen)) current_->setGeometry(canvas_->rect());
        return false;
    }
    if (watched == toolPanel_ && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)) {
        // Mode 2 keeps the strip closed for the operator. In the editor it opens even so, because
        // the tabs and the page menu would be out of reach otherwise.
        if (!(Options.ToolbarMode == 2 && (RunMode || RuntimeMode))) toolPanel_->setFixedHeight(kStripOpen);
        return false;
    }
    // The keys held when the window lost the keyboard come up elsewhere: they count as up, and
    // so do the hotkeys they pressed (a receive-hotkey's output goes low), so that the next
    // press acts.
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        heldKeys_.Clear();
        RoutePanelKeysReleased(mainDesign_);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // A key from the display reaches the window's platform window before any widget: a new
    // key event begins its way there.
    if (watched == windowHandle()) {
        keySeen_ = {};
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    const auto& keyEvent = *static_cast<QKeyEvent*>(event);
    // The address of an event is not enough to recognise it, since a later event can lie at the
    // same place in memory. Type, time, key and scan code are compared as well.
    const KeySeen seen{event, int(event->type()), keyEvent.timestamp(), keyEvent.key(),
                       keyEvent.nativeScanCode()};
    // A key event travels from the focus widget up to its parents, at the most to this window;
    // it is handled once, at its first receiver. On its way up it is the event handled last,
    // whatever has the focus now (a dialog its key opened may have moved it).
    const bool handledBefore = seen == keySeen_;
    // This window is the last stop on the way up, so the remembered event is forgotten here and
    // cannot be mistaken for a later one.
    if (widget == this) keySeen_ = {};
    if (handledBefore) return false;
    QWidget* focus = QApplication::focusWidget();
    // The first receiver is the focus widget if it lies in this window, otherwise the window
    // itself. The parents an event passes afterwards are neither.
    const bool first = focus && focus->window() == this ? widget == focus : widget == this;
    if (!first) return false;
    // Remembered before the key is acted on, because the action may open a dialog and process
    // other events before it returns. At the window itself nothing follows, so there is nothing to
    // remember.
    if (widget != this) keySeen_ = seen;
    PanelKey key;
    if (!PanelKeyFromEvent(keyEvent, key) || !heldKeys_.Note(keyEvent)) return false;
    if (event->type() == QEvent::KeyPress)
        FormKeyDown(key.Key, key.Shift);
    else
        FormKeyUp(key.Key, key.Shift);
    // This filter answers false on every path, so a key it has acted on still reaches the focused
    // widget and any Qt handling after it.
    return false;
}

void TFrontplatte::closeEvent(QCloseEvent* event) {
    // A stand-alone application reports its end and closes. In the editor, closing a running panel
    // asks for a stop and keeps the window open; closing it while editing just closes the window.
    // RuntimeMode is tested first, since such an application may be running too.
    if (RuntimeMode) {
        if (OnAppClose) OnAppClose();
        event->accept();
    } else if (RunMode) {
        event->ignore();
        if (OnStopRequest) OnStopRequest();
    } else {
        event->accept();
    }
}

void TFrontplatte::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!current_) return;
    // In a stand-alone application the first resize after showing refreshes the design at once.
    // Later ones, and those in the editor, only mark it, so that dragging the border does not
    // cause a refresh at every step. showEvent starts the count anew.
    if (RuntimeMode && !resizedSinceShow_) {
        resizedSinceShow_ = true;
        current_->MachTransparent();
    } else {
        current_->RefreshPending = true;
    }
}

void TFrontplatte::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resizedSinceShow_ = false;
    if (current_ == mainDesign_) TabControl1Change();
}

// ---------------------------------------------------------------- properties

void TFrontplatte::SetupBtnClick() {
    // The dialog works on copies that the rows hold by reference, so they must live until
    // ShowModal returns. Cancelling leaves the window as it was; everything is taken over together
    // after mrOk.
    PanelOptions o = Options;
    QString title = Title;
    QString tabName = tabs_->currentIndex() >= 0 ? tabs_->tabText(tabs_->currentIndex()) : QString();
    TColor colour = PanelColor;
    PropertyPage page;
    page.Caption = Title;
    page.HelpContext = 5400;
    const auto T = [](const char* german) { return Translate(QString::fromUtf8(german)); };
    page.AddCaption(T("Optionen"));
    page.AddEdit(T("Titel"), title, kTitleCapacity, 190);
    page.AddEdit(T("Name"), tabName, 255, 190);
    page.AddColor(T("Farbe"), colour);
    // "Icon" and "Auto" are not in the dictionary: their texts are kept here.
    page.AddFile(tr3("Icon", "Icon", "Icône"), o.IconFile, 255, 190, QStringLiteral("Icons (*.ico)|*.ico"),
                 QStringLiteral(".ICO"));
    page.AddCheck(T("Letzte Einstellung merken"), o.AutoSave);
    page.AddCheck(T("Kleine Titelzeile"), o.ToolTitel);
    page.AddCheck(T("Hinweistexte anzeigen"), o.ShowHints);
    page.AddCaption(T("Laufzeit-Optionen"));
    // The order of the entries is the stored value: 0 open, 1 automatic, 2 closed. Timer1Timer,
    // eventFilter and PanelImage test these numbers, so an entry must not be moved.
    page.AddCombo(T("Werkzeugleiste"), o.ToolbarMode,
                  {T("Offen"), tr3("Auto", "Auto", "Auto"), T("Geschlossen")}, 190);
    page.AddCheck(T("Einstellungen laden"), o.OpenBtn);
    page.AddCheck(T("Einstellungen speichern"), o.SaveBtn);
    const QString config = T("Konfiguration") + QStringLiteral(": ");
    // While the circuit runs or in a stand-alone application this row is missing, so the button
    // that leads to this dialog cannot be switched off from there.
    if (Editing()) page.AddCheck(config + T("Frontplatte"), o.DlgBtn);
    page.AddCheck(config + T("Anwendung"), o.InternalBtn);
    page.AddCheck(config + T("Hardware"), o.HWBtn);
    page.AddCheck(T("Hinweistexte ein-/ausschaltbar"), o.HintBtn);
    page.AddCheck(T("Drucken"), o.PrintBtn);
    page.AddCheck(T("Zwischenablage"), o.CopyBtn);
    page.AddCheck(T("Hilfe"), o.HelpBtn);
    page.AddFile(T("Datei") + QStringLiteral(" [") + T("Hilfe") + QStringLiteral("]"), o.HelpFile, 255, 190,
                 tr3("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
                     "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|Acrobat-Dateien (*.PDF)|*.PDF|Alle "
                     "Dateien (*.*)|*.*",
                     "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|Word documents "
                     "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|Acrobat files (*.PDF)|*.PDF|All files "
                     "(*.*)|*.*",
                     "Fichiers d´aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|Documents "
                     "Word (*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|Fichiers Acrobat (*.PDF)|*.PDF|Tous "
                     "fichiers (*.*)|*.*"),
                 QString());
    page.AddCheck(T("Grösse einstellbar"), o.Skalierbar);
    page.AddCheck(T("Vollbild"), o.FullScreen);
    if (SharedPropertyDialog().ShowModal(page) != mrOk) return;

    DesignChanged();
    // Options are replaced before SetIconFile, which corrects the icon name in them, and before
    // SetRunMode, which applies them to the window.
    Options = o;
    Title = title.left(kTitleCapacity);
    mainDesign_->ElementName = Title;
    PanelColor = colour;
    if (tabs_->currentIndex() >= 0) tabs_->setTabText(tabs_->currentIndex(), tabName);
    SetIconFile(o.IconFile);
    setWindowTitle(Title);
    SetRunMode(RunMode);
    mainDesign_->update();
    mainDesign_->MachTransparent();
    ShowDesign(mainDesign_);
    // When the last settings are not kept, the elements go back to their initial values at once.
    // While the circuit runs this is left out, as it would change values in use.
    if (!RunMode && !Options.AutoSave) mainDesign_->Reset();
}

// ---------------------------------------------------------------- the window record

void TFrontplatte::WritePanelToProject(ValueWriter& w) {
    // The order and width of every field here are what ReadPanelFromProject expects; a new field
    // needs a version test there. In full screen the remembered windowed bounds are written, so
    // that the project does not take the screen's size for the window's.
    const QRect b = (windowState() & Qt::WindowFullScreen) ? windowed_ : geometry();
    // The four bounds are 16-bit fields. A value outside -32768 to 32767 is held at the limit,
    // where a plain cast would wrap it to a wrong sign.
    for (int v : {b.x(), b.y(), b.width(), b.height()}) w.WriteRawInt16(int16_t(std::clamp(v, -32768, 32767)));
    w.WriteRawShortString(Title.left(kTitleCapacity), kTitleCapacity);
    w.WriteInteger(tabs_->count());
    for (int i = 0; i < tabs_->count(); ++i) w.WriteString(tabs_->tabText(i));
    w.WriteInteger(tabs_->currentIndex());
    const PanelOptions& o = Options;
    for (bool b7 : {o.DlgBtn, o.OpenBtn, o.SaveBtn, o.HelpBtn, o.ToolTitel, o.Skalierbar, o.AutoSave})
        w.WriteBoolean(b7);
    w.WriteString(o.HelpFile);
    for (bool b4 : {o.ShowHints, o.HintBtn, o.PrintBtn, o.CopyBtn}) w.WriteBoolean(b4);
    w.WriteString(o.IconFile);
    w.WriteBoolean(o.HWBtn);
    w.WriteRawInt32(int32_t(PanelColor));
    w.WriteBoolean(o.InternalBtn);
    for (int v : {Print.DrawOffsetX, Print.DrawOffsetY, Print.PreviewOffsetX, Print.PreviewOffsetY}) w.WriteInteger(v);
    w.WriteInteger(Print.SizePosition);
    w.WriteFloat(Print.ZoomFactor);
    w.WriteString(Print.Headline);
    for (bool b3 : {Print.BlackWhite, Print.CenterOnPage, Print.PrintBackground}) w.WriteBoolean(b3);
    w.WriteInteger(Print.PrinterIndex);
    w.WriteInteger(Print.Orientation);
    w.WriteInteger(int32_t(Print.CommentLines.size()));
    for (const QString& line : Print.CommentLines) w.WriteString(line);
    w.WriteInteger(o.ToolbarMode);
}

// Reads three generations of the record. Below version 3 it holds just bounds and title, and the
// options get fixed values; from 3 on it carries pages and options, from 40 on the print settings
// too. The window is changed only after the last field has been read, while Options and Print are
// filled on the way.
void TFrontplatte::ReadPanelFromProject(ValueReader& r, int version) {
    // The initialisers of one declaration run from left to right, so the fields are read in the
    // order in which they are stored. As arguments of a single call their order would not be
    // certain.
    const int left = r.ReadRawInt16(), top = r.ReadRawInt16();
    const int width = r.ReadRawInt16(), height = r.ReadRawInt16();
    const QString title = r.ReadRawShortString(kTitleCapacity);
    PanelOptions& o = Options;
    QStringList captions;
    int selected = 0;
    TColor colour = clBtnFace;
    if (version >= kVersionPages) {
        // A count outside 0 to 65536 is not accepted, so a damaged record cannot ask for an
        // endless list of captions.
        const int n = r.ReadCount(0, 1 << 16, "front panel pages");
        for (int i = 0; i < n; ++i) captions.append(r.ReadString());
        selected = r.ReadInteger();
        o.DlgBtn = r.ReadBoolean();
        o.OpenBtn = r.ReadBoolean();
        o.SaveBtn = r.ReadBoolean();
        o.HelpBtn = r.ReadBoolean();
        o.ToolTitel = r.ReadBoolean();
        o.Skalierbar = r.ReadBoolean();
        o.AutoSave = r.ReadBoolean();
        o.HelpFile = r.ReadString();
        o.ShowHints = r.ReadBoolean();
        o.HintBtn = r.ReadBoolean();
        o.PrintBtn = r.ReadBoolean();
        o.CopyBtn = r.ReadBoolean();
        o.IconFile = r.ReadString();
        o.HWBtn = r.ReadBoolean();
        colour = TColor(r.ReadRawInt32());
        o.InternalBtn = false;
        // Records of versions 3 to 39 skip this part. InternalBtn is then off, from the line
        // above, while Print and ToolbarMode keep the values they had before.
        if (version >= kVersionPrint) {
            o.InternalBtn = r.ReadBoolean();
            Print.DrawOffsetX = r.ReadInteger();
            Print.DrawOffsetY = r.ReadInteger();
            Print.PreviewOffsetX = r.ReadInteger();
            Print.PreviewOffsetY = r.ReadInteger();
            Print.SizePosition = r.ReadInteger();
            Print.ZoomFactor = double(r.ReadFloat());
            Print.Headline = r.ReadString();
            Print.BlackWhite = r.ReadBoolean();
            Print.CenterOnPage = r.ReadBoolean();
            Print.PrintBackground = r.ReadBoolean();
            Print.PrinterIndex = r.ReadInteger();
            Print.Orientation = r.ReadInteger();
            const int lines = r.ReadCount(0, 1 << 20, "print comment lines");
            Print.CommentLines.clear();
            for (int i = 0; i < lines; ++i) Print.CommentLines.append(r.ReadString());
            o.ToolbarMode = r.ReadInteger();
        }
    } else {
        o.DlgBtn = o.OpenBtn = o.SaveBtn = o.HelpBtn = o.ToolTitel = false;
        o.HintBtn = o.PrintBtn = o.CopyBtn = o.HWBtn = o.InternalBtn = false;
        o.ToolbarMode = 0;
        o.Skalierbar = o.AutoSave = true;
        o.HelpFile.clear();
        o.ShowHints = true;
        o.IconFile.clear();
    }

    // Kept even in full screen, where the window itself is not moved: these are the bounds it
    // takes when it leaves full screen.
    windowed_ = QRect(left, top, width, height);
    if (!(windowState() & Qt::WindowFullScreen)) SetBounds(windowed_);
    Title = title;
    mainDesign_->ElementName = Title;
    setWindowTitle(Title);
    {
        // Emptying and refilling the bar would otherwise run TabControl1Change for half-built
        // pages. It is called once below, when the list is complete.
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0) tabs_->removeTab(0);
        for (const QString& c : captions) tabs_->addTab(c);
        // A panel always has a page to show its elements on.
        if (tabs_->count() == 0) tabs_->addTab(mainDesign_->NewPanelName());
        // The stored index may be -1 or lie beyond the captions; it is held to an existing tab.
        // With three tabs, 7 becomes 2 and -1 becomes 0.
        tabs_->setCurrentIndex(std::clamp(selected, 0, tabs_->count() - 1));
    }
    PanelColor = colour;
    SetIconFile(o.IconFile);
    TabControl1Change();
    SetRunMode(RunMode);
    ShowDesign(current_);
}

void TFrontplatte::ResetPanel() {
    // A macro's design standing in the main one's place goes back to its parent first. Otherwise
    // it would remain on the canvas, with current_ pointing to it, while the elements are removed.
    ShowDesign(mainDesign_);
    ClearPanel();
    mainDesign_->ClearDecor();
    // Default options replace the old ones completely, so AutoSave has to be set afterwards.
    // SetRunMode below then brings the window into line with them.
    Options = PanelOptions{};
    // A new project keeps its last settings between runs.
    Options.AutoSave = true;
    Print = PanelPrintDefaults();
    Title = DefaultTitle();
    mainDesign_->ElementName = Title;
    PanelColor = clBtnFace;
    SetIconFile(QString());
    {
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0) tabs_->removeTab(0);
        tabs_->addTab(mainDesign_->NewPanelName());
    }
    TabControl1Change();
    SetRunMode(RunMode);
    ShowDesign(mainDesign_);
}

// ---------------------------------------------------------------- settings files

void TFrontplatte::WritePanelIni(IniFile& ini) {
    PanelWindowState w;
    w.Color = PanelColor;
    // Stored as 0 normal, 1 minimised, 2 maximised; ReadPanelIni uses the same numbers. Full
    // screen counts as normal here, because it follows from the options.
    w.WindowState = (windowState() & Qt::WindowMinimized) ? 1 : (windowState() & Qt::WindowMaximized) ? 2 : 0;
    w.Bounds = (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)) ? windowed_ : geometry();
    WritePanelSection(ini, Options, w);
    // Writing has a side effect: a minimised or maximised window returns to its normal state. This
    // has to come last, after state and bounds have been taken.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TFrontplatte::ReadPanelIni(const IniFile& ini) {
    PanelWindowState w;
    ReadPanelSection(ini, Options, w, LoadingFromSettingsList);
    PanelColor = w.Color;
    SetIconFile(Options.IconFile);
    // Settings loaded from the settings list change options and colour but leave the window where
    // it is, so it does not jump between one entry and the next.
    if (!LoadingFromSettingsList) {
        windowed_ = w.Bounds;
        if (w.WindowState == 1)
            setWindowState(Qt::WindowMinimized);
        else if (w.WindowState == 2)
            setWindowState(Qt::WindowMaximized);
        else {
            // The normal state comes before the bounds, since those describe the window neither
            // minimised nor maximised.
            setWindowState(Qt::WindowNoState);
            SetBounds(w.Bounds);
        }
    }
    SetRunMode(RunMode);
    mainDesign_->update();
}

void TFrontplatte::SaveDefaultSettings(IniFile& sideFile) {
    WritePanelIni(sideFile);
    mainDesign_->SaveState(sideFile, kMainModul);
    // A stand-alone application has no editor whose values could change.
    if (!RuntimeMode) kept_.SaveDigests(*mainDesign_, sideFile, kMainModul);
}

void TFrontplatte::LoadDefaultSettings(IniFile& sideFile) {
    // A side file that was never written (or lost its window section) leaves the window as the
    // project set it up.
    if (RuntimeMode && sideFile.SectionExists(kPanelSection)) ReadPanelIni(sideFile);
    // A stand-alone application reads the values as they are. The editor goes through kept_, whose
    // digests SaveDefaultSettings wrote to the same file, because values may have been edited
    // since.
    if (RuntimeMode)
        LoadKeptState(*mainDesign_, sideFile, kMainModul);
    else
        kept_.Load(*mainDesign_, sideFile, kMainModul);
}

// To be called before a run, with NoteValuesAfterRun as its counterpart after it. Both notes go to
// the same kept_ object that saves the digests and loads the values in the editor.
void TFrontplatte::NoteValuesBeforeRun() {
    kept_.NoteBeforeRun(*mainDesign_, kMainModul);
}

void TFrontplatte::NoteValuesAfterRun() {
    kept_.NoteAfterRun(*mainDesign_, kMainModul);
}

void TFrontplatte::SaveBtnClick() {
    // F2 calls this directly, so a hidden button has to block the command here.
    if (!ButtonVisible(QStringLiteral("SaveBtn"))) return;
    // Proposes the file opened last, then the project's name, then a name for a project not yet
    // saved, the latter two with ".EST" added.
    QString proposed = lastOpened_;
    if (proposed.isEmpty()) {
        QString base = SettingsProjectName(ProjectFileName);
        if (base.isEmpty()) base = NewProjectSettingsName();
        proposed = base + QStringLiteral(".EST");
    }
    const QString name = AskSaveFileName(proposed);
    if (name.isEmpty()) return;
    // A link beside the project at the name chosen (one sent with it) is not written through
    // to a file outside its folder: the link is replaced.
    IniFile ini(name, IniFile::Links::KeptInFolder);
    // A file saved here always matches the panel it came from.
    for (const QString& section : ini.ReadSections()) ini.EraseSection(section);
    // LoadSettingsFile refuses a file without this key, so it must be written after the old
    // sections have been erased.
    ini.WriteString(kPanelSection, QStringLiteral("Project"), SettingsProjectName(ProjectFileName));
    WritePanelIni(ini);
    mainDesign_->SaveState(ini, kMainModul);
    ini.UpdateFile();
}

void TFrontplatte::OpenBtnClick() {
    if (!ButtonVisible(QStringLiteral("OpenBtn"))) return;
    const QString name = AskOpenFileName();
    if (name.isEmpty()) return;
    // Remembered before the file is judged, so the next save proposes this name even when the
    // loading is refused or declined.
    lastOpened_ = name;
    LoadSettingsFile(name);
}

void TFrontplatte::LoadSettingsFile(const QString& fileName) {
    // A link out of its folder reads as an empty file: no valid settings.
    IniFile ini(fileName, IniFile::Links::KeptInFolder);
    if (!HasProjectKey(ini)) {
        ShowMessage(NoValidSettingsText(), windowTitle());
        return;
    }
    // Judged before anything is applied, so that a "no" leaves panel and elements untouched. A
    // file for another panel is loaded only after the question, and the operator is then asked to
    // check the result.
    const bool match = SettingsMatch(ini, *mainDesign_);
    if (!match && !AskYesNo(MismatchQuestionText(), MismatchQuestionCaption())) return;
    ReadPanelIni(ini);
    mainDesign_->LoadState(ini, kMainModul, false);
    if (!match) ShowMessage(VerifySettingsText(), VerifySettingsCaption());
}

// ---------------------------------------------------------------- copy and print

QImage TFrontplatte::PanelImage() {
    // The strip is closed so that tabs and tools stay out of the picture, except for its 2 pixels.
    // The layout must be activated by hand, as Qt would otherwise rearrange the window only later,
    // after the grab.
    toolPanel_->setFixedHeight(kStripClosed);
    if (layout()) layout()->activate();
    // The designer's strip below the panel (grid and alignment tools) is no part of it.
    const QImage image =
        grab(statusBar_->isHidden() ? rect() : QRect(0, 0, width(), statusBar_->y())).toImage();
    // Only mode 0 opens the strip again here. In the other modes it stays closed until the mouse
    // comes to it.
    if (Options.ToolbarMode == 0) toolPanel_->setFixedHeight(kStripOpen);
    return image;
}

void TFrontplatte::CopyBtnClick() {
    QApplication::clipboard()->setImage(PanelImage());
    if (current_) current_->MachTransparent();
}

void TFrontplatte::PrintBtnClick() {
    PrintJob job;
    job.Title = QStringLiteral("FPL");
    job.HideSW = job.HideBackground = true;
    job.AskPdfFileName = AskPrintFileName;
    job.Exec = ExecPrintPreview;
    // One picture of the window serves the whole preview and the printout after it.
    const QImage image = PanelImage();
    // The picture is captured by reference. That holds because RunPrintPreview returns before this
    // method ends; a job kept for longer would need its own copy.
    job.Paint = [this, &image](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
        RenderPanel(p, image, size, onPrinter, s);
    };
    // A cancelled preview keeps the settings of the last accepted use; only a headline and
    // comment lines written in it stay, as the operator typed them. The zoom it moved is
    // worked out anew from the kept size at the next opening, so it is not kept either.
    PrintSettings kept = Print;
    const int result = RunPrintPreview(kept, job, this);
    if (result == TPreviewDlg::kCancel) {
        PrintSettings cancelled = Print;
        cancelled.Headline = kept.Headline;
        cancelled.CommentLines = kept.CommentLines;
        kept = cancelled;
    }
    if (kept == Print) return;
    Print = kept;
    // The print settings are stored with the project; the operator's printout while it runs
    // is no edit.
    if (!RunMode) DesignChanged();
}

// Draws the panel's picture, headline and comment for preview or printer. Offsets named Draw are
// in window pixels, those named Preview in preview pixels. The preview turns one into the other
// and stores the result in `print`; the printer run reads the stored values and changes nothing,
// so a panel lands at the same relative place on paper.
void TFrontplatte::RenderPanel(QPainter& p, const QImage& image, QSize pageSize, bool onPrinter,
                               PrintSettings& print) {
    const QSize outer = frameGeometry().size();
    const Extended W = std::max(1, outer.width()), H = std::max(1, outer.height());
    // The largest scale at which the framed window fits the page, times the zoom. A page of 2000 x
    // 3000 and a window of 800 x 600 give min(2.5, 5) = 2.5 at zoom 1.
    const Extended q = std::min(pageSize.width() / W, pageSize.height() / H) * print.ZoomFactor;
    // Written as a negation so that a scale that is not a number is refused as well; everything
    // below divides or multiplies by it.
    if (!(q > 0)) return;
    int ox = 0, oy = 0;
    if (onPrinter) {
        ox = print.DrawOffsetX;
        oy = print.DrawOffsetY;
    } else {
        p.fillRect(QRect(QPoint(0, 0), pageSize), Qt::white);
        // A preview offset of 50 at scale 2.5 is 20 window pixels. On a printer with scale 10 the
        // same 20 put the panel at 200.
        ox = RoundInt(print.PreviewOffsetX / q);
        oy = RoundInt(print.PreviewOffsetY / q);
    }
    const int bw = image.width(), bh = image.height();
    if (print.CenterOnPage) {
        // Half the page in window pixels less half the picture. With a page 2000 wide, scale 2.5
        // and a picture 600 wide, 400 - 300 gives 100; drawn at 250 and 1500 wide, it leaves 250
        // on the right too. This replaces the offsets chosen above.
        ox = RoundInt(pageSize.width() / 2.0L / q - bw / 2.0L);
        oy = RoundInt(pageSize.height() / 2.0L / q - bh / 2.0L);
        if (!onPrinter) {
            print.PreviewOffsetX = RoundInt(ox * q);
            print.PreviewOffsetY = RoundInt(oy * q);
        }
    }
    if (!onPrinter) {
        print.DrawOffsetX = ox;
        print.DrawOffsetY = oy;
    }
    p.drawImage(QRect(RoundInt(ox * q), RoundInt(oy * q), RoundInt(bw * q), RoundInt(bh * q)), image);

    p.setPen(Qt::black);
    ElementFont head;
    head.Name = QStringLiteral("Arial");
    // Font heights grow with the scale, so the text keeps its size relative to the panel: 20
    // becomes 50 at scale 2.5.
    head.Height = RoundInt(q * 20);
    head.Style = fsBold;
    QFont f = head.ToQFont();
    p.setFont(f);
    QFontMetrics m(f);
    // Centred over the picture and not over the page, one and a half line heights above its upper
    // edge.
    if (!print.Headline.isEmpty())
        TextOutAt(p, RoundInt(bw * q / 2 - m.horizontalAdvance(print.Headline) / 2.0L + q * ox),
                  RoundInt(q * oy - 1.5L * m.height()), print.Headline);
    ElementFont body;
    body.Name = QStringLiteral("Arial");
    body.Height = RoundInt(q * 12);
    f = body.ToQFont();
    p.setFont(f);
    const QFontMetrics bodyMetrics(f);
    const int lh = bodyMetrics.height();
    // The comment stands on the page below the panel's left edge, at the page's edge when the
    // panel begins beyond it; a line wider than the page from there goes on in the lines below.
    const int left = std::max(0, RoundInt(ox * q));
    const int room = pageSize.width() - left;
    QStringList lines;
    for (const QString& line : print.CommentLines) {
        // With no room left of the page there is no width to wrap to, so the line is passed on
        // whole.
        if (room <= 0 || bodyMetrics.horizontalAdvance(line) <= room)
            lines.append(line);
        else
            lines.append(headings::Wrap(line, PrintMeasurer(bodyMetrics), room));
    }
    // Counting from i + 1 places the first line one line height below the picture's lower edge and
    // each further one a line height lower.
    for (int i = 0; i < lines.size(); ++i)
        TextOutAt(p, left, RoundInt(q * (bh + oy) + (i + 1) * Extended(lh)), lines[i]);
}
