#pragma once
// The main window's link to the front-panel window, and the front panel's component classes
// for the class registry.
#include <memory>

#include "core/app/AppLinks.h"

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
    void SetPlacement(bool maximized, const QRect& normal) override;
    bool Maximized() const override;
    QRect NormalGeometry() const override;

private:
    mutable std::unique_ptr<TFrontplatte> window_;
};

// The main window's front panel.
std::unique_ptr<FrontPanelLink> CreateFrontPanelLink();

// The components of the front panel (the LED, lamp and switch families so far).
void registerFrontPanelClasses(ClassRegistry& registry);
