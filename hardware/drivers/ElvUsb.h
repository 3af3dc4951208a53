#pragma once
// The two USB modules with an FTDI USB-to-serial chip that the program drives through the chip
// maker's D2XX library: the digital I/O module UIO88 (8 outputs, 8 inputs) and the 8-channel
// A/D converter UAD 8. Both talk to their module in short frames from STX (02h) to ETX (03h).
// The library is loaded at the start or the configuration, never when an interface is made or
// read, and stays loaded until the program ends; without it the module stays idle and the
// user is told.
#include <QByteArray>
#include <QStringList>

#include "hardware/framework/IoPorts.h"

class TUIO88DOutPort : public TDOutPort {
public:
    TUIO88DOutPort();
    const char* ClassName() const override { return "TUIO88DOutPort"; }
    // Writes the outputs when they changed, then waits 10 ms either way.
    void MachEsJetzt() override;

    void* handle = nullptr;
    // What the module has; 0 at first, kept across runs, so outputs all low at the first step
    // send nothing.
    uint8_t lastByte = 0;
};

class TUIO88DInPort : public TDInPort {
public:
    TUIO88DInPort();
    const char* ClassName() const override { return "TUIO88DInPort"; }
    void SimStart() override;
    // Asks for the inputs (then waits 10 ms), or reads one byte of the answer.
    void MachEsJetzt() override;

    void* handle = nullptr;
    QByteArray receiveText;
    bool requestPending = false;
};

class TUIO88 : public TIOInterface {
public:
    TUIO88();
    const char* ClassName() const override { return "TUIO88"; }
    QString Praefix() const override { return QStringLiteral("UIO88-"); }
    QString BiboName() const override { return QStringLiteral("ELV-UIO88"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-UIO88"); }

    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The serial numbers of the modules connected, found by their description.
    void Scan();
    const QStringList& SerialNumbers() const { return serialNumbers_; }

    // The module opened by its serial number, so that the same one is found again when the
    // devices are numbered otherwise.
    QString preferredSerialNo;

private:
    TUIO88DOutPort& Outputs() const;
    TUIO88DInPort& Inputs() const;
    void SetHandle(void* handle);

    QStringList serialNumbers_;
    void* handle_ = nullptr;
    // Which port's turn it is: the input port's first.
    bool outputsNext_ = false;
    QStringList deviceList_;
    // The library answered at this run's start with every entry the module calls.
    bool ready_ = false;
};

class TUAD8AINPort : public TIOPort {
public:
    TUAD8AINPort();
    const char* ClassName() const override { return "TUAD8AINPort"; }
};

class TUAD8 : public TIOInterface {
public:
    TUAD8();
    const char* ClassName() const override { return "TUAD8"; }
    QString Praefix() const override { return QStringLiteral("UAD8-"); }
    QString BiboName() const override { return QStringLiteral("ELV-UAD 8"); }
    QString Beschriftung() const override { return QStringLiteral("ELV-UAD 8"); }

    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void SimStop() override;
    // One request, or the reply read: at most 90 bytes a step, one channel per reply.
    void MachEsJetzt() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The channel asked for next (1..8).
    int Channel() const { return channel_; }
    bool Opened() const { return opened_; }

private:
    void* handle_ = nullptr;
    bool opened_ = false;
    bool requestPending_ = false;
    QByteArray receiveText_;
    int channel_ = 1;
    QStringList deviceList_;
};
