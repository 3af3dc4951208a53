/*
 * Connects the main program to the front-panel window. Most methods are thin forwarders to the one
 * TFrontplatte that Window() creates at first need, so even a const query can bring the window
 * into being. Designs form a tree, since a design can be an element of another; numbering the
 * z-order and collecting data files walk it from the main design. Writing and reading a project go
 * through the same two parts in the same order.
 */
#include "frontpanel/PanelLink.h"

#include "frontpanel/Tabelle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelGlobals.h"

PanelLink::PanelLink() = default;

// window_ is filled once and not replaced here, so callers may take the reference again and again
// and reach the same window.
TFrontplatte& PanelLink::Window() const {
    if (!window_) window_ = std::make_unique<TFrontplatte>();
    return *window_;
}

void PanelLink::Create() {
    Window();
}

// The lambda holds itself by reference to recurse, which works since it runs only while this
// method does.
void PanelLink::NumberZOrder() {
    // Nested designs are elements of their parent design: each level numbers its own list.
    std::function<void(TDesign*)> number = [&number](TDesign* design) {
        design->NumberZOrder();
        for (TFP_Element* e : design->Elements)
            if (auto* nested = qobject_cast<TDesign*>(e)) number(nested);
    };
    number(Window().MainDesign());
}

PanelLink::~PanelLink() = default;

void PanelLink::SetCallbacks(const Callbacks& callbacks) {
    FrontPanelLink::SetCallbacks(callbacks);
    TFrontplatte& w = Window();
    w.OnStartRequest = callbacks.RequestStart;
    w.OnStopRequest = callbacks.RequestStop;
    w.OnHardwareConfig = callbacks.ConfigureHardware;
    w.OnAppConfig = callbacks.ConfigureApplication;
    w.OnAppClose = callbacks.CloseRuntimeApp;
}

void PanelLink::Show() {
    Window().show();
}

void PanelLink::Hide() {
    Window().hide();
}

// Shown first: a hidden window can neither be raised nor activated.
void PanelLink::BringToFront() {
    Window().show();
    Window().raise();
    Window().activateWindow();
}

TDesign* PanelLink::MainDesign() {
    return Window().MainDesign();
}

TDesign* PanelLink::CurrentDesign() {
    return Window().CurrentDesign();
}

void PanelLink::ShowDesignOf(TDesign* design) {
    Window().ShowDesign(design);
}

// A tab bar without tabs still stands for one page, so the answer is never 0.
int PanelLink::PageCount() const {
    return std::max(1, Window().Tabs()->count());
}

void PanelLink::CheckPageTabs() {
    Window().CheckeFrontplattenNummern();
}

void PanelLink::SetRunMode(int mode) {
    Window().SetRunMode(mode != 0);
}

void PanelLink::DropSelection() {
    if (TDesign* d = Window().CurrentDesign()) {
        d->Deselect(-1);
        d->RestoreZOrder();
    }
}

// Resets the main design even when another one is on view.
void PanelLink::ResetMainDesign() {
    Window().MainDesign()->Reset();
}

void PanelLink::ShowDesign() {
    Window().ShowDesign(Window().CurrentDesign());
}

void PanelLink::RefreshTransparent() {
    if (TDesign* d = Window().CurrentDesign()) {
        d->MachTransparent();
        d->update();
    }
}

void PanelLink::LoadDefaultSettings(IniFile& sideFile) {
    Window().LoadDefaultSettings(sideFile);
}

void PanelLink::SaveDefaultSettings(IniFile& sideFile) {
    Window().SaveDefaultSettings(sideFile);
}

void PanelLink::NoteValuesBeforeRun() {
    Window().NoteValuesBeforeRun();
}

void PanelLink::NoteValuesAfterRun() {
    Window().NoteValuesAfterRun();
}

bool PanelLink::AutoSave() const {
    return Window().Options.AutoSave;
}

bool PanelLink::DlgBtn() const {
    return Window().Options.DlgBtn;
}

QString PanelLink::Caption() const {
    return Window().windowTitle();
}

void PanelLink::ResetPanel() {
    Window().ResetPanel();
}

void PanelLink::WriteProjectParts(ValueWriter& writer) {
    Window().MainDesign()->WriteDesign(writer);
    Window().WritePanelToProject(writer);
}

// Must read the design before the panel, the order in which WriteProjectParts wrote them.
void PanelLink::ReadProjectParts(ValueReader& reader) {
    Window().MainDesign()->ReadDesign(reader, reader.Version());
    Window().ReadPanelFromProject(reader, reader.Version());
}

