#pragma once
// The plug-in cards of one maker, each reached through the maker's library for its card family
// and chosen by the board number in the maker's numbering (the interface's address): the
// ME-4600 multifunction card (analogue inputs with a range, polarity and mode per channel, four
// analogue outputs, four 8-bit ports), the ME-630 relay card, the ME-94/95/96 digital cards and
// the single-port interfaces of the ME-1400, ME-8100 and ME-1000.
//
// Making an interface or reading its record loads nothing: a library is loaded at the first
// start or configuration, which the user confirms first for a project (DescribeActiveContent).
// Without its library (or with one lacking an entry the card calls) a card stays idle and says
// so at every start.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

class VendorLibrary;

class TProp;

// What a card family knows of its library: loaded on demand, ready with every entry the family
// calls, and the file a start loads.
class MeLibrary {
public:
    virtual ~MeLibrary() = default;
    virtual bool Load() = 0;
    // Loaded with every entry the family calls.
    virtual bool Ready() const = 0;
    // The driver-missing state, answered without loading.
    virtual bool Missing() const = 0;
    virtual void DescribeLoad(ActiveContent& out) const = 0;
    virtual const VendorLibrary& Library() const = 0;
};

// The cards' libraries, bound once per process.
MeLibrary& ME4000Binding();
MeLibrary& ME630Binding();
MeLibrary& ME9xBinding();
MeLibrary& ME1400Binding();
MeLibrary& ME8100Binding();
MeLibrary& ME1000Binding();

// What every card of the family shares: the library check with its message, the start that
// loads the library first and reports it missing, the configuration that needs the library.
class TMECard : public TIOInterface {
public:
    // Loads the library when needed; false, after the driver-missing message titled with the
    // card's caption, when it is not there or lacks an entry the card calls.
    bool checkDriver();
    bool driverMissing() const override { return library_.Missing(); }
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override { library_.DescribeLoad(out); }
    // Without the library no dialog opens (a cancel), except where a card opens it anyway.
    int showKonfig() override;
    void SimStart() override;

protected:
    TMECard(MeLibrary& library, const QString& missingCaption, bool dialogWithoutLibrary = false);
    bool ready() const { return library_.Ready(); }
    // After the ports started, with the library ready.
    virtual void startCard() {}
    // The card list "Karte #1".."Karte #32" (board 0 is the first entry).
    static const QStringList& CardList();
    static const QStringList& DirectionList();

    MeLibrary& library_;

private:
    QString missingCaption_;
    bool dialogWithoutLibrary_;
};

// ---------------------------------------------------------------- ME-4600

class TME4600AInPort : public TAInPort {
public:
    TME4600AInPort();
    const char* ClassName() const override { return "TME4600AInPort"; }
    // One sample per channel, each followed by a 5 ms wait.
    void MachEsJetzt() override;
    // The library's range and mode codes of each channel from its settings.
    void SimStart() override;
    void readFromStream(ValueReader& reader) override;
    // Frees or appends channels; new ones at 2.5 V, unipolar, single-ended.
    void setChannelCount(int n);
};

class TME4600AOutPort : public TAOutPort {
public:
    TME4600AOutPort();
    const char* ClassName() const override { return "TME4600AOutPort"; }
    // Each output limited to +/- 10 V on its pin and written when that limited value changed.
    void MachEsJetzt() override;
    // The first step writes every output.
    void SimStart() override;
    void readFromStream(ValueReader& reader) override;
};

class TME4600DPort : public TIOPort {
public:
    explicit TME4600DPort(char letter);
    const char* ClassName() const override { return "TME4600DPort"; }
    void MachEsJetzt() override;
    // The port's direction to the card.
    void SimStart() override;
    // Port record and the direction.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void setLetter(char letter);
    // 0 input, 1 output: the pins' direction and the port's name follow.
    void setDirection(int direction);
    int direction() const { return direction_; }

private:
    char letter_ = 'A';
    int direction_ = 0;
    int number_ = 0;
    // Kept from run to run: an unchanged pattern is not written again after a restart.
    uint16_t lastByte_ = 0;
};

