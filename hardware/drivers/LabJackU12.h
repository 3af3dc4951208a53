#pragma once
// The LabJack U12 USB box through its maker's device control
// (hardware/drivers/DispatchControl.h): 8 analogue inputs (usable as 4 differential pairs),
// 2 analogue outputs, 4 "IO" and 16 "D" lines whose directions come from pins, a counter and
// an LED. At most every 100 ms one call writes outputs and directions and reads the digital
// inputs and the counter, and three calls sample the analogue inputs. Without the control the
// configuration says so before its dialog, and the interface stays idle.
#include <array>
#include <memory>

#include "hardware/framework/IoPorts.h"

class DispatchControl;

class TLabJack_U12 : public TIOInterface {
public:
    TLabJack_U12();
    ~TLabJack_U12() override;
    const char* ClassName() const override { return "TLabJack_U12"; }
    QString Praefix() const override { return QStringLiteral("LJ"); }
    QString BiboName() const override { return QStringLiteral("LabJack U12"); }
    QString Beschriftung() const override { return QStringLiteral("LabJack U12"); }
    bool driverMissing() const override { return !control_; }
    QString driverMissingText() const override;

    // The channel and gain words of the analogue samples are packed by the control here.
    void SimStart() override;
    // One poll when more than 100 ms passed since the last.
    void MachEsJetzt() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The mode and range of an even analogue input in a dialog of its own; true when it is one.
    bool ConfigurePin(TPin& pin);

    // What the last poll read back.
    int32_t stateIOIn = 0;
    int32_t stateDIn = 0;
    double count = 0.0;

private:
    void poll();
    // Three samples of four channels.
    void sampleAnalogue(int32_t ledFlag);
    int32_t pack(int32_t a, int32_t b, int32_t c, int32_t d);

    std::unique_ptr<DispatchControl> control_;
    uint32_t lastPoll_ = 0;
    std::array<int32_t, 3> channelWords_{};
    int32_t gainWord_ = 0;
    // The IO state the samples pass by reference: the control may answer through it.
    int32_t sampleIOState_ = 0;
};

namespace labjacku12 {
inline constexpr const char* kClassId = "{E46BCC05-8469-11D5-B00B-00008654A834}";
constexpr int kSample = 1;
constexpr int kPack = 2;
constexpr int kUpdate = 6;
// "+/- 20 V" .. "+/- 1 V": the top of each range.
inline constexpr std::array<Extended, 8> kRangeVolts = {20.0L, 10.0L, 5.0L, 4.0L, 2.5L, 2.0L, 1.25L, 1.0L};
}  // namespace labjacku12
