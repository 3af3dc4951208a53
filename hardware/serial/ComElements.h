#pragma once
// Elements that let a circuit talk to any device on a COM port without a driver of its own: send
// a byte, one of 256 byte sequences, a formatted number or a text on a falling "|SND" (between a
// prefix and a suffix); receive a byte, a number or a text after a falling "|CK" (with "BSY"
// high while it is awaited); drive RTS and DTR. Each element is an interface with one port; the
// elements on one COM number share its serial port, so a sender and a receiver can work one
// device together.
#include <QByteArray>
#include <QStringList>

#include "core/services/props/Format.h"
#include "hardware/framework/SerialInterface.h"

// The element kinds, in the order of their records.
namespace comkind {
inline constexpr int kSendByte = 0;
inline constexpr int kSendSequence = 1;
inline constexpr int kSendValue = 2;
inline constexpr int kReceiveByte = 3;
inline constexpr int kReceiveValue = 4;
inline constexpr int kControl = 5;
inline constexpr int kSendString = 6;
inline constexpr int kReceiveString = 7;
inline constexpr int kLast = 7;
constexpr bool IsReceive(int kind) {
    return kind == kReceiveByte || kind == kReceiveValue || kind == kReceiveString;
}
}  // namespace comkind

// The longest text a string sender sends, in characters.
inline constexpr int kMaxComStringChars = 1000;
// The longest number text a value sender sends.
inline constexpr int kMaxComValueChars = 30;
// A number or text receiver keeps at most this many characters while it looks for its sync
// text; beyond it the oldest goes.
inline constexpr int kComReceiveKeep = 250;
// The longest sync text in bytes.
inline constexpr int kMaxComSyncBytes = 255;

// ---------------------------------------------------------------- send ports

// A send port: its step writes the payload.
class TComOutPort : public TSerialDOutPort {
public:
    const char* ClassName() const override { return "TComOutPort"; }
    void MachEsJetzt() override;
    virtual QByteArray Payload() const { return {}; }
    // The pins made anew: `count` bit pins with ids `bitIds` + k (none for 0), then "|SND".
    void MakeBitPins(int count, const char* bitIds);
};

// Eight bit pins and "|SND"; the payload is the byte the bits form.
class TComByteOutPort : public TComOutPort {
public:
    TComByteOutPort();
    const char* ClassName() const override { return "TComByteOutPort"; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    QByteArray Payload() const override;
};

// Eight bit pins choosing one of 256 byte sequences, and "|SND".
class TComBytefolgeOutPort : public TComOutPort {
public:
    TComBytefolgeOutPort();
    const char* ClassName() const override { return "TComBytefolgeOutPort"; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    QByteArray Payload() const override;

    // Entry 0 the column title of the sequence dialog, entries 1..256 the sequences of the
    // byte values 00..FF.
    QStringList Sequences;
};

// "Z" sent as its formatted text, and "|SND".
class TComZahlOutPort : public TComOutPort {
public:
    TComZahlOutPort();
    const char* ClassName() const override { return "TComZahlOutPort"; }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    QByteArray Payload() const override;

    TFormat Format;
};

// The text on "$", and "|SND".
class TComStringOutPort : public TComOutPort {
public:
    TComStringOutPort();
    const char* ClassName() const override { return "TComStringOutPort"; }
    QByteArray Payload() const override;
};

// "RTS" and "DTR", driven every step.
class TComControlPort : public TComOutPort {
public:
    TComControlPort();
    const char* ClassName() const override { return "TComControlPort"; }
    void MachEsJetzt() override;
};

// ---------------------------------------------------------------- receive ports

class TComInPort : public TSerialDInPort {
public:
    const char* ClassName() const override { return "TComInPort"; }
    // A receive is awaited: "BSY" is high.
    bool waiting = false;

protected:
    TPin& BusyPin() const { return *pins.back(); }
};

// Eight bit pins and "BSY": one byte per clock edge.
class TComByteInPort : public TComInPort {
public:
    TComByteInPort();
    const char* ClassName() const override { return "TComByteInPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    void clockEdge() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
};

// The bytes up to a sync text make the item received; the number and the text receivers.
class TComSyncInPort : public TComInPort {
public:
    const char* ClassName() const override { return "TComSyncInPort"; }
    void MachEsJetzt() override;
    void clockEdge() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // Stores the text and the bytes it stands for.
    void SetSyncString(const QString& text);
    // Published for the configuration's sync row; the bytes follow through SetSyncString.
    QString SyncString = QStringLiteral("13");
    // The sync bytes, up to the first zero byte; empty never matches.
    const QByteArray& SyncBytes() const { return syncBytes_; }
    const QByteArray& Received() const { return buffer_; }

protected:
    // The bytes before the sync text.
    virtual void Deliver(const QByteArray& item) = 0;

private:
    QByteArray syncBytes_ = QByteArray(1, '\r');
    QByteArray buffer_;
};

// "Z" and "BSY".
class TComZahlInPort : public TComSyncInPort {
public:
    TComZahlInPort();
    const char* ClassName() const override { return "TComZahlInPort"; }
    void SimStart() override;

protected:
    void Deliver(const QByteArray& item) override;
};

// "$" and "BSY".
class TComStringInPort : public TComSyncInPort {
public:
    TComStringInPort();
    const char* ClassName() const override { return "TComStringInPort"; }
    void SimStart() override;

protected:
    void Deliver(const QByteArray& item) override;
};

// ---------------------------------------------------------------- the interface

class TComInterface : public TSerialInterface {
public:
    TComInterface();
    const char* ClassName() const override { return "TComInterface"; }

