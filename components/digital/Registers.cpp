/*
 * Implements clocked storage words in one shared class; eight thin subclasses differ only in the
 * Kind constant they pass up. Calculate turns the reset, clock and data pins into the next word,
 * and Drive copies it to the output pins when it differs from Q. Q must therefore match what the
 * pins show, which is why SimStart and LoadState set both. The edge kinds also keep Internal
 * between the two clock edges, and SaveState stores it beside Q.
 */
#include "components/digital/Registers.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/IniFile.h"

namespace {

const QString kStateKey = QStringLiteral("State");
const QString kInternalKey = QStringLiteral("StateInternal");
constexpr int kHelp = 25000;

// clang-format off
const TRegisterBase::Kind kReg2 = {2, true, "2REG",
    {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"},
    {"Regist.(2)", "Regist.(2)", "Regist.(2)"}};
const TRegisterBase::Kind kReg4 = {4, true, "4REG",
    {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"},
    {"Register (4)", "Register (4)", "Register (4)"}};
const TRegisterBase::Kind kReg8 = {8, true, "8REG",
    {"8-bit Register", "Register (8 bit)", "Registre 8 bits"},
    {"Register (8)", "Register (8)", "Registre (8)"}};
const TRegisterBase::Kind kReg16 = {16, true, "16REG",
    {"16-bit Register", "Register (16 bit)", "Registre 16 bits"},
    {"Register (16)", "Register (16)", "Registre (16)"}};
const TRegisterBase::Kind kLatch2 = {2, false, "2LAT",
    {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"},
    {"Latch (2)", "Latch (2)", "Latch (2)"}};
const TRegisterBase::Kind kLatch4 = {4, false, "4LAT",
    {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"},
    {"Latch (4)", "Latch (4)", "Latch (4)"}};
const TRegisterBase::Kind kLatch8 = {8, false, "8LAT",
    {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"},
    {"Latch (8)", "Latch (8)", "Latch (8)"}};
const TRegisterBase::Kind kLatch16 = {16, false, "16LAT",
    {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"},
    {"Latch (16)", "Latch (16)", "Latch (16)"}};
// clang-format on

QString InLanguage(const char* const (&texts)[3]) {
    return tr3(texts[0], texts[1], texts[2]);
}

}  // namespace

// kind_ is a reference, so the Kind must outlive the component; the namespace-scope constants
// above do. The 2 extra inputs are the control pins in front of the data: 4 bits give 6 inputs and
// 4 outputs.
TRegisterBase::TRegisterBase(const Kind& kind) : kind_(kind), Bits(kind.Bits) {
    SetInputCount(Bits + 2);
    SetOutputCount(Bits);
    DesignatorPrefix = kind.Prefix;
    HelpContext = kHelp;
}

QString TRegisterBase::GetDefaultCaption() const {
    return InLanguage(kind_.Caption);
}

void TRegisterBase::NameInputs() {
    for (int i = 0; i < InputCount; ++i) {
        QString name;
        if (i == kReset)
            name = QStringLiteral("/RST");
        else if (i == kClock)
            name = kind_.Edge ? QStringLiteral("|CK") : QStringLiteral("CK");
        else
            name = QStringLiteral("D%1").arg(i - kData0);
        Inputs[size_t(i)].SetName(name);
    }
}

// Counts down to match the bit order in Drive: with 4 bits, output 0 is "Q3" and output 3 is "Q0".
void TRegisterBase::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QStringLiteral("Q%1").arg(Bits - 1 - j));
}

void TRegisterBase::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    if (kind_.Edge) DrawClockMarker(canvas, kClock);
    DrawCaption(canvas, InLanguage(kind_.BodyText), QColor(0, 0, 0));
}

void TRegisterBase::Drive(int32_t word) {
    const auto bits = static_cast<uint32_t>(word);
    // With 4 bits and the word 8, j = 0 shifts by 3 and finds the 1, so only output 0 goes high.
    for (int j = 0; j < Bits; ++j) SetOutputBit(j, (bits >> (Bits - 1 - j)) & 1u);
}

// The pins are cleared here because Calculate drives only on a difference from Q; with Q set to 0
// alone, pins left high would stay high. Internal is cleared too, so a falling edge seen in the
// first step shows 0.
void TRegisterBase::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
    Q = 0;
    Internal = 0;
}

void TRegisterBase::Calculate() {
    const bool reset = !GetInputBit(kReset);
    const bool clock = GetInputBit(kClock);
    int32_t next = Q;
    if (reset) {
        // The outputs clear at once; a register's internal word waits for the release.
        next = 0;
    } else if (kind_.Edge) {
        // Sampling and showing need opposite edges, so they cannot fall into the same step. Data 5
        // at the rise is stored while the outputs keep the old word; the fall then shows 5, even
        // if the data has changed meanwhile. Edges during a reset do neither.
        if (clock && !PreviousClock) Internal = int32_t(InputNumber(*this, kData0, Bits));
        if (PreviousClock && !clock) next = Internal;
    } else if (clock) {
        next = int32_t(InputNumber(*this, kData0, Bits));
    }
    if (next != Q) Drive(next);
    Q = next;
    // Updated last, since both edge tests above compare against the previous step. It also runs
    // during a reset, so the release itself is not taken for an edge.
    PreviousClock = clock;
}

void TRegisterBase::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    ini.WriteInteger(section, kStateKey, Q);
    if (kind_.Edge) ini.WriteInteger(section, kInternalKey, Internal);
}

void TRegisterBase::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Q = ini.ReadInteger(section, kStateKey, 0);
    if (kind_.Edge) Internal = ini.ReadInteger(section, kInternalKey, 0);
    // Driven without comparing: Q already holds the loaded word, so the next Calculate could see
    // no difference and leave the pins as they were.
    Drive(Q);
}

TBTREG2::TBTREG2() : TRegisterBase(kReg2) {}
TBTREG4::TBTREG4() : TRegisterBase(kReg4) {}
TBTREG8::TBTREG8() : TRegisterBase(kReg8) {}
TBTREG16::TBTREG16() : TRegisterBase(kReg16) {}
TBTREG2_T::TBTREG2_T() : TRegisterBase(kLatch2) {}
TBTREG4_T::TBTREG4_T() : TRegisterBase(kLatch4) {}
TBTREG8_T::TBTREG8_T() : TRegisterBase(kLatch8) {}
TBTREG16_T::TBTREG16_T() : TRegisterBase(kLatch16) {}

// The registered names equal the ClassName() texts of the classes; keep the two in step.
void registerRegisterClasses(ClassRegistry& registry) {
    registry.Register<TBTREG2>(QStringLiteral("TBTREG2"));
    registry.Register<TBTREG4>(QStringLiteral("TBTREG4"));
    registry.Register<TBTREG8>(QStringLiteral("TBTREG8"));
    registry.Register<TBTREG16>(QStringLiteral("TBTREG16"));
    registry.Register<TBTREG2_T>(QStringLiteral("TBTREG2_T"));
    registry.Register<TBTREG4_T>(QStringLiteral("TBTREG4_T"));
    registry.Register<TBTREG8_T>(QStringLiteral("TBTREG8_T"));
    registry.Register<TBTREG16_T>(QStringLiteral("TBTREG16_T"));
}
