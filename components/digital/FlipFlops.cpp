/*
 * Simulates one-bit memories on a sheet. SimStart sets a fixed start value or LoadState reads a
 * stored one, Calculate works out the next Q from the input levels, and DriveQ puts Q and its
 * inverse on the two outputs. The unclocked and level-clocked kinds drive their outputs on each
 * Calculate, while the master-slave kinds compare the clock with PreviousClock to find edges and
 * go through Settle, which drives only on a change. Code that assigns Q outside Settle in a
 * master-slave kind therefore has to call DriveQ itself, as SimStart and LoadState do.
 */
#include "components/digital/FlipFlops.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/IniFile.h"

namespace {

// These keys name the stored bits in the component's state section. SaveState and LoadState must
// use the same ones: a key that is not found makes ReadBool return the default given in LoadState,
// which here equals the SimStart value.
const QString kQ = QStringLiteral("Q");
const QString kMasterKey = QStringLiteral("Qinternal");
const QString kJ1Key = QStringLiteral("J1internal");
const QString kK1Key = QStringLiteral("K1internal");

}  // namespace

// ---------------------------------------------------------------- TFlipFlop

TFlipFlop::TFlipFlop() = default;

void TFlipFlop::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

void TFlipFlop::NameOutputs() {
    if (OutputCount >= 1) Outputs[0].SetName(QStringLiteral("/Q"));
    if (OutputCount >= 2) Outputs[1].SetName(QStringLiteral("Q"));
}

// Stops at the shorter of the two lists: surplus names are dropped, and inputs beyond the last
// name keep the name they had.
void TFlipFlop::NameInputsAs(std::initializer_list<const char*> names) {
    size_t i = 0;
    for (const char* name : names) {
        if (i >= Inputs.size()) break;
        Inputs[i++].SetName(QString::fromLatin1(name));
    }
}

// Reads the stored Q, so callers assign Q before calling this.
void TFlipFlop::DriveQ() {
    SetOutputBit(0, !Q);
    SetOutputBit(1, Q);
}

void TFlipFlop::PaintWithClock(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawClockMarker(canvas, 2);
}

void TFlipFlop::SaveQ(IniFile& ini, const QString& section) const {
    ini.WriteBool(section, kQ, Q);
}

// ---------------------------------------------------------------- TBTRSFF

TBTRSFF::TBTRSFF() {
    // The pin counts set here have to agree with InputPins and OutputCountRange, which fix them.
    // Calculate reads its inputs by constant index and relies on that.
    SetInputCount(2);
    SetOutputCount(2);
    DesignatorPrefix = "RS";
    HelpContext = 18300;
}

QString TBTRSFF::GetDefaultCaption() const {
    return tr3("RS-FlipFlop", "RS-FF", "RS-FF");
}

void TBTRSFF::NameInputs() {
    NameInputsAs({"S", "R"});
}

void TBTRSFF::SimStart() {
    Q = false;
    DriveQ();
}

void TBTRSFF::Calculate() {
    if (GetInputBit(0)) Q = true;
    // Tested after S, so with both inputs high Q becomes true and then false within the one call,
    // and only the final value reaches the pins.
    if (GetInputBit(1)) Q = false;
    DriveQ();
}

void TBTRSFF::SaveState(IniFile& ini, const QString& sheetName) const {
    SaveQ(ini, StateSection(*this, sheetName));
}

// Drives no output: Calculate calls DriveQ whether or not Q changed, so the loaded bit reaches the
// pins with the next calculation. The two level-clocked kinds rely on the same thing.
void TBTRSFF::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Q = ini.ReadBool(StateSection(*this, sheetName), kQ, false);
}

// ---------------------------------------------------------------- TBTRSFFZ

TBTRSFFZ::TBTRSFFZ() {
    SetInputCount(3);
    SetOutputCount(2);
    DesignatorPrefix = tr3("RSZ", "RSC", "RSC");
    HelpContext = 18305;
}

QString TBTRSFFZ::GetDefaultCaption() const {
    return tr3("RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge");
}

void TBTRSFFZ::NameInputs() {
    NameInputsAs({"1S", "C1", "1R"});
}

void TBTRSFFZ::SimStart() {
    Q = true;
    DriveQ();
}

