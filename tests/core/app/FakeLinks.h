/*
 * Records what the main window asks of its front panel, hint box and hardware, without a real
 * panel or device behind them. The fakes write into one shared LinkLog, so a test can check the
 * order of calls across the links. FakeLinks builds all three around one log and passes them on in
 * an AppLinks that owns them. The log stays with the caller and must outlive them, since each fake
 * holds just a reference.
 */
#pragma once
// Links of the main window that remember what they were asked.
#include <QStringList>

#include "core/app/AppLinks.h"
#include "core/sheet/Platine.h"
#include "platform/IniFile.h"

struct LinkLog {
    QStringList calls;
    // Holds the last step passed to SetGridButtons; -1 means it was not called.
    int gridButtons = -1;
    QStringList hints;
};

class FakePanel : public FrontPanelLink {
public:
    explicit FakePanel(LinkLog& log) : log_(log) {}
    void SetRunMode(int mode) override { log_.calls.append(QStringLiteral("panel run mode %1").arg(mode)); }
    void SetGridButtons(int step) override { log_.gridButtons = step; }
    bool AutoSave() const override { return autoSave; }
    bool DlgBtn() const override { return dlgBtn; }
    void SaveDefaultSettings(IniFile& ini) override {
        // Leaves a mark in the file, so a test can tell that the panel was given the settings file
        // that was really written.
        ini.WriteInteger(QStringLiteral("Panel"), QStringLiteral("Saved"), 1);
        log_.calls.append(QStringLiteral("panel save settings"));
    }
    void LoadDefaultSettings(IniFile&) override { log_.calls.append(QStringLiteral("panel load settings")); }

    // Answers for AutoSave and DlgBtn, set by the test; reading them is not logged.
    bool autoSave = false;
    bool dlgBtn = false;

private:
    LinkLog& log_;
};

class FakeHintBox : public HintBoxLink {
public:
    explicit FakeHintBox(LinkLog& log) : log_(log) {}
    void ShowText(const QString& text) override { log_.hints.append(text); }

private:
    LinkLog& log_;
};

class FakeHardware : public HardwareLink {
public:
    explicit FakeHardware(LinkLog& log) : log_(log) {}
    void ReadHardwareSettings(TPlatine&, IniFile&) override {
        log_.calls.append(QStringLiteral("hardware read"));
    }
    void WriteHardwareSettings(TPlatine&, IniFile& ini) override {
        ini.WriteString(QStringLiteral("0.LPT1"), QStringLiteral("Basisadresse"), QStringLiteral("0378"));
        log_.calls.append(QStringLiteral("hardware write"));
    }
    void StartTcpServers() override { log_.calls.append(QStringLiteral("tcp start")); }
    void StopTcpLinks() override { log_.calls.append(QStringLiteral("tcp stop")); }
    void LoadHidSupport() override { log_.calls.append(QStringLiteral("hid load")); }
    void UnloadHidSupport() override { log_.calls.append(QStringLiteral("hid unload")); }

private:
    LinkLog& log_;
};

inline AppLinks FakeLinks(LinkLog& log, FakePanel** panel = nullptr) {
    AppLinks links;
    auto p = std::make_unique<FakePanel>(log);
    // The pointer is taken before ownership moves into the links and is valid as long as they keep
    // the panel. Callers that do not need to change its answers pass nothing.
    if (panel) *panel = p.get();
    links.FrontPanel = std::move(p);
    links.HintBox = std::make_unique<FakeHintBox>(log);
    links.Hardware = std::make_unique<FakeHardware>(log);
    return links;
}
