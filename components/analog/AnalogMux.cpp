/*
 * Switches one analogue value between several channels: the multiplexer copies a selected input to
 * its single output, the demultiplexer copies its single input to a selected output. The pin
 * counts are the only record of the channel kind, so SetKanaele changes the counts and KanalTyp
 * looks the kind up again from the input count. Naming, the property page, the simulation step and
 * the check after loading all rely on that lookup. The demultiplexer also remembers its last
 * channel and value between steps, which SimStart has to reset.
 */
#include "components/analog/AnalogMux.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

namespace {

constexpr int kEnable = 0;

int Channels(int kind) {
    return 2 << kind;
}

// The position in this list is the kind, so the order must follow Channels(): entry 0 is 2
// channels, entry 3 is 16.
QStringList KindItems() {
    return {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")};
}

// The kind whose input count is `count`; -1 for none.
int KindOf(int count, const int (&counts)[4]) {
    for (int k = 0; k < 4; ++k)
        if (counts[k] == count) return k;
    return -1;
}

// Enable, k+1 select inputs and 2^(k+1) data inputs: kind 2 has 1 + 3 + 8 = 12.
constexpr int kMuxInputs[4] = {4, 7, 12, 21};
// Enable, the data input and k+1 select inputs: kind 2 has 2 + 3 = 5.
constexpr int kDemuxInputs[4] = {3, 4, 5, 6};

// The page of both: one row "Kanäle", also while running, captioned with the prefix.
int ShowKindPage(TIOBauteil& c, int kind, void (*apply)(TIOBauteil&, int)) {
    // The dialog edits this copy, and the component changes only through apply, which sets pin
    // counts and names together.
    int choice = kind;
    PropertyPage page;
    PreparePage(page, c, c.DesignatorPrefix.str());
    page.AddCombo(Translate(QStringLiteral("Kanäle")), choice, KindItems(), 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    // After Cancel the copy still holds the kind the component has.
    if (choice >= 0 && choice < 4) apply(c, choice);
    return result;
}

void DrawSymbol(QPainter& canvas, const TIOBauteil& c, const char* text) {
    c.DrawCaption(canvas, QString::fromLatin1(text), Qt::black);
}

}  // namespace

// ---------------------------------------------------------------- TBTAnalogMux

TBTAnalogMux::TBTAnalogMux() {
    // Kind 2, so a new multiplexer starts with 8 channels and 12 inputs.
    SetKanaele(2);
    DesignatorPrefix = "AMUX";
    HasProperties = true;
    HelpContext = 18455;
}

QString TBTAnalogMux::GetDefaultCaption() const {
    return tr3("Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipléxeur\ranalogique");
}

int TBTAnalogMux::KanalTyp() const {
    return KindOf(InputCount, kMuxInputs);
}

void TBTAnalogMux::SetKanaele(int kind) {
    SetOutputCount(1);
    SetInputCount(kMuxInputs[kind]);
    // Has to follow SetInputCount, because NameInputs derives the layout from the current input
    // count.
    NameInputs();
    NameOutputs();
}

void TBTAnalogMux::NameInputs() {
    const int k = KanalTyp();
    if (k < 0) return;
    Inputs[kEnable].SetName(QStringLiteral("EN"));
    for (int s = 0; s <= k; ++s) Inputs[size_t(1 + s)].SetName(QStringLiteral("S%1").arg(s));
    // Data inputs start behind enable and the k+1 select inputs, at index k+2; Calculate uses the
    // same offset.
    for (int ch = 0; ch < Channels(k); ++ch)
        Inputs[size_t(k + 2 + ch)].SetName(QStringLiteral("I%1").arg(ch));
}

void TBTAnalogMux::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTAnalogMux::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSymbol(canvas, *this, "AMUX");
}

int TBTAnalogMux::ShowProperties() {
    return ShowKindPage(*this, KanalTyp(),
                        [](TIOBauteil& c, int k) { static_cast<TBTAnalogMux&>(c).SetKanaele(k); });
}

void TBTAnalogMux::SimStart() {
    SetOutputValue(0, 0.0L);
}

void TBTAnalogMux::Calculate() {
    if (!GetInputBit(kEnable)) {
        SetOutputValue(0, 0.0L);
        return;
    }
    const int k = KanalTyp();
    const int sel = int(InputNumber(*this, 1, k + 1));
    // With 8 channels (k = 2), selection 5 reads input 5 + 2 + 2 = 9, which is named "I5".
    SetOutputValue(0, GetInputValue(sel + k + 2));
}

void TBTAnalogMux::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // Any other count would select inputs the component does not have.
    if (KanalTyp() < 0 || OutputCount != 1)
        reader.Fail(
            QStringLiteral("an analogue multiplexer has 4, 7, 12 or 21 inputs and 1 output, not %1 and %2")
                .arg(InputCount)
                .arg(OutputCount));
}

