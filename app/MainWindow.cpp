#include "app/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>
#include <QSplitter>
#include <QTabBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <cerrno>

#include "app/ClassRegistration.h"
#include "app/EditorTools.h"
#include "app/ErrorTexts.h"
#include "app/KeptCopies.h"
#include "app/KeptWriter.h"
#include "app/LibraryFiles.h"
#include "app/LibraryPanel.h"
#include "app/MacroFiles.h"
#include "app/MainCaptions.h"
#include "app/Pairing.h"
#include "app/ProjectFiles.h"
#include "app/ProjectTrust.h"
#include "app/SheetView.h"
#include "app/SignalClose.h"
#include "app/TrustDialog.h"
#include "app/dialogs/DefaultDialog.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/Design.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "frontpanel/Sizer.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"

namespace {

// The sheets' events: view events go to the view, tool events to the main window.
class SheetHost final : public ISheetHost {
public:
    SheetHost(SheetView& view, FrontPanelLink& panel, std::function<void()> tools, std::function<void()> mode,
              std::function<void()> popup)
        : view_(view),
          panel_(panel),
          tools_(std::move(tools)),
          mode_(std::move(mode)),
          popup_(std::move(popup)) {}

    // Every macro block that enters a sheet gets its hooks; one about to go takes its tab along.
    std::function<std::unique_ptr<TPlatine>()> CreateSheet;
    std::function<void(TMakro&)> MacroAdded;
    std::function<void(TMakro&)> MacroRemoved;
    std::function<void(TPlatine&)> ShowMacroDesigns;
    std::function<void()> Edited;

    void OnChange(TPlatine& sheet) override { view_.OnChange(sheet); }
    void OnEdit(TPlatine&) override {
        if (Edited) Edited();
    }
    void OnPopupRequest(TPlatine&) override { popup_(); }
    void OnModeChange(TPlatine&) override { mode_(); }
    void OnAktTools(TPlatine&) override { tools_(); }
    void OnNeuesBauteil(TPlatine& sheet, TIOBauteil& component, ValueReader& reader,
                        uint8_t version) override {
        CreateFrontElement(panel_, sheet, component, reader, version);
        // An element placed inside a macro shows the macro's design (hidden while it was empty).
        if (component.FrontElement && ShowMacroDesigns) ShowMacroDesigns(sheet);
        // A macro pin gives its block a pin, also while a library is imported.
        if (dynamic_cast<TBTPin*>(&component)) SyncMacroPins(sheet, sheet.MacroPinCount());
    }
    void OnEntferneBauteil(TPlatine& sheet, TIOBauteil& component) override {
        RemoveFrontElement(component);
        // The pin is still in the list; a sheet freed as a whole leaves its block alone.
        if (dynamic_cast<TBTPin*>(&component) && !sheet.Clearing)
            SyncMacroPins(sheet, sheet.MacroPinCount() - 1);
        if (auto* macro = dynamic_cast<TMakro*>(&component)) {
            if (MacroRemoved) MacroRemoved(*macro);
            // Inside out: the blocks inside go with their designs before this design goes.
            if (TPlatine* inner = macro->InnerSheet()) inner->Clear();
            RemoveMacroDesign(*macro);
        }
    }
    void OnNeuesMakro(TMakro& macro, ValueReader& reader, TPlatine& sheet) override {
        TDesign* parent = DesignOfSheet(panel_, sheet);
        if (!parent || !CreateSheet) {
            ISheetHost::OnNeuesMakro(macro, reader, sheet);
        } else {
            std::unique_ptr<TPlatine> inner = CreateSheet();
            inner->Palette = sheet.Palette;
            ReadMacroWithDesign(*parent, macro, reader, sheet, std::move(inner));
        }
        if (MacroAdded) MacroAdded(macro);
    }
    void OnPlaceMakroDesign(TPlatine& sheet, TMakro& macro, const MacroDesignFrame& frame, bool withOrder,
                            bool withPage) override {
        ISheetHost::OnPlaceMakroDesign(sheet, macro, frame, withOrder, withPage);
        PlaceMacroDesign(macro, frame, withOrder, withPage);
    }
    MacroDesignFrame MakroDesignFrameOf(TPlatine& sheet, const TMakro& macro) override {
        return macro.InnerDesign ? MacroDesignFrameOf(macro) : ISheetHost::MakroDesignFrameOf(sheet, macro);
    }
    void OnWriteMakroDesign(TPlatine& sheet, const TMakro& macro, ValueWriter& writer) override {
        if (macro.InnerDesign)
            macro.InnerDesign->WriteDesign(writer);
        else
            ISheetHost::OnWriteMakroDesign(sheet, macro, writer);
    }
    void OnWriteFPDaten(TPlatine&, TIOBauteil& component, ValueWriter& writer) override {
        WriteFrontElement(component, writer);
    }
    void InvalidateArea(TPlatine& sheet, const QRect& area) override { view_.InvalidateArea(sheet, area); }
    void Repaint(TPlatine& sheet) override { view_.Repaint(sheet); }
    void MoveCursorTo(TPlatine& sheet, QPoint pixel) override { view_.MoveCursorTo(sheet, pixel); }
    void OnOverlayChange(TPlatine& sheet) override { view_.OnOverlayChange(sheet); }
    void SetEditorCursor(TPlatine& sheet, EditorCursor cursor) override {
        view_.SetEditorCursor(sheet, cursor);
    }
    void ConfineCursor(TPlatine& sheet, bool on) override { view_.ConfineCursor(sheet, on); }
    void ShowHint(TPlatine& sheet, const QString* text) override { view_.ShowHint(sheet, text); }
    bool AskYesNo(TPlatine& sheet, const QString& text, const QString& caption) override {
        return view_.AskYesNo(sheet, text, caption);
    }
    std::function<bool()> Confirm;
    bool ConfirmProject(TPlatine&) override { return Confirm && Confirm(); }

private:
    SheetView& view_;
    FrontPanelLink& panel_;
    std::function<void()> tools_;
    std::function<void()> mode_;
    std::function<void()> popup_;
};

template <class T>
void FillNull(std::unique_ptr<T>& link) {
    if (!link) link = std::make_unique<T>();
}

}  // namespace

// Cursor slot 1: a magnifying glass, hot spot in the middle of the lens.
QCursor MainWindow::ZoomCursor() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.end();
    return QCursor(pixmap, 12, 12);
}

StartupOptions StartupOptions::FromApplication() {
    StartupOptions o;
    o.ExecutablePath = QCoreApplication::applicationFilePath();
    o.Parameters = QCoreApplication::arguments().mid(1);
    return o;
}

// ---------------------------------------------------------------- start-up

