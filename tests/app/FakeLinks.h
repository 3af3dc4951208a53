#pragma once
// Links of the main window that remember what they were asked.
#include <QStringList>

#include "core/sheet/AppLinks.h"
#include "core/sheet/Platine.h"
#include "platform/IniFile.h"

// Panel and hardware share one call list, so their relative order can be checked, for example
// "panel save settings" before "hardware write". Commands go to a separate list, so order between
// the two lists is not recorded.
struct LinkLog {
    QStringList calls;
    // Stays -1 until SetGridButtons stores a step. Only the latest step is kept.
    int gridButtons = -1;
    QStringList hints;
    int hintsHidden = 0;
    // Where the hint box was put, in the main window's coordinates.
    QList<QPoint> hintMoves;
    // The editor's tool windows and the panel's menu commands, in order.
    QStringList commands;
};

// Answers its queries from the public fields below, which a test may change at any time through
// the pointer FakeLinks hands out.
class FakePanel : public FrontPanelLink {
public:
    explicit FakePanel(LinkLog& log) : log_(log) {}
    void SetRunMode(int mode) override { log_.calls.append(QStringLiteral("panel run mode %1").arg(mode)); }
    void SetGridButtons(int step) override { log_.gridButtons = step; }
    bool AutoSave() const override { return autoSave; }
    bool DlgBtn() const override { return dlgBtn; }
    // Besides logging, it writes a real entry, so a test can find Saved=1 under Panel in the ini
    // file and see that the panel took part in saving.
    void SaveDefaultSettings(IniFile& ini) override {
        ini.WriteInteger(QStringLiteral("Panel"), QStringLiteral("Saved"), 1);
        log_.calls.append(QStringLiteral("panel save settings"));
    }
    void LoadDefaultSettings(IniFile&) override { log_.calls.append(QStringLiteral("panel load settings")); }
    void Show() override { log_.calls.append(QStringLiteral("fp show")); }
    void Hide() override { log_.calls.append(QStringLiteral("fp hide")); }
    void BringToFront() override { log_.calls.append(QStringLiteral("fp front")); }
    void ShowSettingsDialog() override { log_.commands.append(QStringLiteral("fp settings")); }
    void AddPage() override { log_.commands.append(QStringLiteral("fp add page")); }
    void DeletePage() override { log_.commands.append(QStringLiteral("fp delete page")); }
    void Print() override { log_.commands.append(QStringLiteral("fp print")); }
    void CopyToClipboard() override { log_.commands.append(QStringLiteral("fp copy")); }
    int PageCount() const override { return pages; }
    bool ShowsMainDesign() const override { return mainDesign; }

    bool autoSave = false;
    bool dlgBtn = false;
    int pages = 1;
    bool mainDesign = true;

private:
    LinkLog& log_;
};

class FakeHintBox : public HintBoxLink {
public:
    explicit FakeHintBox(LinkLog& log) : log_(log) {}
    void ShowText(const QString& text) override { log_.hints.append(text); }
    void HideText() override { ++log_.hintsHidden; }
    void MoveTo(QPoint topLeft) override { log_.hintMoves.append(topLeft); }
    // A fixed size makes positions computed from the box predictable: placed at (10, 10), it spans
    // 120 by 30 from there.
    QSize Size() const override { return {120, 30}; }
    // Claims the hint box alone; for any other tool the answer is false.
    bool Provides(LinkedTool tool) const override { return tool == LinkedTool::HintBox; }

private:
    LinkLog& log_;
};

class FakeHardware : public HardwareLink {
public:
    explicit FakeHardware(LinkLog& log) : log_(log) {}
    void ReadHardwareSettings(TPlatine&, IniFile&) override {
        log_.calls.append(QStringLiteral("hardware read"));
    }
    // Leaves a sample port entry in the ini file as well as the log line, whereas reading only
    // logs and changes neither argument.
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

class FakeTools : public EditorToolsLink {
public:
    explicit FakeTools(LinkLog& log) : log_(log) {}
    void PrintSheet(TPlatine&) override { log_.commands.append(QStringLiteral("print sheet")); }
    void ShowPartsList(TPlatine&) override { log_.commands.append(QStringLiteral("parts list")); }
    void SetPartsListHints(bool on) override {
        // The flag becomes a number in the text, so switching on logs "parts list hints 1" and
        // switching off "parts list hints 0".
        log_.commands.append(QStringLiteral("parts list hints %1").arg(on));
    }
    void ShowConfigurationTree(TPlatine&) override { log_.commands.append(QStringLiteral("configuration")); }
    void ShowHardwareConnections(TPlatine&) override { log_.commands.append(QStringLiteral("hardware")); }
    void BuildApplication(TPlatine&) override { log_.commands.append(QStringLiteral("build")); }
    // Stands for every editor tool, so that their commands are offered.
    bool Provides(LinkedTool) const override { return true; }

private:
    LinkLog& log_;
};

// Pass panel to steer the fake front panel afterwards. The pointer doesn't own it and is valid
// only while the link set keeps that panel alive.
inline AppLinks FakeLinks(LinkLog& log, FakePanel** panel = nullptr) {
    AppLinks links;
    auto p = std::make_unique<FakePanel>(log);
    // The raw pointer has to be taken before the move below, which leaves p empty.
    if (panel) *panel = p.get();
    links.FrontPanel = std::move(p);
    links.HintBox = std::make_unique<FakeHintBox>(log);
    links.Hardware = std::make_unique<FakeHardware>(log);
    links.Tools = std::make_unique<FakeTools>(log);
    return links;
}