void TBTRSFFZ::Calculate() {
    // With C1 low the inputs are not looked at, and DriveQ below just repeats the stored bit.
    if (GetInputBit(1)) {
        const bool s = GetInputBit(0), r = GetInputBit(2);
        if (s && !r) Q = true;
        if (r && !s) Q = false;
    }
    DriveQ();
}

void TBTRSFFZ::SaveState(IniFile& ini, const QString& sheetName) const {
    SaveQ(ini, StateSection(*this, sheetName));
}

void TBTRSFFZ::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Q = ini.ReadBool(StateSection(*this, sheetName), kQ, true);
}

// ---------------------------------------------------------------- TBTDFFZ

TBTDFFZ::TBTDFFZ() {
    SetInputCount(2);
    SetOutputCount(2);
    DesignatorPrefix = tr3("DZ", "DL", "LT");
    HelpContext = 18320;
}

QString TBTDFFZ::GetDefaultCaption() const {
    return tr3("D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)");
}

void TBTDFFZ::NameInputs() {
    NameInputsAs({"1D", "C1"});
}

void TBTDFFZ::SimStart() {
    Q = true;
    DriveQ();
}

void TBTDFFZ::Calculate() {
    // There is no edge detection here: a change of 1D while C1 stays high passes through in the
    // same call, and the last value taken before C1 goes low is the one kept.
    if (GetInputBit(1)) Q = GetInputBit(0);
    DriveQ();
}

void TBTDFFZ::SaveState(IniFile& ini, const QString& sheetName) const {
    SaveQ(ini, StateSection(*this, sheetName));
}

void TBTDFFZ::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Q = ini.ReadBool(StateSection(*this, sheetName), kQ, true);
}

// ---------------------------------------------------------------- master-slave

void TMasterSlaveFlipFlop::Paint(QPainter& canvas) {
    PaintWithClock(canvas);
}

void TMasterSlaveFlipFlop::Settle(bool next) {
    // An unchanged Q leaves the pins untouched, which is right only as long as they already show
    // Q. SimStart and LoadState establish that by calling DriveQ.
    if (next == Q) return;
    Q = next;
    DriveQ();
}

// ---------------------------------------------------------------- TBTRSFFF

TBTRSFFF::TBTRSFFF() {
    SetInputCount(5);
    SetOutputCount(2);
    DesignatorPrefix = tr3("RSF", "RS-MS", "RS-MS");
    HelpContext = 18310;
}

QString TBTRSFFF::GetDefaultCaption() const {
    return tr3("RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)");
}

void TBTRSFFF::NameInputs() {
    NameInputsAs({"/S", "1S", "|C1", "1R", "/R"});
}

void TBTRSFFF::SimStart() {
    Q = true;
    Master = true;
    DriveQ();
}

// Works in two stages. Starting from Q = 0 and Master = 0 with 1S high and 1R low, the rising edge
// sets Master while Q stays 0, and the falling edge then copies Master to Q. With both 1S and 1R
// low the rising edge leaves Master as it was, so the falling edge brings back the older value.
void TBTRSFFF::Calculate() {
    const bool set = GetInputBit(0), clock = GetInputBit(2), reset = GetInputBit(4);
    bool next = Q;
    // Both direct inputs are active low. They write Master as well as next, so a falling edge
    // after their release copies the forced value again instead of an older one.
    if (!set) Master = next = true;
    if (!reset) Master = next = false;
    if (set && reset) {
        if (PreviousClock && !clock) {
            next = Master;
        } else if (!PreviousClock && clock) {
            // 1R is tested second, so with 1S and 1R both high the master ends up false.
            if (GetInputBit(1)) Master = true;
            if (GetInputBit(3)) Master = false;
        }
    }
    Settle(next);
    // Also while "/S" or "/R" is low: an edge in that time is lost.
    PreviousClock = clock;
}

void TBTRSFFF::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    SaveQ(ini, section);
    ini.WriteBool(section, kMasterKey, Master);
}

void TBTRSFFF::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Q = ini.ReadBool(section, kQ, true);
    Master = ini.ReadBool(section, kMasterKey, true);
    // The outputs must be driven here, because Settle would skip them as long as the next result
    // equals the loaded Q.
    DriveQ();
}

// ---------------------------------------------------------------- TBTJKFF