class TME4600 : public TMECard {
public:
    TME4600();
    const char* ClassName() const override { return "TME4600"; }
    QString Praefix() const override { return QStringLiteral("ME4600-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\rME-4600"); }
    QString Beschriftung() const override { return QStringLiteral("ME-4600"); }
    void getKonfigData() override;
    void applyKonfig() override;
    // 1..32 channels, the flat list rebuilt.
    void setChannelCount(int n);
    int channelCount() const;
    // The dialog's channel count and directions shown in the pin editor at once.
    void KonfigChange();
    TME4600DPort& digitalPort(int i) { return *digital_[size_t(i)]; }

    // The pin editor's label for an analogue input pin: "10 Volt, bipolar, single-ended".
    static QString RangeLabel(const TPin& pin);
    // The channel dialog of an analogue input pin; false for other pins.
    static bool configurePin(TPin& pin);

private:
    TME4600AInPort* analogueIn_ = nullptr;
    std::array<TME4600DPort*, 4> digital_{};
    int cardEdit_ = 0;
    int channelEdit_ = 4;
    std::array<int, 4> directionEdit_{};
};

// ---------------------------------------------------------------- ME-630

class TME630Relais : public TDOutPort {
public:
    TME630Relais();
    const char* ClassName() const override { return "TME630Relais"; }
    // The relay word read back and written only when it differs; then 50 ms.
    void MachEsJetzt() override;
};

class TME630InPort : public TDInPort {
public:
    // `opto`: the opto-coupled inputs, else the TTL inputs.
    explicit TME630InPort(bool opto);
    const char* ClassName() const override { return opto_ ? "TME630OptoIn" : "TME630TTLIn"; }
    void MachEsJetzt() override;

private:
    bool opto_;
};

class TME630 : public TMECard {
public:
    TME630();
    const char* ClassName() const override { return "TME630"; }
    QString Praefix() const override { return QStringLiteral("ME630-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\rME-630"); }
    QString Beschriftung() const override { return QStringLiteral("ME-630"); }
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

private:
    int boardEdit_ = 0;
};

// ---------------------------------------------------------------- ME-94, ME-95, ME-96

// 0 ME-94, 1 ME-95, 2 ME-96.
enum class ME9xType : uint8_t { ME94 = 0, ME95 = 1, ME96 = 2 };

class TME9xDIOPort : public TIOPort {
public:
    TME9xDIOPort(const char* className, ME9xType type, char letter, bool input);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    // The first step of a run writes.
    void SimStart() override;

private:
    const char* className_;
    ME9xType type_;
    char letter_;
    int lastByte_ = -1;
};

class TME9x : public TMECard {
public:
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
    QString Praefix() const override;
    QString BiboName() const override;
    QString Beschriftung() const override;
    ME9xType type() const { return type_; }

protected:
    explicit TME9x(ME9xType type);
    // Interrupts off (ME-94, ME-96).
    void startCard() override;

private:
    ME9xType type_;
    int cardEdit_ = 0;
};

class TME94 : public TME9x {
public:
    TME94() : TME9x(ME9xType::ME94) {}
    const char* ClassName() const override { return "TME94"; }
};
class TME95 : public TME9x {
public:
    TME95() : TME9x(ME9xType::ME95) {}
    const char* ClassName() const override { return "TME95"; }
};
class TME96 : public TME9x {
public:
    TME96() : TME9x(ME9xType::ME96) {}
    const char* ClassName() const override { return "TME96"; }
};

// ---------------------------------------------------------------- single-port cards

