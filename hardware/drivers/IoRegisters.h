#pragma once
// One I/O port address of the PC as a part of the circuit: TwPort and TwPort16 write a byte or
// a word, TrPort and TrPort16 read one, each on a falling edge of the clock input "|CK". The
// clock input has no port pin: the interface answers it itself, after the data inputs.
#include <QString>
#include <algorithm>

#include "hardware/framework/IoPorts.h"

// The data lines "D0".. of one register; a transfer happens when the interface steps it.
class TRegisterPort : public TIOPort {
public:
    TRegisterPort(const char* className, int bits, bool writes);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
    int bits_;
    bool writes_;
};

// What the four interfaces share: the clock input, the address row and the record.
class TRegisterInterface : public TIOInterface {
public:
    // The clock input's index: after the data inputs of a writing register, first otherwise.
    int ClockIndex() const { return clockIndex_; }
    void setValue(int n, Extended x) override;
    QString getInputPinId(int i) const override;
    QString getInputPinName(int i) const override;
    // The clock input is named too, also once a rebuild has left C at the data inputs.
    int32_t NamedInputCount() const override { return std::max(componentInputCount, clockIndex_ + 1); }
    // One transfer after a falling clock edge; nothing otherwise.
    void MachEsJetzt() override;
    // The clock starts low: the first transfer needs it to go high and then low.
    void SimStart() override;
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

protected:
    TRegisterInterface(const char* portClass, int bits, bool writes);

private:
    int bits_;
    bool writes_;
    int clockIndex_;
    bool lastClock_ = false;
    bool armed_ = false;
};

class TwPort : public TRegisterInterface {
public:
    TwPort();
    const char* ClassName() const override { return "TwPort"; }
    QString Praefix() const override { return QStringLiteral("WPort8-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return BiboName(); }
};

class TrPort : public TRegisterInterface {
public:
    TrPort();
    const char* ClassName() const override { return "TrPort"; }
    QString Praefix() const override { return QStringLiteral("RPort8-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return BiboName(); }
};

class TwPort16 : public TRegisterInterface {
public:
    TwPort16();
    const char* ClassName() const override { return "TwPort16"; }
    QString Praefix() const override { return QStringLiteral("WPort16-"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
};

class TrPort16 : public TRegisterInterface {
public:
    TrPort16();
    const char* ClassName() const override { return "TrPort16"; }
    QString Praefix() const override { return QStringLiteral("RPort16-"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
};
