/*
 * Simulates multiplexers and demultiplexers of 2 to 16 channels. Each concrete class only picks a
 * constant ChannelKind, from which the shared bases derive pin counts, pin names and texts. In a
 * simulation step the select inputs are read as a binary number; a multiplexer uses it to find one
 * data input, a demultiplexer to find one output. The multiplexer writes its outputs in every
 * step, while the demultiplexer remembers its last selection and skips steps that do not change
 * it.
 */
#include "components/digital/Multiplexers.h"

#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"

namespace {

// Input positions shared by naming and reading; the select lines follow the enable, and data
// inputs start at kSelect0 + SelectLines.
constexpr int kEnable = 0, kSelect0 = 1;
// Multiplexer outputs.
constexpr int kNotQ = 0, kQ = 1;

// clang-format off
const ChannelKind kMux2 = {1, "2MUX", "Mux (2)",
    {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"}};
// Two select lines give 1 << 2 = 4 channels, so this kind has 1 + 2 + 4 = 7 inputs. The components
// keep a reference to their kind, so these constants must live as long as the program.
const ChannelKind kMux4 = {2, "4MUX", "Mux (4)",
    {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"}};
const ChannelKind kMux8 = {3, "8MUX", "Mux (8)",
    {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"}};
const ChannelKind kMux16 = {4, "16MUX", "Mux (16)",
    {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"}};
const ChannelKind kDmux2 = {1, "2DMX", "DMux",
    {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "Démultiplexeur\r2 canaux"}};
const ChannelKind kDmux4 = {2, "4DMX", "DMux (4)",
    {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "Démultiplexeur\r4 canaux"}};
const ChannelKind kDmux8 = {3, "8DMX", "DMux (8)",
    {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "Démultiplexeur\r8 canaux"}};
// Four select lines make 5 inputs and 16 outputs.
const ChannelKind kDmux16 = {4, "16DMX", "DMux (16)",
    {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "Démultiplexeur\r16 canaux"}};
// clang-format on

constexpr int kHelp = 27000;

}  // namespace

// ---------------------------------------------------------------- TChannelSelector

TChannelSelector::TChannelSelector(const ChannelKind& kind) : kind_(kind) {
    // Pin counts are left to the derived constructors, because the two families lay out their pins
    // differently.
    DesignatorPrefix = kind.Prefix;
    HelpContext = kHelp;
}

QString TChannelSelector::GetDefaultCaption() const {
    return tr3(kind_.Caption[0], kind_.Caption[1], kind_.Caption[2]);
}

void TChannelSelector::NameInputs() {
    // With two select lines, input 0 is "EN", 1 and 2 are "S0" and "S1", and 3 to 6 are "D0" to
    // "D3". A demultiplexer's inputs end before the data names begin.
    const int selectLines = kind_.SelectLines;
    for (int i = 0; i < InputCount; ++i)
        Inputs[size_t(i)].SetName(i == kEnable ? QStringLiteral("EN")
                                  : i < kSelect0 + selectLines
                                      ? QStringLiteral("S%1").arg(i - kSelect0)
                                      : QStringLiteral("D%1").arg(i - kSelect0 - selectLines));
}

void TChannelSelector::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, QString::fromLatin1(kind_.BodyText), QColor(0, 0, 0));
}

int TChannelSelector::Selected() const {
    // n lines can only give 0 to 2^n - 1, so the result is always a valid channel.
    return int(InputNumber(*this, kSelect0, kind_.SelectLines));
}

// ---------------------------------------------------------------- TMultiplexer

TMultiplexer::TMultiplexer(const ChannelKind& kind) : TChannelSelector(kind) {
    // Channels() reads kind_, which the base constructor has already set.
    SetInputCount(1 + kind.SelectLines + Channels());
    SetOutputCount(2);
}

void TMultiplexer::NameOutputs() {
    // Both names need their pin to exist.
    if (OutputCount != 2) return;
    Outputs[kNotQ].SetName(QStringLiteral("/Q"));
    Outputs[kQ].SetName(QStringLiteral("Q"));
}

void TMultiplexer::SimStart() {
    SetOutputBit(kNotQ, true);
    SetOutputBit(kQ, false);
}

void TMultiplexer::Calculate() {
    // With two select lines and channel 2 chosen, this reads input 1 + 2 + 2 = 5, which is "D2".
    const bool q = GetInputBit(kEnable) && GetInputBit(kSelect0 + kind_.SelectLines + Selected());
    SetOutputBit(kNotQ, !q);
    SetOutputBit(kQ, q);
}

// ---------------------------------------------------------------- TDemultiplexer

TDemultiplexer::TDemultiplexer(const ChannelKind& kind) : TChannelSelector(kind) {
    // There is no data input; the enable decides whether the chosen output goes high.
    SetInputCount(1 + kind.SelectLines);
    SetOutputCount(Channels());
}

void TDemultiplexer::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(QStringLiteral("Q%1").arg(OutputCount - 1 - j));
}

void TDemultiplexer::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
    // Selection has to match the outputs just cleared, or Calculate would compare with a channel
    // from the previous run.
    Selection.Forget();
}

void TDemultiplexer::Calculate() {
    const int32_t code = GetInputBit(kEnable) ? Selected() : WrittenValue::kNothing;
    if (!Selection.Changes(code)) return;
    // Channel c is output n-1-c; the disabled code matches no output.
    const int high = OutputCount - 1 - code;
    // Writes the whole row, so the channel chosen before goes low in the same step.
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, j == high);
}

// ---------------------------------------------------------------- the members

TBTMUX2::TBTMUX2() : TMultiplexer(kMux2) {}
TBTMUX4::TBTMUX4() : TMultiplexer(kMux4) {}
TBTMUX8::TBTMUX8() : TMultiplexer(kMux8) {}
TBTMUX16::TBTMUX16() : TMultiplexer(kMux16) {}
TBTDMUX2::TBTDMUX2() : TDemultiplexer(kDmux2) {}
TBTDMUX4::TBTDMUX4() : TDemultiplexer(kDmux4) {}
TBTDMUX8::TBTDMUX8() : TDemultiplexer(kDmux8) {}
TBTDMUX16::TBTDMUX16() : TDemultiplexer(kDmux16) {}

// Each name is the same text that the class returns from ClassName(); keep the two equal when
// adding a member.
void registerMultiplexerClasses(ClassRegistry& registry) {
    registry.Register<TBTMUX2>(QStringLiteral("TBTMUX2"));
    registry.Register<TBTMUX4>(QStringLiteral("TBTMUX4"));
    registry.Register<TBTMUX8>(QStringLiteral("TBTMUX8"));
    registry.Register<TBTMUX16>(QStringLiteral("TBTMUX16"));
    registry.Register<TBTDMUX2>(QStringLiteral("TBTDMUX2"));
    registry.Register<TBTDMUX4>(QStringLiteral("TBTDMUX4"));
    registry.Register<TBTDMUX8>(QStringLiteral("TBTDMUX8"));
    registry.Register<TBTDMUX16>(QStringLiteral("TBTDMUX16"));
}
