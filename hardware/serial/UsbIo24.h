#pragma once
// The 24-line USB I/O module that shows itself as a serial port: three 8-bit ports A, B and C,
// each an input or an output. At the start each port's direction goes out as "!", letter and
// 00h (output) or FFh (input); an output is written as letter and value whenever it changes;
// an input is polled with its lower-case letter and answered by one value byte. One input is
// polled or read per step, the ports in turn.
#include "hardware/framework/SerialInterface.h"

class TRavar_USB_IO24;

class TRavar_USB_IO24_Port : public TSerialPort {
public:
    explicit TRavar_USB_IO24_Port(char letter);
    const char* ClassName() const override { return "TRavar_USB_IO24_Port"; }
    // Forgets what was written and polled; the pins keep their values.
    void resetPins() override;
    // The line settings.
    void SimStart() override;
    // "!", the letter and FFh for an input or 00h for an output.
    void SendDirection();

    // Output port: sends letter and value when the pins changed since the last write.
    void WriteIfChanged();
    // Input port: a poll when none is out, else the reply once bytes wait. True when the
    // port was answered (or is an output), so that the next port's turn comes.
    bool Poll();

    char Letter() const { return letter_; }
    bool Awaiting() const { return awaiting_; }

private:
    bool LineReady() const;
    void Send(const char* bytes, int n);

    char letter_;
    // -1: nothing written since the last reset, so the next value goes out whatever it is.
    int lastWritten_ = -1;
    bool awaiting_ = false;
};

class TRavar_USB_IO24 : public TSerialInterface {
public:
    TRavar_USB_IO24();
    const char* ClassName() const override { return "TRavar_USB_IO24"; }
    QString Praefix() const override { return QStringLiteral("USB-IO"); }
    QString BiboName() const override { return QStringLiteral("Ravar/Elexol\rUSB I/O 24 II"); }
    QString Beschriftung() const override { return QStringLiteral("USB I/O 24 II"); }

    void closePort() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // Port `k` (0..2) as an input or an output; the component's pins follow.
    void SetPortDirection(int k, bool input);
    int NextPolled() const { return nextPolled_; }

private:
    TRavar_USB_IO24_Port& Port(int k) const;
    void PinsFollowDirections();

    int nextPolled_ = 0;
    std::array<int, 3> directionEdit_{};
};
