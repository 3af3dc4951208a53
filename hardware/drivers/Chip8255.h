#pragma once
// A plug-in card with one 8255 peripheral interface chip at a base address, run in mode 0:
// ports A and B (8 bits) and the two halves of port C (4 bits each), each an input or an
// output as the chip's control word sets them. Outputs of port C go out as single-bit
// set/reset commands through the control register.
#include <QString>
#include <QStringList>
#include <array>

#include "hardware/framework/IoPorts.h"

// One group of the chip. A port's direction is changed only through alsEingang/alsAusgang,
// which also give it the name and pin ids of that direction.
class T8255Port : public TIOPort {
public:
    const char* ClassName() const override { return className_; }
    // Ports A and B: the byte at the port's address, read into the pins or written from them.
    void MachEsJetzt() override;
    virtual void alsEingang();
    virtual void alsAusgang();
    // The name and pin ids of the port as an input or an output, in the language in use; the
    // direction stays as it is.
    virtual void Rename(bool input) = 0;

protected:
    // Pins "Port <letter> - Bit <b>", `first` the first bit number.
    T8255Port(const char* className, char letter, int count, int first);
    // Pin k's id: the letter and its bit number.
    void SetPinIds(const QString& prefix, int first);

    char letter_;

private:
    const char* className_;
};

class T8255PortA : public T8255Port {
public:
    T8255PortA();
    void Rename(bool input) override;

protected:
    explicit T8255PortA(const char* className);
};

class T8255PortB : public T8255Port {
public:
    T8255PortB();
    void Rename(bool input) override;
};

// A half of port C: read from the port C register (one below the port's address, the control
// register), written bit by bit through set/reset commands to the control register.
class T8255PortC : public T8255Port {
public:
    void MachEsJetzt() override;
    void Rename(bool input) override;

protected:
    T8255PortC(const char* className, int firstBit);

private:
    int firstBit_;
};

class T8255PortCL : public T8255PortC {
public:
    T8255PortCL() : T8255PortC("T8255PortCL", 0) {}
};

class T8255PortCH : public T8255PortC {
public:
    T8255PortCH() : T8255PortC("T8255PortCH", 4) {}
};

class T8255Interface : public TIOInterface {
public:
    T8255Interface();
    const char* ClassName() const override { return "T8255Interface"; }
    QString Praefix() const override { return QStringLiteral("8255-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("8255"); }
    int requestPortAccess() override;
    // The control word to the chip (not at address 0), then every pin to 0.
    void resetPins() override;
    // The chip is programmed at every start.
    void SimStart() override;
    // A at the base, B at base + 1, both halves of C at the control register (base + 3).
    void applyAddress() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // The direction rows changed: the ports follow at once, and the pin editor with them.
    void directionChanged();

    // Bit 7 always set; a set direction bit makes its port an input.
    uint8_t controlWord = 0x8A;
    // The direction bit of ports A, B, C low and C high.
    static constexpr std::array<uint8_t, 4> kInputBits = {0x10, 0x02, 0x01, 0x08};

private:
    T8255Port* PortAt(size_t i) const;

    QStringList directions_;
    // Per port: 0 input, 1 output, as the direction rows show it.
    std::array<int, 4> directionIndex_{};
};
