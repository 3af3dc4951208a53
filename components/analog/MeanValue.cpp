/*
 * Averages the last N samples of one input, using a ring of samples and two counters advanced by
 * Tick(). SetAbtastrate() turns a stored interval into a tick count, TickCounter spaces the
 * samples by it, and SampleCount names the ring slot just written. SimStart() has to run after N
 * changes, because the wrap in Tick() tests SampleCount for equality with N.
 */
#include "components/analog/MeanValue.h"

#include <algorithm>

#include "components/analog/ControlTiming.h"
#include "components/common/Conventions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"

namespace {

// The rates are the control intervals from 100 ms on.
constexpr int kFirstControlItem = 7;

// Rate 0 is item 7 of the control list, so the index must stay between 0 and kRates - 1.
const IntervalItem& RateItem(int index) {
    return SampleInterval::ControlItems()[size_t(index + kFirstControlItem)];
}

QStringList RateTexts() {
    QStringList texts;
    for (int i = 0; i < TBTMittelwert::kRates; ++i) {
        // The control list writes 100 ms and 200 ms; this one "0.1 s", "0.2 s", "0.5 s".
        static const char* const kShort[] = {"0.1 s", "0.2 s", "0.5 s"};
        texts << QString::fromLatin1(i < 3 ? kShort[i] : RateItem(i).Text);
    }
    return texts;
}

}  // namespace

TBTMittelwert::TBTMittelwert() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = tr3("MW", "MV", "VM").toLatin1().constData();
    HasProperties = true;
    HelpContext = 18435;
    TickFlag = true;
    SetAbtastrate(RateItem(0).Stored);
}

QString TBTMittelwert::GetDefaultCaption() const {
    return tr3("Mittelwert", "Mean value", "Valeur moyenne");
}

void TBTMittelwert::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

void TBTMittelwert::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTMittelwert::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 32, c.y() - 34, 40, tr3("MW", "MV", "VM"));
}

// At 20 ticks per second, 0.1 s gives 2 ticks and 30 min gives 36000.
void TBTMittelwert::SetAbtastrate(const std::array<uint8_t, 6>& interval) {
    interval_ = interval;
    seconds_ = real6::decode(interval_.data());
    // A damaged record may store any interval: at least one tick, at most what 16 bits count.
    TicksPerSample = uint16_t(std::clamp<int64_t>(RoundToInt64(seconds_ * 20.0L), 1, 65535));
    // One short of the full count, so the very next Tick() takes a sample instead of waiting a
    // whole interval.
    TickCounter = uint16_t(TicksPerSample - 1);
}

void TBTMittelwert::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRaw(interval_.data(), qsizetype(interval_.size()));
    writer.WriteRawInt16(RateIndex);
    writer.WriteInteger(N);
}

void TBTMittelwert::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    std::array<uint8_t, 6> interval{};
    reader.ReadRaw(interval.data(), qsizetype(interval.size()));
    const int16_t index = reader.ReadRawInt16();
    if (index < 0 || index >= kRates)
        reader.Fail(QStringLiteral("mean value rate %1 out of range").arg(index));
    RateIndex = index;
    // The timing follows the stored interval, not the table entry that RateIndex points to.
    SetAbtastrate(interval);
    // The ring has 1000 slots: a count outside the dialog's range is brought into it.
    N = std::clamp(reader.ReadInteger(), kMinSamples, kMaxSamples);
}

int TBTMittelwert::ShowProperties() {
    int rate = RateIndex;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddCombo(Translate(QStringLiteral("Abtastrate")), rate, RateTexts(), 64);
    page.AddSpin(Translate(QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes")), N,
                 kMinSamples, kMaxSamples, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (rate >= 0 && rate < kRates) RateIndex = int16_t(rate);
    SetAbtastrate(RateItem(RateIndex).Stored);
    N = std::clamp(N, kMinSamples, kMaxSamples);
    // A smaller N needs the restart: with SampleCount at 8 and N cut to 5, the equality test in
    // Tick() would not be met and the slot number would run on past the ring.
    SimStart();
    return result;
}

void TBTMittelwert::SimStart() {
    SetOutputValue(0, GetInputValue(0));
    TickCounter = uint16_t(TicksPerSample - 1);
    Filling = true;
    SampleCount = 0;
    ring_.fill(0.0L);
}

void TBTMittelwert::Tick() {
    if (++TickCounter != TicksPerSample) return;
    // With N = 3 the samples 3, 6, 9, 12 give 3, 4.5, 6 and then 9, as 12 replaces the 3 in slot
    // 1.
    ring_[size_t(++SampleCount)] = GetInputValue(0);
    // A fresh sum at every sample, slot by slot from the first: no running sum to drift.
    const int32_t used = Filling ? SampleCount : N;
    Extended sum = 0.0L;
    for (int32_t i = 1; i <= used; ++i) sum += ring_[size_t(i)];
    SetOutputValue(0, sum / Extended(used));
    // The next sample goes to slot 1, over the oldest one; from here on N slots are summed,
    // whatever SampleCount says.
    if (SampleCount == N) {
        Filling = false;
        SampleCount = 0;
    }
    TickCounter = 0;
}
