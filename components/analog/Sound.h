#pragma once
// The circuit and the PC's sound: the sound component plays a wave file on each falling edge
// of its input; the audio-input component puts the current left and right sample of a
// wave-input device on two outputs, scaled to about ±100.
#include <QStringList>
#include <array>
#include <memory>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/sheet/NeighbourServices.h"

struct WaveBuffer;
class WaveInputDevice;

class TBTSound : public TGrundBT, public IBundledFiles {
public:
    static constexpr int kNameLength = 255;

    TBTSound();
    const char* ClassName() const override { return "TBTSound"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // Takes the file to play in this run; a file chosen while running plays from the next.
    void SimStart() override;
    void Calculate() override;
    QStringList BundledFiles() const override;

    QString FileName;  // at most 255 characters

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    QString playName_;
    EdgeMemory edge_;
};

// A wave-input device of the system, chosen by number, with the fixed format of 44100 stereo
// frames of 16 bits a second.
class TAudioInput {
public:
    TAudioInput();
    ~TAudioInput();

    // Opens the device DeviceID when it exists; a device that refuses is told to the user.
    void Open();
    void Close();
    void Start();
    void Stop();
    // A number out of range closes the device; otherwise a device that was open is opened
    // again under the new number.
    void SetDeviceID(int id);
    void FillDeviceNames();
    bool IsOpen() const { return device_ != nullptr; }
    WaveInputDevice* Device() const { return device_.get(); }

    // The entry for no device, then the system's devices in order.
    QStringList DeviceNames;
    int DeviceID = 0;

private:
    int deviceCount_ = 0;
    std::unique_ptr<WaveInputDevice> device_;
};

class TBTAudioTrigger : public TGrundBT {
public:
    enum Output { kRight, kLeft };
    static constexpr int kBuffers = 4;
    static constexpr uint32_t kFramesPerBuffer = 11025;  // a quarter of a second
    static constexpr size_t kBufferBytes = 200000;

    TBTAudioTrigger();
    ~TBTAudioTrigger() override;
    const char* ClassName() const override { return "TBTAudioTrigger"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // Opens the chosen device and queues the buffers.
    void PrepareSim() override;
    void Calculate() override;
    // Stops and closes the device.
    void SimStop() override;

    void QueueBuffer(int index);
    void ReadSample();

    TAudioInput& Input() { return input_; }
    WaveBuffer& Buffer(int index) { return *buffers_[size_t(index)]; }
    int BufferIndex() const { return bufferIndex_; }

    // 0 is no device; k is the system's device k - 1.
    int32_t DeviceChoice = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    TAudioInput input_;
    std::array<std::unique_ptr<WaveBuffer>, kBuffers> buffers_;
    int bufferIndex_ = 0;
    int64_t readingStart_ = 0;
    Extended left_ = 0.0L, right_ = 0.0L;
};

class ClassRegistry;
void registerSoundClasses(ClassRegistry& registry);
