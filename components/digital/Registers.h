#pragma once
// Registers and latches of 2, 4, 8 or 16 bits. The edge registers work master-slave: a rising
// "|CK" samples the data inputs into an internal word, the falling edge shows it on the outputs.
// The latches let the outputs follow the data while "CK" is high and hold them while it is low.
// "/RST" low clears the outputs; a register keeps its internal word through the reset.
#include "core/model/GrundBT.h"

class TRegisterBase : public TGrundBT {
public:
    // Inputs: "/RST", the clock, then "D0" upwards. Outputs carry the top bit first.
    enum Input { kReset, kClock, kData0 };

    // The width, the texts and whether the clock acts on its edges or on its level.
    struct Kind {
        int Bits;
        bool Edge;
        const char* Prefix;
        const char* Caption[3];
        const char* BodyText[3];
    };

    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;
    PinCountRange InputCountRange() const override { return {Bits + 2, Bits + 2}; }
    PinCountRange OutputCountRange() const override { return {Bits, Bits}; }

    // The word on the outputs.
    int32_t Q = 0;
    // Edge registers: the word sampled at the last rising edge, shown at the next falling one.
    int32_t Internal = 0;
    // Edge registers: the clock in the previous step; false when created, kept across runs.
    bool PreviousClock = false;

protected:
    explicit TRegisterBase(const Kind& kind);

private:
    void Drive(int32_t word);

    const Kind& kind_;
    const int Bits;
};

class TBTREG2 : public TRegisterBase {
public:
    TBTREG2();
    const char* ClassName() const override { return "TBTREG2"; }
};

class TBTREG4 : public TRegisterBase {
public:
    TBTREG4();
    const char* ClassName() const override { return "TBTREG4"; }
};

class TBTREG8 : public TRegisterBase {
public:
    TBTREG8();
    const char* ClassName() const override { return "TBTREG8"; }
};

class TBTREG16 : public TRegisterBase {
public:
    TBTREG16();
    const char* ClassName() const override { return "TBTREG16"; }
};

class TBTREG2_T : public TRegisterBase {
public:
    TBTREG2_T();
    const char* ClassName() const override { return "TBTREG2_T"; }
};

class TBTREG4_T : public TRegisterBase {
public:
    TBTREG4_T();
    const char* ClassName() const override { return "TBTREG4_T"; }
};

class TBTREG8_T : public TRegisterBase {
public:
    TBTREG8_T();
    const char* ClassName() const override { return "TBTREG8_T"; }
};

class TBTREG16_T : public TRegisterBase {
public:
    TBTREG16_T();
    const char* ClassName() const override { return "TBTREG16_T"; }
};

class ClassRegistry;
void registerRegisterClasses(ClassRegistry& registry);
