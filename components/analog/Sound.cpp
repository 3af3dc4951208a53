/*
 * Plays a wave file on a falling input edge, and turns recorded sound into two output values. For
 * recording, PrepareSim opens and starts the device and queues four buffers; each Calculate first
 * hands free buffers back to the device, then reads the frame that the clock says is due; SimStop
 * closes the device. The buffers' flags, shared with the device, tell which buffer is free, queued
 * or filled. Without a device the same steps run, but nothing is queued.
 */
#include "components/analog/Sound.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

#include "components/analog/AudioSystem.h"
#include "components/common/Conventions.h"
#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"

namespace {

void DrawLoudspeaker(QPainter& canvas, const TIOBauteil& c) {
    const QPoint m = BodyCentre(c);
    const int cx = m.x(), cy = m.y();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(MarkColour(c), 2));
    canvas.drawRect(QRect(QPoint(cx - 10, cy - 24), QPoint(cx, cy - 4)));
    const QPoint cone[] = {{cx, cy - 24}, {cx + 10, cy - 34}, {cx + 10, cy + 6}, {cx, cy - 4}};
    canvas.drawPolyline(cone, 4);
    canvas.restore();
}

}  // namespace

// ---------------------------------------------------------------- TBTSound

TBTSound::TBTSound() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "SND";
    HelpContext = 18550;
    HasProperties = true;
}

QString TBTSound::GetDefaultCaption() const {
    return tr3("Soundmodul", "Sound module", "Module sonore");
}

QString TBTSound::GetHint() const {
    const QString file = FilePart(FileName);
    const QString hint = TGrundBT::GetHint();
    return file.isEmpty() ? hint : hint + QLatin1Char('\r') + file;
}

void TBTSound::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|E"));
}

void TBTSound::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawLoudspeaker(canvas, *this);
}

void TBTSound::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRawShortString(FileName, kNameLength);
}

void TBTSound::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The cut comes after the search, so the length limit holds for whatever path the search
    // returns.
    FileName = FindDataFile(reader.ReadRawShortString(kNameLength)).left(kNameLength);
}

int TBTSound::ShowProperties() {
    QString file = FileName;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddFile(Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.wav]"), file, 0, 300,
                 QStringLiteral("Wave (*.wav *.WAV)|*.wav *.WAV"), QStringLiteral("WAV"));
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    FileName = file.left(kNameLength);
    return result;
}

QStringList TBTSound::BundledFiles() const {
    if (FileName.isEmpty()) return {};
    return {FileName};
}

void TBTSound::SimStart() {
    // The input counts as low before the first step, so a run that starts with a low input plays
    // nothing until the input has been high.
    edge_.Previous = false;
    playName_ = FileName;
}

void TBTSound::Calculate() {
    if (edge_.Falling(GetInputBit(0))) CurrentAudioSystem().PlaySound(playName_);
}

// ---------------------------------------------------------------- TAudioInput

TAudioInput::TAudioInput() {
    FillDeviceNames();
}

TAudioInput::~TAudioInput() {
    Close();
}

void TAudioInput::FillDeviceNames() {
    const QStringList devices = CurrentAudioSystem().InputDeviceNames();
    deviceCount_ = int(devices.size());
    // The added first entry shifts the list by one against the device numbers, and deviceCount_
    // leaves it out: with two devices the list has three entries, and entry 2 is device 1.
    DeviceNames = QStringList{tr3("KEIN", "NONE", "AUCUN")} + devices;
}

void TAudioInput::Open() {
    if (device_ || DeviceID < 0 || DeviceID >= deviceCount_) return;
    QString error;
    device_ = CurrentAudioSystem().OpenInput(DeviceID, error);
    if (!device_) CurrentAudioSystem().ShowDeviceError(error);
}

void TAudioInput::Close() {
    if (!device_) return;
    device_->Reset();
    device_.reset();
}

void TAudioInput::Start() {
    if (!device_) return;
    const QString error = device_->Start();
    if (!error.isEmpty()) CurrentAudioSystem().ShowDeviceError(error);
}

void TAudioInput::Stop() {
    if (device_) device_->Stop();
}

// An invalid number is stored too, which makes a later Open do nothing. When switching, Close must
// come before Open, because Open returns at once while a device is held. The reopened device is
// not started here.
void TAudioInput::SetDeviceID(int id) {
    if (id < 0 || id >= deviceCount_) {
        Close();
        DeviceID = id;
        return;
    }
    const bool wasOpen = IsOpen();
    Close();
    DeviceID = id;
    if (wasOpen) Open();
}

// ---------------------------------------------------------------- TBTAudioTrigger

TBTAudioTrigger::TBTAudioTrigger() {
    SetInputCount(0);
    SetOutputCount(2);
    DesignatorPrefix = "AUD";
    HelpContext = 18566;
    HasProperties = true;
    for (auto& b : buffers_) b = std::make_unique<WaveBuffer>(kBufferBytes);
}

