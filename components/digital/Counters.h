#pragma once
// Synchronous up/down counters: 4-bit binary and decade, 8-bit and 16-bit binary, each also
// loadable. They count on the falling edge of "|CK" while "/ENT" and "/ENP" read high; "/RST"
// low clears, "/LD" low loads the data inputs. "/RCO" goes high one step after the count reaches
// its terminal value and cascades into an enable of the next counter on the same clock.
#include "core/model/GrundBT.h"

class TCounter : public TGrundBT {
public:
    // Inputs 0 to 4; loadable counters then have "/LD" and the data inputs.
    enum Input { kClock, kReset, kUpDown, kEnableT, kEnableP, kLoad, kData0 };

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
    PinCountRange OutputCountRange() const override { return {Bits + 1, Bits + 1}; }

    // The value on the Q outputs.
    int32_t Count = 0;
    // What "/RCO" is driven with in the next step.
    bool CarryPending = false;
    // "|CK" in the previous step: false when created, kept across runs.
    bool PreviousClock = false;

    // The kind of a counter: its width, its range and which pins and texts it has.
    struct Kind {
        int Bits;
        int32_t Top;  // the highest count: 15, 9, 255 or 65535
        bool Loadable;
        const char* Prefix;
        int Help;
        const char* Caption[3];
        const char* BodyText[3];
    };

protected:
    explicit TCounter(const Kind& kind);

private:
    int InputPins() const { return kind_.Loadable ? 6 + Bits : 5; }
    // Q outputs from `value`: output 1 carries bit n-1, output n bit 0.
    void DriveCount(int32_t value);

    const Kind& kind_;
    const int Bits;
};

class TBTCNT4 : public TCounter {
public:
    TBTCNT4();
    const char* ClassName() const override { return "TBTCNT4"; }
};

class TBTCNT8 : public TCounter {
public:
    TBTCNT8();
    const char* ClassName() const override { return "TBTCNT8"; }
};

class TBTCNT16 : public TCounter {
public:
    TBTCNT16();
    const char* ClassName() const override { return "TBTCNT16"; }
};

class TBTCNT4D : public TCounter {
public:
    TBTCNT4D();
    const char* ClassName() const override { return "TBTCNT4D"; }
};

class TBTCNTLD : public TCounter {
public:
    TBTCNTLD();
    const char* ClassName() const override { return "TBTCNTLD"; }
};

class TBTCNTL : public TCounter {
public:
    TBTCNTL();
    const char* ClassName() const override { return "TBTCNTL"; }
};

class TBTCNTL8 : public TCounter {
public:
    TBTCNTL8();
    const char* ClassName() const override { return "TBTCNTL8"; }
};

class TBTCNTL16 : public TCounter {
public:
    TBTCNTL16();
    const char* ClassName() const override { return "TBTCNTL16"; }
};

class ClassRegistry;
void registerCounterClasses(ClassRegistry& registry);
