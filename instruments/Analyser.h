#pragma once
// The eight-channel logic analyser on the panel and the sheet: TFP_Analyser hosts the window
// docked into it, carries the keyboard shortcuts and keeps the run-time settings; TBT_Analyser
// decides in every step whether a capture starts and, on each tick of the chosen sample clock
// (steps, 50 ms ticks or falling edges of "|Ext"), stores the eight data inputs as one byte until
// 100 samples are taken. The component keeps the window's settings in the project.
#include <QPointer>
#include <array>

#include "core/model/GrundBT.h"
#include "core/sheet/NeighbourServices.h"
#include "frontpanel/FP_Element.h"
#include "instruments/Logikanalyser.h"

class TFP_Analyser : public TFP_Element {
    Q_OBJECT
public:
    explicit TFP_Analyser(QWidget* owner = nullptr);
    // The window goes before the element.
    ~TFP_Analyser() override;

    QPointer<TMyAnalyser> Window;

    // Docks `window` into the element, filling it.
    void Dock(TMyAnalyser* window);
    void HotkeyAction(const THotkey& hotkey);
    void HotkeyUp(const THotkey& hotkey);

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    void SetHintergrundFarbe(TColor colour) override;

protected:
    void resizeEvent(QResizeEvent*) override;
};

// The window settings the component stores as one raw block of 260 bytes.
struct AnalyserWindowBlock {
    static constexpr int kNameLength = 30;
    static constexpr int kSize = 260;
    std::array<QString, 8> Names;
    bool SysClock = true, TimeClock = false, ExtClock = false;
    int16_t SysClockIndex = 0, TimeClockIndex = 0;
    int16_t Left = 40, Top = 40;

    void Write(ValueWriter& w) const;
    void Read(ValueReader& r);
};

class TBT_Analyser : public TBTFront, public INumberedWindowOwner {
public:
    static constexpr int kTrg = 8, kExt = 9;

    TBT_Analyser();
    ~TBT_Analyser() override;
    const char* ClassName() const override { return "TBT_Analyser"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    void SimStart() override;
    void Calculate() override;
    void Tick() override;
    // Makes the window, gives it the stored settings and docks it into the element.
    void BindFrontElement(TFP_Element& element) override;

    void UpdateWindowCaption() override;
    void ApplyWindowSettings();

    bool PrevExt = false, PrevTrg = false;
    int32_t SampleIndex = 0;
    int32_t StepCounter = 0, SysDivider = 0;
    int32_t TickCounter = 0, TimeTicks = 1;
    uint8_t ClockMode = 0;
    AnalyserWindowBlock WindowBlock;
    int32_t TriggerIndex = 0, WindowWidth = 400, WindowHeight = 310;
    bool TriggerPositiv = true;
    bool FillHigh = false;
    std::array<TColor, 8> ChannelColours;
    PrintSettings Print;
    QPointer<TMyAnalyser> Window;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    uint8_t Pattern() const;
};