// What the ports of the ME-1400, ME-8100 and ME-1000 share: a letter that names the port and
// makes its pins, kept in the record after the port record as a one-character text.
class TMESinglePort : public TIOPort {
public:
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // Stores the letter, names the port and makes its pins anew in the present direction.
    void setLetter(char letter);
    char letter() const { return letter_; }
    // The port's number on the card.
    virtual int number() const = 0;
    // The letters the card has.
    virtual QString letters() const = 0;

protected:
    TMESinglePort(const char* className, QString prefix, int bits);
    // The pins the letter and direction give: data pins, and the ME-8100's "Output enable".
    virtual size_t pinCount() const { return size_t(bits_); }
    virtual void makeExtraPins() {}
    // Fields after the letter (the ME-8100's mode).
    virtual void writeExtra(ValueWriter&) const {}
    virtual void readExtra(ValueReader&) {}

    const char* className_;
    QString prefix_;
    int bits_;
    char letter_ = 'A';
};

class TME1400DIOPort : public TMESinglePort {
public:
    TME1400DIOPort();
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    void SimStart() override;
    int number() const override;
    QString letters() const override { return QStringLiteral("ABCDEF"); }

private:
    int lastByte_ = -1;
};

class TME8100DIOPort : public TMESinglePort {
public:
    TME8100DIOPort();
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    void SimStart() override;
    int number() const override { return letter_ == 'B' ? 1 : 0; }
    QString letters() const override { return QStringLiteral("AB"); }
    // 0 sink, 1 source.
    int mode = 0;

protected:
    size_t pinCount() const override { return size_t(bits_) + (isInputPort ? 0 : 1); }
    void makeExtraPins() override;
    void writeExtra(ValueWriter& writer) const override;
    void readExtra(ValueReader& reader) override;

private:
    int64_t lastWord_ = -1;
    // The "Output enable" level last acted on; low at first, kept from run to run.
    bool lastEnable_ = false;
};

class TME1000DIOPort : public TMESinglePort {
public:
    TME1000DIOPort();
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    void SimStart() override;
    int number() const override { return letter_ - 'A'; }
    QString letters() const override { return QStringLiteral("ABCD"); }

private:
    // 0 at first and kept from run to run.
    uint32_t lastWord_ = 0;
};

class TMESinglePortCard : public TMECard {
public:
    void getKonfigData() override;
    void applyKonfig() override;
    TMESinglePort& port() const { return *port_; }

protected:
    TMESinglePortCard(MeLibrary& library, std::unique_ptr<TMESinglePort> port);
    // The "Port" combo changed: the letter at once, the pin editor shows the new pins.
    virtual void KonfigChange();
    // Rows after the direction (the ME-8100's mode).
    virtual void addRows(PropertyPage&) {}
    virtual void applyRows() {}

    TMESinglePort* port_;
    int cardEdit_ = 0;
    int letterEdit_ = 0;
    int directionEdit_ = 0;
};

class TME1400 : public TMESinglePortCard {
public:
    TME1400();
    const char* ClassName() const override { return "TME1400"; }
    QString Praefix() const override { return QStringLiteral("ME1400-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\rME-1400 Port"); }
    QString Beschriftung() const override { return QStringLiteral("ME-1400"); }
};

class TME8100 : public TMESinglePortCard {
public:
    TME8100();
    const char* ClassName() const override { return "TME8100"; }
    QString Praefix() const override { return QStringLiteral("ME8100-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\rME-8100 Port"); }
    QString Beschriftung() const override { return QStringLiteral("ME-8100"); }

protected:
    // Also the direction combo: the "Modus" row only for an output, the dialog fitted again.
    void KonfigChange() override;
    void addRows(PropertyPage& page) override;
    void applyRows() override;

private:
    int modeEdit_ = 0;
};

class TME1000 : public TMESinglePortCard {
public:
    TME1000();
    const char* ClassName() const override { return "TME1000"; }
    QString Praefix() const override { return QStringLiteral("ME1000-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\rME-1000 Port"); }
    QString Beschriftung() const override { return QStringLiteral("ME-1000"); }
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
};
