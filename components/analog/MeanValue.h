#pragma once
// The moving mean of the last N samples of "E" on "A", sampled on the 50 ms display tick at a
// slow rate from 0.1 s to 30 min. It has no step of its own: "A" changes at the start and at
// its samples only.
#include <array>

#include "core/model/GrundBT.h"
#include "platform/Extended.h"

class TBTMittelwert : public TGrundBT {
public:
    static constexpr int32_t kMinSamples = 2, kMaxSamples = 1000;
    static constexpr int kRates = 14;

    TBTMittelwert();
    const char* ClassName() const override { return "TBTMittelwert"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    // Rate, N, then the averaging starts again: also when opened while running.
    int ShowProperties() override;
    void SimStart() override;
    void Tick() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

    // The interval (as stored) and the ticks per sample that follow from it.
    void SetAbtastrate(const std::array<uint8_t, 6>& interval);
    Extended IntervalSeconds() const { return seconds_; }

    int16_t RateIndex = 0;
    uint16_t TicksPerSample = 2;
    uint16_t TickCounter = 1;
    // The number of samples averaged.
    int32_t N = 2;
    // The ring slot of the latest sample, 1 to N; 0 before the first.
    int32_t SampleCount = 0;
    bool Filling = true;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    std::array<uint8_t, 6> interval_{};
    Extended seconds_ = 0.0L;
    // Slots 1 to 1000; slot 0 is not used.
    std::array<Extended, kMaxSamples + 1> ring_{};
};
