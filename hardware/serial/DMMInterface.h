#pragma once
// The hardware interface through which a circuit reads a measuring instrument on a serial
// port. The user picks a model by name; the name selects a protocol code, the code a meter
// class, and that meter opens its own port on the interface's COM number while the simulation
// runs. The one port has a pin per measuring channel and a last pin "Error". Two variants offer
// hand-held instruments of another maker and a balance with their own model lists.
#include <memory>

#include "hardware/framework/SerialInterface.h"
#include "hardware/serial/Multimeter.h"

// A model of a meter list and its protocol code.
struct MeterModel {
    const char* name;
    uint8_t code;
};

// The code of the entry of `models` named `meterName` exactly (letter case counts); `otherwise`
// for a name not in the list.
uint8_t CodeInMeterList(const std::vector<MeterModel>& models, const QString& meterName, uint8_t otherwise);
// The names of `models` in list order.
void NamesOfMeterList(const std::vector<MeterModel>& models, QStringList& names);

// The pins of a meter's channel port anew: one output per channel of `meter` (description =
// channel name, id = short name, range 0..5, editable), then "Error"/"ERR".
void BuildMeterPins(TIOPort& port, const TMultimeter* meter);
// Output pin n of such a port: channel n + 1, the last pin 5.0 unless data arrives; 0 outside
// the pins.
Extended MeterPinValue(const TIOPort& port, const TMultimeter* meter, int n);
// Every value is as fresh as the step that reads it; 0 outside the pins.
int64_t MeterPinTimeStamp(const TIOPort& port, int n);

// The port of the channels: one output pin per channel of its meter, then "Error"/"ERR".
class TDMMInPort : public TSerialPort {
public:
    const char* ClassName() const override { return "TDMMInPort"; }
    // Pins anew from the meter: description = channel name, id = short name, range 0..5,
    // editable.
    void buildPins();
    // Channel N + 1; the last pin 5.0 unless data arrives; 0 outside the pins.
    Extended getOutputValue(int n) const override;
    // Every value is as fresh as the step that reads it; 0 outside the pins.
    int64_t getOutputTimeStamp(int n) const override;

    std::unique_ptr<TSerialMultimeter> meter;
};

class TDMMInterface : public TSerialInterface {
public:
    TDMMInterface();
    ~TDMMInterface() override;
    const char* ClassName() const override { return "TDMMInterface"; }

    // The protocol code of the list entry whose name equals `meterName` exactly (letter case
    // counts); 0 for a name not in the list.
    virtual uint8_t MeterCodeOfName(const QString& meterName) const;
    // The names of the model list in list order.
    virtual void FillMeterList(QStringList& names) const;
    // A new meter of the class of `code`, set up for that code; a code without a class gives a
    // plain meter of one channel that reads 0.
    static std::unique_ptr<TSerialMultimeter> CreateMeter(int code);
    // Takes the meter of `code`: the old one closes and goes, the pins follow the new one.
    void selectMeter(int code);

    QString Praefix() const override { return QStringLiteral("DMM"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("DMM"); }

    // Binds the ports; while running the meter (re)opens its port on the COM number.
    void applyAddress() override;
    // The meter keeps its values: nothing to reset.
    void resetPins() override {}
    void getKonfigData() override;
    void applyKonfig() override;
    // Only the meter's own port talks to the device: the shared port of the COM number is
    // never opened for it (both would take bytes from the same device).
    void SimStart() override;
    void SimStop() override;
    // The interface record, then the protocol code and the COM number; reading takes the
    // code from the stored model name.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    TDMMInPort& channelPort() const { return *channelPort_; }
    TSerialMultimeter& meter() const { return *channelPort_->meter; }

    QStringList meterNames;
    // The names as the dialog shows them, sorted; made at the first configuration.
    QStringList sortedNames;
    int chosenIndex = 0;
    uint8_t protocolCode = 0;

protected:
    // The caption of the configuration dialog.
    virtual QString KonfigCaption() const { return BiboName(); }
    // The meter of the current code anew: the old one closed and freed, the pins rebuilt, and
    // while running the new one started.
    void recreateMeter();

private:
    TDMMInPort* channelPort_ = nullptr;
};

// Hand-held humidity, wind, temperature, pressure, sound and pH instruments.
class THygrotecInterface : public TDMMInterface {
public:
    THygrotecInterface();
    const char* ClassName() const override { return "THygrotecInterface"; }
    // 10 for a name not in its list.
    uint8_t MeterCodeOfName(const QString& meterName) const override;
    void FillMeterList(QStringList& names) const override;
    QString Praefix() const override { return QStringLiteral("HYG"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("HYG"); }

protected:
    QString KonfigCaption() const override { return QStringLiteral("Hygrosens"); }
};

// A balance printing its weight.
class TSartoriusInterface : public TDMMInterface {
public:
    TSartoriusInterface();
    const char* ClassName() const override { return "TSartoriusInterface"; }
    // 12 for any name.
    uint8_t MeterCodeOfName(const QString& meterName) const override;
    void FillMeterList(QStringList& names) const override;
    QString Praefix() const override { return QStringLiteral("SAR"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("SAR"); }

protected:
    QString KonfigCaption() const override { return QStringLiteral("Sartorius"); }
};

// The model lists in list order.
const std::vector<MeterModel>& DmmMeterModels();
const std::vector<MeterModel>& HygrotecMeterModels();