// Members are destroyed in reverse order of declaration, buffers_ before input_, so leaving the
// closing to the destructor of input_ would come too late.
TBTAudioTrigger::~TBTAudioTrigger() {
    // The device gives its queued buffers back before they go.
    input_.Close();
}

QString TBTAudioTrigger::GetDefaultCaption() const {
    return tr3("Audioeingang", "Audio input", "Entrée Audio");
}

void TBTAudioTrigger::NameOutputs() {
    Outputs[kRight].SetName(QStringLiteral("R"));
    Outputs[kLeft].SetName(QStringLiteral("L"));
}

void TBTAudioTrigger::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawLoudspeaker(canvas, *this);
}

void TBTAudioTrigger::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(DeviceChoice);
}

void TBTAudioTrigger::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    DeviceChoice = reader.ReadInteger();
}

int TBTAudioTrigger::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddCombo(Translate(QStringLiteral("Eingang")), DeviceChoice, input_.DeviceNames, 180);
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

// The buffer must not be in the device's queue, since its flags are wiped. A frame is two samples
// of two bytes, so 11025 frames use 44100 bytes.
void TBTAudioTrigger::QueueBuffer(int index) {
    WaveBuffer& b = Buffer(index);
    b.Used = 4 * kFramesPerBuffer;
    b.Flags = 0;
    // Without a device the buffer stays unprepared, and is offered again in the next step.
    if (WaveInputDevice* device = input_.Device()) {
        b.Flags |= WaveBuffer::kPrepared;
        device->AddBuffer(b);
    }
}

void TBTAudioTrigger::PrepareSim() {
    readingStart_ = CurrentClock().PerfCounter();
    // In 64 bits: a damaged record's most negative choice has no predecessor in 32.
    input_.SetDeviceID(
        int(std::max<int64_t>(int64_t(DeviceChoice) - 1, std::numeric_limits<int32_t>::min())));
    input_.Open();
    if (input_.IsOpen()) input_.Start();
    for (int i = 0; i < kBuffers; ++i) QueueBuffer(i);
    left_ = right_ = 0.0L;
}

// Playback position follows the clock, not the number of calls: 0.1 s after readingStart_ frame
// 4410 is due, and from 0.25 s on the buffer is used up. The next filled buffer then starts at
// frame 0. If none is filled, the last sample is kept and the search is repeated in the next step.
void TBTAudioTrigger::ReadSample() {
    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    auto frameDue = [&] {
        return int64_t(std::trunc(Extended(now - readingStart_) / Extended(clock.PerfFrequency()) * 44100.0L));
    };
    int64_t f = frameDue();
    if (f >= kFramesPerBuffer) {
        WaveBuffer& used = Buffer(bufferIndex_);
        // A buffer still queued to the device cannot be unprepared.
        if (input_.Device() && !(used.Flags & WaveBuffer::kInQueue)) used.Flags &= ~WaveBuffer::kPrepared;
        // Clearing this flag keeps the search below from picking the used buffer again. With the
        // prepared flag gone as well, Calculate queues it in the next step.
        used.Flags &= ~WaveBuffer::kDone;
        for (int i = 0; i < kBuffers; ++i)
            if (Buffer(i).Flags & WaveBuffer::kDone) {
                bufferIndex_ = i;
                readingStart_ = now;
                f = 0;
                break;
            }
    }
    if (f >= kFramesPerBuffer) return;
    // Here f is below 11025, so the four bytes end within the 44100 used; the left sample comes
    // first, then the right.
    const uint8_t* frame = Buffer(bufferIndex_).Data.data() + 4 * f;
    left_ = qFromLittleEndian<int16_t>(frame);
    right_ = qFromLittleEndian<int16_t>(frame + 2);
}

void TBTAudioTrigger::Calculate() {
    for (int i = 0; i < kBuffers; ++i)
        if (!(Buffer(i).Flags & (WaveBuffer::kDone | WaveBuffer::kPrepared))) QueueBuffer(i);
    ReadSample();
    // Full scale 32767 becomes 100; the lowest sample, -32768, gives slightly less than -100.
    SetOutputValue(kRight, right_ / 32767.0L * 100.0L);
    SetOutputValue(kLeft, left_ / 32767.0L * 100.0L);
}

// The buffers keep their flags after the run; PrepareSim resets them by queueing each one anew.
void TBTAudioTrigger::SimStop() {
    if (input_.IsOpen()) input_.Stop();
    input_.Close();
}

void registerSoundClasses(ClassRegistry& registry) {
    registry.Register<TBTSound>(QStringLiteral("TBTSound"));
    registry.Register<TBTAudioTrigger>(QStringLiteral("TBTAudioTrigger"));
}
