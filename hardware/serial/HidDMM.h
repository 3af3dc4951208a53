#pragma once
// The hardware interface through which a circuit reads a multimeter attached through a USB-HID
// device: a meter with its own USB interface, or a meter of the VC 8x0 or VC 9x0 series on its
// USB cable. The user picks the model by name and the device from the HID devices present; the
// name selects the decoder, which polls the open device every 200 ms. The one port has a pin
// per measuring channel and a last pin "Error".
#include <memory>

#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/HidInterface.h"

// The port of the channels: one output pin per channel of its decoder, then "Error"/"ERR".
class THIDDMMInPort : public THIDPort {
public:
    const char* ClassName() const override { return "THIDDMMInPort"; }
    // Pins anew from the decoder.
    void buildPins();
    Extended getOutputValue(int n) const override;
    int64_t getOutputTimeStamp(int n) const override;
    // The decoder polls the device from now on.
    void setHandle(HidDevice* device) override;

    std::unique_ptr<THIDMultimeter> meter;
};

class THID_DMM : public THIDInterface {
public:
    THID_DMM();
    ~THID_DMM() override;
    const char* ClassName() const override { return "THID_DMM"; }

    // A new decoder of the class of `code` (0 M-3890D, 1 VC 9x0 cable, 2 VC 8x0 cable); any
    // other code gives a decoder of one channel that reads 0.
    virtual std::unique_ptr<THIDMultimeter> CreateMeter(int code) const;
    // The code of the list entry named `meterName` exactly; 0 for a name not in the list.
    virtual uint8_t MeterCodeOfName(const QString& meterName) const;
    // The six model names in list order.
    virtual void FillMeterList(QStringList& names) const;
    // Takes the decoder of `code`: the old one goes, the pins follow the new one.
    void selectMeter(int code);

    QString Praefix() const override { return QStringLiteral("DMM"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("DMM"); }

    // The decoder keeps its values: nothing to reset.
    void resetPins() override {}
    // Binds the ports and hands the decoder the open device.
    void applyAddress() override;
    void getKonfigData() override;
    void applyKonfig() override;
    // Opens the device, sets the decoder up and asks once, waits 200 ms for the device to
    // settle, drops what it sent meanwhile and starts polling.
    void SimStart() override;
    void SimStop() override;
    // The interface record (its address the chosen device's ordinal), then vendor and product
    // id of the chosen device as raw little-endian words; reading takes the decoder from the
    // stored model name.
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    THIDDMMInPort& channelPort() const { return *channelPort_; }
    THIDMultimeter& meter() const { return *channelPort_->meter; }

    QStringList meterNames;
    // The names the dialog offers; made at the first configuration.
    QStringList meterNamesCopy;
    uint8_t meterCode = 0;
    int chosenMeterIndex = 0;
    int chosenDeviceIndex = 0;
    // The display names of the listed devices, as the dialog offers them.
    QStringList deviceNames;

private:
    // The decoder of the current code anew, handed the open device; the pins rebuilt.
    void recreateMeter();

    THIDDMMInPort* channelPort_ = nullptr;
};

// The model list in list order.
const std::vector<MeterModel>& HidMeterModels();
