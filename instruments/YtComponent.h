#pragma once
// TBTGraf: the schematic component of the y(t) recorder. It samples up to four inputs into its
// TFPGraf element on the element's timer, starts and stops recordings on falling edges or the
// element's buttons, plays a recording back to four outputs when playback is allowed, saves a
// finished recording as a recorder file when an export prefix is set, and loads the element's
// import file when a simulation is prepared.
#include <array>

#include "core/model/GrundBT.h"
#include "core/sheet/NeighbourServices.h"

class TFPGraf;

class TBTGraf : public TBTFront, public IBundledFiles {
public:
    // Pins: inputs "|REC", "|STP", "E1".."E4" and with playback "|PLY"; outputs with playback
    // "REC", "PLY", "O4".."O1".
    static constexpr int kRec = 0, kStop = 1, kFirstChannel = 2, kPlay = 6;
    static constexpr int kOutRec = 0, kOutPlay = 1;
    // Index of output "O" (channel + 1).
    static constexpr int ChannelOutput(int channel) { return 5 - channel; }

    TBTGraf();
    // The element may outlive its component: it no longer calls it.
    ~TBTGraf() override;
    const char* ClassName() const override { return "TBTGraf"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    PinCountRange InputCountRange() const override { return {6, 7}; }
    PinCountRange OutputCountRange() const override { return {0, 6}; }
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void PrepareSim() override;
    void SimStart() override;
    void Calculate() override;
    void BindFrontElement(TFP_Element& element) override;
    QStringList BundledFiles() const override;

    void SetAllowPlayback(bool value);
    // The handlers of the element's four events and of its timer.
    void TimebaseChanged();
    void StartRecording();
    void StartPlayback();
    void StopRecording();
    void TimerTick();
    // The name a finished recording is exported under, inside the program's "Data" folder.
    QString ExportFileName() const;

    bool AllowPlayback = false;
    int32_t SampleCount = 0;
    Extended RecordInterval = 0.1L;
    int32_t MinuteCount = 0;
    uint16_t UpdateCount = 0;
    uint8_t SamplesPerUpdate = 1;
    bool Active = false;
    bool Playing = false;
    bool PrevRecLevel = false, PrevStopLevel = false, PrevPlayLevel = false;
    std::array<bool, 4> ChannelWired{};
    int32_t PlaybackIndex = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    TFPGraf* Element() const;
    void StartTimer();
};
