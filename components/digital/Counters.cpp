/*
 * One step function, TCounter::Calculate, runs all the counters; the concrete classes only hand it
 * a Kind with width, top count, load option and texts. Each step works out the next count from the
 * inputs, drives the Q outputs if it changed, and then puts out the carry found in the step
 * before. Count and the Q outputs must agree, so SimStart and LoadState set both. SimStart zeroes
 * the count, so a restored one lasts only if LoadState runs after it.
 */
#include "components/digital/Counters.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/IniFile.h"

namespace {

// A count saved under another key would be read back as 0, the default in LoadState.
const QString kCountKey = QStringLiteral("Z");

// clang-format off
const TCounter::Kind kCnt4 = {4, 15, false, "ZBIN", 24000,
    {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"},
    {"Zähler (4)", "Counter (4)", "Compteur (4)"}};
const TCounter::Kind kCnt8 = {8, 255, false, "Z8BIN", 24000,
    {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"},
    {"Zähler (8)", "Counter (8)", "Compteur (8)"}};
const TCounter::Kind kCnt16 = {16, 65535, false, "Z16BIN", 24000,
    {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"},
    {"Zähler (16)", "Counter (16)", "Compteur (16)"}};
// Ten states in four bits: the wrap follows Top, not the bit width.
const TCounter::Kind kCnt4D = {4, 9, false, "ZDEK", 24000,
    {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"},
    {"Zähler (Dez)", "D-counter", "Compteur-D"}};
const TCounter::Kind kCntLD = {4, 9, true, "ZDEKL", 24000,
    {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load", "Compteur décade\ravec chargement"},
    {"Zähler, ladbar (Dez)", "Decade counter", "Compteur décade"}};
const TCounter::Kind kCntL = {4, 15, true, "ZBINL", 24000,
    {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
    {"Zähler, ladbar (4)", "Counter (4)", "Compteur (4)"}};
const TCounter::Kind kCntL8 = {8, 255, true, "Z8BINL", 24000,
    {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
    {"Zähler, ladbar (8)", "Counter (8)", "Compteur (8)"}};
const TCounter::Kind kCntL16 = {16, 65535, true, "Z16BINL", 24000,
    {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"},
    {"Zähler, ladbar (16)", "Counter (16)", "Compteur (16)"}};
// clang-format on

QString InLanguage(const char* const (&texts)[3]) {
    return tr3(texts[0], texts[1], texts[2]);
}

}  // namespace

// The Kind is kept by reference and must outlive the counter, as the constants above do. InputPins
// reads kind_, which is already set here: 5 pins, or 6 + 4 = 10 for a loadable 4-bit counter.
TCounter::TCounter(const Kind& kind) : kind_(kind), Bits(kind.Bits) {
    SetInputCount(InputPins());
    SetOutputCount(Bits + 1);
    DesignatorPrefix = kind.Prefix;
    HelpContext = kind.Help;
}

void TCounter::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TCounter::GetDefaultCaption() const {
    return InLanguage(kind_.Caption);
}

void TCounter::NameInputs() {
    static const char* const kNames[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
    for (int i = 0; i < InputCount; ++i) {
        const QString name =
            i < kData0 ? QString::fromLatin1(kNames[i]) : QStringLiteral("D%1").arg(i - kData0);
        Inputs[size_t(i)].SetName(name);
    }
}

void TCounter::NameOutputs() {
    // The highest bit comes first: with 4 bits, output 1 is "Q3" and output 4 is "Q0".
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(j == 0 ? QStringLiteral("/RCO") : QStringLiteral("Q%1").arg(Bits - j));
}

void TCounter::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawClockMarker(canvas, kClock);
    DrawCaption(canvas, InLanguage(kind_.BodyText), QColor(0, 0, 0));
}

void TCounter::DriveCount(int32_t value) {
    // Unsigned, so that a negative restored count shifts as a plain bit pattern. With 4 bits, 5
    // (0101) sets outputs 2 and 4.
    const auto bits = static_cast<uint32_t>(value);
    for (int j = 1; j <= Bits; ++j) SetOutputBit(j, (bits >> (Bits - j)) & 1u);
}

void TCounter::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
    Count = 0;
    CarryPending = false;
}

void TCounter::Calculate() {
    const bool clock = GetInputBit(kClock), up = GetInputBit(kUpDown), enableT = GetInputBit(kEnableT);
    const bool load = kind_.Loadable && !GetInputBit(kLoad);
    // In 64 bits: a count restored from the side file may stand anywhere in the 32-bit range.
    int64_t next = 0;
    // Reset wins over load and clock: while it is low, next stays 0.
    if (GetInputBit(kReset)) {
        next = Count;
        if (PreviousClock && !clock && enableT && GetInputBit(kEnableP) && !load) {
            next += up ? 1 : -1;
            // On a decade counter 9 goes up to 0 and 0 goes down to 9. A restored 20 becomes 0 at
            // the next counted edge in either direction.
            if (next > kind_.Top)
                next = 0;
            else if (next < 0)
                next = kind_.Top;
        }
        // Load acts on the level without waiting for an edge, and replaces the count in every step
        // while "/LD" is low. The data is not limited to Top.
        if (load) {
            next = 0;
            for (int b = 0; b < Bits; ++b)
                if (GetInputBit(kData0 + b)) next |= int64_t(1) << b;
        }
    }
    if (next != Count) {
        Count = static_cast<int32_t>(next);
        DriveCount(Count);
    }
    // Output first, then recompute: this delay makes cascading work. On the edge that takes a
    // 4-bit counter from 15 to 0, "/RCO" is still driven high from the step before, so the next
    // counter sees its enable on that same edge.
    SetOutputBit(0, CarryPending);
    CarryPending = enableT && (up ? Count == kind_.Top : Count == 0);
    // Updated during reset and load too, so an edge that falls then is not counted later.
    PreviousClock = clock;
}

void TCounter::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteInteger(StateSection(*this, sheetName), kCountKey, Count);
}

void TCounter::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Count = ini.ReadInteger(StateSection(*this, sheetName), kCountKey, 0);
    // Calculate writes the Q outputs only on a change, so the restored count has to be driven
    // here. The carry is not saved; the next step works it out again.
    DriveCount(Count);
}

TBTCNT4::TBTCNT4() : TCounter(kCnt4) {}
TBTCNT8::TBTCNT8() : TCounter(kCnt8) {}
TBTCNT16::TBTCNT16() : TCounter(kCnt16) {}
TBTCNT4D::TBTCNT4D() : TCounter(kCnt4D) {}
TBTCNTLD::TBTCNTLD() : TCounter(kCntLD) {}
TBTCNTL::TBTCNTL() : TCounter(kCntL) {}
TBTCNTL8::TBTCNTL8() : TCounter(kCntL8) {}
TBTCNTL16::TBTCNTL16() : TCounter(kCntL16) {}

// Each class is registered under the same text that its ClassName returns; keep the two equal when
// adding a counter.
void registerCounterClasses(ClassRegistry& registry) {
    registry.Register<TBTCNT4>(QStringLiteral("TBTCNT4"));
    registry.Register<TBTCNT8>(QStringLiteral("TBTCNT8"));
    registry.Register<TBTCNT16>(QStringLiteral("TBTCNT16"));
    registry.Register<TBTCNT4D>(QStringLiteral("TBTCNT4D"));
    registry.Register<TBTCNTL>(QStringLiteral("TBTCNTL"));
    registry.Register<TBTCNTL8>(QStringLiteral("TBTCNTL8"));
    registry.Register<TBTCNTL16>(QStringLiteral("TBTCNTL16"));
    registry.Register<TBTCNTLD>(QStringLiteral("TBTCNTLD"));
}