void PanelLink::KeepOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // frameGeometry includes the title bar and move places that same outer corner, so no frame
    // offset has to be added.
    const QRect frame = Window().frameGeometry();
    const QPoint to = KeptOnScreen(frame, screen->geometry());
    if (to != frame.topLeft()) Window().move(to);
}

// On a screen 1920 wide from 0, a frame 400 wide at x 1800 ends at 2199 and moves back by 280 to
// 1520. One 2000 wide at 0 would go to -80 and is then set to 0.
QPoint KeptOnScreen(const QRect& frame, const QRect& screen) {
    QPoint to = frame.topLeft();
    // Past the right or bottom edge: moved back until it ends there.
    if (frame.right() > screen.right()) to.rx() -= frame.right() - screen.right();
    if (frame.bottom() > screen.bottom()) to.ry() -= frame.bottom() - screen.bottom();
    // Then left and top on the screen, so the title bar stays reachable even for a window
    // larger than the screen.
    to.setX(std::max(to.x(), screen.left()));
    to.setY(std::max(to.y(), screen.top()));
    return to;
}

void PanelLink::SetGridButtons(int step) {
    // An exclusive group would keep one button down: a step of no button leaves all four up.
    QButtonGroup* group = nullptr;
    for (int s : {4, 8, 16, 32})
        if (auto* b = Window().findChild<QToolButton*>(QStringLiteral("SB_R%1").arg(s))) {
            if (!group) group = b->group();
            // Has to come before setChecked: an exclusive group ignores the unchecking of its
            // pressed button.
            if (group) group->setExclusive(false);
            b->setChecked(s == step);
        }
    // Switched back on, so a later click releases the other buttons again.
    if (group) group->setExclusive(true);
}

void PanelLink::SetGridColourButton(uint32_t colour) {
    Window().SetGridColour(TColor(colour));
}

void PanelLink::ShowSettingsDialog() {
    Window().SetupBtnClick();
}

void PanelLink::AddPage() {
    Window().MainDesign()->AddPage();
}

void PanelLink::DeletePage() {
    Window().Lschen1Click();
}

void PanelLink::Print() {
    Window().PrintBtnClick();
}

void PanelLink::CopyToClipboard() {
    Window().CopyBtnClick();
}

bool PanelLink::ShowsMainDesign() const {
    return Window().CurrentDesign() == Window().MainDesign();
}

void PanelLink::SetPlacement(bool maximized, const QRect& normal) {
    FrontPanelLink::SetPlacement(maximized, normal);
    Window().SetBounds(normal);
    // Maximized after the bounds are set, so that restoring the window returns it to them.
    if (maximized) Window().setWindowState(Qt::WindowMaximized);
}

bool PanelLink::Maximized() const {
    return Window().isMaximized();
}

// While maximized or full screen, geometry() would give the enlarged rectangle, which is not the
// one to return to.
QRect PanelLink::NormalGeometry() const {
    return Window().isMaximized() || Window().isFullScreen() ? Window().normalGeometry()
                                                             : Window().geometry();
}

// The window is not created here but at the first call that needs it.
std::unique_ptr<FrontPanelLink> CreateFrontPanelLink() {
    return std::make_unique<PanelLink>();
}

// Enters each sheet component that an element kind names, so that it can be created by name; kinds
// without one add nothing.
void registerFrontPanelClasses(ClassRegistry& registry) {
    for (const ElementKind* kind : ElementClasses().Kinds())
        for (const ElementKind::Component& component : kind->Components())
            registry.Register(component.Name, component.Create);
}

namespace {

// Appends in element order, going into a nested design where it stands. Files used twice are
// listed twice.
void CollectElementFiles(const TDesign& design, QStringList& files) {
    for (const TFP_Element* e : design.Elements) {
        if (const auto* logo = dynamic_cast<const TLogo*>(e)) files << logo->PictureFile.str();
        if (const auto* table = dynamic_cast<const TTabelle*>(e))
            for (const QString& name : {table->WordTemplate, table->ExcelTemplate})
                if (!name.isEmpty()) files << name;
        if (const auto* nested = dynamic_cast<const TDesign*>(e)) CollectElementFiles(*nested, files);
    }
}

}  // namespace

QStringList PanelLink::ElementDataFiles() const {
    QStringList files;
    if (const TDesign* design = Window().MainDesign()) CollectElementFiles(*design, files);
    return files;
}

// An unset help or icon file is left out, so the list can be empty.
QStringList PanelLink::WindowFiles() const {
    QStringList files;
    for (const QString& name : {Window().Options.HelpFile, Window().Options.IconFile})
        if (!name.isEmpty()) files << name;
    return files;
}
