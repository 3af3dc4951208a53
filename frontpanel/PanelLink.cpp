#include "frontpanel/PanelLink.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelGlobals.h"

PanelLink::PanelLink() : window_(std::make_unique<TFrontplatte>()) {}

PanelLink::~PanelLink() = default;

void PanelLink::SetCallbacks(const Callbacks& callbacks) {
    FrontPanelLink::SetCallbacks(callbacks);
    TFrontplatte& w = *window_;
    w.OnStartRequest = callbacks.RequestStart;
    w.OnStopRequest = callbacks.RequestStop;
    w.OnHardwareConfig = callbacks.ConfigureHardware;
    w.OnAppConfig = callbacks.ConfigureApplication;
    w.OnAppClose = callbacks.CloseRuntimeApp;
}

void PanelLink::Show() {
    window_->show();
}

void PanelLink::Hide() {
    window_->hide();
}

void PanelLink::BringToFront() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

TDesign* PanelLink::MainDesign() {
    return window_->MainDesign();
}

TDesign* PanelLink::CurrentDesign() {
    return window_->CurrentDesign();
}

void PanelLink::ShowDesignOf(TDesign* design) {
    window_->ShowDesign(design);
}

int PanelLink::PageCount() const {
    return std::max(1, window_->Tabs()->count());
}

void PanelLink::CheckPageTabs() {
    window_->CheckeFrontplattenNummern();
}

void PanelLink::SetRunMode(int mode) {
    window_->SetRunMode(mode != 0);
}

void PanelLink::DropSelection() {
    if (TDesign* d = window_->CurrentDesign()) {
        d->Deselect(-1);
        d->RestoreZOrder();
    }
}

void PanelLink::ResetMainDesign() {
    window_->MainDesign()->Reset();
}

void PanelLink::ShowDesign() {
    window_->ShowDesign(window_->CurrentDesign());
}

void PanelLink::RefreshTransparent() {
    if (TDesign* d = window_->CurrentDesign()) {
        d->MachTransparent();
        d->update();
    }
}

void PanelLink::LoadDefaultSettings(IniFile& sideFile) {
    window_->LoadDefaultSettings(sideFile);
}

void PanelLink::SaveDefaultSettings(IniFile& sideFile) {
    window_->SaveDefaultSettings(sideFile);
}

bool PanelLink::AutoSave() const {
    return window_->Options.AutoSave;
}

bool PanelLink::DlgBtn() const {
    return window_->Options.DlgBtn;
}

QString PanelLink::Caption() const {
    return window_->windowTitle();
}

void PanelLink::ResetPanel() {
    window_->ResetPanel();
}

void PanelLink::WriteProjectParts(ValueWriter& writer) {
    window_->MainDesign()->WriteDesign(writer);
    window_->WritePanelToProject(writer);
}

void PanelLink::ReadProjectParts(ValueReader& reader) {
    window_->MainDesign()->ReadDesign(reader, reader.Version());
    window_->ReadPanelFromProject(reader, reader.Version());
}

void PanelLink::KeepOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = window_->frameGeometry();
    const QPoint to = KeptOnScreen(frame, screen->geometry());
    if (to != frame.topLeft()) window_->move(to);
}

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
        if (auto* b = window_->findChild<QToolButton*>(QStringLiteral("SB_R%1").arg(s))) {
            if (!group) group = b->group();
            if (group) group->setExclusive(false);
            b->setChecked(s == step);
        }
    if (group) group->setExclusive(true);
}

void PanelLink::SetGridColourButton(uint32_t colour) {
    if (auto* b = window_->findChild<QToolButton*>(QStringLiteral("GridColorBtn")))
        b->setStyleSheet(QStringLiteral("color: %1").arg(ToQColor(colour).name()));
}

void PanelLink::ShowSettingsDialog() {
    window_->SetupBtnClick();
}

void PanelLink::AddPage() {
    window_->MainDesign()->AddPage();
}

void PanelLink::DeletePage() {
    window_->Lschen1Click();
}

void PanelLink::Print() {
    window_->PrintBtnClick();
}

void PanelLink::CopyToClipboard() {
    window_->CopyBtnClick();
}

bool PanelLink::ShowsMainDesign() const {
    return window_->CurrentDesign() == window_->MainDesign();
}

void PanelLink::SetPlacement(bool maximized, const QRect& normal) {
    FrontPanelLink::SetPlacement(maximized, normal);
    window_->setGeometry(normal);
    if (maximized) window_->setWindowState(Qt::WindowMaximized);
}

bool PanelLink::Maximized() const {
    return window_->isMaximized();
}

QRect PanelLink::NormalGeometry() const {
    return window_->isMaximized() || window_->isFullScreen() ? window_->normalGeometry() : window_->geometry();
}

std::unique_ptr<FrontPanelLink> CreateFrontPanelLink() {
    return std::make_unique<PanelLink>();
}

void registerFrontPanelClasses(ClassRegistry& registry) {
    for (const ElementKind* kind : ElementClasses().Kinds())
        for (const ElementKind::Component& component : kind->Components())
            registry.Register(component.Name, component.Create);
}
