#pragma once
// Shift registers of 4, 8 or 16 bits: one place per falling "|CK", toward the top bit while
// "L/R" is high ("DL" enters bit 0) and toward bit 0 while it is low ("DR" enters the top bit).
// The serial inputs, and on the loadable members the parallel data, are sampled in the steps
// before the edge, so a change in the edge step itself is not shifted in. "/RST" low clears;
// "/LD" low loads the parallel sample, even during a reset.
#include "core/model/GrundBT.h"

class TShiftRegister : public TGrundBT {
public:
    enum Input { kClock, kReset, kDirection, kLeftIn, kRightIn, kLoad, kData0 };

    struct Kind {
        int Bits;
        bool Loadable;
        const char* Prefix;
        const char* Caption[3];
        const char* BodyText;
    };

    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;
    PinCountRange InputCountRange() const override { return {InputPins(), InputPins()}; }
    PinCountRange OutputCountRange() const override { return {Bits, Bits}; }

    // The word on the outputs.
    int32_t Word = 0;
    // "|CK" in the previous step: false when created, kept across runs.
    bool PreviousClock = false;
    // The serial inputs and the parallel data as read in the last step that was no falling edge.
    bool LeftSample = false;
    bool RightSample = false;
    int32_t ParallelSample = 0;

protected:
    explicit TShiftRegister(const Kind& kind);

private:
    int InputPins() const { return kind_.Loadable ? kData0 + Bits : kLoad; }
    void Drive(int32_t word);

    const Kind& kind_;
    const int Bits;
};

class TBTSREG : public TShiftRegister {
public:
    TBTSREG();
    const char* ClassName() const override { return "TBTSREG"; }
};

class TBTSREG8 : public TShiftRegister {
public:
    TBTSREG8();
    const char* ClassName() const override { return "TBTSREG8"; }
};

class TBTSREG16 : public TShiftRegister {
public:
    TBTSREG16();
    const char* ClassName() const override { return "TBTSREG16"; }
};

class TBTSREGL : public TShiftRegister {
public:
    TBTSREGL();
    const char* ClassName() const override { return "TBTSREGL"; }
};

class TBTSREGL8 : public TShiftRegister {
public:
    TBTSREGL8();
    const char* ClassName() const override { return "TBTSREGL8"; }
};

class TBTSREGL16 : public TShiftRegister {
public:
    TBTSREGL16();
    const char* ClassName() const override { return "TBTSREGL16"; }
};

class ClassRegistry;
void registerShiftRegisterClasses(ClassRegistry& registry);
