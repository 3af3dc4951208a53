#pragma once
// The TCP value link "Zenvarit TCP": one value per channel (0..255) between running copies of the
// program, or any program that speaks its 16-byte packets. A link is a client or a server and
// carries either one analogue value or sixteen logic pins packed into one value. What it sends
// goes out when it changes, or when the peer asks; what it receives is on its receive pins every
// step. Also what the raw TCP links share with it: the port field, the once-a-second reconnect
// and the once-a-millisecond server evaluation.
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/TcpLists.h"

class TComboProp;
class TProp;

// The port text of a link's page as a TCP port; any other text is reported (through
// ShowLinkInputError) and leaves `port` as it was.
bool TakeTcpPortText(const QString& text, uint16_t& port);
// How a wrong entry on a link's page is reported; the program shows a message box.
extern std::function<void(const QString& message)> ShowLinkInputError;

// A record whose ports hold other pin counts than the link's steps expect is damage.
void RefuseUnlikeLinkPins(ValueReader& reader, const TIOInterface& in, size_t transmit, size_t receive);

// True once in each second of the time of day: a lost link tries again at most once a second.
// The time of day is asked at most once a second (the system reads it with its time zone, too
// slow for every step of a waiting link): in between, the monotonic counter tells when the next
// second begins.
class SecondPacer {
public:
    bool NewSecond();

private:
    int second_ = 0;
    // Counter reading from which on the time of day is asked again.
    int64_t nextLook_ = 0;
    bool looked_ = false;
};

// True at most once a millisecond (performance counter).
class MillisecondThrottle {
public:
    bool Pass();

private:
    int64_t last_ = 0;
    bool started_ = false;
};

class TTCPOutPort : public TIOPort {
public:
    TTCPOutPort();
    const char* ClassName() const override { return "TTCPOutPort"; }
    // The pins of signal mode `mode`: "Transmit" (0) or "Transmit 0".."Transmit 15" (1), then
    // "Transmit Enable".
    void buildPins(int mode);
    Extended lastSent = 0.0L;
};

class TTCPInPort : public TIOPort {
public:
    TTCPInPort();
    const char* ClassName() const override { return "TTCPInPort"; }
    // "Receive" (0) or "Receive 0".."Receive 15" (1), then "Connected".
    void buildPins(int mode);
};

class TTCP : public TIOInterface {
public:
    TTCP();
    const char* ClassName() const override { return "TTCP"; }
    QString Praefix() const override { return QStringLiteral("TCP"); }
    QString BiboName() const override { return QStringLiteral("Zenvarit TCP"); }
    QString Beschriftung() const override { return QStringLiteral("TCP"); }

    void MachEsJetzt() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;
    void SimStop() override;
    // A server opens its port to the network, a client reaches its host.
    void DescribeActiveContent(ActiveContent& out) const override;

    // Rebuilds the pins of both ports for signal mode 0 (analogue) or 1 (digital).
    void setSignalMode(int mode);
    // The page's type and signal rows changed: the mode applies at once while the simulation is
    // off, the host row follows the type.
    void configChanged();

    // The value the transmit side sends: the "TX" pin, or the sixteen pins as a word + 0.1.
    Extended transmitValue() const;

    uint8_t signalMode = 0;  // 0 analogue, 1 digital
    uint8_t mode = 0;        // 0 client, 1 server
    QString host = QStringLiteral("127.0.0.1");
    uint16_t tcpPort = 30000;
    uint8_t channel = 0;
    // A client sends its value and a request with its next enabled step.
    bool requestFlag = false;

    TTCPOutPort& transmitPort() const { return static_cast<TTCPOutPort&>(*ports[0]); }
    TTCPInPort& receivePort() const { return static_cast<TTCPInPort&>(*ports[1]); }

private:
    void clientStep();
    void serverStep();
    void showReceived(double value);
    void send(uint8_t kind, Extended value);

    QPointer<TZVServer> server_;
    QPointer<TZVClient> client_;
    // The rows of the page while it is open.
    TProp* hostRow_ = nullptr;
    TComboProp* typeRow_ = nullptr;
    TComboProp* signalRow_ = nullptr;
    SecondPacer reconnect_;
    MillisecondThrottle throttle_;

    // The page's copies.
    int modeEdit_ = 0;
    int signalEdit_ = 0;
    int channelEdit_ = 0;
    QString portText_;
    QStringList typeList_;
    QStringList signalList_;
};
