#pragma once
// Controllers on the deviation e = "X+" − "X-" with gains from their inputs. The P controller
// is a plain product in every step; PI, PD and PID are timed in real time, keep "Y" (and the
// integral of PI and PID) within their limits, and PD and PID differentiate the filtered
// deviation.
#include "components/analog/ControlBlock.h"
#include "core/services/Conversions.h"

class TBT_P_Regler : public TGrundBT {
public:
    enum Input { kSetPoint, kActual, kKP };

    TBT_P_Regler();
    const char* ClassName() const override { return "TBT_P_Regler"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {3, 3}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
};

// What PI, PD and PID share: the output limits, their "Ausgang" rows, and the optional
// integral with its init value and its "Integration" rows.
class TLimitedController : public TControlBlock {
public:
    static constexpr Extended kDefaultLimit = 1e12L;

    void SaveToStream(ValueWriter& writer) const override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    // The upper limit first, then the lower one: with the lower limit above the upper the
    // result is the lower.
    Extended Limit(Extended z) const {
        if (z > UpperLimit) z = UpperLimit;
        if (z < LowerLimit) z = LowerLimit;
        return z;
    }

    Extended UpperLimit = kDefaultLimit;
    Extended LowerLimit = -kDefaultLimit;
    // PI and PID: the integral and the value it starts from.
    Extended Integral = 0.0L;
    Extended InitValue = 0.0L;
    // PD and PID.
    TFilter Filter;
    // PD and PID: the filtered deviation of the previous update; kept from run to run.
    Extended PreviousDeviation = 0.0L;
    // PD and PID: the derivative part of the last update, which a step without time passed
    // keeps (there is no quotient to form).
    Extended Derivative = 0.0L;

protected:
    TLimitedController(const char* prefix, int help, std::initializer_list<const char*> inputs,
                       bool integrates, bool filtered);

    void LoadFromStream(ValueReader& reader) override;
    void AddOwnRows(PropertyPage& page) override;
    void ApplyOwnRows() override;
    // The derivative part KD × (ef − ep) / h of PD and PID for the filtered deviation `ef`;
    // remembers `ef` for the next update.
    Extended DerivativePart(Extended kd, Extended ef, Extended h);

    const bool integrates_;
    // PD and PID: the deviation passes the filter before it is differentiated.
    const bool filtered_;

private:
    NumberText low_, high_, init_;
};

class TBT_PI_Regler : public TLimitedController {
public:
    enum Input { kSetPoint, kActual, kKP, kKI, kReset };

    TBT_PI_Regler();
    const char* ClassName() const override { return "TBT_PI_Regler"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};

class TBT_PD_Regler : public TLimitedController {
public:
    enum Input { kSetPoint, kActual, kKP, kKD };

    TBT_PD_Regler();
    const char* ClassName() const override { return "TBT_PD_Regler"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};

class TBT_PID_Regler : public TLimitedController {
public:
    enum Input { kSetPoint, kActual, kKP, kKI, kKD, kReset };

    TBT_PID_Regler();
    const char* ClassName() const override { return "TBT_PID_Regler"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};
