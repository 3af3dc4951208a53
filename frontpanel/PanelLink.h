#pragma once
// The main window's link to the front-panel window, and the front panel's component classes
// for the class registry.
#include <memory>

#include <QPoint>
#include <QRect>

#include "core/sheet/AppLinks.h"

class ClassRegistry;
class TFrontplatte;

class PanelLink final : public FrontPanelLink {
public:
    PanelLink();
    ~PanelLink() override;

    // The window, built at the first call.
    TFrontplatte& Window() const;

    void Create() override;
    void NumberZOrder() override;

    void SetCallbacks(const Callbacks& callbacks) override;
    void Show() override;
    void Hide() override;
    void BringToFront() override;
    TDesign* MainDesign() override;
    TDesign* CurrentDesign() override;
    void ShowDesignOf(TDesign* design) override;
    int PageCount() const override;
    void CheckPageTabs() override;
    void SetRunMode(int mode) override;
    void DropSelection() override;
    void ResetMainDesign() override;
    void ShowDesign() override;
    void RefreshTransparent() override;
    void LoadDefaultSettings(IniFile& sideFile) override;
    void SaveDefaultSettings(IniFile& sideFile) override;
    void NoteValuesBeforeRun() override;
    void NoteValuesAfterRun() override;
    bool AutoSave() const override;
    bool DlgBtn() const override;
    QString Caption() const override;
    void ResetPanel() override;
    void WriteProjectParts(ValueWriter& writer) override;
    void ReadProjectParts(ValueReader& reader) override;
    void KeepOnScreen() override;
    void SetGridButtons(int step) override;
    void SetGridColourButton(uint32_t colour) override;
    void ShowSettingsDialog() override;
    void AddPage() override;
    void DeletePage() override;
    void Print() override;
    void CopyToClipboard() override;
    bool ShowsMainDesign() const override;
    QStringList ElementDataFiles() const override;
    QStringList WindowFiles() const override;
    void SetPlacement(bool maximized, const QRect& normal) override;
    bool Maximized() const override;
    QRect NormalGeometry() const override;

private:
    mutable std::unique_ptr<TFrontplatte> window_;
};

// Where a window of the frame `frame` goes so that it lies on `screen`: negative left or top
// become the screen's, and a window reaching past the right or bottom edge moves left or up
// until it ends at that edge (a window larger than the screen keeps its top left corner on it).
QPoint KeptOnScreen(const QRect& frame, const QRect& screen);

// The main window's front panel.
std::unique_ptr<FrontPanelLink> CreateFrontPanelLink();

// The component classes of the front panel: those its element kinds name (ElementRegistry.h).
void registerFrontPanelClasses(ClassRegistry& registry);