    // A new port of the kind (0..7; anything else is ignored), its default suffix, the pin list.
    void setKind(int kind);
    int Kind() const { return kind_; }
    bool IsReceive() const { return comkind::IsReceive(kind_); }

    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // A receiver's one component input is its clock "|CK", which no port pin stands for: C is 1
    // until the pin list is rebuilt (so that the component takes one input), 0 afterwards (so
    // that its outputs are the port's pins), and the clock is named either way.
    int32_t NamedInputCount() const override;
    void setValue(int n, Extended x) override;
    void setText(int n, const QString& s) override;
    Extended getValue(int n) const override;
    QString getInputPinName(int i) const override;
    QString getInputPinId(int i) const override;

    // Stores the frame texts and the bytes they stand for.
    void SetFrame(const QString& prefix, const QString& suffix);
    QString PrefixText() const { return prefixText_; }
    QString SuffixText() const { return suffixText_; }
    const QByteArray& PrefixBytes() const { return prefixBytes_; }
    const QByteArray& SuffixBytes() const { return suffixBytes_; }

    TSerialPort& Port() const { return static_cast<TSerialPort&>(*ports.front()); }

private:
    void Clock(Extended x);
    // The list rebuilt; a receiver's C raised by its clock.
    void RebuildWithClock();
    void SendStep();

    int kind_ = comkind::kReceiveByte;
    QString prefixText_, suffixText_;
    QByteArray prefixBytes_, suffixBytes_;
    // "|SND" (senders) or "|CK" (receivers) as seen last.
    bool lastLevel_ = false;
    // A clock edge was taken in this step: the port is not asked before the next.
    bool edgeTaken_ = false;
    // Of the sequence dialog: 1 takes its column at OK.
    int sequenceDialogResult_ = 0;
    QStringList parityList_, dataList_, stopList_, baudList_;
};

class TComByteSenden : public TComInterface {
public:
    TComByteSenden() { setKind(comkind::kSendByte); }
    const char* ClassName() const override { return "TComByteSenden"; }
    QString Praefix() const override { return QStringLiteral("CBS"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
};

class TComBytefolgeSenden : public TComInterface {
public:
    TComBytefolgeSenden() { setKind(comkind::kSendSequence); }
    const char* ClassName() const override { return "TComBytefolgeSenden"; }
    QString Praefix() const override { return QStringLiteral("CTS"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
};

class TComZahlSenden : public TComInterface {
public:
    TComZahlSenden() { setKind(comkind::kSendValue); }
    const char* ClassName() const override { return "TComZahlSenden"; }
    QString Praefix() const override { return QStringLiteral("CVS"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }
};

class TComByteEmpfangen : public TComInterface {
public:
    TComByteEmpfangen() { setKind(comkind::kReceiveByte); }
    const char* ClassName() const override { return "TComByteEmpfangen"; }
    QString Praefix() const override { return QStringLiteral("CRB"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
};

class TComZahlEmpfangen : public TComInterface {
public:
    TComZahlEmpfangen() { setKind(comkind::kReceiveValue); }
    const char* ClassName() const override { return "TComZahlEmpfangen"; }
    QString Praefix() const override { return QStringLiteral("CRV"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }
};

class TComControl : public TComInterface {
public:
    TComControl() { setKind(comkind::kControl); }
    const char* ClassName() const override { return "TComControl"; }
    QString Praefix() const override { return QStringLiteral("OCTR"); }
    QString BiboName() const override { return QStringLiteral("COM\rRTS / DTR"); }
    QString Beschriftung() const override { return QStringLiteral("OCTR"); }
    // A new table entry is left as it is: the lines are this element's whole business.
    void closePort() override {}
};

class TComStringSenden : public TComInterface {
public:
    TComStringSenden() { setKind(comkind::kSendString); }
    const char* ClassName() const override { return "TComStringSenden"; }
    QString Praefix() const override { return QStringLiteral("$CS"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }
};

class TComStringEmpfangen : public TComInterface {
public:
    TComStringEmpfangen() { setKind(comkind::kReceiveString); }
    const char* ClassName() const override { return "TComStringEmpfangen"; }
    QString Praefix() const override { return QStringLiteral("$CR"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("COM"); }
};
