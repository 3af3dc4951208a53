#pragma once
// The circuit side of the front panel's clocks: the stop watch measures elapsed time on the
// performance counter and shows it in its element; the alarm clock raises "Q" once the alarm
// time set in its element has passed; the week and day timers put out the state their
// element's switching program gives. Settings live in the elements. A component read from a
// library has no element and then does no element work.
#include <QTime>
#include <cstdint>

#include "core/model/GrundBT.h"

class TStopUhr;
class TSchaltUhr;
class TSwitchTimer;

class TBTStopUhr : public TBTFront {
public:
    enum Input { kRun, kStop, kReset };

    TBTStopUhr();
    const char* ClassName() const override { return "TBTStopUhr"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    PinCountRange OutputCountRange() const override { return {1, 2}; }
    void Paint(QPainter& canvas) override;
    void BindFrontElement(TFP_Element& element) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    // Start or resume, stop, reset: from the falling inputs and the element's commands.
    void Starten();
    void Stoppen();
    void Ruecksetzen();

    bool PreviousRun = false, PreviousStop = false, PreviousReset = false;

private:
    TStopUhr* Element() const;
    // "T" with `seconds`, "$T" (when there is one) with the element's text.
    void DriveTime(Extended seconds);
};

class TBTSchaltUhr : public TBTFront {
public:
    TBTSchaltUhr();
    const char* ClassName() const override { return "TBTSchaltUhr"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Tick() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    // Acknowledge: "Q" low; the alarm fires again when its time next falls after now.
    void Quittieren();
    // The once-a-second check against the time of the check before.
    void CheckAlarm();

    int32_t TickCount = 0;
    bool PreviousReset = false;
    QTime LastCheck;
    bool Triggered = false;

private:
    TSchaltUhr* Element() const;
};

// The week and day timers.
class TSwitchTimerComponent : public TBTFront {
public:
    void AfterConstruction() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Tick() override;
    void SimStart() override;
    void Calculate() override {}

    int32_t TickCount = 0;

protected:
    TSwitchTimerComponent(const char* element, const char* prefix, int help);

private:
    TSwitchTimer* Element() const;
};

class TBTWochenSchaltuhr : public TSwitchTimerComponent {
public:
    TBTWochenSchaltuhr();
    const char* ClassName() const override { return "TBTWochenSchaltuhr"; }
    QString GetDefaultCaption() const override;
};

class TBTTagesSchaltuhr : public TSwitchTimerComponent {
public:
    TBTTagesSchaltuhr();
    const char* ClassName() const override { return "TBTTagesSchaltuhr"; }
    QString GetDefaultCaption() const override;
};

