/*
 * Implements an accumulator and a delay line that act on the falling clock edge. The accumulator
 * holds a single value, Z, which is stepped or loaded in Calculate and can be saved and restored
 * as state. The delay line keeps its past inputs in a ring whose size, contents and index are set
 * together by SetLaenge, so the length must not be changed in any other way.
 */
#include "components/analog/Clocked.h"

#include <algorithm>

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {
const QString kCountKey = QStringLiteral("Z");
}

// ---------------------------------------------------------------- TBT_Inkretment

TBT_Inkretment::TBT_Inkretment() {
    SetInputCount(5);
    SetOutputCount(1);
    DesignatorPrefix = "INC";
    HelpContext = 18426;
}

QString TBT_Inkretment::GetDefaultCaption() const {
    return tr3("Inkrementation", "Incrementation", "Incrémentation");
}

void TBT_Inkretment::NameInputs() {
    // In the order of the Input enum; the loop relies on InputCount not exceeding these five
    // names.
    static const char* const kNames[] = {"INC", "U/D", "|CLK", "/RST", "RES"};
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBT_Inkretment::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Z"));
}

void TBT_Inkretment::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, QStringLiteral("INC"), QColor(0, 0, 0));
}

void TBT_Inkretment::SimStart() {
    Z = 0.0L;
}

void TBT_Inkretment::Calculate() {
    const Extended step = GetInputValue(kStep);
    const bool up = GetInputBit(kUpDown);
    // Asked on every call, even while the load is active, so that the clock memory keeps up. Asked
    // only in the branch below, an edge during a load would be counted after its release.
    const bool falling = Clock.Falling(GetInputBit(kClock));
    // The load wins over the clock; its step counts no edge.
    if (!GetInputBit(kLoad))
        Z = GetInputValue(kLoadValue);
    else if (falling)
        Z = up ? Z + step : Z - step;
    // Driven on every call, not just at an edge, so a load shows at once. From Z = 5 with step 2,
    // a falling edge counting down gives 3; with the load low and a load value of 10 it gives 10.
    SetOutputValue(0, Z);
}

void TBT_Inkretment::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteFloat(StateSection(*this, sheetName), kCountKey, Z);
}

void TBT_Inkretment::LoadState(const IniFile& ini, const QString& sheetName, int) {
    // A state without this entry gives 0. The output follows at the next Calculate.
    Z = ini.ReadFloat(StateSection(*this, sheetName), kCountKey, 0.0L);
}

// ---------------------------------------------------------------- TBT_AnalogDelay

TBT_AnalogDelay::TBT_AnalogDelay() {
    SetInputCount(2);
    SetOutputCount(1);
    DesignatorPrefix = "ADL";
    HasProperties = true;
    HelpContext = 18427;
    SetLaenge(kDefaultLength);
}

QString TBT_AnalogDelay::GetDefaultCaption() const {
    return tr3("Analogverzögerung", "Analogue delay", "Délai analogique");
}

void TBT_AnalogDelay::NameInputs() {
    Inputs[0].SetName(QStringLiteral("IN"));
    Inputs[1].SetName(QStringLiteral("|CLK"));
}

void TBT_AnalogDelay::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("OUT"));
}

void TBT_AnalogDelay::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, QStringLiteral("ADL"), QColor(0, 0, 0));
}

// n must be at least 1, since Calculate reads a slot without checking for an empty ring. The
// values held so far are lost.
void TBT_AnalogDelay::SetLaenge(int32_t n) {
    n_ = n;
    ring_.assign(size_t(n), 0.0L);
    index_ = 0;
}

void TBT_AnalogDelay::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // Only the length is stored; the values in the ring are not.
    writer.WriteInteger(n_);
}

void TBT_AnalogDelay::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The ring is allocated with the stored length: one outside the dialog's range is a
    // damaged record, not a size to allocate.
    SetLaenge(reader.ReadCount(kMinLength, kMaxLength, "delay length"));
}

int TBT_AnalogDelay::ShowProperties() {
    // The page edits a copy, so that n_ never differs from the size of the ring.
    int n = n_;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddSpin(Translate(QStringLiteral("Verzögerung")) + QStringLiteral(" [x CLK]"), n, kMinLength,
                 kMaxLength, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetLaenge(std::clamp(n, kMinLength, kMaxLength));
    return result;
}

void TBT_AnalogDelay::SimStart() {
    // "OUT" is not driven here; it changes at the first falling edge.
    std::fill(ring_.begin(), ring_.end(), 0.0L);
    index_ = 0;
}

// With N = 3 and inputs 1, 2, 3, 4 at four successive edges, the output is 0, 0, 0, 1.
void TBT_AnalogDelay::Calculate() {
    if (!Clock.Falling(GetInputBit(1))) return;
    // The value N edges old leaves before the new one takes its slot.
    SetOutputValue(0, ring_[size_t(index_)]);
    ring_[size_t(index_)] = GetInputValue(0);
    // Keeps the index within 0 to N - 1; it now points at the oldest value.
    if (++index_ == n_) index_ = 0;
}

void registerClockedClasses(ClassRegistry& registry) {
    registry.Register<TBT_Inkretment>(QStringLiteral("TBT_Inkretment"));
    registry.Register<TBT_AnalogDelay>(QStringLiteral("TBT_AnalogDelay"));
}
