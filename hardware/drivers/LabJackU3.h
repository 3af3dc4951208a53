#pragma once
// The LabJack U3 through the same request library as the UE9 (LabJackUD.h): its FIO and EIO
// lines are each a digital input, a digital output or an analogue input (single-ended or
// against a chosen negative channel) by their own setting; two DACs, a buzzer, two timers and
// two counters whose lines start at a chosen line. Outputs are sent only when they change.
#include <array>

#include "hardware/drivers/LabJackUD.h"

// The U3's flexible lines by pin class and mode (ljpin::kClass, ljpin::kMode).
namespace u3pin {
constexpr int kFlexible = 0, kCio = 1, kDacClass = 2;
constexpr int kDigitalIn = 0, kDigitalOut = 1, kAnalogueIn = 2, kDac = 3, kBuzzer = 4, kTimerCounter = 5;
// Negative channels after the lines: "V ref" and "0 - 3.6".
constexpr int kVref = 17, kSpecial = 18;
}  // namespace u3pin

class TU3FlexiblePort : public TLJPort {
public:
    // T, B, D, C, F or E.
    explicit TU3FlexiblePort(char letter);
    const char* ClassName() const override { return "TU3FlexiblePort"; }
    // The name and the pins of `letter`.
    void SetLetter(char letter);
    char letter() const { return letter_; }
    int channel(size_t index) const { return offset_ + int(index); }
    // C, E and F tell the box which lines are digital and which analogue; every output starts
    // the run unsent.
    void SimStart() override;
    void AddRequests() override;
    void MachEsJetzt() override;
    // Clears the taken marks and marks the lines of `taken` (pin indices).
    void SetTimerLines(const std::vector<int>& taken);

private:
    char letter_ = 0;
    int offset_ = 0;
};

class TLabJack_U3 : public TLabJackUDBox {
public:
    TLabJack_U3();
    const char* ClassName() const override { return "TLabJack_U3"; }
    QString Praefix() const override { return QStringLiteral("U3"); }
    QString BiboName() const override { return QStringLiteral("LabJack U3"); }
    QString Beschriftung() const override { return QStringLiteral("LabJack U3"); }

    void SimStart() override;
    // Counters off and no timers in the box.
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // The dialog by the pin's class.
    bool ConfigurePin(TPin& pin) override;
    TU3FlexiblePort& port(char letter) const;
    // "FIO0".."FIO7", "EIO0".."EIO7".
    static const QStringList& LineNames();
    static const QStringList& ClockBases();

    int pinOffset = 0;
    std::array<int, 2> timerModes{10, 10};
    // The lines (0..15 FIO0..EIO7, beyond: none) taken at the start by timer 0, timer 1,
    // counter 0 and counter 1; -1 where none is enabled.
    std::array<int, 4> takenLines{-1, -1, -1, -1};

protected:
    QString addressCaption() const override { return QStringLiteral("Local ID"); }
    void addBoxRows(PropertyPage& page) override;
    bool showsPinAgain(const TPin& pin) const override {
        return pin.userInts[ljpin::kClass] == u3pin::kFlexible;
    }

private:
    void QueueTimerRequests();
    void ReadTimerResults();
};
