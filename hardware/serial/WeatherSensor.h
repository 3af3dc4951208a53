#pragma once
// A receiver for the radio telegrams of weather sensors and remote controls on a COM port. One
// hardware component stands for one sensor (its kind and address 0..7, together its code); its
// outputs carry that sensor's measurements, or the five fields of a remote-control telegram.
// Nothing is ever sent. Several components may listen on one COM port, each for another sensor:
// they read that port's telegrams together.
#include <array>
#include <cstdint>

#include "hardware/framework/SerialInterface.h"

class TComboProp;
class TSpinProp;

// The code of a remote control; a stored 255 means it too.
inline constexpr int kRemoteControlCode = 127;

// What the receiver of one COM number has read: the telegram being assembled and the last whole
// one.
struct WeatherTelegram {
    // Positions 1..8 (0 unused).
    std::array<uint8_t, 9> assembling{};
    int position = 1;
    // The telegram being assembled began with 02h at position 1.
    bool started = false;
    // A whole telegram was read and no new 02h came since; `last` holds it.
    bool complete = false;
    std::array<uint8_t, 9> last{};

    // One byte from the receiver.
    void Take(uint8_t byte);
};

// The telegrams of COM number n (0..31); every receiver on that number shares them.
WeatherTelegram& WeatherTelegramOf(int com);
// Every COM number starts without a telegram; for tests.
void ClearWeatherTelegrams();

class TWettersensorInPort : public TSerialPort {
public:
    TWettersensorInPort();
    const char* ClassName() const override { return "TWettersensorInPort"; }
    // One byte from the receiver per step; the pins follow the last whole telegram of the code.
    void MachEsJetzt() override;
    // A telegram of the port's COM number begun in an earlier run is not completed by this one.
    void SimStart() override;
    // A different code makes the port's name and pins anew.
    void SetCode(int code);
    int Code() const { return code_; }
    // The pins a code has.
    static size_t PinCountOf(int code);
    // The COM number whose telegrams the port reads.
    int com = 0;

private:
    void Decode(const std::array<uint8_t, 9>& telegram);
    int code_ = -1;
};

class TWettersensor : public TSerialInterface {
public:
    TWettersensor();
    const char* ClassName() const override { return "TWettersensor"; }
    QString Praefix() const override { return QStringLiteral("W-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("W"); }

    void closePort() override;
    void applyAddress() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    TWettersensorInPort& Port() const { return static_cast<TWettersensorInPort&>(*ports.front()); }

    // The sensor kinds of the page (index 0 the remote control) and their codes without address.
    static QStringList KindList();
    static int BaseCodeOfKind(int kind);
    // The kind of a code; 0 (remote control) for a code no kind has.
    static int KindOfCode(int code);

private:
    // The code the page's rows show, set on the port at once.
    void LiveUpdate();

    int kindIndex_ = 1;
    int addressEdit_ = 0;
    TComboProp* kindRow_ = nullptr;
    TSpinProp* addressRow_ = nullptr;
};
