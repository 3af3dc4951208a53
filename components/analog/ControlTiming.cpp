/*
 * Keeps the sample interval and the low pass that timed control components run on. An interval
 * exists in three forms, the six stored bytes, the seconds decoded from them and a whole number of
 * counter counts, and Store sets them together so that they cannot drift apart. The filter
 * measures the time since its previous call with the performance counter, turns it into a fraction
 * of its time constant and moves four chained stages towards the input. Dialog edits work on
 * copies: AddRow or AddRows fills them, and the matching Apply must follow to take them over.
 */
#include "components/analog/ControlTiming.h"

#include <algorithm>

#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "platform/Extended.h"

namespace {

// clang-format off
const std::array<IntervalItem, 21> kControlItems = {{
    {"Max",    {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {"1 ms",   {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
    {"2 ms",   {0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
    {"5 ms",   {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
    {"10 ms",  {0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
    {"20 ms",  {0x7B, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
    {"50 ms",  {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"100 ms", {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"200 ms", {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"500 ms", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"1 s",    {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"2 s",    {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"5 s",    {0x83, 0x00, 0x00, 0x00, 0x00, 0x20}},
    {"10 s",   {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
    {"30 s",   {0x85, 0x00, 0x00, 0x00, 0x00, 0x70}},
    {"1 min",  {0x86, 0x00, 0x00, 0x00, 0x00, 0x70}},
    {"2 min",  {0x87, 0x00, 0x00, 0x00, 0x00, 0x70}},
    {"5 min",  {0x89, 0x00, 0x00, 0x00, 0x00, 0x16}},
    {"10 min", {0x8A, 0x00, 0x00, 0x00, 0x00, 0x16}},
    {"20 min", {0x8B, 0x00, 0x00, 0x00, 0x00, 0x16}},
    {"30 min", {0x8B, 0x00, 0x00, 0x00, 0x00, 0x61}},
}};
// clang-format on

// A stage held within the limits (by hand: std::clamp's references send the 80-bit values
// through memory, which the filter's short step notices).
inline void LimitStage(Extended& s) {
    if (s > TFilter::kStageLimit) s = TFilter::kStageLimit;
    if (s < -TFilter::kStageLimit) s = -TFilter::kStageLimit;
}

}  // namespace

// ---------------------------------------------------------------- SampleInterval

const std::array<IntervalItem, 21>& SampleInterval::ControlItems() {
    return kControlItems;
}

// The texts keep the order of the item table, so a position in the combo box is directly an index
// for Choose.
QStringList SampleInterval::ControlTexts() {
    QStringList texts;
    for (const IntervalItem& item : kControlItems) texts << QString::fromLatin1(item.Text);
    return texts;
}

void SampleInterval::Choose(int index) {
    if (index < 0 || index >= int(kControlItems.size())) return;
    index_ = int16_t(index);
    Store(kControlItems[size_t(index)].Stored);
}

void SampleInterval::Store(const std::array<uint8_t, 6>& stored) {
    stored_ = stored;
    // IsMax in the next statement looks at seconds_, so the decoding has to come before the counts
    // are worked out.
    seconds_ = real6::decode(stored_.data());
    // A damaged record may store an interval shorter than a count.
    counts_ = IsMax() ? 0 : std::max<int64_t>(CountsOf(seconds_), 1);
}

void SampleInterval::Write(ValueWriter& writer) const {
    writer.WriteRaw(stored_.data(), qsizetype(stored_.size()));
    writer.WriteRawInt16(index_);
}

void SampleInterval::Read(ValueReader& reader, bool oldIndex) {
    std::array<uint8_t, 6> stored{};
    reader.ReadRaw(stored.data(), qsizetype(stored.size()));
    int index = reader.ReadRawInt16();
    // Old index 0 becomes 7, the "100 ms" item.
    if (oldIndex) index += 7;
    if (index < 0 || index >= int(kControlItems.size()))
        reader.Fail(QStringLiteral("sample interval item %1 out of range").arg(index));
    index_ = int16_t(index);
    Store(stored);
}

void SampleInterval::AddRow(PropertyPage& page) {
    choice_ = index_;
    page.AddCombo(Translate(QStringLiteral("Abtastrate")), choice_, ControlTexts(), 64);
}

void SampleInterval::Apply() {
    // Even with the row left unchanged, the stored bytes become those of the table item, replacing
    // whatever bytes a record brought along.
    Choose(choice_);
}

// ---------------------------------------------------------------- TFilter

Extended TFilter::Filtern(Extended x) {
    // An inactive filter leaves its stamp and stages untouched, so both grow stale until it is
    // switched on again.
    if (!Active) return x;
    const int64_t c = PerfNow();
    // All four stages start at the input, so the output equals it at once instead of climbing from
    // old values.
    if (restart_) {
        restart_ = false;
        Stamp = c;
        Stages.fill(x);
        return x;
    }
    // The elapsed time in time constants. At fo = 10 Hz, ω is about 62.8: 0.1 ms gives 0.0063 and
    // a single step, 1 ms gives 0.063 and ceil(3.14) = 4 sub-steps.
    const Extended span = SecondsBetween(Stamp, c) * Omega;
    Stamp = c;
    const uint64_t n = SubStepCount(std::fabs(span));
    if (n == 1) {
        // The usual short step: each stage moves that part of the way to its input.
        Extended u = x;
        for (Extended& s : Stages) {
            // The stage uses the value its predecessor has just reached in this same pass. From 0
            // with input 1 and span 0.02, the first stage goes to 0.02 and the second to 0.0004.
            s += span * (u - s);
            LimitStage(s);
            u = s;
        }
        return Stages[3];
    }
    // A longer step in one would make each stage overshoot its input, swing up from two on, and
    // the chain pass its input straight through: it is cut into sub-steps.
    const Extended k = span / Extended(n);
    // With the input held, each stage settles at x, so this is the state from which RunLongStep
    // measures the deviations.
    std::array<Extended, 4> rest;
    rest.fill(x);
    RunLongStep(Stages, rest, n, [k](std::array<Extended, 4>& stages, Extended u) {
        for (Extended& s : stages) {
            s += k * (u - s);
            u = s;
        }
    });
    // The limit is applied only after the sub-steps: clamping is not linear, and inside the update
    // it would invalidate the matrix powers.
    for (Extended& s : Stages) LimitStage(s);
    return Stages[3];
}

void TFilter::Reset() {
    Stamp = PerfNow();
    restart_ = false;
    // StageCount comes unchecked from the record; the clamp keeps the loop inside the array. With
    // a count of 2, the last two stages keep their values.
    const int n = std::clamp(StageCount, 0, int32_t(Stages.size()));
    for (int i = 0; i < n; ++i) Stages[size_t(i)] = 0.0L;
}

void TFilter::writeToStream(ValueWriter& writer) const {
    writer.WriteInteger(Kind);
    writer.WriteBoolean(Active);
    writer.WriteFloat(Omega);
    writer.WriteInteger(ByteField);
    writer.WriteInteger(StageCount);
}

void TFilter::readFromStream(ValueReader& reader) {
    Kind = reader.ReadInteger();
    Active = reader.ReadBoolean();
    Omega = reader.ReadFloat();
    ByteField = uint8_t(reader.ReadInteger());
    StageCount = reader.ReadInteger();
}

void TFilter::AddRows(PropertyPage& page) {
    // Apply compares with this to tell a filter just switched on from one that was already
    // running.
    wasActive_ = Active;
    frequencyText_ = FloatToText(Omega / kTwoPi);
    const QString filter = Translate(QStringLiteral("Filter"));
    page.AddCaption(filter);
    page.AddCheck(Translate(QStringLiteral("Aktivieren")), Active);
    page.AddEdit(filter + QStringLiteral(" fo [Hz]"), frequencyText_, 0, 64);
}

void TFilter::Apply() {
    Omega = TextToValue(frequencyText_) * kTwoPi;
    // A filter that was already active keeps its stages, so a new frequency takes effect without a
    // jump to the input.
    if (Active && !wasActive_) restart_ = true;
}