MainWindow::MainWindow(StartupOptions options, AppLinks links, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), links_(std::move(links)) {
    FillNull(links_.FrontPanel);
    if (!links_.Palette) links_.Palette = std::make_unique<LibraryPanelLink>(*this);
    FillNull(links_.UpdateCheck);
    FillNull(links_.Hardware);
    if (!links_.HintBox) links_.HintBox = std::make_unique<MainHintBox>(*this);
    links_.Tools = std::make_unique<EditorTools>(*this, std::move(links_.Tools));
    if (options_.ExecutablePath.isEmpty()) options_.ExecutablePath = QCoreApplication::applicationFilePath();
    AskSaveChanges = [this] {
        return ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Zenvarit"),
                              tr3("Möchten Sie die aktuelle Schaltung speichern?", "Save changes?",
                                  "Sauvegarder modifications ?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };
    ShowError = [this](const QString& text) {
        if (MessageToErrorOutput(QStringLiteral("Zenvarit"), text)) return;
        // A stand-alone application keeps this window off the screen: the box goes to the
        // middle of the screen instead of beside it.
        ShowMessageBox(RuntimeMode ? nullptr : this, QMessageBox::Critical, QStringLiteral("Zenvarit"), text);
    };
    // Every file the program fails to write is told here, and kept in the error output; a
    // close from a signal has nobody to answer a box.
    SetWriteFailureHandler([this](const QString& path, int error) {
        const QString text = CannotWriteText(path, error);
        qWarning().noquote() << text;
        if (!closeFromSignal_ && !settingsFailureTold_ && !sideFailureTold_) ShowError(text);
    });
    ShowInfo = [this](const QString& caption, const QString& text) {
        if (MessageToErrorOutput(caption, text)) return;
        QString shown = text;
        ShowMessageBox(this, QMessageBox::Information, caption, shown.replace(u'\r', u'\n'));
    };
    AskRunActiveContent = [this](const std::vector<ActiveItem>& items) {
        return AskToRunProject(this, items);
    };
    AskKeptEdits = [this](const QString& text, bool canOpen) {
        // Nobody answers while the program closes by signal: the edits stay for the next start.
        if (MessageToErrorOutput(QStringLiteral("Zenvarit"), text)) return KeptAnswer::Later;
        QStringList buttons;
        std::vector<KeptAnswer> answers;
        if (canOpen) {
            buttons << tr3("&Öffnen", "&Open", "&Ouvrir");
            answers.push_back(KeptAnswer::Open);
        }
        buttons << tr3("&Verwerfen", "&Discard", "&Abandonner") << tr3("&Später", "&Later", "Plus &tard");
        answers.push_back(KeptAnswer::Drop);
        answers.push_back(KeptAnswer::Later);
        // Dropping is never what a stray Return or Escape does.
        const int later = int(answers.size()) - 1;
        const int pressed = ShowChoiceBox(this, QMessageBox::Information, QStringLiteral("Zenvarit"), text,
                                          buttons, canOpen ? 0 : later, later);
        return answers[std::clamp(pressed, 0, later)];
    };
    AskSaveOverNewer = [this](const QString& text) {
        if (MessageToErrorOutput(QStringLiteral("Zenvarit"), text)) return NewerAnswer::Cancel;
        const QStringList buttons{tr3("&Ersetzen", "&Replace", "&Remplacer"),
                                  tr3("Speichern &unter...", "Save &as...", "Enregistrer &sous..."),
                                  tr3("Abbrechen", "Cancel", "Annuler")};
        // A stray Return keeps the newer file: it saves under another name.
        const int pressed =
            ShowChoiceBox(this, QMessageBox::Warning, QStringLiteral("Zenvarit"), text, buttons, 1, 2);
        return pressed == 0 ? NewerAnswer::Replace : pressed == 1 ? NewerAnswer::SaveAs : NewerAnswer::Cancel;
    };

    BuildWidgets();
    // The shared property dialog, the front panel's links into the core, and where messages
    // about unreadable pictures go.
    InstallPropertyDialogs(this);
    InitFrontPanelBase();
    SetPictureMessageHandler([this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Zenvarit"), text);
    });

    BuildTranslationTable();
    links_.Hardware->CreateSharedObjects();
    GradientsOn = true;
    links_.Hardware->ClearSerialPorts();

    const QFileInfo exe(options_.ExecutablePath);
    const QString exeFolder = WithTrailingSeparator(exe.absolutePath());
    LanguageIndex = static_cast<uint8_t>(ReadLanguageSetting(exeFolder));
    ApplyLanguageCaptions();

    RuntimeMode = !IsEditorExecutable(options_.ExecutablePath);
    // A stand-alone application's icon lies in its working folder, which holds its project:
    // it passes the gate judged there and is read as every picture is.
    if (RuntimeMode) {
        const QImage icon =
            IconFilePicture(QDir::current().filePath(QStringLiteral("ICON.ICO")), QDir::currentPath());
        if (!icon.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    AppFolder = exeFolder;
    if (!RuntimeMode) ShowSplash();

    hardwareLinksIni_ = std::make_unique<IniFile>(ProgramPath(QStringLiteral("Settings\\HardwareLinks.ini")),
                                                  IniFile::Links::Followed);
    links_.Hardware->HardwareLinks = hardwareLinksIni_.get();
    settingsIni_ = std::make_unique<IniFile>(ProgramPath(QStringLiteral("Settings\\VELQAR.INI")),
                                             IniFile::Links::Followed);
    keptCopies_ = std::make_unique<KeptCopies>(AppFolder, settingsIni_->FileName());
    keptWriter_ = std::make_unique<KeptWriter>();
    if (!RuntimeMode) MendDamagedNote();
    trustStore_ = std::make_unique<ProjectTrust>(ProgramPath(QStringLiteral("Settings\\TRUST.INI")));
    trust_ = std::make_unique<TrustSession>(*trustStore_);

    registerProgramClasses(registry_);

    copyBuffer_.clear();
    mainSheet_ = CreateSheet();
    currentSheet_ = mainSheet_.get();
    sheets_ = {mainSheet_.get()};
    view_->SetSheet(mainSheet_.get());

    libraryFolder_ = ProgramPath(QStringLiteral("VLQ_BIBO\\"));

    SetProjectCaption(QString());
    SimRunning = false;
    fillerPrefix_ = false;

    links_.Palette->BuildCategories();
    recent_ = ReadRecentProjects(*settingsIni_);
    ShowRecentProjects();

    standardBtn_->setChecked(true);
    sbStop_->setChecked(true);

    ProjectFolder = AppFolder;
    ImportingFlag = false;
    startRequested_ = false;

    links_.Hardware->LoadHidSupport();
    links_.Hardware->ResetPortAccess();
    UpdateTools();
    PerfFrequency = CurrentClock().PerfFrequency();
    links_.Hardware->CreateTcpLists();

    fast_ = ReadFastMode(AppFolder);
    const QSignalBlocker block(cbSpeed_);
    cbSpeed_->setCurrentIndex(fast_ ? 0 : 1);
    // The front-panel window follows the main window, in the language just read.
    links_.FrontPanel->Create();
    // The window's keys are looked at before the focused widget gets them.
    qApp->installEventFilter(this);
}

void MainWindow::BuildWidgets() {
    resize(kMainWindowDesignBounds.size());

    toolBar1_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar1_->setMovable(false);
    // The step rate and the speed box sit at the right end of the toolbar panel, outside the
    // toolbar itself: the speed can change while the editor is locked.
    auto* right = new QWidget(this);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 4, 0);
    status_ = new QLabel(QStringLiteral("---"), right);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setMinimumWidth(90);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("QLabel { color: lime; background: black; padding: 2px; }"));
    status_->setToolTip(QStringLiteral("Freq."));
    cbSpeed_ = new QComboBox(right);
    cbSpeed_->setObjectName(QStringLiteral("cbSpeed"));
    cbSpeed_->addItems({QStringLiteral("Fast"), QStringLiteral("Slow")});
    rightLayout->addStretch(1);
    rightLayout->addWidget(status_);
    rightLayout->addWidget(cbSpeed_);
    auto* speedBar = addToolBar(QStringLiteral("Speed"));
    speedBar->setMovable(false);
    speedBar->addWidget(right);
    connect(cbSpeed_, &QComboBox::currentIndexChanged, this, &MainWindow::cbSpeedChange);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    buttonColumn_ = new QWidget(central);
    auto* column = new QVBoxLayout(buttonColumn_);
    column->setContentsMargins(2, 2, 2, 2);
    auto makeButton = [this, column](const char* name, ToolIcon icon) {
        auto* b = new QToolButton(buttonColumn_);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(MakeToolIcon(icon));
        b->setIconSize(QSize(20, 20));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setMinimumWidth(36);
        column->addWidget(b);
        return b;
    };
    standardBtn_ = makeButton("StandardBtn", ToolIcon::Select);
    lineBtn_ = makeButton("LineBtn", ToolIcon::Wire);
    zoomBtn_ = makeButton("ZoomBtn", ToolIcon::Zoom);
    auto* modes = new QButtonGroup(this);
    modes->addButton(standardBtn_, 1);
    modes->addButton(zoomBtn_, 2);
    modes->addButton(lineBtn_, 3);
    connect(modes, &QButtonGroup::idClicked, this, &MainWindow::SpeedBtnClick);
    column->addSpacing(12);
    sbStart_ = makeButton("SB_Start", ToolIcon::Start);
    sbStop_ = makeButton("SB_Stop", ToolIcon::Stop);
    auto* run = new QButtonGroup(this);
    run->addButton(sbStart_);
    run->addButton(sbStop_);
    connect(sbStart_, &QToolButton::clicked, this, &MainWindow::SB_StartClick);
    connect(sbStop_, &QToolButton::clicked, this, &MainWindow::SB_StopClick);
    column->addSpacing(12);
    sbHilo_ = makeButton("SB_HILO", ToolIcon::LineStates);
    connect(sbHilo_, &QToolButton::toggled, this, &MainWindow::SB_Hilo1Click);
    sbStatus_ = makeButton("SB_Status", ToolIcon::ComponentStates);
    connect(sbStatus_, &QToolButton::clicked, this, &MainWindow::SB_StatusClick);
    sbFront_ = makeButton("SB_Front", ToolIcon::FrontPanel);
    sbFront_->setCheckable(false);
    connect(sbFront_, &QToolButton::clicked, this, &MainWindow::FPAnzeigenClick);
    hintBtn_ = makeButton("HintBtn", ToolIcon::ComponentHints);
    hintBtn_->setChecked(ComponentHintsOn);
    connect(hintBtn_, &QToolButton::clicked, this, &MainWindow::HintBtnClick);
    column->addStretch(1);
    closeBibo_ = new QToolButton(buttonColumn_);
    closeBibo_->setObjectName(QStringLiteral("CloseBibo"));
    closeBibo_->setText(QStringLiteral("<<<"));
    closeBibo_->setAutoRaise(true);
    closeBibo_->setMinimumWidth(36);
    column->addWidget(closeBibo_);
    connect(closeBibo_, &QToolButton::clicked, this, [this] {
        CloseBiboClick();
        closeBibo_->setText(links_.Palette->PanelVisible() ? QStringLiteral("<<<") : QStringLiteral(">>>"));
    });
    row->addWidget(buttonColumn_);

    auto* sheetArea = new QWidget(central);
    auto* sheetColumn = new QVBoxLayout(sheetArea);
    sheetColumn->setContentsMargins(0, 0, 0, 0);
    sheetColumn->setSpacing(0);
    view_ = new SheetView(sheetArea);
    view_->setObjectName(QStringLiteral("PlatineScrollbox"));
    tabSet_ = new QTabBar(sheetArea);
    tabSet_->setObjectName(QStringLiteral("TabSet"));
    tabSet_->setShape(QTabBar::RoundedSouth);
    tabSet_->addTab(QString());
    sheetColumn->addWidget(view_, 1);
    sheetColumn->addWidget(tabSet_);
    connect(tabSet_, &QTabBar::currentChanged, this, &MainWindow::TabSetChange);
    // The library panel left of the sheet; the splitter between them follows the panel.
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    if (QWidget* library = links_.Palette->PanelWidget()) {
        splitter->addWidget(library);
        splitter->setStretchFactor(0, 0);
    }
    splitter->addWidget(sheetArea);
    splitter->setStretchFactor(splitter->count() - 1, 1);
    splitter->setSizes({190, 800});
    row->addWidget(splitter, 1);
    setCentralWidget(central);

    auto host = std::make_unique<SheetHost>(
        *view_, *links_.FrontPanel, [this] { UpdateTools(); }, [this] { FollowSheetMode(); },
        [this] { BauteilMenuPopup(); });
    host->CreateSheet = [this] { return CreateSheet(); };
    host->MacroAdded = [this](TMakro& macro) {
        macro.OnNameChanged = [this](TMakro* sender) { RenameMacroTab(*sender); };
    };
    host->MacroRemoved = [this](TMakro& macro) { CloseMacroTabs(macro); };
    host->ShowMacroDesigns = [this](TPlatine& sheet) { ShowMacroDesigns(sheet); };
    host->Edited = [this] { MarkEdited(); };
    host->Confirm = [this] { return ConfirmActiveContent(); };
    sheetHost_ = std::move(host);
    connect(view_, &SheetView::HintRequested, this, &MainWindow::WMShowHint);
    connect(view_, &SheetView::PinHovered, this, &MainWindow::PlatineScrollboxMouseMove);
    connect(view_, &SheetView::HoverCleared, this, [this] { HoveredPin = nullptr; });

    simTimer_.setTimerType(Qt::PreciseTimer);
    simTimer_.setInterval(1);
    connect(&simTimer_, &QTimer::timeout, this, &MainWindow::SimTimerTimer);
    displayTimer_.setTimerType(Qt::PreciseTimer);
    displayTimer_.setInterval(Clock::kDisplayTickMs);
    connect(&displayTimer_, &QTimer::timeout, this, &MainWindow::LMDHiTimer1Timer);
    fastPump_.setInterval(0);
    connect(&fastPump_, &QTimer::timeout, this, &MainWindow::FastBatch);
    keptTimer_.setSingleShot(true);
    connect(&keptTimer_, &QTimer::timeout, this, &MainWindow::KeptWriteDue);

    BuildMenus();
}

void MainWindow::ShowSplash() {
    // Without a picture there is nothing to show and nothing to wait for.
    const QPixmap picture(ProgramPath(QStringLiteral("TITEL.BMP")));
    if (picture.isNull() || options_.SplashMs <= 0) return;
    splash_ = new QSplashScreen(picture);
    splash_->show();
    splash_->repaint();
    QEventLoop wait;
    QTimer::singleShot(options_.SplashMs, &wait, &QEventLoop::quit);
    ExecUnlessClosing(wait, QEventLoop::ExcludeUserInputEvents);
}

std::unique_ptr<TPlatine> MainWindow::CreateSheet() {
    auto sheet = std::make_unique<TPlatine>(sheetHost_.get());
    sheet->Registry = &registry_;
    sheet->CopyBuffer = &copyBuffer_;
    sheet->EditMode = 1;
    sheet->TopSheet = mainSheet_ ? mainSheet_.get() : sheet.get();
    sheet->ViewSize = view_->viewport()->size();
    sheet->ZoomObjects(false);
    return sheet;
}

void MainWindow::FirstShow() {
    ownLoopLevel_ = QThread::currentThread()->loopLevel();
    if (!RuntimeMode) {
        links_.Palette->BuildSearchIndex();
        if (splash_) {
            splash_->close();
            delete splash_;
            splash_ = nullptr;
        }
    }

    FrontPanelLink& panel = *links_.FrontPanel;
    panel.Hide();
    mainSheet_->Design = panel.MainDesign();
    DesignChangeHook = [this] { MarkEdited(); };
    panel.SetCallbacks({[this] { RequestStart(); }, [this] { RequestStop(); }, [this] { Hardware2Click(); },
                        [this] { Anwendung1Click(); },
                        [this] {
                            // The operator closed the stand-alone application. Asked for by a
                            // component inside a step, the components stop once the step has
                            // returned (the close waits for that stop) rather than half-way
                            // through it.
                            if (!inStep_) mainSheet_->StopComponents();
                            close();
                        }});

    ReadDirectories(*settingsIni_, settings_, AppFolder, ProjectFolder);
    ProjectFolder = settings_.ProjectFolder;

    if (RuntimeMode) {
        const QString compMod = ProgramPath(QStringLiteral("comp.mod"));
        bool opened = false;
        if (QFileInfo(compMod).isFile()) {
            QFile file(compMod);
            const QByteArray start =
                file.open(QIODevice::ReadOnly) ? file.read(CompModPrefix().size()) : QByteArray();
            if (file.isOpen() && !HasCompModPrefix(start)) {
                // An ordinary project renamed: say so rather than close without a word.
                ShowError(QStringLiteral("\"%1\"\n").arg(QDir::toNativeSeparators(compMod)) +
                          NotARuntimeProjectText());
            } else {
                fillerPrefix_ = true;
                opened = OpenProject(compMod);
                fillerPrefix_ = false;
            }
        }
        if (!opened) {
            close();
            return;
        }
        runtimeProjectLoaded_ = true;
        // The front panel is the application's window; this one stays hidden.
        setWindowState(Qt::WindowNoState);
        StartSimulation();
        return;
    }

    ReadOptions(*settingsIni_, settings_);
    mainSheet_->SheetGridVisible = settings_.Raster;
    if (settings_.Raster) view_->viewport()->update();
    ShowGrid = settings_.FPGridVisible;
    GridColor = settings_.FPGridColor;
    panel.SetGridColourButton(settings_.FPGridColor);
    GridStep = settings_.FPGrid;
    panel.SetGridButtons(settings_.FPGrid);
    links_.Palette->SetTextOnly(settings_.TextOnly);
    ComponentHintsOn = settings_.ComponentHint;
    links_.Tools->SetPartsListHints(settings_.Hint);
    SyncViewButtons();
    panel.SetPlacement(settings_.FPMax, settings_.FrontPanel);
    setGeometry(settings_.MainWindow);
    if (settings_.MainMax)
        showMaximized();
    else
        show();

    // Before anything else: a run of the project below would write its safety copy over them.
    // The copies told stay held until the project is open, which may be one of them.
    int takenBack = 0;
    const std::vector<KeptCopies::Entry> told = TellKeptEdits(takenBack);

    const CommandLine line = ParseCommandLine(options_.Parameters);
    bool opened = false;
    // Edits taken back from the box are what the user works on now: the project of the command
    // line is not opened over them, nor run.
    // A copy that cannot be opened after all (deleted while its box was shown) leaves the start
    // to the project it was given.
    const bool tookBack = takenBack && TakeBackKeptEdits(*std::find_if(
                                           told.begin(), told.end(), [takenBack](const KeptCopies::Entry& e) {
                                               return e.Copy == takenBack;
                                           }));
    if (!tookBack && !ClosingBySignal() && !options_.Parameters.isEmpty())
        opened = OpenProject(line.FileName);
    for (const KeptCopies::Entry& entry : told)
        if (entry.Copy != shownCopy_) keptCopies_->Release(entry.Copy);
    // A start after a failed open would run an empty circuit and overwrite the backup copy
    // of the last project that ran.
    runAtStart_ = line.Run && opened;

    panel.Show();
    panel.RefreshTransparent();
    if (settings_.UpdateInfo) links_.UpdateCheck->CheckAtStart(UpdateContext());
    if (runAtStart_) RequestStart();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press that starts a new move: what stood before the last one is history.
    if (event->type() == QEvent::MouseButtonPress && beforeMove_ && !MoveUnderway()) beforeMove_.reset();
    if (FilterKeys(watched, event)) return true;
    if (event->type() == QEvent::ToolTip && !settings_.Hint) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- closing

void MainWindow::CloseFromSignal() {
    closeFromSignal_ = true;
    BeginClosingBySignal();
    // A box or question left open would wait for nobody: each is answered with Cancel, and
    // one that would open from now on writes its message to the error output instead. The
    // close follows once what opened them has returned.
    CloseDialogsForSignalClose();
    // The run stops now, also when the signal is read inside a step (through the events a
    // device's wait lets through): the step then ends its walk and its waits, and no further
    // step of its batch runs. Waiting for the step to end first would wait for every step of
    // the batch, each as long as a device's frames take.
    if (inStep_ && SimRunning) SB_StopClick();
    CloseWhenUnwound();
}

bool MainWindow::CloseMustWait() const {
    return runControlDepth_ > 0 || inStep_ || QThread::currentThread()->loopLevel() > ownLoopLevel_;
}

void MainWindow::CloseWhenUnwound() {
    constexpr int kRetryMs = 10;
    QTimer::singleShot(kRetryMs, this, [this] {
        if (closed_) return;
        if (CloseMustWait())
            CloseWhenUnwound();
        else
            close();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (CloseMustWait()) {
        event->ignore();
        // A close that asks nothing (a stand-alone application, a signal) stops the run at
        // once even while it waits: inside a step that only marks the stop, which follows when
        // the step has returned, so no further step runs before the close.
        if ((RuntimeMode || closeFromSignal_) && inStep_ && SimRunning) SB_StopClick();
        CloseWhenUnwound();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    closed_ = true;
    event->accept();
    emit Closed();
}

bool MainWindow::FormCloseQuery() {
    if (closeFromSignal_) {
        // Nobody is asked: a run stops at once (a stop asked for inside a step follows it, and
        // the close goes on as soon as it has ended), then the edits are kept.
        if (SimRunning || stopPending_) SB_StopClick();
        if (SimRunning || stopPending_) {
            CloseWhenUnwound();
            return false;
        }
        KeepEditsInBackup();
        return true;
    }
    if (!closeAsked_ && !QuerySaveChanges()) return false;
    // The run stops first; the close goes on as soon as the stop has ended (at once when no
    // step is under way), without asking again.
    if (SimRunning || stopPending_) SB_StopClick();
    if (!SimRunning && !stopPending_) return true;
    closeAsked_ = true;
    CloseWhenUnwound();
    return false;
}

void MainWindow::FormClose() {
    // A kept write under way ends (and is noted, or not) while everything it needs stands.
    FinishKeptWrite();
    keptTimer_.stop();
    fillerPrefix_ = true;
    FrontPanelLink& panel = *links_.FrontPanel;
    // A stand-alone application whose project could not be read has nothing to write back:
    // writing would replace its files with those of an empty project.
    if (RuntimeMode && runtimeProjectLoaded_) {
        if (panel.DlgBtn() && panel.AutoSave()) {
            RuntimeMode = false;
            SaveProject(ProgramPath(QStringLiteral("comp.mod")), true);
            RuntimeMode = true;
        }
        // The old settings give way only once the new ones are written.
        IniFile ini(ProgramPath(QStringLiteral("Settings\\HARDWARE.INI")), IniFile::Links::Followed);
        for (const QString& section : ini.ReadSections()) ini.EraseSection(section);
        links_.Hardware->WriteHardwareSettings(*mainSheet_, ini);
        SaveIni(ini);
    }
    fillerPrefix_ = false;
    links_.Hardware->UnloadHidSupport();
    links_.Hardware->ReleasePortAccess();
    NoteCloseProgress();

    if (!RuntimeMode) {
        ResetProject();
        // Saved or dropped: a copy the window created for its edits goes with them.
        if (!closeFromSignal_ && !noted_.Copy) keptCopies_->RemoveCreatedCopy();
        settings_.FPGridColor = GridColor;
        settings_.FPGridVisible = ShowGrid;
        settings_.FPGrid = GridStep;
        settings_.Raster = mainSheet_->SheetGridVisible;
        settings_.TextOnly = links_.Palette->TextOnly();
        settings_.ComponentHint = ComponentHintsOn;
        settings_.FPMax = panel.Maximized();
        settings_.FrontPanel = panel.NormalGeometry();
        settings_.MainMax = isMaximized();
        settings_.MainWindow = normalGeometry();
        settings_.ProjectFolder = ProjectFolder;
        WriteSettings(*settingsIni_, settings_);
        SaveSettingsIni();
    }

    simTimer_.stop();
    displayTimer_.stop();
    fastPump_.stop();
    settingsIni_.reset();
    copyBuffer_.clear();
    view_->SetSheet(nullptr);
    sheets_.clear();
    currentSheet_ = nullptr;
    mainSheet_.reset();
    links_.Hardware->ClearSerialPorts();
}

MainWindow::~MainWindow() {
    // Files written and pictures read from here on (settings freed below) have no window to
    // report to.
    SetWriteFailureHandler({});
    SetPictureMessageHandler({});
    DesignChangeHook = nullptr;
    // The close by signal ends with its window.
    if (closeFromSignal_) EndClosingBySignal();
    simTimer_.stop();
    displayTimer_.stop();
    fastPump_.stop();
    if (!closed_) {
        // Destroyed without closing (tests): nothing is written, the components are stopped,
        // and what the constructor set up for the whole program is given back.
        if (SimRunning && mainSheet_) mainSheet_->StopComponents();
        SimRunning = false;
        links_.Hardware->UnloadHidSupport();
        view_->SetSheet(nullptr);
        mainSheet_.reset();
    }
    delete splash_;
    links_.Hardware->UnloadVendorLibraries();
    links_.Hardware->HardwareLinks = nullptr;
    hardwareLinksIni_.reset();
    FreeTranslationTable();
    links_.Hardware->FreeSharedObjects();
}

// ---------------------------------------------------------------- tools

void MainWindow::SpeedBtnClick(int mode) {
    static const uint8_t kEditMode[] = {0, 1, 0, 2};
    const uint8_t editMode = kEditMode[std::clamp(mode, 1, 3)];
    QAbstractButton* button = mode == 2 ? zoomBtn_ : mode == 3 ? lineBtn_ : standardBtn_;
    button->setChecked(true);
    for (TPlatine* sheet : sheets_) sheet->EditMode = editMode;
    // Wire mode shows no cursor: the sheet draws its own cross-hair.
    if (mode == 2)
        view_->viewport()->setCursor(ZoomCursor());
    else if (mode == 3)
        view_->viewport()->setCursor(Qt::BlankCursor);
    else
        view_->viewport()->unsetCursor();
}

void MainWindow::FollowSheetMode() {
    if (!currentSheet_) return;
    switch (currentSheet_->EditMode) {
        case 0:
            SpeedBtnClick(2);
            break;
        case 1:
            SpeedBtnClick(1);
            break;
        case 2:
            SpeedBtnClick(3);
            break;
        default:
            break;  // placing and text labels change no button
    }
}

void MainWindow::UpdateTools() {
    if (saveAction_) saveAction_->setEnabled(tabSet_->currentIndex() == 0);
    // A command may have taken away, or replaced, the object whose hint shows.
    view_->RefreshHint();
    DisableUnbuiltCommands();
    if (!currentSheet_) return;
    const bool selected = currentSheet_->AnySelected();
    for (const char* name : {"tb_Cut", "tb_Copy", "tb_Delete", "tb_Duplicate", "tb_ZoomMarked"})
        if (QAction* a = Act(name)) a->setEnabled(selected);
    if (QAction* a = Act("tb_Paste")) a->setEnabled(currentSheet_->CopyBufferFilled());
    if (QAction* a = Act("tb_ZoomObjects")) a->setEnabled(currentSheet_->ObjectCount() > 0);
}

void MainWindow::MoveFormsOntoScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize size = screen->size();
    int next = 50;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        if (w->x() > size.width() || w->y() > size.height()) {
            w->move(next, next);
            next += 20;
        }
    }
    links_.FrontPanel->KeepOnScreen();
}

// ---------------------------------------------------------------- project files

bool MainWindow::HoldsWork() const {
    if (RuntimeMode) return false;
    // A panel designed before any component was placed is work too.
    const TDesign* design = links_.FrontPanel->MainDesign();
    const bool panelEmpty = !design || design->Elements.empty();
    return mainSheet_->ObjectCount() > 0 || !panelEmpty;
}

namespace {

// Where the edits of `entry` were kept: in `backup`.
QString KeptEditsText(const KeptCopies::Entry& entry, const QString& backup) {
    const QString shown = QDir::toNativeSeparators(backup);
    if (entry.ProjectUnknown)
        return tr3("Nicht gespeicherte Änderungen eines unbekannten Projekts stehen in \"%1\".",
                   "Unsaved edits of an unknown project are in \"%1\".",
                   "Des modifications non enregistrées d'un projet inconnu se trouvent dans \"%1\".")
            .arg(shown);
    if (entry.Project.isEmpty())
        return tr3("Die nicht gespeicherte Schaltung steht in \"%1\".", "The unsaved circuit is in \"%1\".",
                   "Le circuit non enregistré se trouve dans \"%1\".")
            .arg(shown);
    return tr3("Die nicht gespeicherten Änderungen an \"%1\" stehen in \"%2\".",
               "The unsaved edits of \"%1\" are in \"%2\".",
               "Les modifications non enregistrées de \"%1\" se trouvent dans \"%2\".")
        .arg(QDir::toNativeSeparators(entry.Project), shown);
}

// The edits of `entry` were kept in `backup`, which is no longer there.
QString KeptCopyGoneText(const KeptCopies::Entry& entry, const QString& backup) {
    const QString shown = QDir::toNativeSeparators(backup);
    if (entry.ProjectUnknown)
        return tr3("Nicht gespeicherte Änderungen eines unbekannten Projekts standen in \"%1\", das es nicht "
                   "mehr gibt.",
                   "Unsaved edits of an unknown project were in \"%1\", which is no longer there.",
                   "Des modifications non enregistrées d'un projet inconnu se trouvaient dans \"%1\", qui "
                   "n'existe plus.")
            .arg(shown);
    if (entry.Project.isEmpty())
        return tr3("Die nicht gespeicherte Schaltung stand in \"%1\", das es nicht mehr gibt.",
                   "The unsaved circuit was in \"%1\", which is no longer there.",
                   "Le circuit non enregistré se trouvait dans \"%1\", qui n'existe plus.")
            .arg(shown);
    return tr3("Die nicht gespeicherten Änderungen an \"%1\" standen in \"%2\", das es nicht mehr gibt.",
               "The unsaved edits of \"%1\" were in \"%2\", which is no longer there.",
               "Les modifications non enregistrées de \"%1\" se trouvaient dans \"%2\", qui n'existe plus.")
        .arg(QDir::toNativeSeparators(entry.Project), shown);
}

// The file `project` was written after `keptAt`, when its edits were kept.
bool SavedAfter(const QString& project, const QDateTime& keptAt) {
    const QFileInfo file(project);
    return keptAt.isValid() && file.isFile() && file.lastModified() > keptAt;
}

// The edits could not be kept in `where` (a kept copy, or the program folder).
QString CannotKeepText(const QString& where) {
    return tr3("Die nicht gespeicherten Änderungen konnten nicht in \"%1\" gesichert werden.",
               "The unsaved edits could not be kept in \"%1\".",
               "Les modifications non enregistrées n'ont pas pu être gardées dans \"%1\".")
        .arg(QDir::toNativeSeparators(where));
}

}  // namespace

void MainWindow::MarkEdited() {
    // The first change of a move comes before anything has moved: the project still stands as
    // it stood before the move, and that is what a close during the move keeps.
    if (!MoveUnderway())
        beforeMove_.reset();
    else if (!beforeMove_ && !RuntimeMode)
        beforeMove_ = BeforeMove{CurrentProjectBytes(), edited_, copyHoldsEdits_, editCount_};
    edited_ = true;
    copyHoldsEdits_ = false;
    ++editCount_;
    if (RuntimeMode) return;
    // A moment after the last edit; a stream of edits without such a moment is kept as well,
    // a few seconds after the first of them.
    constexpr qint64 kLongestUnkeptMs = 5000;
    if (!keptTimer_.isActive()) unkeptSince_.start();
    if (!keptTimer_.isActive() || unkeptSince_.elapsed() < kLongestUnkeptMs) keptTimer_.start(keptDelayMs_);
}

bool MainWindow::TakeBackKeptEdits(const KeptCopies::Entry& entry) {
    const QString copyFile = keptCopies_->CopyFile(entry.Copy);
    // Deleted while its box was shown: nothing to open, and nothing left to tell.
    if (!QFileInfo(copyFile).isFile()) {
        SaveSettingsIni([&entry](IniFile& ini) { KeptCopies::EraseEntry(ini, entry); });
        ShowError(KeptCopyGoneText(entry, copyFile));
        return false;
    }
    const int projectCopy = entry.ProjectUnknown ? 0 : keptCopies_->CopyOf(entry.Project);
    // "Backup.prj" opened by hand keeps the edits made in it in itself: it opens as itself, as
    // one opened by hand does.
    if (projectCopy == 1 && entry.Copy == 1) return OpenProject(copyFile);
    // Edits of another kept copy (one opened by hand) are no project's: no kept copy becomes the
    // current file or a recent entry, and they open as an unnamed circuit. So do edits whose
    // project is not known.
    return ReadProject(projectCopy || entry.ProjectUnknown ? QString() : entry.Project, &entry);
}

void MainWindow::TookBack(const KeptCopies::Entry& entry) {
    takenBack_ = entry.Copy;
    takenBackEntry_ = entry;
    takenBackKeptAt_ = QFileInfo(keptCopies_->CopyFile(entry.Copy)).lastModified();
    FollowShownCopy();
    // The project holds edits its file does not, and the copy shown holds them as they are.
    edited_ = true;
    copyHoldsEdits_ = shownCopy_ == entry.Copy;
}

bool MainWindow::EditsGone() {
    // Saved or dropped: kept edits taken back are the project's own file's content now, or gone.
    const KeptCopies::Entry takenBack = takenBackEntry_;
    takenBack_ = 0;
    takenBackEntry_ = {};
    takenBackKeptAt_ = {};
    edited_ = false;
    copyHoldsEdits_ = false;
    ++keptEpoch_;
    keptTimer_.stop();
    // A close by signal keeps the edits: its entry stays for the next start.
    if (closeFromSignal_ || ClosingBySignal()) return true;
    // The copy taken back is the one this window noted, unless it could not be held: then the
    // edits went into a copy of the window's own, and both are theirs.
    std::vector<KeptCopies::Entry> gone;
    if (noted_.Copy) gone.push_back(noted_);
    if (takenBack.Copy && takenBack.Copy != noted_.Copy) gone.push_back(takenBack);
    if (gone.empty()) return true;
    SaveSettingsIni([&gone](IniFile& ini) {
        for (const KeptCopies::Entry& entry : gone) KeptCopies::EraseEntry(ini, entry);
    });
    if (settingsWriteFailed_) return false;
    noted_ = {};
    return true;
}

int MainWindow::KeptTarget() {
    return shownCopy_ ? shownCopy_ : keptCopies_->OwnCopy();
}

void MainWindow::FollowShownCopy() {
    const int copy = RuntimeMode ? 0 : takenBack_ ? takenBack_ : keptCopies_->CopyOf(currentFile_);
    if (copy == shownCopy_) return;
    if (shownCopy_) keptCopies_->Release(shownCopy_);
    // Held while shown, so that no other window's run or kept write replaces it; a copy that
    // another window holds stays that window's, and the edits go to this window's own.
    shownCopy_ = copy && keptCopies_->Hold(copy) ? copy : 0;
    copyHoldsEdits_ = false;
    if (!shownCopy_ || noted_.Copy) return;
    // Kept edits the note tells, taken back: this window answers for them now. They stay
    // noted until they are saved or dropped here, so that a kill while they are shown leaves
    // them to the next start.
    const KeptCopies::NoteGuard guard(*keptCopies_);
    for (const KeptCopies::Entry& entry : keptCopies_->NoteOnDisk())
        if (entry.Copy == shownCopy_) noted_ = entry;
}

void MainWindow::NoteNewestLost(int copy) {
    if (!copy || noted_.Copy != copy || noted_.NewestLost) return;
    KeptCopies::Entry entry = noted_;
    entry.NewestLost = true;
    NoteKept(entry);
}

bool MainWindow::MoveUnderway() const {
    constexpr uint8_t kSelect = 1;
    if (currentSheet_ && currentSheet_->Dragging && currentSheet_->EditMode == kSelect) return true;
    // A frame moves its selection only while the button that took it is held; the keys move
    // a selection in one step.
    const TDesign* design = links_.FrontPanel->CurrentDesign();
    return design && QGuiApplication::mouseButtons() != Qt::NoButton &&
           std::any_of(design->Selection.begin(), design->Selection.end(),
                       [](const TSizer* frame) { return frame->Moving; });
}

bool MainWindow::NoteKept(const KeptCopies::Entry& entry) {
    if (noted_ == entry) return true;
    const KeptCopies::Entry before = noted_;
    SaveSettingsIni([&](IniFile& ini) {
        if (before.Copy && before.Copy != entry.Copy) KeptCopies::EraseEntry(ini, before);
        KeptCopies::WriteEntry(ini, entry);
    });
    if (settingsWriteFailed_) return false;
    noted_ = entry;
    return true;
}

void MainWindow::KeptWriteDue() {
    if (closed_ || closeFromSignal_ || ClosingBySignal() || RuntimeMode || !edited_ || copyHoldsEdits_)
        return;
    constexpr int kRetryMs = 250;
    // Not during a start, a run or a step: the copy holds what the user made, not the states
    // of a run.
    if (SimRunning || inStep_ || runControlDepth_ > 0 || keptWriter_->Busy()) {
        keptTimer_.start(kRetryMs);
        return;
    }
    // A gesture goes on as long as the button is held, and no earlier edit waits for it: the
    // copy takes the project as a close now would keep it, as it stood before a move under
    // way, never half of it. Objects pasted or duplicated that hang at the cursor (placing)
    // are kept where they hang, and a wire being drawn with the segments its clicks placed.
    // What the move changes is kept once it has ended.
    const bool moving = beforeMove_ && MoveUnderway();
    if (moving) {
        keptTimer_.start(kRetryMs);
        if (!beforeMove_->Edited || beforeMove_->CopyHoldsEdits) return;
    }
    // An emptied sheet asks nothing at closing: nothing of it is kept.
    if (!HoldsWork()) return;
    const int copy = KeptTarget();
    if (!copy) {
        if (!keptWriteFailed_) qWarning().noquote() << CannotKeepText(AppFolder);
        keptWriteFailed_ = true;
        TellFolderCannotKeep(CannotKeepText(AppFolder));
        return;
    }
    const KeptCopies::Entry entry{copy, currentFile_};
    const quint64 edits = moving ? beforeMove_->Edits : editCount_;
    const quint64 epoch = keptEpoch_;
    keptWriter_->Start(keptCopies_->CopyFile(copy), ProjectBytes(), [this, entry, edits, epoch](int error) {
        KeptWriteEnded(entry, edits, epoch, error);
    });
}

bool MainWindow::KeptWriteUnderway() const {
    return keptWriter_->Busy();
}

void MainWindow::FinishKeptWrite() {
    keptWriter_->Finish();
}

void MainWindow::KeptWriteEnded(const KeptCopies::Entry& entry, quint64 edits, quint64 epoch, int error) {
    const QString file = keptCopies_->CopyFile(entry.Copy);
    if (error) {
        // Told once, and again only after a kept write succeeded; a program folder the user
        // may not write to stays so: it is told once in the window's life.
        const bool folderClosed = error == EACCES || error == EPERM || error == EROFS;
        const QString text = CannotWriteText(file, error);
        if (!keptWriteFailed_) qWarning().noquote() << text;
        if (folderClosed)
            TellFolderCannotKeep(text);
        else if (!keptWriteFailed_)
            TellKeptWriteFailure(text);
        keptWriteFailed_ = true;
        // Older edits of the project kept before stay told, and the next start says that the
        // newest are not among them.
        if (epoch == keptEpoch_ && !closed_ && settingsIni_) NoteNewestLost(entry.Copy);
        return;
    }
    keptWriteFailed_ = false;
    // Saved or dropped meanwhile, or closed: nothing of it is to be told.
    if (epoch != keptEpoch_ || closed_ || !settingsIni_) return;
    if (edits == editCount_) copyHoldsEdits_ = true;
    if (beforeMove_ && beforeMove_->Edits == edits) beforeMove_->CopyHoldsEdits = true;
    NoteKept(entry);
}

void MainWindow::TellKeptWriteFailure(const QString& text) {
    // The error output has it already; nobody answers a box at a close.
    if (closed_ || closeFromSignal_ || ClosingBySignal()) return;
    // A box that opened in the middle of a gesture would take it from the user's hand.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || MoveUnderway()) {
        constexpr int kRetryMs = 250;
        QTimer::singleShot(kRetryMs, this, [this, text] { TellKeptWriteFailure(text); });
        return;
    }
    ShowError(text);
}

void MainWindow::TellFolderCannotKeep(const QString& text) {
    if (keptFolderTold_) return;
    keptFolderTold_ = true;
    TellKeptWriteFailure(text);
}

void MainWindow::KeepEditsInBackup() {
    // A write under way ends first: the one below must not cross it.
    FinishKeptWrite();
    keptTimer_.stop();
    // During a move the project is kept as it stood before the move began: never half of it.
    const bool moving = beforeMove_ && MoveUnderway();
    // Only what the user edited is kept: an open moves windows onto this screen and resolves
    // names in this program folder, and a run changes its components' states, but none of that
    // is worth a copy, least of all over edits an earlier session kept there. A kept copy
    // shown is still not saved anywhere else: it stays noted, as it is.
    const bool edited = (moving ? beforeMove_->Edited : edited_) && HoldsWork();
    if (!edited && !(shownCopy_ && HoldsWork())) return;
    const QString project = currentFile_;
    // Edits made inside a kept copy stay in it, unless another window holds it; the project's
    // own file is written only when it is such a copy. The last kept write (or the run's
    // start) may hold them already: the copy stays the project as it was then, without the
    // states the run left.
    const int copy = KeptTarget();
    const bool holds = !edited || (moving ? beforeMove_->CopyHoldsEdits : copyHoldsEdits_);
    const bool written =
        copy && (holds || WriteFileSafely(keptCopies_->CopyFile(copy), ProjectBytes(), true));
    // A copy shown unedited stays noted as the note has it.
    const KeptCopies::Entry entry =
        !edited && noted_.Copy == copy ? noted_ : KeptCopies::Entry{copy, project};
    const bool kept = written && NoteKept(entry);
    if (!kept) {
        MessageToErrorOutput(QStringLiteral("Zenvarit"),
                             CannotKeepText(copy ? keptCopies_->CopyFile(copy) : AppFolder));
        if (!written) NoteNewestLost(copy);
        return;
    }
    // The error output of a session's end is read by nobody: the next start says it again.
    MessageToErrorOutput(QStringLiteral("Zenvarit"), KeptEntryText(entry));
}

QString MainWindow::KeptEntryText(const KeptCopies::Entry& entry) const {
    const QString copy = keptCopies_->CopyFile(entry.Copy);
    QString text = KeptEditsText(entry, copy);
    // Opened and saved, these edits would replace what the project's file holds now.
    if (!entry.ProjectUnknown && !entry.Project.isEmpty() &&
        SavedAfter(entry.Project, QFileInfo(copy).lastModified()))
        text +=
            u'\n' + tr3("\"%1\" wurde gespeichert, nachdem diese Änderungen gesichert wurden: die Datei ist "
                        "neuer als sie.",
                        "\"%1\" was saved after these edits were kept: its file is newer than they are.",
                        "\"%1\" a été enregistré après que ces modifications ont été gardées : son fichier "
                        "est plus récent qu'elles.")
                        .arg(QDir::toNativeSeparators(entry.Project));
    if (entry.NewestLost)
        text +=
            u'\n' + tr3("Die neuesten Änderungen konnten nicht gesichert werden: sie fehlen dort.",
                        "The newest edits could not be kept: they are missing there.",
                        "Les dernières modifications n'ont pas pu être gardées : elles n'y figurent pas.");
    return text;
}

void MainWindow::MendDamagedNote() {
    const KeptCopies::NoteGuard guard(*keptCopies_);
    const KeptCopies::NoteJudgement judged = keptCopies_->JudgeNoteOnDisk();
    if (!judged.Damaged) return;
    noteDamaged_ = true;
    // Every copy in the program folder that the note does not name may hold edits it lost: each
    // is noted now, its project unknown, before any window may write over it. One another
    // window holds is that window's own, or being told there.
    const std::vector<KeptCopies::Entry> note = keptCopies_->NoteOnDisk();
    std::vector<KeptCopies::Entry> found;
    for (int copy = 1; copy <= KeptCopies::kMaxCopies; ++copy) {
        const bool named = std::any_of(note.begin(), note.end(),
                                       [copy](const KeptCopies::Entry& e) { return e.Copy == copy; });
        if (named || !QFileInfo(keptCopies_->CopyFile(copy)).isFile() || !keptCopies_->HoldToTell(copy))
            continue;
        found.push_back({copy, QString(), false, true});
    }
    const auto mend = [&](IniFile& ini) { KeptCopies::MendNote(ini, found, judged.Unknown); };
    SaveSettingsIni(mend);
    // A settings file that cannot be written keeps the damaged note: the start tells the note
    // as it was mended all the same.
    if (settingsWriteFailed_) {
        const std::unique_ptr<IniFile> mended = IniFile::FromContents(QByteArray());
        for (const KeptCopies::Entry& entry : note) KeptCopies::WriteEntry(*mended, entry);
        mend(*mended);
        mendedNote_ = KeptCopies::ReadNote(*mended);
    }
}

std::vector<KeptCopies::Entry> MainWindow::TellKeptEdits(int& open) {
    open = 0;
    std::vector<KeptCopies::Entry> told;
    {
        const KeptCopies::NoteGuard guard(*keptCopies_);
        const std::vector<KeptCopies::Entry> note =
            mendedNote_ ? *mendedNote_
                        : KeptCopies::ReadNote(IniFile(settingsIni_->FileName(), IniFile::Links::Followed));
        mendedNote_.reset();
        // A copy another window holds is that window's own, or being told there. One that is
        // gone has nothing left to tell: its entry goes.
        std::vector<KeptCopies::Entry> gone;
        for (const KeptCopies::Entry& entry : note) {
            if (!keptCopies_->HoldToTell(entry.Copy)) continue;
            if (QFileInfo(keptCopies_->CopyFile(entry.Copy)).isFile()) {
                told.push_back(entry);
            } else {
                keptCopies_->Release(entry.Copy);
                gone.push_back(entry);
            }
        }
        if (!gone.empty())
            SaveSettingsIni([&](IniFile& ini) {
                for (const KeptCopies::Entry& entry : gone) KeptCopies::EraseEntry(ini, entry);
            });
    }
    // Said once: the note is whole again, or told as mended at every start while it cannot be
    // written.
    if (noteDamaged_ && !ClosingBySignal())
        ShowError(tr3("Der Vermerk nicht gespeicherter Änderungen in \"%1\" war beschädigt. Jede "
                      "Sicherungskopie im Programmordner, die er nicht nennt, wird gezeigt.",
                      "The note of unsaved edits in \"%1\" was damaged. Every kept copy in the program "
                      "folder that it does not name is shown.",
                      "La note des modifications non enregistrées dans \"%1\" était endommagée. Chaque "
                      "copie gardée dans le dossier du programme qu'elle ne nomme pas est montrée.")
                      .arg(QDir::toNativeSeparators(settingsIni_->FileName())));
    noteDamaged_ = false;
    // The note keeps every copy told until the user has dealt with it: opened (the window then
    // answers for it) or dropped. Any other answer, a box closed by a signal, a kill or a lost
    // display while it is shown, leaves it to the next start, and no window writes into it
    // meanwhile. The window shows one project: once a copy is to be opened, the others are
    // told without that choice.
    for (const KeptCopies::Entry& entry : told) {
        const KeptAnswer answer = AskKeptEdits(KeptEntryText(entry), open == 0);
        if (ClosingBySignal()) continue;
        if (answer == KeptAnswer::Open && !open) open = entry.Copy;
        if (answer == KeptAnswer::Drop)
            SaveSettingsIni([&entry](IniFile& ini) { KeptCopies::EraseEntry(ini, entry); });
    }
    return told;
}

bool MainWindow::QuerySaveChanges() {
    if (!HoldsWork()) return true;
    const int answer = AskSaveChanges();
    // A question that a close by signal closed was not answered: whatever asked (closing, New,
    // Open) goes no further, as after Cancel, and the close keeps the edits.
    if (ClosingBySignal()) return false;
    // A save that fails or is cancelled is a Cancel: whatever asked (closing, New, Open) must
    // not go on and drop the edits that could not be saved.
    if (answer == QMessageBox::Yes) return SaveUnderCurrentName();
    return answer != QMessageBox::Cancel;
}

void MainWindow::SetProjectCaption(const QString& name) {
    currentFile_ = name;
    ProjectFileName = name;
    QString caption = QStringLiteral("Zenvarit 4.0");
    // A path's case is part of it here: shown as it is written.
    if (!name.isEmpty()) caption += QStringLiteral(" - [") + name + u']';
    setWindowTitle(caption);
}

void MainWindow::ResetProject() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The main sheet and design are shown before the macros and their designs go.
    TabSetChange(0);
    for (int i = tabSet_->count() - 1; i > 0; --i) RemoveTab(i);
    mainSheet_->UpdateLocked = true;
    mainSheet_->ClearSimulationLinks();
    mainSheet_->Clear();
    mainSheet_->UpdateLocked = false;
    view_->viewport()->update();
    links_.FrontPanel->ResetPanel();
    trust_->Reset();
    SetProjectCaption(QString());
    // A move under way has nothing left to move.
    beforeMove_.reset();
    EditsGone();
    FollowShownCopy();
    QApplication::restoreOverrideCursor();
    UpdateTools();
}

void MainWindow::SaveSettingsIni(const std::function<void(IniFile&)>& changeNote) {
    // The settings are written again and again without the user asking (the recent list at
    // start and whenever a project enters it, the options at closing): a file that cannot be
    // written is told once, and again only after a write of it succeeded.
    const bool toldBefore = settingsWriteFailed_;
    settingsFailureTold_ = toldBefore;
    if (changeNote || settingsIni_->Modified()) {
        // Every window of the program folder writes the whole file, and each may have kept
        // edits in the note since this one read it: the note goes out as the file holds it.
        const KeptCopies::NoteGuard guard(*keptCopies_);
        KeptCopies::TakeNote(IniFile(settingsIni_->FileName(), IniFile::Links::Followed), *settingsIni_);
        if (changeNote) changeNote(*settingsIni_);
        settingsWriteFailed_ = !SaveIni(*settingsIni_);
    } else {
        settingsWriteFailed_ = false;
    }
    settingsFailureTold_ = false;
}

bool MainWindow::WriteFileSafely(const QString& name, const QByteArray& bytes, bool quiet) {
    // A kept write under way ends first: when it writes the same file (a kept copy saved by
    // hand), the newest bytes must land last.
    FinishKeptWrite();
    // A failed write keeps the old file. A quiet write (the safety copy) says nothing about a
    // folder the user may not write to, but a full disk is worth knowing.
    const int error = WriteFileReplacing(name, bytes);
    const bool folderClosed = error == EACCES || error == EPERM || error == EROFS;
    if (error && !(quiet && folderClosed)) ReportWriteFailure(name, error);
    return error == 0;
}

bool MainWindow::SaveProject(const QString& name, bool quiet) {
    const bool macro = IsMacroFileName(name);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray bytes;
    if (macro) {
        // The stored stacking numbers are the elements' places now, whatever a file said before.
        links_.FrontPanel->NumberZOrder();
        bytes = MacroFileBytes(*currentSheet_, *links_.FrontPanel);
    } else {
        bytes = ProjectBytes();
    }
    const bool written = WriteFileSafely(name, bytes, quiet);
    QApplication::restoreOverrideCursor();
    if (!written) return false;
    // The project's own file (not a safety copy or a stand-alone application's project).
    if (!macro && !quiet && !fillerPrefix_) trust_->Saved(name, bytes, ActiveContentIn(name));
    // A macro saved from a project leaves the project under its own name: a later Save must
    // not write the main circuit into the macro file.
    if (!macro || IsMacroFileName(currentFile_)) {
        SetProjectCaption(name);
        // The project's own file holds the edits now.
        if (!quiet && !fillerPrefix_) {
            const bool moving = beforeMove_ && MoveUnderway();
            // The note names the edits saved until the settings are written: the next start would
            // offer them again, older than the file now is.
            const int kept = noted_.Copy ? noted_.Copy : takenBackEntry_.Copy;
            if (!EditsGone())
                ShowError(
                    tr3("Die Änderungen sind gespeichert, aber \"%1\" kann nicht geschrieben werden: der "
                        "nächste Start bietet die älteren Änderungen in \"%2\" wieder an. Verwerfen Sie sie "
                        "dann.",
                        "The edits are saved, but \"%1\" cannot be written: the next start offers the older "
                        "edits in \"%2\" again. Discard them then.",
                        "Les modifications sont enregistrées, mais \"%1\" ne peut pas être écrit : le "
                        "prochain démarrage proposera de nouveau les anciennes modifications de \"%2\". "
                        "Abandonnez-les alors.")
                        .arg(QDir::toNativeSeparators(settingsIni_->FileName()),
                             QDir::toNativeSeparators(keptCopies_->CopyFile(kept))));
            FollowShownCopy();
            // Written as it stood before the move under way: what the move changes is not.
            if (moving) {
                beforeMove_->Edited = false;
                MarkEdited();
            }
        }
    }
    // A run's numbered kept copy is no project of the user's; "Backup.prj" enters the list as
    // every run's copy always has.
    if (!quiet || keptCopies_->CopyOf(name) <= 1) AddRecentProject(name);
    if (macro) {
        // The macro library shows the folder the macro went into, the new macro with the others.
        settings_.MacroFolder = WithTrailingSeparator(QFileInfo(name).absolutePath());
        links_.Palette->MacroFolderChanged();
    }
    return true;
}

QByteArray MainWindow::ProjectBytes() {
    if (beforeMove_ && MoveUnderway()) return beforeMove_->Bytes;
    return CurrentProjectBytes();
}

QByteArray MainWindow::CurrentProjectBytes() {
    // The stored stacking numbers are the elements' places now, whatever a file said before.
    links_.FrontPanel->NumberZOrder();
    ValueWriter writer(StreamKind::File);
    // The project is written every few seconds while it is edited, at about the same size.
    writer.Reserve(lastProjectSize_ + lastProjectSize_ / 8);
    WriteProjectHeader(writer, fillerPrefix_);
    mainSheet_->WriteSheet(writer, false);
    links_.FrontPanel->WriteProjectParts(writer);
    lastProjectSize_ = writer.Data().size();
    return writer.Data();
}

bool MainWindow::SaveBackupCopy() {
    // A kept write under way ends first: both write the same copy.
    FinishKeptWrite();
    const int copy = shownCopy_ ? shownCopy_ : keptCopies_->RunCopy();
    if (!copy) return false;
    if (!SaveKeptCopy(copy)) {
        if (edited_) NoteNewestLost(copy);
        return false;
    }
    // Without locks the run's copy may be every window's: it keeps nothing to be told.
    if (copy != shownCopy_ && !keptCopies_->IsOwn(copy)) return false;
    if (!edited_ || !HoldsWork()) return true;
    keptTimer_.stop();
    return NoteKept({copy, currentFile_});
}

bool MainWindow::SaveKeptCopy(int copy) {
    const QString name = currentFile_;
    const bool written = SaveProject(keptCopies_->CopyFile(copy), true);
    SetProjectCaption(name);
    return written;
}

bool MainWindow::SaveLibrary(const QString& name) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteFileSafely(name, LibraryFileBytes(*mainSheet_, *links_.FrontPanel), false);
    QApplication::restoreOverrideCursor();
    return written;
}

bool MainWindow::OpenLibrary(const QString& name) {
    ImportingFlag = true;
    const bool opened = OpenProject(name);
    ImportingFlag = false;
    return opened;
}

bool MainWindow::ImportMacroFile(const QString& name, bool place, TPlatine& target) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    int slanted = 0;
    try {
        TMakro& macro = ImportMacroBytes(ReadFileOrThrow(name), name, target);
        if (const TPlatine* inner = macro.InnerSheet()) slanted = inner->SlantedWireCount();
        target.SelectAll(false);
        target.SelectObject(&macro, true);
        if (place) {
            target.CopySelection();
            target.DeleteSelected();
            target.Paste(copyBuffer_, kFormatVersion);
        }
    } catch (const std::exception& e) {
        error = CannotReadText(name, e);
    }
    QApplication::restoreOverrideCursor();
    view_->viewport()->update();
    UpdateTools();
    if (!error.isEmpty()) {
        ShowError(error);
        return false;
    }
    if (slanted > 0) ShowInfo(QStringLiteral("Zenvarit"), SlantedWiresText(name, slanted));
    return true;
}

