#pragma once
// Kolter's PCI cards, reached by port input and output at the I/O base address the user enters
// (there is no bus enumeration): the analogue card in four variants, the digital card in five,
// the three-channel counter card and the four-channel 16-bit D/A card. The two family cards
// build their ports from the chosen variant and store it ahead of the interface record. Below
// address 255 no port reads or writes.
#include <QString>
#include <QStringList>

#include "hardware/framework/IoPorts.h"

// ---------------------------------------------------------------- analogue card

// Sixteen channels converted in turn, one action per step: select a channel and let the
// multiplexer settle, start, wait for the ready bit, read.
class TADInPort : public TAInPort {
public:
    TADInPort();
    const char* ClassName() const override { return "TADInPort"; }
    void MachEsJetzt() override;
    // The jumpered range the readings are scaled to; an index the card does not have counts
    // as 0.
    void SetRange(int index);
    static const QStringList& RangeNames();

    double settlingMs = 0.05;

private:
    uint8_t channel_ = 0;
    bool selected_ = false;
    bool started_ = false;
};

// Four 12-bit channels, then one read that makes the card take them over.
class TDAOutPort : public TAOutPort {
public:
    TDAOutPort();
    const char* ClassName() const override { return "TDAOutPort"; }
    void MachEsJetzt() override;
};

class TDigitalOutPort : public TDOutPort {
public:
    TDigitalOutPort();
    const char* ClassName() const override { return "TDigitalOutPort"; }
    void MachEsJetzt() override;
};

class TDigitalInPort : public TDInPort {
public:
    TDigitalInPort();
    const char* ClassName() const override { return "TDigitalInPort"; }
    void MachEsJetzt() override;
};

class TPCIAnalogkarte : public TIOInterface {
public:
    enum Variant { kAD = 0, kADDA = 1, kDA = 2, kADGVT = 3, kVariants = 4 };

    TPCIAnalogkarte();
    const char* ClassName() const override { return "TPCIAnalogkarte"; }
    QString Praefix() const override { return QStringLiteral("PCI-A-"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // The variant and the range index, then the interface record.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    static const QStringList& VariantNames();
    // New ports for `variant` (the old ones and their pins are gone), the range applied.
    void SetVariant(int variant);
    int Variant() const { return variant_; }
    int RangeIndex() const { return range_; }
    TADInPort* ADPort() const;

private:
    void ApplyRange();
    void TypeChanged();
    void RangeChanged();

    int32_t variant_ = kADDA;
    int32_t range_ = 0;
    int variantEdit_ = 0;
    int rangeEdit_ = 0;
};

// ---------------------------------------------------------------- digital card

// Relay and output ports write their pins as one 16-bit word to the base address.
class TRel16Port : public TDOutPort {
public:
    TRel16Port();
    const char* ClassName() const override { return "TRel16Port"; }
    void MachEsJetzt() override;
};

class TRel8Port : public TDOutPort {
public:
    TRel8Port();
    const char* ClassName() const override { return "TRel8Port"; }
    void MachEsJetzt() override;
};

class TTTL16OutPort : public TRel16Port {
public:
    TTTL16OutPort();
    const char* ClassName() const override { return "TTTL16OutPort"; }
};

class TOpto16OutPort : public TRel16Port {
public:
    TOpto16OutPort();
    const char* ClassName() const override { return "TOpto16OutPort"; }
};

// Two bytes at base + 4 and base + 5; the opto-coupler inputs are active low.
class TTTL16InPort : public TDInPort {
public:
    TTTL16InPort();
    const char* ClassName() const override { return "TTTL16InPort"; }
    void MachEsJetzt() override;
};

class TOpto16InPort : public TDInPort {
public:
    TOpto16InPort();
    const char* ClassName() const override { return "TOpto16InPort"; }
    void MachEsJetzt() override;
};

class TPCIDigitalkarte : public TIOInterface {
public:
    static constexpr int kVariants = 5;

    TPCIDigitalkarte();
    const char* ClassName() const override { return "TPCIDigitalkarte"; }
    QString Praefix() const override { return QStringLiteral("PCI-D-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("Kolter PCI-Digital"); }
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // The variant, then the interface record.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    static const QStringList& VariantNames();
    void SetVariant(int variant);
    int Variant() const { return variant_; }

private:
    int32_t variant_ = 4;
    int variantEdit_ = 0;
};

// ---------------------------------------------------------------- counter card

// The three 24-bit counts with their sign, as plain numbers.
class TCounter1CounterPort : public TDInPort {
public:
    TCounter1CounterPort();
    const char* ClassName() const override { return "TCounter1CounterPort"; }
    void MachEsJetzt() override;
};

class TCounter1DigitalPort : public TDOutPort {
public:
    TCounter1DigitalPort();
    const char* ClassName() const override { return "TCounter1DigitalPort"; }
    void MachEsJetzt() override;
};

class TCounter1 : public TIOInterface {
public:
    TCounter1();
    const char* ClassName() const override { return "TCounter1"; }
    QString Praefix() const override { return QStringLiteral("CNT"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rPCI-Counter"); }
    QString Beschriftung() const override { return QStringLiteral("CNT"); }
    int requestPortAccess() override;
    // The oscillator selected and the counters cleared, then the pins.
    void resetPins() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // The interface record, then the oscillator index.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    static const QStringList& OscillatorNames();
    // 0 external (connector pin 21), 1 4 MHz, 2 20 MHz.
    int32_t oscillator = 2;

private:
    int oscillatorEdit_ = 2;
};

// ---------------------------------------------------------------- D/A card

class TDAC416AOutPort : public TAOutPort {
public:
    TDAC416AOutPort();
    const char* ClassName() const override { return "TDAOutPort"; }
    // Four 16-bit words, then a write that makes the card take them over.
    void MachEsJetzt() override;
    // Full scale 2.5, 5 or 10 V, unipolar or bipolar, over the raw range 0..65535.
    void SetRange(int index, bool unipolar);
    static const QStringList& RangeNames();
    int RangeIndex() const { return range_; }
    bool Unipolar() const { return unipolar_; }
    // The port record, then the range index and the unipolar flag.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

private:
    int32_t range_ = 0;
    bool unipolar_ = false;
};

class TDAC416DigitalOutPort : public TDOutPort {
public:
    TDAC416DigitalOutPort();
    const char* ClassName() const override { return "TDigitalOutPort"; }
    void MachEsJetzt() override;
};

class TDAC416 : public TIOInterface {
public:
    TDAC416();
    const char* ClassName() const override { return "TDAC416"; }
    QString Praefix() const override { return QStringLiteral("DA"); }
    QString BiboName() const override { return QStringLiteral("Kolter\rPCI-DAC 416/412"); }
    QString Beschriftung() const override { return QStringLiteral("PCI-DAC 416/412"); }
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

    TDAC416AOutPort& Analog() const;

private:
    void RangeChanged();
    int rangeEdit_ = 0;
    int modeEdit_ = 1;
};
