#pragma once
// The analogue multiplexer and demultiplexer with 2, 4, 8 or 16 channels, binary select inputs
// and an active-high enable. The channel kind is not a field: it follows from the input count,
// which the component record carries.
#include "core/model/GrundBT.h"

class TBTAnalogMux : public TGrundBT {
public:
    static constexpr int kKinds = 4;

    TBTAnalogMux();
    const char* ClassName() const override { return "TBTAnalogMux"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SimStart() override;
    // "A" in every step: the selected data input, or 0 while "EN" is low.
    void Calculate() override;

    // Kind k: 2^(k+1) channels; "EN", k+1 select inputs, the data inputs.
    int KanalTyp() const;
    void SetKanaele(int kind);
    PinCountRange InputCountRange() const override { return {4, 21}; }

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTAnalogDemux : public TGrundBT {
public:
    static constexpr int kKinds = 4;

    TBTAnalogDemux();
    const char* ClassName() const override { return "TBTAnalogDemux"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SimStart() override;
    // Writes only when the channel or, on the selected channel, the input value changes.
    void Calculate() override;

    // Kind k: 2^(k+1) outputs; "EN", "IN", k+1 select inputs.
    int KanalTyp() const;
    void SetKanaele(int kind);
    PinCountRange InputCountRange() const override { return {3, 6}; }
    PinCountRange OutputCountRange() const override { return {2, 16}; }

    int32_t LastChannel = -1;
    Extended LastValue = 0.0L;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class ClassRegistry;
void registerAnalogMuxClasses(ClassRegistry& registry);