// ---------------------------------------------------------------- TBTAnalogDemux

TBTAnalogDemux::TBTAnalogDemux() {
    SetKanaele(2);
    DesignatorPrefix = "ADMX";
    HasProperties = true;
    HelpContext = 18460;
}

QString TBTAnalogDemux::GetDefaultCaption() const {
    return tr3("Demultiplexer\ranalog", "Analogue\rDemultiplexer", "Démultiplexeur\ranalogique");
}

int TBTAnalogDemux::KanalTyp() const {
    return KindOf(InputCount, kDemuxInputs);
}

void TBTAnalogDemux::SetKanaele(int kind) {
    SetOutputCount(Channels(kind));
    SetInputCount(kDemuxInputs[kind]);
    NameInputs();
    NameOutputs();
}

void TBTAnalogDemux::NameInputs() {
    if (InputCount < 2) return;
    Inputs[kEnable].SetName(QStringLiteral("EN"));
    Inputs[1].SetName(QStringLiteral("IN"));
    for (int s = 2; s < InputCount; ++s) Inputs[size_t(s)].SetName(QStringLiteral("S%1").arg(s - 2));
}

void TBTAnalogDemux::NameOutputs() {
    // Names run backwards: with 8 outputs, pin 0 is "A7" and pin 7 is "A0". Calculate therefore
    // turns channel ch into pin c - 1 - ch.
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(QStringLiteral("A%1").arg(OutputCount - 1 - j));
}

void TBTAnalogDemux::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSymbol(canvas, *this, "ADMX");
}

int TBTAnalogDemux::ShowProperties() {
    return ShowKindPage(*this, KanalTyp(),
                        [](TIOBauteil& c, int k) { static_cast<TBTAnalogDemux&>(c).SetKanaele(k); });
}

void TBTAnalogDemux::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputValue(j, 0.0L);
    // Channel -1 means disabled and matches the zeros just written, so a start with "EN" low
    // writes nothing more, while the first enabled step counts as a channel change.
    LastChannel = -1;
    LastValue = 0.0L;
}

void TBTAnalogDemux::Calculate() {
    const int c = OutputCount;
    const Extended v = GetInputValue(1);
    const int ch = GetInputBit(kEnable) ? int(InputNumber(*this, 2, InputCount - 2)) : -1;
    if (ch != LastChannel) {
        // A new channel rewrites all outputs, which clears the one selected before. For channel 2
        // of 8 the value goes to pin 5, named "A2"; for -1 no index matches and all become 0.
        for (int i = 0; i < c; ++i) SetOutputValue(c - 1 - i, i == ch ? v : 0.0L);
        LastChannel = ch;
        LastValue = v;
    } else if (ch >= 0 && v != LastValue) {
        // Same channel, new value: the other outputs are already 0, so one write is enough. While
        // disabled, input changes are ignored; enabling again changes the channel and takes the
        // branch above.
        LastValue = v;
        SetOutputValue(c - 1 - ch, v);
    }
}

void TBTAnalogDemux::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    const int k = KanalTyp();
    // The output count is stored separately and must fit the kind: 5 inputs give kind 2 and so
    // require 8 outputs. Otherwise a channel could address a missing pin.
    if (k < 0 || OutputCount != Channels(k))
        reader.Fail(
            QStringLiteral("an analogue demultiplexer has 3, 4, 5 or 6 inputs and 2, 4, 8 or 16 outputs to "
                           "match, not %1 and %2")
                .arg(InputCount)
                .arg(OutputCount));
}

void registerAnalogMuxClasses(ClassRegistry& registry) {
    registry.Register<TBTAnalogMux>(QStringLiteral("TBTAnalogMux"));
    registry.Register<TBTAnalogDemux>(QStringLiteral("TBTAnalogDemux"));
}
