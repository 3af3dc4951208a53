#pragma once
// Texts over TCP. "$TCP" (TPureTCP), client or server: a falling "|SND" sends the "$TX" text
// between a prefix and a suffix byte sequence; a falling "|REC" arms the reception of one frame
// (up to a separator byte sequence, or a fixed number of bytes), shown on "$RX", with "BSY" high
// while it is awaited. "qvTCP" (TqvTCP): a client to a remote-control program that sends "$TX" as
// a CR LF line on a falling "|SND" and shows every CR LF line it receives on "$RX".
#include <QByteArray>
#include <QPointer>
#include <QStringList>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/TcpLink.h"
#include "hardware/links/TcpLists.h"

class TProp;
class TComboProp;

// The longest "$TX" text sent, and the longest prefix, suffix and separator in bytes.
inline constexpr int kMaxTcpTextChars = 1000;
inline constexpr int kMaxTcpSequenceBytes = 255;

class TPureTCPPort : public TIOPort {
public:
    const char* ClassName() const override { return "TPureTCPPort"; }
};

class TPureTCPOutPort : public TPureTCPPort {
public:
    TPureTCPOutPort();
    const char* ClassName() const override { return "TPureTCPOutPort"; }
    // The levels of "|SND" and "|REC" seen last.
    bool lastSnd = false;
    bool lastRec = false;
};

class TPureTCPInPort : public TPureTCPPort {
public:
    TPureTCPInPort();
    const char* ClassName() const override { return "TPureTCPInPort"; }
};

class TPureTCP : public TIOInterface {
public:
    TPureTCP();
    const char* ClassName() const override { return "TPureTCP"; }
    QString Praefix() const override { return QStringLiteral("$TCP"); }
    QString BiboName() const override { return QStringLiteral("$TCP"); }
    QString Beschriftung() const override { return QStringLiteral("$TCP"); }

    void MachEsJetzt() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;
    void SimStop() override;
    // A server opens its port to the network, a client reaches its host.
    void DescribeActiveContent(ActiveContent& out) const override;

    // The page's type and framing rows changed.
    void configChanged();
    // Prefix, "$TX" text and suffix as sent.
    QByteArray transmitFrame() const;
    // The separator's bytes, up to its first zero byte.
    FrameSettings frameSettings() const;

    uint8_t mode = 0;  // 0 client, 1 server
    QString host = QStringLiteral("127.0.0.1");
    uint16_t tcpPort = 31000;
    uint8_t framing = 0;  // 0 separator, 1 fixed length
    QString separatorText = QStringLiteral("13");
    int fixedLength = 1;
    QString prefixText;
    QString suffixText;

    TPureTCPOutPort& transmitPort() const { return static_cast<TPureTCPOutPort&>(*ports[0]); }
    TPureTCPInPort& receivePort() const { return static_cast<TPureTCPInPort&>(*ports[1]); }

private:
    void clientStep();
    void serverStep();
    // Connects (in the background) and hands the entry this link's framing.
    void connectClient();

    QByteArray prefixBytes_;
    QByteArray suffixBytes_;
    QPointer<TPureServer> server_;
    QPointer<TPureClient> client_;
    SecondPacer reconnect_;
    MillisecondThrottle throttle_;

    int modeEdit_ = 0;
    int framingEdit_ = 0;
    QString portText_;
    QStringList typeList_;
    QStringList framingList_;
    TComboProp* typeRow_ = nullptr;
    TComboProp* framingRow_ = nullptr;
    TProp* hostRow_ = nullptr;
    TProp* separatorRow_ = nullptr;
    TProp* lengthRow_ = nullptr;
};

class TqvTCPPort : public TIOPort {
public:
    const char* ClassName() const override { return "TqvTCPPort"; }
};

class TqvTCPOutPort : public TqvTCPPort {
public:
    TqvTCPOutPort();
    const char* ClassName() const override { return "TqvTCPOutPort"; }
    bool lastSnd = false;
};

class TqvTCPInPort : public TqvTCPPort {
public:
    TqvTCPInPort();
    const char* ClassName() const override { return "TqvTCPInPort"; }
};

class TqvTCP : public TIOInterface {
public:
    TqvTCP();
    const char* ClassName() const override { return "TqvTCP"; }
    QString Praefix() const override { return QStringLiteral("qvTCP"); }
    QString BiboName() const override { return QStringLiteral("qvTCP"); }
    QString Beschriftung() const override { return QStringLiteral("qvTCP"); }

    void MachEsJetzt() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;
    void SimStop() override;
    // A server opens its port to the network, a client reaches its host.
    void DescribeActiveContent(ActiveContent& out) const override;

    QString host = QStringLiteral("127.0.0.1");
    uint16_t tcpPort = 31000;
    // Chosen on the page, kept only while the program runs; the link does not send them.
    int controlType = 0;  // 0 qvButton, 1 qvComboBox
    int controlNumber = 1;

    TqvTCPOutPort& transmitPort() const { return static_cast<TqvTCPOutPort&>(*ports[0]); }
    TqvTCPInPort& receivePort() const { return static_cast<TqvTCPInPort&>(*ports[1]); }

private:
    void connectClient();

    QPointer<TPureClient> client_;
    SecondPacer reconnect_;
    int controlTypeEdit_ = 0;
    QString portText_;
};
