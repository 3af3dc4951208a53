#pragma once
// ELV hardware reached by port input and output: the analyser board and the CSI 7001 relay and
// opto-coupler board on a parallel port (built on TLPTInterface, whose address, configuration,
// settings and info line they keep), and three ISA cards at a base address: PIO-32 (32 digital
// outputs and inputs), ADA 8 (eight 8-bit D/A and A/D channels) and ADA 16-2 (eight 12-bit D/A
// channels, eight A/D channels of 9 to 16 bits).
#include <QString>
#include <QStringList>

#include "hardware/drivers/ParallelPort.h"
#include "hardware/framework/IoPorts.h"

// ---------------------------------------------------------------- analyser board

// Twelve outputs latched in two bytes through the control lines.
class TELVAnalyserDOutPort : public TDOutPort {
public:
    TELVAnalyserDOutPort();
    const char* ClassName() const override { return "TELVAnalyserDOutPort"; }
    void MachEsJetzt() override;
};

// Twelve inputs selected one by one and read on ACK, a millisecond each.
class TELVAnalyserDInPort : public TDInPort {
public:
    TELVAnalyserDInPort();
    const char* ClassName() const override { return "TELVAnalyserDInPort"; }
    void MachEsJetzt() override;
};

class TELVAnalyser : public TLPTInterface {
public:
    TELVAnalyser();
    const char* ClassName() const override { return "TELVAnalyser"; }
    QString Praefix() const override { return QStringLiteral("Analyzer"); }
    QString BiboName() const override { return QStringLiteral("ELV-Analyzer"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-Analyzer"); }
    // The two ports in turn, one per step; a port still waiting in its step is skipped and
    // keeps its turn.
    void MachEsJetzt() override;
    // The board's control lines back to rest (control 4).
    void SimStop() override;
    // Reset through a start of its own when not running, so that the board is left at rest.
    void resetPins() override;
    void readFromStream(ValueReader& reader) override;

private:
    bool inputTurn_ = false;
};

// ---------------------------------------------------------------- CSI 7001

class TCSI7001RelaisPort : public TDOutPort {
public:
    TCSI7001RelaisPort();
    const char* ClassName() const override { return "TCSI7001RelaisPort"; }
    void MachEsJetzt() override;
    // Records of an older layout had a strobe pin ("STR"); it is dropped.
    void readFromStream(ValueReader& reader) override;
};

// The inputs are loaded by an AUTOFEED pulse and shifted out on ACK by STROBE pulses.
class TCSI7001OptoPort : public TDInPort {
public:
    TCSI7001OptoPort();
    const char* ClassName() const override { return "TCSI7001OptoPort"; }
    void MachEsJetzt() override;
};

class TCSI7001 : public TLPTInterface {
public:
    TCSI7001();
    const char* ClassName() const override { return "TCSI7001"; }
    QString Praefix() const override { return QStringLiteral("CSI"); }
    QString BiboName() const override { return QStringLiteral("ELV-CSI-7001"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-CSI-7001"); }
    void readFromStream(ValueReader& reader) override;
};

// ---------------------------------------------------------------- ISA cards

// What the three ISA cards share: the base address row and its application.
class TElvIsaCard : public TIOInterface {
public:
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
};

class TPIO32DOutPort : public TDOutPort {
public:
    TPIO32DOutPort();
    const char* ClassName() const override { return "TPIO32DOutPort"; }
    // Two 16-bit words, at base and base + 2.
    void MachEsJetzt() override;
};

class TPIO32DInPort : public TDInPort {
public:
    TPIO32DInPort();
    const char* ClassName() const override { return "TPIO32DInPort"; }
    // Four bytes, base to base + 3.
    void MachEsJetzt() override;
};

class TPIO32 : public TElvIsaCard {
public:
    TPIO32();
    const char* ClassName() const override { return "TPIO32"; }
    QString Praefix() const override { return QStringLiteral("PIO-"); }
    QString BiboName() const override { return QStringLiteral("ELV-PIO-32"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-PIO-32"); }
    int requestPortAccess() override;
    // "keine" below 255, else the four ports as "$xxxx".
    void buildInfoLines() override;
};

// The ADA 8's control register (base + 3): bits 0..2 the D/A channel, bits 3..5 the A/D
// channel, bit 6 the D/A write state. The card cannot be read back, so the interface keeps what
// it wrote.
class TADA8AOutPort : public TAOutPort {
public:
    explicit TADA8AOutPort(uint8_t& image);
    const char* ClassName() const override { return "TADA8AOutPort"; }
    void SimStart() override;
    // One channel written in one step, the write state released in the next.
    void MachEsJetzt() override;

private:
    uint8_t& image_;
    uint8_t channel_ = 0;
    bool release_ = false;
};

class TADA8AInPort : public TAInPort {
public:
    explicit TADA8AInPort(uint8_t& image);
    const char* ClassName() const override { return "TADA8AInPort"; }
    void SimStart() override;
    // All eight channels, each with busy waits for the multiplexer and the conversion.
    void MachEsJetzt() override;

private:
    uint8_t& image_;
    uint8_t channel_ = 0;
};

class TADA8 : public TElvIsaCard {
public:
    TADA8();
    const char* ClassName() const override { return "TADA8"; }
    QString Praefix() const override { return QStringLiteral("ADA8-"); }
    QString BiboName() const override { return QStringLiteral("ELV - ADA 8"); }
    QString Beschriftung() const override { return QStringLiteral("ELV - ADA 8"); }
    int requestPortAccess() override;
    void SimStart() override;

    // This card's control register as last written; it outlives simulation runs. Each card has
    // its own, so two cards never write each other's channel bits.
    uint8_t image = 0;
};

class TADA162AOutPort : public TAOutPort {
public:
    TADA162AOutPort();
    const char* ClassName() const override { return "TADA162AOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    uint8_t channel_ = 0;
};

class TADA162AInPort : public TAInPort {
public:
    TADA162AInPort();
    const char* ClassName() const override { return "TADA162AInPort"; }
    // Index into ResolutionNames(): 16 down to 9 bits; sets every pin's raw maximum.
    void SetResolution(int index);
    int Resolution() const { return resolution_; }
    static const QStringList& ResolutionNames();
    static constexpr int kResolutions = 8;
    void SimStart() override;
    // A conversion in two phases: the command and a 2 ms wait, then the status until the
    // result is there.
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

private:
    void Command();
    uint8_t resolution_ = 0;
    uint8_t channel_ = 0;
    bool waiting_ = false;
    uint8_t status_ = 0;
};

class TADA162 : public TElvIsaCard {
public:
    TADA162();
    const char* ClassName() const override { return "TADA162"; }
    QString Praefix() const override { return QStringLiteral("ADA16-"); }
    QString BiboName() const override { return QStringLiteral("ELV ADA 16-2"); }
    QString Beschriftung() const override { return QStringLiteral("ELV ADA 16-2"); }
    int requestPortAccess() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;

    TADA162AInPort& Inputs() const;

private:
    int32_t resolutionIndex_ = 0;
};
