#pragma once
// The PMD line of USB measurement modules: PMD-1008, PMD-1208LS, PMD-1208FS, PMD-1408FS,
// PMD-1608FS and PMD-1024, reached through the vendor's measurement library by the board number
// its set-up program gave the module (the interface's address). Analogue inputs and outputs,
// digital lines and ports and the event counter are pins of the hardware component.
//
// Creating an interface or reading its record sends nothing to a board: another interface may
// be driving that board in a running circuit. The module configuration (input mode, port and
// line directions) goes out at every simulation start and on OK of the configuration.
#include <QString>
#include <array>
#include <vector>

#include "hardware/drivers/UniversalLibrary.h"
#include "hardware/framework/IoPorts.h"

class PropertyPage;

// Ports A, B and C of the modules that have them: eight lines, input by default. Port C is
// written and read as two nibbles.
class TPMDDigitalPort : public TIOPort {
public:
    TPMDDigitalPort(const char* className, char letter);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    // The last words written are complemented, so that the first step of a run writes.
    void SimStart() override;
    // The port's direction to the board (port C: both nibbles).
    void applyDirection();

private:
    const char* className_;
    int code_;
    bool nibbles_;
    uint16_t lastWord_ = 0;
    uint16_t lastHigh_ = 0;
    uint16_t lastLow_ = 0;
};

// "/RES": a falling level resets counter 1.
class TPMDControlPort : public TIOPort {
public:
    explicit TPMDControlPort(const char* className);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    // A pin low at the start does not reset: the first reset needs a rise and a fall.
    void SimStart() override;

private:
    const char* className_;
    bool lastLow_ = true;
};

// "CNT": counter 1.
class TPMDCounterPort : public TIOPort {
public:
    explicit TPMDCounterPort(const char* className);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
};

// Analogue inputs of the PMD-1008 and the PMD-1208 family: eight single-ended channels at
// +/- 10 V, or four differential ones, each with its own range.
class TPMDAInPort : public TIOPort {
public:
    // `engineeringUnits`: the library converts the count into volts (PMD-1208 family); otherwise
    // the count goes through the pin's raw range.
    TPMDAInPort(const char* className, bool engineeringUnits);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;
    // Makes the pins of the mode anew (every range back to +/- 10 V) unless the port has them.
    void SetDiffInputs(bool differential);
    bool differential() const { return differential_; }

private:
    const char* className_;
    bool engineeringUnits_;
    bool differential_ = false;
};

// Analogue outputs 0..5 V, written every step.
class TPMDAOutPort : public TIOPort {
public:
    enum class Kind { Counts1008, Volts1208LS, Volts1208FS };
    TPMDAOutPort(const char* className, Kind kind);
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override;

private:
    const char* className_;
    Kind kind_;
};

// The range codes of the range list "+/- 20.0 V" .. "+/- 1.00 V", and the list.
extern const std::array<int, 8> kPmdRangeCodes;
const QStringList& PmdRangeNames();

// What the modules and the RedLab TEMP module share: the board number in the address, the
// check of the library, the "Device" key, the board row of the configuration and the start.
class TPMDModule : public TIOInterface {
public:
    // Loads the library when needed; false, after the driver-missing message with the
    // interface's name, when it is not there or lacks an entry the module calls.
    bool checkDriver();
    bool driverMissing() const override;
    QString driverMissingText() const override;
    // A start loads the measurement library: the user confirms it before a project first runs.
    void DescribeActiveContent(ActiveContent& out) const override;
    // The driver check first: without the library no dialog opens (a cancel).
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The module configuration sent to the board (when the library is there), with the pins
    // and the flat list set up for it: the analogue input mode and the port directions.
    virtual void applyModuleConfig();
    // The pin dialog of the pin editor for `pin`; false when the module has none for it.
    virtual bool configurePin(TPin& pin);

