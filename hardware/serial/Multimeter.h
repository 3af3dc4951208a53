#pragma once
// The machinery behind every measuring instrument read over a serial line or USB-HID:
// measuring channels with values and names, unit prefixes as factors, the number texts of the
// telegrams, and the two reading cycles. A serial meter (TSerialMultimeter) opens its own port,
// sends a request, collects what comes back for a moment, hands the telegram to its decoder and
// asks again; a watchdog notices when the meter falls silent. A USB meter (THIDMultimeter) polls
// an open HID device. The meter classes derive from either and decode their own telegrams.
//
// Everything runs in the user-interface thread: the simulation step reads values that were
// written whole by a timer tick or a port event before it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "hardware/framework/Comm.h"
#include "hardware/serial/MMTimer.h"

// The value of a number text of a telegram: leading blanks skipped, an optional sign, digits
// with "." as the decimal point and an optional exponent; what follows the number is ignored.
// A text that does not begin with a number gives 0; one beyond the range of a double gives an
// infinite value, which the channels refuse.
double MeterNumber(QByteArrayView text);

class TMultimeter {
public:
    TMultimeter();
    virtual ~TMultimeter();
    TMultimeter(const TMultimeter&) = delete;
    TMultimeter& operator=(const TMultimeter&) = delete;

    int KanalAnz() const { return int(values_.size()); }
    // n channels with value 0, named by the language in use ("Kanal 1"/"K1", "Channel 1"/"CH1",
    // "Canal 1"/"CH1").
    virtual void SetKanalAnz(int n);
    // Channel n (from 1); 0 for a channel that does not exist.
    virtual double getChannelValue(int n) const;
    // The factor of a unit's prefix: its first character decides (G, M, K or k, m, u, n, p);
    // "psi", the empty text and any other first character give 1.
    virtual double unitFactor(QByteArrayView unit) const;
    // Without leading and trailing blanks (only the blank counts).
    virtual QByteArray trimText(QByteArrayView text) const;
    // The first run of the characters "+-.0123456789E"; empty when there is none.
    static QByteArray extractNumber(QByteArrayView text);
    void zeroValues();

    // Channel n (from 1) := v. A value that is not finite (a damaged telegram) is no reading:
    // the channel keeps what it had.
    void setChannelValue(int n, double v);

    // Pin descriptions and pin ids, one per channel.
    QStringList channelNames;
    QStringList channelShortNames;
    // True while data arrives; the interfaces show its opposite on their "Error" pin.
    bool dataValid = false;

protected:
    void clearChannels();
    // Renames channel n (from 1).
    void nameChannel(int n, const QString& name, const QString& shortName);

private:
    std::vector<double> values_;
};

class TSerialMultimeter : public TMultimeter {
public:
    // One channel, the port closed and set up for a meter powered from DTR (256-byte buffers,
    // no parity, otherwise the port's defaults), the watchdog running every 2000 ms and the
    // 200 ms collect timer idle.
    TSerialMultimeter();
    ~TSerialMultimeter() override;

    // Opens the meter's own port on COM n (0 closes it; a port that cannot be opened stays
    // closed) and sends a request.
    virtual void setComPort(int n);
    // Turns the telegram into channel values; the base sets channel 1 to 0.
    virtual void decodeTelegram();
    // Asks the meter for a reading; the base sends "D". Nothing goes out while the port is
    // closed.
    virtual void sendRequest();
    // A watchdog period passed: without a reply since the last one the meter is asked again,
    // "Error" rises, and after the second silent period every channel reads 0.
    virtual void watchdogTick();
    // Characters arrived: the first up to 99 begin a new telegram and the collect timer starts.
    virtual void onRxChar();
    // The collect delay passed: up to 99 more bytes join the telegram, which is decoded; then
    // the next request.
    virtual void collectTick();
    // Forgets every text collected from the port; a meter with texts of its own clears them too.
    virtual void clearReceived() { telegram.clear(); }

    // The simulation starts: nothing of an earlier run collected, "Error" until the meter
    // answers, the watchdog running, the port open on COM n.
    void startMeter(int n);
    // The simulation stops: both timers stopped and the port closed; the values stay.
    void stopMeter();

    TCate& comm() { return comm_; }
    const TCate& comm() const { return comm_; }

    int silentTicks = 0;
    uint8_t meterComNumber = 0;
    QByteArray telegram;
    bool replySeen = false;
    TMMTimer watchdog;
    TMMTimer collectTimer;

    // The most bytes one read takes into the telegram.
    static constexpr int kMaxRead = 99;

protected:
    // Writes the request bytes; a port that fails is left as it is.
    void writeRequest(QByteArrayView bytes);
    // Up to `max` bytes of the receive queue (never more than are waiting).
    QByteArray readQueued(int max);
    // The line settings as indices of the port (baud, data bits, parity, stop bits) and the
    // line mode; meters set them in their constructors while the port is closed.
    void setLine(int baudIndex, int dataBitsIndex, int parityIndex, int stopBitsIndex, bool rtsPowered = false);
    void setBufferSizes(int bytes);
    // The port's character event goes to onRxChar, or nowhere for meters that poll.
    void listenToPort(bool listen);

private:
    TCate comm_;
};

// An open HID device as the HID layer hands it to a meter; the layer owns it.
class HidDevice;

class THIDMultimeter : public TMultimeter {
public:
    // One channel, no device, the 200 ms polling timer running.
    THIDMultimeter();
    ~THIDMultimeter() override;

    // n channels named "Kanal n"/"Kn" in every language.
    void SetKanalAnz(int n) override;
    // A polling period: pollRequest, then pollRead.
    virtual void TimerTick();
    // The base sets channel 1 to 0.
    virtual void decodeTelegram();
    // Each meter writes its request or counts its data down here; the base does nothing.
    virtual void pollRequest() {}
    // Each meter reads its input reports here and decodes; the base does nothing.
    virtual void pollRead() {}
    // Each meter sets its device up here when the simulation starts; the base does nothing.
    virtual void initDevice() {}
    // Forgets every report collected; a meter with texts of its own clears them too.
    virtual void clearReceived() { telegram.clear(); }

    // The device the interface has open; null while it is closed.
    HidDevice* deviceHandle = nullptr;
    TMMTimer pollTimer;
    QByteArray telegram;
};
