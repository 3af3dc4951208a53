#pragma once
// The transfer elements of control engineering, gains and time constants from their inputs:
// PT1 (first-order lag, grid timing), PT2 (second-order lag with damping, grid timing), both
// cutting a long step into sub-steps, and DT1 (lagged differentiator with an input filter,
// elapsed-time timing).
#include "components/analog/ControlBlock.h"

class TBTPT1 : public TControlBlock {
public:
    enum Input { kX, kP, kC, kReset };
    // The state's bounds in "Max", where a negative 1/T1 would otherwise grow without end.
    static constexpr Extended kLimit = 1e12L;

    TBTPT1();
    const char* ClassName() const override { return "TBTPT1"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended S = 0.0L;
};

class TBTPT2 : public TControlBlock {
public:
    enum Input { kX, kP, kC, kD, kReset };
    // The states' bounds with an interval.
    static constexpr Extended kLimit = 1e20L;

    TBTPT2();
    const char* ClassName() const override { return "TBTPT2"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended V = 0.0L;   // rate state
    Extended Yv = 0.0L;  // output state
};

// Its record holds no filter: the filter's settings last as long as the object.
class TBTDT1 : public TControlBlock {
public:
    enum Input { kX, kKD, kT1 };

    TBTDT1();
    const char* ClassName() const override { return "TBTDT1"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    TFilter Filter;
    Extended Yv = 0.0L;
    // The filtered input of the previous update; kept from run to run.
    Extended PreviousInput = 0.0L;

protected:
    void AddOwnRows(PropertyPage& page) override;
    void ApplyOwnRows() override;
};