    // PMD-1008 and PMD-1208 family: the analogue inputs' mode, with the pins and the flat list
    // made for it; nothing is sent.
    void setDifferential(bool differential);
    bool differential() const { return differential_; }

protected:
    explicit TPMDModule(std::vector<ul::Entry> needed);
    // Ports in step order; filled by the module's constructor.
    std::vector<TIOPort*> stepOrder_;
    // The analogue input port with the mode switch, and the 8-bit ports with direction rows.
    TPMDAInPort* switchable_ = nullptr;
    std::vector<TPMDDigitalPort*> digitalPorts_;
    // Whether the pin editor's configure button opens the module's pin dialog.
    bool hasPinDialog_ = true;
    // Set at start: the library and every entry the module calls are there.
    bool ready_ = false;
    // The pins as the module configuration wants them, and the flat list; nothing is sent.
    virtual void setupPins();
    // The library is loaded with every entry the module calls.
    bool libraryReady() const;

private:
    void ModusChange(int index);

    std::vector<ul::Entry> needed_;
    bool differential_ = false;
    int boardEdit_ = 0;
    int modeEdit_ = 0;
    std::array<int, 3> directionEdit_{};
};

class TPMD1008 : public TPMDModule {
public:
    TPMD1008();
    const char* ClassName() const override { return "TPMD1008"; }
    QString Praefix() const override;
    QString BiboName() const override { return QStringLiteral("Meilhaus\rPMD-1008"); }
    QString Beschriftung() const override { return QStringLiteral("PMD-1008"); }
    // One PMD-1008 exchange at a time in the whole program, also from the steps a wait runs.
    void MachEsJetzt() override;
};

class TPMD1208LS : public TPMDModule {
public:
    TPMD1208LS();
    const char* ClassName() const override { return "TPMD1208LS"; }
    QString Praefix() const override { return QStringLiteral("1208LS-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\r") + name; }
    QString Beschriftung() const override { return name; }

protected:
    TPMD1208LS(const char* modelName, TPMDAOutPort::Kind outputs);
};

class TPMD1208FS : public TPMD1208LS {
public:
    TPMD1208FS();
    const char* ClassName() const override { return "TPMD1208FS"; }
    QString Praefix() const override { return QStringLiteral("1208FS-"); }

protected:
    explicit TPMD1208FS(const char* modelName);
};

class TPMD1408FS : public TPMD1208FS {
public:
    TPMD1408FS();
    const char* ClassName() const override { return "TPMD1408FS"; }
    QString Praefix() const override { return QStringLiteral("1408FS-"); }
};

// Eight digital lines, each an input or an output by its pin's direction (inputs at first); a
// pin dialog sets the direction, which reaches the board with the next module configuration.
class TPMDLinePort : public TIOPort {
public:
    TPMDLinePort(const char* className, const QString& portName, const QString& pinPrefix, const QString& idPrefix);
    const char* ClassName() const override { return className_; }
    // Every line's direction to the board.
    void sendDirections();

protected:
    // An input line's level from the board into its pin.
    void readLine(size_t bit);

private:
    const char* className_;
};

// The PMD-1608FS writes its output lines every step.
class TPMD1608_DPort : public TPMDLinePort {
public:
    TPMD1608_DPort();
    void MachEsJetzt() override;
};

class TPMD1608_AInPort : public TIOPort {
public:
    TPMD1608_AInPort();
    const char* ClassName() const override { return "TPMD1608_AInPort"; }
    void MachEsJetzt() override;
};

class TPMD1608 : public TPMDModule {
public:
    TPMD1608();
    const char* ClassName() const override { return "TPMD1608"; }
    QString Praefix() const override { return QStringLiteral("1608FS-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\r") + name; }
    QString Beschriftung() const override { return name; }
    void applyModuleConfig() override;
    bool configurePin(TPin& pin) override;

private:
    TPMD1608_DPort* digital_ = nullptr;
};

class TPMD1024 : public TPMDModule {
public:
    TPMD1024();
    const char* ClassName() const override { return "TPMD1024"; }
    QString Praefix() const override { return QStringLiteral("1024-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\r") + name; }
    QString Beschriftung() const override { return name; }
};
