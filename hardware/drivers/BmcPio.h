#pragma once
// The BMC meM-PIO and USB-PIO USB modules: 24 digital lines arranged like an 8255 chip, port
// A, port B and the two halves of port C, each group an input or an output. The module is
// reached through its maker's device control (hardware/drivers/DispatchControl.h), which is
// told the card number and the directions, asked to refresh at most every 50 ms, and read and
// written port by port. Without the control the configuration says so and the interface
// stays idle.
#include <QStringList>
#include <array>
#include <memory>

#include "hardware/framework/IoPorts.h"

class DispatchControl;

// One group of lines. Its direction changes only through alsEingang/alsAusgang, which also
// tell the control (when there is one and the card number is not 0) and rename the port.
class TMEMPIOPort : public TIOPort {
public:
    const char* ClassName() const override { return className_; }
    virtual void alsEingang();
    virtual void alsAusgang();

    DispatchControl* control = nullptr;
    // The word written last; at every start one that no word equals, so that the first step
    // writes.
    uint16_t lastWord = 0;

protected:
    // `count` lines from bit `first` of control port `portNumber`; `directionMember` is the
    // control's direction property of the group.
    TMEMPIOPort(const char* className, char letter, int first, int count, int portNumber, int directionMember);
    void setDirection(bool input);
    // The port's name for a direction, in the language in use.
    virtual QString nameFor(bool input) const;
    // Port A and B: the whole port read into the pins or written from them on change.
    void exchangeWholePort();

    char letter_;
    int first_;
    int portNumber_;

private:
    const char* className_;
    int directionMember_;
};

class TMEMPIOPortA : public TMEMPIOPort {
public:
    TMEMPIOPortA();
    void MachEsJetzt() override { exchangeWholePort(); }
};

class TMEMPIOPortB : public TMEMPIOPort {
public:
    TMEMPIOPortB();
    void MachEsJetzt() override { exchangeWholePort(); }
};

// Port C, lines 0..3. As an output it only keeps its bits; port C high writes them.
class TMEMPIOPortCL : public TMEMPIOPort {
public:
    TMEMPIOPortCL();
    void MachEsJetzt() override;
    // What the lines last showed as outputs, bits 0..3; kept when the port becomes an input.
    uint16_t outputBits = 0;

protected:
    QString nameFor(bool input) const override;
};

// Port C, lines 4..7. Writes the whole of port C: its own output bits and those of port C low.
class TMEMPIOPortCH : public TMEMPIOPort {
public:
    TMEMPIOPortCH();
    void MachEsJetzt() override;
    const uint16_t* lowBits = nullptr;

protected:
    QString nameFor(bool input) const override;
};

class TBMCMEMPIO : public TIOInterface {
public:
    TBMCMEMPIO();
    ~TBMCMEMPIO() override;
    const char* ClassName() const override { return "TBMCMEMPIO"; }
    QString Praefix() const override { return QStringLiteral("meM-PIO-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rmeM-PIO"); }
    QString Beschriftung() const override { return QStringLiteral("BMC meM-PIO"); }
    bool driverMissing() const override { return !control_; }
    QString driverMissingText() const override;

    void SimStart() override;
    // The refresh when it is due, then every port.
    void MachEsJetzt() override;
    // The card number to every port, then each port's direction from the direction word.
    void applyAddress() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // The direction rows changed: the ports follow at once, and the pin editor with them.
    void UpdatePortDirections();

    // Coded as an 8255 control word: bit 7 always set, a set direction bit makes its port an
    // input.
    uint8_t directionWord = 0x8A;
    static constexpr std::array<uint8_t, 4> kInputBits = {0x10, 0x02, 0x01, 0x08};

protected:
    std::unique_ptr<DispatchControl> control_;

private:
    TMEMPIOPort* PortAt(size_t i) const;

    uint32_t lastRefresh_ = 0;
    QStringList directions_;
    std::array<int, 4> directionIndex_{};
};

// The same module under its USB name.
class TBMCUSBPIO : public TBMCMEMPIO {
public:
    TBMCUSBPIO();
    const char* ClassName() const override { return "TBMCUSBPIO"; }
    QString Praefix() const override { return QStringLiteral("USB-PIO-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rUSB-PIO"); }
    QString Beschriftung() const override { return QStringLiteral("BMC USB-PIO"); }
};

namespace mempio {
inline constexpr const char* kClassId = "{EF954698-F5A8-11D3-8314-00105A3831C1}";
constexpr int kCardId = 3;
constexpr int kDirPort1 = 5;  // DirPort2, DirPort3L and DirPort3H follow
constexpr int kDisableErrors = 9;
constexpr int kWritePort = 14;
constexpr int kRefresh = 15;
constexpr int kReadPort = 17;
}  // namespace mempio
