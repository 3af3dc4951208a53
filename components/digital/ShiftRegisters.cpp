/*
 * Implements shift registers in one class, with six subclasses that only select a Kind for the
 * width and the optional parallel load. In each step Calculate either refreshes the input samples
 * or, on a falling clock, shifts using the samples of an earlier step; a reset suspends both. A
 * parallel load is decided afterwards and overrides the result. Drive is called only when the word
 * changes, so Word and the output pins must be set together wherever else they are touched.
 */
#include "components/digital/ShiftRegisters.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/IniFile.h"

namespace {

const QString kStateKey = QStringLiteral("State");
constexpr int kHelp = 26000;

// clang-format off
const TShiftRegister::Kind kSreg4 = {4, false, "SR-",
    {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. à décalage\r(4)"}, "Shift (4)"};
const TShiftRegister::Kind kSreg8 = {8, false, "SR8-",
    {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. à décalage\r(8)"}, "Shift (8)"};
const TShiftRegister::Kind kSreg16 = {16, false, "SR16-",
    {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)", "Reg. à décalage\r(16)"}, "Shift (16)"};
const TShiftRegister::Kind kSregL4 = {4, true, "SRL-",
    {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)", "Reg. à décalage\ravec charg. (4)"},
    "Shift (4)"};
const TShiftRegister::Kind kSregL8 = {8, true, "SRL8-",
    {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)", "Reg. à décalage\ravec charg.(8)"},
    "Shift (8)"};
const TShiftRegister::Kind kSregL16 = {16, true, "SRL16-",
    {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)", "Reg. à décalage\ravec charg. (16)"},
    "Shift (16)"};
// clang-format on

}  // namespace

// InputPins() reads kind_, which is already set by the initialiser list. A 4-bit member gets 5
// inputs without load and 10 with it, as "/LD" and the data pins exist only there.
TShiftRegister::TShiftRegister(const Kind& kind) : kind_(kind), Bits(kind.Bits) {
    SetInputCount(InputPins());
    SetOutputCount(Bits);
    DesignatorPrefix = kind.Prefix;
    HelpContext = kHelp;
}

void TShiftRegister::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TShiftRegister::GetDefaultCaption() const {
    return tr3(kind_.Caption[0], kind_.Caption[1], kind_.Caption[2]);
}

// Indexes below kData0 take the fixed names. A member without load stops after "DR", so "/LD" is
// not reached there.
void TShiftRegister::NameInputs() {
    static const char* const kNames[] = {"|CK", "/RST", "L/R", "DL", "DR", "/LD"};
    for (int i = 0; i < InputCount; ++i) {
        const QString name =
            i < kData0 ? QString::fromLatin1(kNames[i]) : QStringLiteral("D%1").arg(i - kData0);
        Inputs[size_t(i)].SetName(name);
    }
}

void TShiftRegister::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QStringLiteral("Q%1").arg(Bits - 1 - j));
}

void TShiftRegister::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawClockMarker(canvas, kClock);
    DrawCaption(canvas, QString::fromLatin1(kind_.BodyText), QColor(0, 0, 0));
}

// Output 0 carries the top bit, in line with NameOutputs: with 4 bits, word 1 raises only output
// 3, named "Q0".
void TShiftRegister::Drive(int32_t word) {
    const auto bits = static_cast<uint32_t>(word);
    for (int j = 0; j < Bits; ++j) SetOutputBit(j, (bits >> (Bits - 1 - j)) & 1u);
}

// Clearing the samples matters because PreviousClock is kept: if the first step looks like a
// falling edge, it shifts in or loads zeros and the word stays 0.
void TShiftRegister::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
    Word = 0;
    LeftSample = RightSample = false;
    ParallelSample = 0;
}

void TShiftRegister::Calculate() {
    const bool clock = GetInputBit(kClock);
    // Covers the register's width, 0xF for 4 bits, and drops the bit that a left shift pushes out
    // at the top.
    const uint32_t mask = (uint32_t(1) << Bits) - 1u;
    uint32_t next = 0;
    if (GetInputBit(kReset)) {
        next = static_cast<uint32_t>(Word);
        // True in all steps except a falling edge, whether the clock is high or stays low. The
        // edge step therefore works with samples at least one step old.
        if (clock || !PreviousClock) {
            LeftSample = GetInputBit(kLeftIn);
            RightSample = GetInputBit(kRightIn);
            if (kind_.Loadable) ParallelSample = int32_t(InputNumber(*this, kData0, Bits));
        } else if (GetInputBit(kDirection)) {
            // With 4 bits, 1011 and a low left sample become 10110, cut by the mask to 0110.
            next = ((next << 1) & mask) | (LeftSample ? 1u : 0u);
        } else {
            // With 4 bits, 1011 and a high right sample become 0101, then 1101.
            next = (next >> 1) | (RightSample ? uint32_t(1) << (Bits - 1) : 0u);
        }
    }
    // During a reset this loads the sample taken before it.
    if (kind_.Loadable && !GetInputBit(kLoad)) next = static_cast<uint32_t>(ParallelSample);
    if (int32_t(next) != Word) {
        Word = int32_t(next);
        Drive(Word);
    }
    PreviousClock = clock;
}

// Only the output word is stored. The samples are read anew in the first step outside a reset that
// is no falling edge.
void TShiftRegister::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteInteger(StateSection(*this, sheetName), kStateKey, Word);
}

void TShiftRegister::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Word = ini.ReadInteger(StateSection(*this, sheetName), kStateKey, 0);
    Drive(Word);
}

TBTSREG::TBTSREG() : TShiftRegister(kSreg4) {}
TBTSREG8::TBTSREG8() : TShiftRegister(kSreg8) {}
TBTSREG16::TBTSREG16() : TShiftRegister(kSreg16) {}
TBTSREGL::TBTSREGL() : TShiftRegister(kSregL4) {}
TBTSREGL8::TBTSREGL8() : TShiftRegister(kSregL8) {}
TBTSREGL16::TBTSREGL16() : TShiftRegister(kSregL16) {}

// The registered names equal the ClassName() texts of the classes.
void registerShiftRegisterClasses(ClassRegistry& registry) {
    registry.Register<TBTSREG>(QStringLiteral("TBTSREG"));
    registry.Register<TBTSREG8>(QStringLiteral("TBTSREG8"));
    registry.Register<TBTSREG16>(QStringLiteral("TBTSREG16"));
    registry.Register<TBTSREGL>(QStringLiteral("TBTSREGL"));
    registry.Register<TBTSREGL8>(QStringLiteral("TBTSREGL8"));
    registry.Register<TBTSREGL16>(QStringLiteral("TBTSREGL16"));
}