bool MainWindow::OpenProject(const QString& nameGiven) {
    return ReadProject(nameGiven, nullptr);
}

bool MainWindow::ReadProject(const QString& nameGiven, const KeptCopies::Entry* takenBack) {
    if (!QuerySaveChanges()) return false;
    FrontPanelLink& panel = *links_.FrontPanel;
    panel.Hide();
    view_->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString workingFolder = QDir::currentPath();
    // A bare name (and any relative one) is taken from the working folder. Relative names of
    // the project resolve where its file really lies, links followed: that is the folder its
    // trust is judged by, and the files beside a link to it are not the project's.
    QString name = QDir::isAbsolutePath(nameGiven) ? nameGiven : workingFolder + u'/' + nameGiven;
    // "lnk/../P.prj" lies beside the folder `lnk` leads to, not beside `lnk`: the name is
    // cleaned as a text only where that leads to the same file.
    if (const QString clean = QDir::cleanPath(name); RealPath(clean) == RealPath(name)) name = clean;
    // Kept edits taken back are read from their copy but are the project they belong to: its
    // name, its folder (where its relative names resolve) and its place in the recent list. An
    // unnamed circuit's stay unnamed.
    if (takenBack && nameGiven.isEmpty()) name.clear();
    const QString readFrom = takenBack ? keptCopies_->CopyFile(takenBack->Copy) : name;
    const QString folder = QFileInfo(RealPath(name.isEmpty() ? readFrom : name)).absolutePath();
    QDir::setCurrent(folder);
    ResetProject();
    if (!ImportingFlag) ProjectFolder = WithTrailingSeparator(folder);

    QString error;
    // Wires the editor cannot draw are told once the project is open, once for the whole file.
    int slanted = 0;
    // A close by signal during a long read gives the read up (the close follows once the event
    // loop runs again), and nothing of the project stays.
    bool cancelled = false;
    const auto yieldToClose = [] {
        if (CloseSignalPending()) throw ReadGaveWay();
    };
    try {
        const GiveWayToClose giveWay;
        QByteArray data = ReadFileOrThrow(readFrom);
        yieldToClose();
        const QString sha = RuntimeMode ? QString() : ProjectTrust::Sha256(data);
        ValueReader header(data.left(CompModPrefix().size() + kProjectHeaderSize), StreamKind::File,
                           kFormatVersion);
        const uint8_t version = ReadProjectHeader(header, fillerPrefix_);
        // The reader alone holds the bytes: one that shares them copies them all at its first
        // byte, which for a large project takes the memory and the time of a second file.
        ValueReader reader(std::move(data), StreamKind::File, version);
        reader.Seek(header.Position());
        SetProjectCaption(name);
        mainSheet_->ReadSheet(reader);
        if (!ImportingFlag) {
            panel.ReadProjectParts(reader);
            panel.KeepOnScreen();
            if (RuntimeMode && !panel.Caption().isEmpty())
                QGuiApplication::setApplicationDisplayName(panel.Caption());
        }
        yieldToClose();
        mainSheet_->NormalizeReadSheet();
        slanted = mainSheet_->SlantedWireCount();
        yieldToClose();
        mainSheet_->ViewSize = view_->viewport()->size();
        mainSheet_->ZoomObjects(false);
        if (!RuntimeMode)
            trust_->OpenedWithHash(name.isEmpty() ? readFrom : name, sha,
                                   ActiveContentToConfirm(*mainSheet_));
        if (!name.isEmpty()) AddRecentProject(name);
        MoveFormsOntoScreen();
    } catch (const ReadGaveWay&) {
        cancelled = true;
    } catch (const std::exception& e) {
        error = CannotReadText(readFrom, e);
    }
    if (!error.isEmpty() || cancelled) {
        // Nothing of a file that cannot be read stays, and nothing stays under its name.
        ResetProject();
    }
    // A file that cannot be read leaves the new project's empty panel, shown as for any new
    // project.
    if (ImportingFlag)
        QDir::setCurrent(workingFolder);
    else if (!RuntimeMode && !cancelled) {
        panel.Show();
        panel.RefreshTransparent();
    }
    QApplication::restoreOverrideCursor();
    view_->show();
    UpdateTools();
    // What reading did to fit the project to this screen is no edit.
    EditsGone();
    FollowShownCopy();
    if (takenBack && error.isEmpty() && !cancelled) TookBack(*takenBack);
    if (!error.isEmpty()) {
        if (!RuntimeMode) ShowError(error);
        return false;
    }
    if (slanted > 0 && !cancelled && !RuntimeMode)
        ShowInfo(QStringLiteral("Zenvarit"), SlantedWiresText(readFrom, slanted));
    return !cancelled;
}

