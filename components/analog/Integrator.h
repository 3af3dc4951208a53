#pragma once
// The integrator "E" → "A" (rectangle rule over the time since its last update, on a grid of
// whole intervals or in every step) and the differentiator "X" → "Y" (backward difference of its
// filtered input over the time since its last sample, sampled on the same grid). "/RST" low holds both at 0
// and restarts their timing.
#include "components/analog/ControlBlock.h"

class TBTIntegrierer : public TControlBlock {
public:
    enum Input { kE, kReset };

    TBTIntegrierer();
    const char* ClassName() const override { return "TBTIntegrierer"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended Integral = 0.0L;
};

class TBTDifferenzierer : public TControlBlock {
public:
    enum Input { kX, kReset };

    TBTDifferenzierer();
    const char* ClassName() const override { return "TBTDifferenzierer"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    void SimStart() override;
    void Calculate() override;

    TFilter Filter;
    // The filtered input of the previous sample.
    Extended Previous = 0.0L;

protected:
    void LoadFromStream(ValueReader& reader) override;
    void AddOwnRows(PropertyPage& page) override;
    void ApplyOwnRows() override;
};
