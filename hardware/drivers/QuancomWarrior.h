#pragma once
// Two small USB devices on their makers' libraries: the 8-relay cards USBREL8 and USBREL8LC
// (`TQuancom_USBREL8`) and the IO-Warrior 24 and 40 chips (`TWarrior`), the latter offered as
// four 8-bit write ports and four 8-bit read ports.
//
// Making an interface or reading its record loads nothing: a library is loaded at the first
// configuration or start, which the user confirms first for a project.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

// ---------------------------------------------------------------- relay cards

class TQuancom_USBREL8_DOutPort : public TDOutPort {
public:
    TQuancom_USBREL8_DOutPort();
    const char* ClassName() const override { return "TQuancom_USBREL8_DOutPort"; }
    // The relay byte, written when it changed, then 10 ms.
    void MachEsJetzt() override;
    // With an open card every relay drops at once.
    void resetPins() override;
    int32_t handle = 0;
    // 0 at first and kept from run to run.
    uint16_t lastWord = 0;

private:
    bool write();
};

class TQuancom_USBREL8 : public TIOInterface {
public:
    TQuancom_USBREL8();
    const char* ClassName() const override { return "TQuancom_USBREL8"; }
    QString Praefix() const override { return QStringLiteral("QREL"); }
    QString BiboName() const override { return QStringLiteral("Quancom\rUSBREL8(LC)"); }
    QString Beschriftung() const override { return QStringLiteral("Quancom USBREL8"); }
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    // Loads the library when needed; false after the card maker's own warning.
    bool CheckDriver();
    // Without the library the warning in place of the dialog (a cancel).
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    // The relays drop, before any card is closed.
    void switchOutputsOff() override;
    // The relays drop (unless they did already) before the card is closed.
    void SimStop() override;
    // The record's address field carries the card type in its high byte.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The card maker's own first lines of the warning shown when the library is missing, in the
    // language in use; the warning adds why the library is missing.
    static QString MissingText();
    // 0 "USBREL8", 1 "USBREL8LC".
    int cardType = 0;
    TQuancom_USBREL8_DOutPort& port() const { return *port_; }

private:
    TQuancom_USBREL8_DOutPort* port_ = nullptr;
    int32_t handle_ = 0;
    int typeEdit_ = 0;
};

// ---------------------------------------------------------------- IO-Warrior

class TWarriorDIOPort : public TIOPort {
public:
    TWarriorDIOPort(int digit, bool write);
    const char* ClassName() const override { return "TWarriorDIOPort"; }
    // Names the port and makes its eight pins.
    void SetLetter(int digit, bool write);
};

class TWarrior : public TIOInterface {
public:
    TWarrior();
    const char* ClassName() const override { return "TWarrior"; }
    QString Praefix() const override { return QStringLiteral("IOW-"); }
    QString BiboName() const override { return QStringLiteral("IO-Warrior 24/40"); }
    QString Beschriftung() const override { return QStringLiteral("IO-Warrior"); }
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    // Loads the library when needed; false after the driver-missing message.
    bool CheckDriver();
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    // The output report when it changed, the inputs read, then 10 ms.
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    uint16_t productId() const { return productId_; }

private:
    void* device_ = nullptr;
    uint16_t productId_ = 0;
    uint64_t lastWritten_ = ~uint64_t(0);
    std::array<TWarriorDIOPort*, 8> ports_{};
    QStringList devices_;
};
