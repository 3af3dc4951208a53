#pragma once
// Non-linear control blocks computed from their inputs in every step, without timing: the
// two-position controller with hysteresis, the backlash and the dead zone. The controller and
// the backlash keep their state from run to run; neither re-initialises at start or stop.
#include "core/model/GrundBT.h"

class TBT_2_Punkt_Regler : public TGrundBT {
public:
    enum Input { kSetPoint, kActual, kHysteresis };

    TBT_2_Punkt_Regler();
    const char* ClassName() const override { return "TBT_2_Punkt_Regler"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // "ON" is written only when the controller switches.
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    bool On = false;
};

class TBT_Spiel : public TGrundBT {
public:
    enum Input { kX, kWidth };

    TBT_Spiel();
    const char* ClassName() const override { return "TBT_Spiel"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // "Y" is written only when the input drags the band along.
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended H = 0.0L, L = 0.0L, Yb = 0.0L;
};

class TBT_Totzone : public TGrundBT {
public:
    enum Input { kX, kLow, kHigh };

    TBT_Totzone();
    const char* ClassName() const override { return "TBT_Totzone"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
};

class ClassRegistry;
void registerNonLinearClasses(ClassRegistry& registry);
