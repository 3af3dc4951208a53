#pragma once
// The two-channel oscilloscope on the panel and the sheet: TFP_Scope hosts the window docked
// into it, carries the keyboard shortcuts and keeps the run-time settings; TBT_Scope decides in
// every step whether a sweep starts and, timed by the performance counter, hands the window one
// sample per channel and period until 100 are stored. The component keeps the window's
// settings in the project.
#include <QPointer>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"
#include "instruments/Oszillograph.h"

class TFP_Scope : public TFP_Element {
    Q_OBJECT
public:
    explicit TFP_Scope(QWidget* owner = nullptr);
    // The window goes before the element.
    ~TFP_Scope() override;

    QPointer<TOscillograph> Window;

    // Docks `window` into the element, filling it.
    void Dock(TOscillograph* window);
    void HotkeyAction(const THotkey& hotkey);
    void HotkeyUp(const THotkey& hotkey);

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    void resizeEvent(QResizeEvent*) override;
};

class TBT_Scope : public TBTFront {
public:
    static constexpr int kA = 0, kB = 1, kTrg = 2;

    TBT_Scope();
    ~TBT_Scope() override;
    const char* ClassName() const override { return "TBT_Scope"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    void SimStart() override;
    void Calculate() override;
    // Makes the window, gives it the stored settings and docks it into the element.
    void BindFrontElement(TFP_Element& element) override;

    // The window caption from the designator number; set when the window is made.
    void UpdateWindowCaption();
    void ApplyWindowSettings();

    // The settings as last read from the stream.
    int32_t TimebaseIndex = 5, TriggerIndex = 5;
    bool TriggerPositiv = true;
    int32_t RangeAIndex = 21, RangeBIndex = 21;
    Extended Triggervoltage = 0.0001L;
    int32_t FarbStil = 0;
    PrintSettings Print;
    int32_t WindowLeft = 10, WindowTop = 10, WindowWidth = 100, WindowHeight = 100;

    int32_t SampleIndex = 0;
    int32_t SamplePeriod = 1;
    Extended PrevTriggerValue = 0;
    int64_t LastSampleTime = 0;
    QPointer<TOscillograph> Window;

protected:
    void LoadFromStream(ValueReader& reader) override;
};
