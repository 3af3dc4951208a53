#pragma once
// Kolter's ISA plug-in cards, reached by port input and output at a base address: the 12-bit
// A/D card AD12LC with an 8-bit digital port, the opto-coupler card Opto-3 (16 outputs, 16
// inputs), the 16-channel A/D card ADGVT read through a serial converter interface, and the
// four-channel 12-bit D/A card DAC-4. Every port does one small register transaction per step
// and none waits; a slow converter costs steps, not time. Below address 255 no port does
// anything.
#include <QString>
#include <QStringList>

#include "hardware/drivers/Chip8255.h"
#include "hardware/framework/IoPorts.h"

// The AD12LC's sixteen channels, converted in turn, one action per step: select a channel,
// start its conversion, wait for the ready bit, read the result.
class TAD12AInPort : public TAInPort {
public:
    TAD12AInPort();
    const char* ClassName() const override { return "TAD12AInPort"; }
    void MachEsJetzt() override;
    // 0..5 V or -2.5..+2.5 V over the raw range 0..4095, on every pin.
    void SetUnipolar(bool unipolar);
    bool Unipolar() const { return unipolar_; }
    // The conversion cycle begins again with the next channel.
    void Restart() { selected_ = started_ = false; }
    int Channel() const { return channel_; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

private:
    bool unipolar_ = true;
    uint8_t channel_ = 0;
    bool selected_ = false;
    bool started_ = false;
};

// The AD12LC's digital port: port A of its 8255, "IO-Port" in either direction, pins "P1".."P8".
class TAD12DigitalPort : public T8255PortA {
public:
    TAD12DigitalPort();
    void Rename(bool input) override;
};

class TAD12LC : public TIOInterface {
public:
    TAD12LC();
    const char* ClassName() const override { return "TAD12LC"; }
    QString Praefix() const override { return QStringLiteral("AD12-"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rAD12LC"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter - AD12LC"); }
    int requestPortAccess() override;
    // While running at an address: the conversion cycle restarts and the card's 8255 gets the
    // control word, then every pin to 0. Nothing otherwise.
    void resetPins() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    TAD12AInPort& Analog() const;
    TAD12DigitalPort& Digital() const;

    // 0x88, plus 0x10 while the digital port is an input.
    uint8_t controlWord = 0x98;

private:
    QStringList analogItems_;
    QStringList digitalItems_;
    int analogIndex_ = 0;
    int digitalIndex_ = 0;
};

class TOpto3DOutPort : public TDOutPort {
public:
    TOpto3DOutPort();
    const char* ClassName() const override { return "TOpto3DOutPort"; }
    void MachEsJetzt() override;
};

// The inputs are active low.
class TOpto3DInPort : public TDInPort {
public:
    TOpto3DInPort();
    const char* ClassName() const override { return "TOpto3DInPort"; }
    void MachEsJetzt() override;
};

class TOpto3 : public TIOInterface {
public:
    TOpto3();
    const char* ClassName() const override { return "TOpto3"; }
    QString Praefix() const override { return QStringLiteral("Opto3-"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rOpto3"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter - Opto3"); }
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
};

// The ADGVT's sixteen channels through its serial converter interface, one action per step.
class TADGVTAInPort : public TAInPort {
public:
    TADGVTAInPort();
    const char* ClassName() const override { return "TADGVTAInPort"; }
    void MachEsJetzt() override;
    // 0: +/- 3.3 V, 1: +/- 5 V, 2: +/- 10 V over the raw range 0..65535; another index
    // counts as 2.
    void SetRange(int index);
    int Range() const { return range_; }
    void Restart() { selected_ = started_ = false; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

private:
    // `value` six times to the control register: each level held long enough for the converter.
    void Control(uint8_t value) const;

    int range_ = 2;
    uint8_t channel_ = 0;
    bool selected_ = false;
    bool started_ = false;
};

class TADGVT : public TIOInterface {
public:
    TADGVT();
    const char* ClassName() const override { return "TADGVT"; }
    QString Praefix() const override { return QStringLiteral("ADGVT-"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rADGVT 12/16 (ISA)"); }
    QString Beschriftung() const override { return QStringLiteral("Kolter - ADGVT 12/16 Bit"); }
    int requestPortAccess() override;
    void resetPins() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

    TADGVTAInPort& Analog() const;

private:
    QStringList rangeItems_;
    int rangeIndex_ = 2;
};

class TDAC4AOutPort : public TAOutPort {
public:
    TDAC4AOutPort();
    const char* ClassName() const override { return "TDAC4AOutPort"; }
    // The four channels, then one read that makes the card take them over.
    void MachEsJetzt() override;
};

// Fixed at $300: its configuration is a box that says so.
class TDAC4 : public TIOInterface {
public:
    TDAC4();
    const char* ClassName() const override { return "TDAC4"; }
    QString Praefix() const override { return QStringLiteral("DAC4-"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rDAC-4"); }
    QString Beschriftung() const override { return QStringLiteral("DAC-4"); }
    int requestPortAccess() override;
    // Every output to 0 V.
    void SimStart() override;
    int showKonfig() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
};
