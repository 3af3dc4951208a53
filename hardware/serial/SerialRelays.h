#pragma once
// A chain of serial eight-relay cards cascaded on one COM port: one port of eight relay inputs
// per card; a card's four-byte frame goes out whenever its pattern changes.
#include "hardware/framework/SerialInterface.h"

inline constexpr int kMaxRelayCards = 60;

class TSerRelais;

class TSerRelaisOutPort : public TSerialPort {
public:
    const char* ClassName() const override { return "TSerRelaisOutPort"; }
    // Names the port and makes the eight pins of card `card`.
    void SetCard(int card);
    void MachEsJetzt() override;

    uint8_t card = 1;
    // The pattern the card has; it survives a stop and start.
    uint8_t lastPattern = 0;
    // The chain the card belongs to; its line carries the frames of every card.
    TSerRelais* chain = nullptr;
};

class TSerRelais : public TSerialInterface {
public:
    TSerRelais();
    const char* ClassName() const override { return "TSerRelais"; }
    QString Praefix() const override { return QStringLiteral("SREL"); }
    QString BiboName() const override;
    QString Beschriftung() const override;

    // 1..60 cards; new ports for all of them.
    void SetKartenAnz(int n);
    int KartenAnz() const { return kartenAnz_; }

    void closePort() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;

    // Sends `frame` after the rest of a frame cut short earlier; whatever of it the line does
    // not take now is kept to go first next time. False while bytes are left.
    bool SendFrame(const std::array<uint8_t, 4>& frame, int& sentOfFrame);
    // Sends what is left of a frame cut short; true when nothing is left.
    bool SendRest();
    // The bytes of a frame that a write time-out cut part-way. The cards read the line as a
    // stream of four-byte frames: they must get these before anything else, or every later
    // frame would be read out of step.
    const QByteArray& Unsent() const { return unsent_; }

private:
    int kartenAnz_ = 1;
    QByteArray unsent_;
    int kartenEdit_ = 1;
};

// The frame of a command to a card: command, address, data and the XOR of the three.
std::array<uint8_t, 4> RelayFrame(uint8_t command, uint8_t address, uint8_t data);
