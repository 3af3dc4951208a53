#pragma once
// The plastic lamp of the panel and the component on the sheet that drives it: the lamp's colour
// follows the voltage at the component's input relative to a nominal voltage, dimmed below it
// and brightened towards white above it.
#include <QString>

#include "core/model/GrundBT.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;

class TPLampe : public TFP_Element {
    Q_OBJECT

public:
    explicit TPLampe(QWidget* owner = nullptr);

    // The lamp is lit; a change repaints.
    bool Eingeschaltet() const { return eingeschaltet_; }
    void SetEingeschaltet(bool on);
    // The voltage of full brightness. Writing it also applies it as IstSpannung, so the lamp
    // shows its colour as chosen.
    Extended NennSpannung() const { return nennSpannung_; }
    void SetNennSpannung(Extended volts);
    // The applied voltage: taken as its magnitude, kept within 0 .. 2 × NennSpannung (not a
    // number gives 0). A value equal to the last one changes nothing; any other switches the
    // lamp on, recomputes its colour and repaints at once.
    Extended IstSpannung() const { return istSpannung_; }
    void SetIstSpannung(Extended volts);

    // The voltage the colour was last computed for.
    Extended AppliedVoltage = 0;
    // The lamp's colour at the nominal voltage.
    TColor BaseColor = 0x0000FF;
    // Shape, rotation, border and the colour shown now (LedPlasticColor).
    PlasticLampLook Lamp;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

private:
    bool eingeschaltet_ = false;
    Extended nennSpannung_ = 5.0L;
    Extended istSpannung_ = 5.0L;
};

// The component: one unnamed input whose value goes to the lamp's IstSpannung in every step.
class TBTLampe : public TBTFront {
public:
    TBTLampe();
    const char* ClassName() const override { return "TBTLampe"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void ShowState(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // The lamp colour last drawn into the symbol.
    TColor ShownState = 0;
};

// The lamp kind with its component class.
void registerLampClasses(ElementRegistry& registry);