TBTJKFF::TBTJKFF() {
    SetInputCount(5);
    SetOutputCount(2);
    DesignatorPrefix = "JK";
    HelpContext = 18315;
}

QString TBTJKFF::GetDefaultCaption() const {
    return tr3("JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)");
}

void TBTJKFF::NameInputs() {
    NameInputsAs({"/S", "1J", "|C1", "1K", "/R"});
}

void TBTJKFF::SimStart() {
    Q = true;
    J1 = K1 = false;
    DriveQ();
}

void TBTJKFF::Calculate() {
    const bool set = GetInputBit(0), clock = GetInputBit(2), reset = GetInputBit(4);
    // A low /R is tested first and wins over a low /S. Neither touches J1 or K1, so the levels
    // latched at the last rising edge stay in place and still count at a falling edge that comes
    // after the release.
    bool next = !reset ? false : !set ? true : Q;
    if (set && reset) {
        if (PreviousClock && !clock) {
            // Uses the levels latched at the rising edge, not the present ones. With J1 = K1 =
            // true and Q = true, next becomes false; with both false no branch applies and next
            // keeps Q.
            if (J1 && K1)
                next = !Q;
            else if (J1)
                next = true;
            else if (K1)
                next = false;
        } else if (!PreviousClock && clock) {
            // Only the levels are stored, not a result: whether Q toggles is worked out from the Q
            // that holds at the falling edge.
            J1 = GetInputBit(1);
            K1 = GetInputBit(3);
        }
    }
    Settle(next);
    PreviousClock = clock;
}

void TBTJKFF::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    SaveQ(ini, section);
    // Q alone does not describe the state between two edges; J1 and K1 decide what the next
    // falling edge does.
    ini.WriteBool(section, kJ1Key, J1);
    ini.WriteBool(section, kK1Key, K1);
}

void TBTJKFF::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Q = ini.ReadBool(section, kQ, true);
    J1 = ini.ReadBool(section, kJ1Key, false);
    K1 = ini.ReadBool(section, kK1Key, false);
    DriveQ();
}

// ---------------------------------------------------------------- TBTDFFF

TBTDFFF::TBTDFFF() {
    SetInputCount(4);
    SetOutputCount(2);
    DesignatorPrefix = tr3("DF", "D-MS", "D-MS");
    HelpContext = 18325;
}

QString TBTDFFF::GetDefaultCaption() const {
    return tr3("D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)");
}

void TBTDFFF::NameInputs() {
    NameInputsAs({"/S", "1D", "|C1", "/R"});
}

void TBTDFFF::SimStart() {
    Q = false;
    Master = false;
    DriveQ();
}

// The rising edge samples 1D into Master and the falling edge hands Master to Q, so a change of 1D
// between those edges has no effect. A direct set or reset leaves Master alone: after a /R pulse
// with Master true, the next falling edge seen with /S and /R high sets Q again.
void TBTDFFF::Calculate() {
    const bool set = GetInputBit(0), clock = GetInputBit(2), reset = GetInputBit(3);
    bool next = !reset ? false : !set ? true : Q;
    if (set && reset) {
        if (PreviousClock && !clock)
            next = Master;
        else if (!PreviousClock && clock)
            Master = GetInputBit(1);
    }
    Settle(next);
    PreviousClock = clock;
}

void TBTDFFF::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    SaveQ(ini, section);
    ini.WriteBool(section, kMasterKey, Master);
}

void TBTDFFF::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Q = ini.ReadBool(section, kQ, false);
    Master = ini.ReadBool(section, kMasterKey, false);
    DriveQ();
}

// Each string equals what that class returns from ClassName, and the two have to be changed
// together. The abstract bases TFlipFlop and TMasterSlaveFlipFlop are not entered.
void registerFlipFlopClasses(ClassRegistry& registry) {
    registry.Register<TBTRSFF>(QStringLiteral("TBTRSFF"));
    registry.Register<TBTRSFFZ>(QStringLiteral("TBTRSFFZ"));
    registry.Register<TBTRSFFF>(QStringLiteral("TBTRSFFF"));
    registry.Register<TBTJKFF>(QStringLiteral("TBTJKFF"));
    registry.Register<TBTDFFZ>(QStringLiteral("TBTDFFZ"));
    registry.Register<TBTDFFF>(QStringLiteral("TBTDFFF"));
}
