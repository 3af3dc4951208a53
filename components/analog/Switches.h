#pragma once
// Small components between the numeric and the logic world: the analogue comparator, the
// sample-and-hold (its held value survives a stop), the change-over relays with two inputs or
// two outputs, and the threshold trigger. Each drives all its outputs in every step.
#include "core/model/GrundBT.h"

class TBTAnalogVgl : public TGrundBT {
public:
    enum Input { kA, kB };
    enum Output { kLess, kEqual, kGreater };

    TBTAnalogVgl();
    const char* ClassName() const override { return "TBTAnalogVgl"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    // Exact comparison, no tolerance.
    void Calculate() override;
};

class TBTSample : public TGrundBT {
public:
    enum Input { kIn, kHold };

    TBTSample();
    const char* ClassName() const override { return "TBTSample"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    // Takes "E" while "/Hld" reads high (also when it is open).
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended Held = 0.0L;
};

class TBTRelais : public TGrundBT {
public:
    enum Input { kE0, kE1, kSelect };

    TBTRelais();
    const char* ClassName() const override { return "TBTRelais"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
};

class TBTRelais_2 : public TGrundBT {
public:
    enum Input { kIn, kSelect };
    enum Output { kA1, kA0 };

    TBTRelais_2();
    const char* ClassName() const override { return "TBTRelais_2"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // The output not selected is driven with 0.
    void Calculate() override;
};

class TBTTrigger : public TGrundBT {
public:
    TBTTrigger();
    const char* ClassName() const override { return "TBTTrigger"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    // High only when the input is strictly greater than the threshold.
    void Calculate() override;

    Extended Threshold = 0.0L;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class ClassRegistry;
void registerSwitchClasses(ClassRegistry& registry);
