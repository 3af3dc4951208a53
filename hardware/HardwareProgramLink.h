#pragma once
// The hardware layer's link to the main window: the walk that writes and reads the connection
// settings of every hardware interface of a project ("Settings\HARDWARE.INI", "TEMP.INI"), new
// hardware components for interface classes, and the warning for a missing device driver.
#include <QString>
#include <memory>

#include "core/sheet/AppLinks.h"

class InterfaceRegistry;

class ProgramHardwareLink : public HardwareLink {
public:
    explicit ProgramHardwareLink(const InterfaceRegistry& interfaces);
    ~ProgramHardwareLink() override;

    void ReadHardwareSettings(TPlatine& mainSheet, IniFile& ini) override;
    void WriteHardwareSettings(TPlatine& mainSheet, IniFile& ini) override;
    std::unique_ptr<TBauteil> CreateHardwareComponent(const QString& interfaceClass) override;
    void ClearSerialPorts() override;
    void ShowManufacturerInfo(TIOBauteil& component) override;
    bool HasManufacturerInfo(const TBauteil& component) const override;
    bool Provides(LinkedTool tool) const override { return tool == LinkedTool::ManufacturerInfo; }
    // The HID layer lists and opens devices only while hidapi is set up.
    void LoadHidSupport() override;
    void UnloadHidSupport() override;
    void ResetPortAccess() override;
    void ReleasePortAccess() override;
    void StartPreparing() override;
    void StartPrepared() override;
    void CreateTcpLists() override;
    void StartTcpServers() override;
    void StopTcpLinks() override;
    void TellCardsLeftBehind() override;
    void CreateSharedObjects() override;
    void FreeSharedObjects() override;

private:
    const InterfaceRegistry& interfaces_;
};

// The link of the program's interface classes.
std::unique_ptr<HardwareLink> CreateHardwareLink();
