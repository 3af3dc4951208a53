#pragma once
// One-bit storage: the RS flip-flop without clock, the level-clocked RS flip-flop and D latch,
// and the master-slave RS, JK and D flip-flops (master on the rising clock edge, output on the
// falling one). Output 0 is "/Q", output 1 "Q". The stored bits survive a stop in the
// project's "_Default.set" file.
#include "core/model/GrundBT.h"

class TFlipFlop : public TGrundBT {
public:
    TFlipFlop();
    void AfterConstruction() override;
    void NameOutputs() override;
    PinCountRange InputCountRange() const override { return {InputPins(), InputPins()}; }
    PinCountRange OutputCountRange() const override { return {2, 2}; }

    bool Q = false;

protected:
    virtual int InputPins() const = 0;
    // The input names by index.
    void NameInputsAs(std::initializer_list<const char*> names);
    // "Q" with Q and "/Q" with its inverse.
    void DriveQ();
    // Paint with the edge mark at input 2 ("|C1").
    void PaintWithClock(QPainter& canvas);
    void SaveQ(IniFile& ini, const QString& section) const;
};

// Clockless: "S" sets, "R" resets and wins.
class TBTRSFF : public TFlipFlop {
public:
    TBTRSFF();
    const char* ClassName() const override { return "TBTRSFF"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

protected:
    int InputPins() const override { return 2; }
};

// Level-clocked RS: "1S" and "1R" act while "C1" is high; both high keep Q.
class TBTRSFFZ : public TFlipFlop {
public:
    TBTRSFFZ();
    const char* ClassName() const override { return "TBTRSFFZ"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

protected:
    int InputPins() const override { return 3; }
};

// D latch: Q follows "1D" while "C1" is high.
class TBTDFFZ : public TFlipFlop {
public:
    TBTDFFZ();
    const char* ClassName() const override { return "TBTDFFZ"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

protected:
    int InputPins() const override { return 2; }
};

// The master-slave kinds keep the clock level of the previous step, false when created and
// kept across runs, and drive their outputs only when Q changes.
class TMasterSlaveFlipFlop : public TFlipFlop {
public:
    void Paint(QPainter& canvas) override;
    bool PreviousClock = false;

protected:
    // Q := next, driving the outputs only on a change.
    void Settle(bool next);
};

// Master-slave RS: "/S" and "/R" act at once on master and Q ("/R" wins); the clock only while
// both are high.
class TBTRSFFF : public TMasterSlaveFlipFlop {
public:
    TBTRSFFF();
    const char* ClassName() const override { return "TBTRSFFF"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    bool Master = true;

protected:
    int InputPins() const override { return 5; }
};

// Master-slave JK: the J and K levels are latched on the rising edge and acted on at the falling
// edge (both high toggle).
class TBTJKFF : public TMasterSlaveFlipFlop {
public:
    TBTJKFF();
    const char* ClassName() const override { return "TBTJKFF"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    bool J1 = false, K1 = false;

protected:
    int InputPins() const override { return 5; }
};

// Master-slave D: "/S" and "/R" set Q only; the master takes "1D" on the rising edge.
class TBTDFFF : public TMasterSlaveFlipFlop {
public:
    TBTDFFF();
    const char* ClassName() const override { return "TBTDFFF"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    bool Master = false;

protected:
    int InputPins() const override { return 4; }
};

class ClassRegistry;
void registerFlipFlopClasses(ClassRegistry& registry);