void MainWindow::DateiNeuBtnClick() {
    unsetCursor();
    if (QuerySaveChanges()) ResetProject();
}

void MainWindow::ffnen2Click() {
    const QString name = QFileDialog::getOpenFileName(this, QString(), ProjectFolder,
                                                      MainCaption("OpenDialog", CaptionProperty::Filter));
    if (!name.isEmpty()) OpenProject(name);
}

bool MainWindow::CheckMacroSave() {
    const QString caption = MacroSaveCaption(tabSet_->tabText(tabSet_->currentIndex()));
    if (currentSheet_->MacroPinCount() == 0) {
        ShowInfo(caption, NoMacroPinsText());
        return false;
    }
    // A macro's elements must fit on its one nested design.
    FrontPanelLink& panel = *links_.FrontPanel;
    TDesign* shown = panel.CurrentDesign();
    const bool nested = shown && shown != panel.MainDesign();
    if (!nested && panel.PageCount() >= 2) {
        ShowInfo(caption, MoreThanOnePanelText());
        return false;
    }
    return true;
}

void MainWindow::MakroSpeichern1Click() {
    if (!CheckMacroSave()) return;
    QFileDialog dialog(this, MainCaption("SaveMakroDialog", CaptionProperty::Title), settings_.MacroFolder,
                       MainCaption("SaveMakroDialog", CaptionProperty::Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("mak"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveProject(dialog.selectedFiles().first());
}

void MainWindow::Makroimportieren1Click() {
    const QString filters = MainCaption("OpenDialog", CaptionProperty::Filter);
    QString selected = filters.section(QStringLiteral(";;"), 1, 1);
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), settings_.MacroFolder, filters, &selected);
    if (!name.isEmpty()) ImportMacroFile(name, true, *currentSheet_);
}

void MainWindow::SaveBibo1Click() {
    QFileDialog dialog(this, QString(), libraryFolder_, QStringLiteral("*.bib"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bib"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveLibrary(dialog.selectedFiles().first());
}

void MainWindow::LoadBibo1Click() {
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), libraryFolder_, QStringLiteral("*.bib"));
    if (!name.isEmpty()) OpenLibrary(name);
}

void MainWindow::Speichern1Click() {
    SaveUnderCurrentName();
}

bool MainWindow::SaveUnderCurrentName() {
    // Kept edits taken back whose project is gone are saved under a name the user gives.
    const bool named = !currentFile_.isEmpty() && !(takenBack_ && !QFileInfo::exists(currentFile_));
    if (!named) return SaveUnderNewName();
    // Kept edits taken back are older than what their project's file holds when it was saved
    // after they were kept (before they were taken back, or since, from another window).
    if (takenBack_ && SavedAfter(currentFile_, takenBackKeptAt_)) {
        const NewerAnswer answer = AskSaveOverNewer(
            tr3("\"%1\" wurde gespeichert, nachdem die Änderungen gesichert wurden, die Sie zurückgeholt "
                "haben: die Datei ist neuer als sie. Die neuere Datei ersetzen oder unter einem anderen "
                "Namen speichern?",
                "\"%1\" was saved after the edits you took back were kept: its file is newer than they are. "
                "Replace the newer file, or save under another name?",
                "\"%1\" a été enregistré après que les modifications que vous avez reprises ont été gardées "
                ": "
                "son fichier est plus récent qu'elles. Remplacer le fichier plus récent ou enregistrer sous "
                "un "
                "autre nom ?")
                .arg(QDir::toNativeSeparators(currentFile_)));
        if (ClosingBySignal() || answer == NewerAnswer::Cancel) return false;
        if (answer == NewerAnswer::SaveAs) return SaveUnderNewName();
    }
    return SaveProject(currentFile_);
}

void MainWindow::Speichernals1Click() {
    SaveUnderNewName();
}

bool MainWindow::SaveUnderNewName() {
    QFileDialog dialog(this, MainCaption("SaveDialog", CaptionProperty::Title), ProjectFolder,
                       MainCaption("SaveDialog", CaptionProperty::Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("prj"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString name = dialog.selectedFiles().first();
    if (!SaveProject(name)) return false;
    ProjectFolder = WithTrailingSeparator(QFileInfo(RealPath(name)).absolutePath());
    {
        IniFile side(ComponentStateFileName(name, AppFolder), IniFile::Links::KeptInFolder);
        if (links_.FrontPanel->AutoSave()) links_.FrontPanel->SaveDefaultSettings(side);
        SaveSideFile(side);
    }
    SaveComponentStates(name);
    return true;
}
