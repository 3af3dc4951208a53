#pragma once
// Three USB cards of one maker, each on the maker's library loaded from the program folder: the
// relay card REL8HC-IN8-USB (8 relays, 8 inputs), the IN32-OUT32 card and the OUT8-IN8-AD4-DA
// card (8 outputs, 8 inputs and a PCF8591 converter with four analogue inputs and one analogue
// output on the card's I2C bus). A card is chosen by the card number 0..31 set on it; before
// every run the program finds the device index under which the library sees that card. Each
// port talks to its card at most once per 100 ms.
//
// Without the library, or with the card not found, the ports do nothing and nothing is said
// (the component's hint and the dialog say that the library is missing).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "hardware/framework/IoPorts.h"

class HtLibrary;

// The device index of a card that was not found.
inline constexpr uint8_t kHtNotFound = 255;

// What the ports of the three cards share: the device index and the 100 ms pacing.
struct HtPacing {
    uint8_t device = kHtNotFound;
    uint32_t stamp = 0;
    // True when the port runs, more than 100 ms passed since the last exchange (the stamp then
    // moves to now) and the card was found.
    bool Due(const TIOPort& port);
};

// A port of digital outputs whose exchange with the card returns the card's input byte.
class THtByteOutPort : public TDOutPort {
public:
    THtByteOutPort(const char* className, HtLibrary& library, const QString& pinText, const char* idPrefix);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    HtPacing pacing;
    // What the card answered last.
    uint8_t inputByte = 0;

private:
    const char* className_;
    HtLibrary& library_;
};

// A port of digital inputs showing the byte its output port received last.
class THtByteInPort : public TDInPort {
public:
    THtByteInPort(const char* className, const THtByteOutPort& source, const QString& pinText);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
    const THtByteOutPort& source_;
};

class THT_USB_32In32OutDOutPort : public TDOutPort {
public:
    THT_USB_32In32OutDOutPort();
    const char* ClassName() const override { return "THT_USB_32In32OutDOutPort"; }
    void MachEsJetzt() override;
    HtPacing pacing;
};

class THT_USB_32In32OutDInPort : public TDInPort {
public:
    THT_USB_32In32OutDInPort();
    const char* ClassName() const override { return "THT_USB_32In32OutDInPort"; }
    void MachEsJetzt() override;
    HtPacing pacing;
};

class THT_USB_8841AInPort : public TIOPort {
public:
    THT_USB_8841AInPort();
    const char* ClassName() const override { return "THT_USB_8841AInPort"; }
    void MachEsJetzt() override;
    // Stores the input mode (0..3) and makes its pins anew.
    void setMode(int mode);
    // The mode of pins read from a record, which stay as they are.
    void storeMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    static int PinCount(int mode);
    static const QStringList& ModeList();
    HtPacing pacing;
    // The converter's control byte, sent with the analogue output.
    uint8_t controlByte = 0x44;

private:
    int mode_ = 0;
};

class THT_USB_8841AOutPort : public TIOPort {
public:
    explicit THT_USB_8841AOutPort(const THT_USB_8841AInPort& inputs);
    const char* ClassName() const override { return "THT_USB_8841AOutPort"; }
    void MachEsJetzt() override;
    HtPacing pacing;

private:
    const THT_USB_8841AInPort& inputs_;
};

// What the three cards share: the card search before a run, the device opened at the start,
// the card-number row and the "Device" key.
class THygrosensUsbCard : public TIOInterface {
public:
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    // Loads the library and finds the card; not found (or no library): 255.
    void rescanDevices() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    uint8_t device() const { return device_; }

protected:
    THygrosensUsbCard(HtLibrary& library, bool closeAtStop);
    // Each port's pacing, for the device index and the stamps.
    virtual std::vector<HtPacing*> pacings() = 0;
    // Before the ports start, with the device known.
    virtual void startCard() {}

    HtLibrary& library_;
    int cardEdit_ = 0;

private:
    bool closeAtStop_;
    uint8_t device_ = kHtNotFound;
};

class THT_USB_REL : public THygrosensUsbCard {
public:
    THT_USB_REL();
    const char* ClassName() const override { return "THT_USB_REL"; }
    QString Praefix() const override { return QStringLiteral("USBREL-"); }
    QString BiboName() const override { return QStringLiteral("HYGROSENS\rREL8HC-IN8-USB"); }
    QString Beschriftung() const override { return QStringLiteral("REL8HC-IN8-USB"); }
    void readFromStream(ValueReader& reader) override;

protected:
    std::vector<HtPacing*> pacings() override;

private:
    THtByteOutPort* relays_;
};

class THT_USB_32In32Out : public THygrosensUsbCard {
public:
    THT_USB_32In32Out();
    const char* ClassName() const override { return "THT_USB_32In32Out"; }
    QString Praefix() const override { return QStringLiteral("USB32-"); }
    QString BiboName() const override { return QStringLiteral("HYGROSENS\rIN32-OUT32"); }
    QString Beschriftung() const override { return QStringLiteral("HYGROSENS USB IN32-OUT32"); }
    // One port per step, outputs and inputs in turn.
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;

protected:
    std::vector<HtPacing*> pacings() override;
    void startCard() override;

private:
    THT_USB_32In32OutDOutPort* outputs_;
    THT_USB_32In32OutDInPort* inputs_;
    bool outputsNext_ = true;
};

class THT_USB_8841 : public THygrosensUsbCard {
public:
    THT_USB_8841();
    const char* ClassName() const override { return "THT_USB_8841"; }
    QString Praefix() const override { return QStringLiteral("HSADDA-"); }
    QString BiboName() const override { return QStringLiteral("HYGROSENS\rOUT8-IN8-AD4-DA"); }
    QString Beschriftung() const override { return QStringLiteral("HYGROSENS OUT8-IN8-AD4-DA"); }
    void getKonfigData() override;
    void applyKonfig() override;
    // The interface record and the input mode.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // The mode combo changed: a new mode's pins at once, shown in the pin editor.
    void ModusChange();
    THT_USB_8841AInPort& analogueInputs() const { return *analogueIn_; }

protected:
    std::vector<HtPacing*> pacings() override;
    void startCard() override;

private:
    THtByteOutPort* digitalOut_;
    THT_USB_8841AInPort* analogueIn_;
    THT_USB_8841AOutPort* analogueOut_;
    int modeEdit_ = 0;
};
