#pragma once
// Three kits of one maker: the serial relay card K8056 (five-byte command frames on a COM
// port), the USB interface board K8055 and the parallel-port interface K8000, both reached
// through the maker's libraries. The libraries are loaded at the start, never when an
// interface is made or read, and stay loaded; without one the board stays idle.
#include <array>

#include "hardware/framework/SerialInterface.h"

// ---------------------------------------------------------------- K8056

class TK8056OutPort : public TSerialPort {
public:
    TK8056OutPort();
    const char* ClassName() const override { return "TK8056OutPort"; }
    // Sends the relay byte (relay 1 in bit 7) when it changed, then lets the card settle for
    // 400 ms while the simulation keeps stepping.
    void MachEsJetzt() override;

    uint8_t cardAddress = 1;
    // What the card has; kept across runs, so an unchanged state is not sent again.
    uint8_t lastRelayByte = 0;
};

class TK8056 : public TSerialInterface {
public:
    TK8056();
    const char* ClassName() const override { return "TK8056"; }
    QString Praefix() const override { return QStringLiteral("VREL"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("Velleman K8056"); }

    // 1..255; 0 and below become 1, 256 and above 255.
    void SetKartenAdresse(int address);
    int KartenAdresse() const { return kartenAdresse_; }

    void closePort() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

private:
    TK8056OutPort& Relays() const;
    int kartenAdresse_ = 1;
    int addressEdit_ = 1;
};

// The frame that sets the relays of card `address` to `relayByte`: CR, address, "B", the byte
// and a check byte that makes the five add up to 0 modulo 256.
std::array<uint8_t, 5> K8056Frame(uint8_t address, uint8_t relayByte);

// ---------------------------------------------------------------- K8055

class TK8055_AInPort : public TIOPort {
public:
    TK8055_AInPort();
    const char* ClassName() const override { return "TK8055_AInPort"; }
    void MachEsJetzt() override;
};

class TK8055_DInPort : public TIOPort {
public:
    TK8055_DInPort();
    const char* ClassName() const override { return "TK8055_DInPort"; }
    void MachEsJetzt() override;
};

class TK8055_AOutPort : public TIOPort {
public:
    TK8055_AOutPort();
    const char* ClassName() const override { return "TK8055_AOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    std::array<int, 2> lastRaw_{-1, -1};
};

class TK8055_DOutPort : public TIOPort {
public:
    TK8055_DOutPort();
    const char* ClassName() const override { return "TK8055_DOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    int lastWord_ = -1;
};

class TK8055_CInPort : public TIOPort {
public:
    TK8055_CInPort();
    const char* ClassName() const override { return "TK8055_CInPort"; }
    void MachEsJetzt() override;
};

// "/RC1", "/RC2": a rising level resets its counter.
class TK8055_CCPort : public TIOPort {
public:
    TK8055_CCPort();
    const char* ClassName() const override { return "TK8055_CCPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    std::array<bool, 2> lastState_{};
};

class TK8055 : public TIOInterface {
public:
    TK8055();
    const char* ClassName() const override { return "TK8055"; }
    QString Praefix() const override { return QStringLiteral("UIO"); }
    QString BiboName() const override { return QStringLiteral("Velleman K8055\rUSB-Interface"); }
    QString Beschriftung() const override { return QStringLiteral("Velleman K8055"); }

    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

private:
    // The library answered at this run's start with every entry the board needs.
    bool ready_ = false;
};

// ---------------------------------------------------------------- K8000

class TK8000_DOutPort : public TIOPort {
public:
    TK8000_DOutPort();
    const char* ClassName() const override { return "TK8000_DOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    // All high at the start: outputs that are all high at the first step send nothing.
    uint16_t lastWord_ = 0xFFFF;
};

class TK8000_DInPort : public TIOPort {
public:
    TK8000_DInPort();
    const char* ClassName() const override { return "TK8000_DInPort"; }
    void MachEsJetzt() override;
};

class TK8000_AInPort : public TIOPort {
public:
    TK8000_AInPort();
    const char* ClassName() const override { return "TK8000_AInPort"; }
    void MachEsJetzt() override;
};

// "DAC1".."DAC8" (0..10 V in 64 steps) and "DA1" (0..2.55 V in 256 steps).
class TK8000_AOutPort : public TIOPort {
public:
    TK8000_AOutPort();
    const char* ClassName() const override { return "TK8000_AOutPort"; }
    void MachEsJetzt() override;

private:
    // What each output has; kept across runs.
    std::array<uint16_t, 9> lastRaw_{};
};

class TK8000 : public TIOInterface {
public:
    TK8000();
    const char* ClassName() const override { return "TK8000"; }
    QString Praefix() const override { return QStringLiteral("K8000-"); }
    QString BiboName() const override { return QStringLiteral("Velleman K8000\rInterface"); }
    QString Beschriftung() const override { return QStringLiteral("Velleman K8000"); }

    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The tick count of the last exchange.
    uint32_t lastExchange = 0;

private:
    bool ready_ = false;
    int cardEdit_ = 0;
};

// The card number (0..15) and the parallel-port choice (0: LPT 1, 1: LPT 2, 2: LPT 3) of a
// K8000 address.
inline int K8000Card(uint16_t address) {
    return (address >> 4) & 0x0F;
}
inline int K8000PortChoice(uint16_t address) {
    return address & 0x0F;
}
