/*
 * Reads or writes one register of a WASCO board through the vendor library each time the clock pin
 * falls. TWasco::SimStart loads the library, opens the board and leaves its handle in a map shared
 * by the whole program; TWascoFunctionPort::MachEsJetzt looks the handle up by board number and
 * does nothing while there is none. The chosen function decides the width, the direction and
 * thereby the pins, so the interface's pin list has to be rebuilt after each change of it.
 * Function and register are saved as indices, which ties the order of both lists to stored
 * projects.
 */
#include "hardware/drivers/Wasco.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

namespace {

using L = long;

// Each value is the position of the entry's name in the list inside Wasco(), so both have to
// change together.
enum WascoEntry : size_t {
    GetBoardInfo,
    OpenBoard,
    ReadAnalogInp,
    SetChannelProperties,
    WriteAnalogOut,
    WriteAnalogOutEx,
    InportB,
    InportW,
    InportD,
    OutportB,
    OutportW,
    OutportD
};
// The driver counts as missing when one of these is absent; a library without the analogue entries
// still serves.
constexpr std::array<size_t, 8> kCalled{GetBoardInfo, OpenBoard, InportB,  InportW,
                                        InportD,      OutportB,  OutportW, OutportD};

VendorBinding<12>& Wasco() {
    static VendorBinding<12> binding(
        WascoLibrary(),
        {"wasco_getBoardInfo", "wasco_openBoard", "wasco_readAnalogInp", "wasco_setChannelProperties",
         "wasco_writeAnalogOut", "wasco_writeAnalogOutEx", "wasco_inportB", "wasco_inportW", "wasco_inportD",
         "wasco_outportB", "wasco_outportW", "wasco_outportD"});
    return binding;
}

// Asks only and does not load, so it can be called on each step; CheckDriver does the loading.
bool WascoReady() {
    return Wasco().Has(kCalled);
}

// The library fills the board information; only the name at its start is read here. One byte
// more than the library writes keeps the name terminated whatever it wrote.
constexpr size_t kBoardInfoBytes = 336;
struct BoardInfo {
    char bytes[kBoardInfoBytes + 1] = {};
    QString Name() const { return QString::fromLatin1(bytes, qsizetype(strnlen(bytes, kBoardInfoBytes))); }
};

// The library answers 0 for success. The -1 is the answer when the call is not made, so that case
// reads as a board that is not there.
bool GetInfo(uint16_t board, BoardInfo& info) {
    return Wasco().Call<int>(GetBoardInfo, -1, L(board), static_cast<void*>(info.bytes)) == 0;
}

// The handles of the boards opened in this program run, by board number; 0 = not opened.
std::map<uint16_t, uint16_t>& BoardHandles() {
    // Handles outlive the stop of a simulation, and interfaces set to the same board number share
    // one.
    static std::map<uint16_t, uint16_t> handles;
    return handles;
}

// Uses find because the index operator would add an entry for each board merely asked about.
uint16_t HandleOf(uint16_t board) {
    const auto it = BoardHandles().find(board);
    return it == BoardHandles().end() ? 0 : it->second;
}

struct Register {
    QString name;
    uint16_t offset;
};

// Built on the first call and then fixed. An interface stores the index into this table, so a new
// register belongs at the end: inserting or reordering would make saved projects point at another
// one. Several names share an offset, such as AD_CON_1 and OPTO_IN_A at 0, so an offset does not
// identify an entry.
const std::vector<Register>& Registers() {
    static const std::vector<Register> table = [] {
        std::vector<Register> t;
        auto add = [&t](const char* name, int offset) {
            // fromLatin1 copies the text, so a caller may pass a pointer into a temporary byte
            // array.
            t.push_back({QString::fromLatin1(name), uint16_t(offset)});
        };
        // A run of registers "<prefix><item><suffix>" at offsets first, first + step, ...
        auto run = [&add](const char* prefix, std::initializer_list<const char*> items, const char* suffix,
                          int first, int step) {
            int offset = first;
            for (const char* item : items) {
                add((QByteArray(prefix) + item + suffix).constData(), offset);
                offset += step;
            }
        };
        run("AD_CON_", {"1", "2", "3", "4"}, "", 0x00, 1);
        add("AD_CON_5", 0x0E);
        run("PIO_", {"PORT_A", "PORT_B", "PORT_C", "CTRL"}, "", 0x04, 1);
        run("TIMER_", {"0", "1", "2", "CTRL"}, "", 0x08, 1);
        add("DA_LOW", 0x0C);
        add("DA_HIGH", 0x0D);
        run("OPTO_", {"IN_A", "IN_B", "OUT_A", "OUT_B"}, "", 0x00, 1);
        add("OPTO_INPUT", 0x0E);
        add("OPTO_INT_CTRL", 0x21);
        run("OPT", {"0", "1", "2", "3", "4", "5", "6", "7"}, "_INT_RESET", 0x20, 1);
        add("TIMER_INT_CTRL", 0x22);
        add("TIMER_INT_RESET", 0x28);
        // First offsets of PIO1 to PIO7. The spacing is not even, so they are listed: PIO3 starts
        // at 0x0C, which puts PIO3_CTRL at 0x0C + 3 = 0x0F.
        const int pioBase[] = {0x00, 0x04, 0x0C, 0x10, 0x14, 0x18, 0x1C};
        for (int k = 0; k < 7; ++k)
            run((QByteArray("PIO") + QByteArray::number(k + 1) + "_").constData(),
                {"PORT_A", "PORT_B", "PORT_C", "CTRL"}, "", pioBase[k], 1);
        add("PIO_RESET", 0x2F);
        add("AD_SWTRIG", 0x00);
        add("AD_ADDAT", 0x00);
        add("AD_ADRANGE", 0x02);
        add("AD_ADCONT", 0x04);
        add("AD_ADSTAT", 0x06);
        add("AD_STARTCH", 0x06);
        add("AD_STOPCH", 0x08);
        add("INTCONT", 0x0A);
        add("RESETINT", 0x0C);
        add("RESETFIFO", 0x0E);
        add("RESETERRORFLAG", 0x10);
        run("DAOUT", {"1", "2", "3", "4"}, "", 0x20, 2);
        // Two bytes per output: DAOUT1_16 is at 0 and DAOUT16_16 at 15 * 2 = 0x1E.
        for (int k = 1; k <= 16; ++k)
            add((QByteArray("DAOUT") + QByteArray::number(k) + "_16").constData(), (k - 1) * 2);
        run("OPTO_IN_", {"A", "B", "C", "D"}, "_16", 0x00, 2);
        run("OPTO_OUT_", {"A", "B", "C", "D"}, "_16", 0x20, 2);
        add("TTL_IN_16", 0x40);
        add("TTL_OUT_16", 0x60);
        run("TIMER_", {"0", "1", "2", "CTRL"}, "_16", 0x80, 2);
        add("INT_CTRL_16", 0xA0);
        add("TIMER_INT_RESET_16", 0xBE);
        add("OPTOIN_MASK_16", 0xA2);
        add("OPTOIN_INPUT_16", 0xB0);
        add("OPTOIN_RESET_16", 0xC0);
        // Registers of 32 bits lie four bytes apart, so TTL_IN_E_32 is at 0x40 + 4 * 4 = 0x50.
        run("TTL_IN_", {"A", "B", "C", "D", "E"}, "_32", 0x40, 4);
        run("TTL_OUT_", {"A", "B", "C", "D", "E"}, "_32", 0x60, 4);
        run("TIMER_", {"0", "1", "2", "CTRL"}, "_32", 0x80, 4);
        add("INT_CTRL_32", 0xA0);
        add("TIMER_INT_RESET_32", 0xBC);
        add("DIGIN_MASK_32", 0xA4);
        add("DIGIN_INPUT_32", 0xB0);
        add("DIGIN_RESET_32", 0xC0);
        return t;
    }();
    return table;
}

const QStringList& FunctionList() {
    static const QStringList list{"Read Port (BYTE)",  "Read Port (WORD)",  "Read Port (DWORD)",
                                  "Write Port (BYTE)", "Write Port (WORD)", "Write Port (DWORD)"};
    return list;
}

constexpr int kFunctions = 6;
// Indexed by function in the order of FunctionList: 0 to 2 read, 3 to 5 write. The tests for
// function_ < 3 rely on that split.
constexpr int kDataBits[kFunctions] = {8, 16, 32, 8, 16, 32};

}  // namespace

int WascoRegisterCount() {
    return int(Registers().size());
}

QString WascoRegisterName(int index) {
    return index >= 0 && index < WascoRegisterCount() ? Registers()[size_t(index)].name : QString();
}

uint16_t WascoRegisterOffset(int index) {
    return index >= 0 && index < WascoRegisterCount() ? Registers()[size_t(index)].offset : 0;
}

// Drops the handles only and makes no library call; ports find no handle until a start opens their
// board again.
void ForgetWascoBoardsForTests() {
    BoardHandles().clear();
}

// ---------------------------------------------------------------- TWascoFunctionPort

TWascoFunctionPort::TWascoFunctionPort() {
    name = QStringLiteral("WASCO Port");
    SetFunction(0);
}

// Replaces all pins, so pointers to the old ones must not be kept and the owner has to call
// rebuildPinList afterwards. A number out of range is clamped, 9 becoming 5. Function 1 gives RB0
// to RB15 and the clock, 17 pins in all.
void TWascoFunctionPort::SetFunction(int function) {
    function_ = std::clamp(function, 0, kFunctions - 1);
    clearPins();
    const bool read = function_ < 3;
    for (int n = 0; n < kDataBits[function_]; ++n) {
        TPin& pin = read ? addPin(QStringLiteral("Read Bit") + QString::number(n),
                                  QStringLiteral("RB%1").arg(n), 0.0L, 5.0L, false)
                         : addPin(QStringLiteral("Write Bit") + QString::number(n),
                                  QStringLiteral("WB%1").arg(n), 0.0L, 5.0L, false);
        pin.direction = read ? 0 : 1;
    }
    // The clock has to be added last, since clockHigh takes the last pin. Its direction is 1 in a
    // read port too, unlike that of the data pins there.
    addPin(QStringLiteral("Clock"), QStringLiteral("|CLK"), 0.0L, 5.0L, false).direction = 1;
    isInputPort = read;
}

bool TWascoFunctionPort::clockHigh() const {
    return !pins.empty() && isPinHigh(*pins.back());
}

void TWascoFunctionPort::SimStart() {
    // Storing the opposite of the present level makes the first step see a change: a clock that
    // starts low causes one transfer at once, one that starts high is only noted.
    lastClock_ = !clockHigh();
    TIOPort::SimStart();
}

// The handle is checked before the clock, so an edge that comes while the board is not open is not
// recorded. After that each change of level is remembered, but only a change to low goes on to the
// library.
void TWascoFunctionPort::MachEsJetzt() {
    const uint16_t handle = HandleOf(address);
    if (!WascoReady() || handle == 0) return;
    const bool clock = clockHigh();
    if (clock == lastClock_) return;
    lastClock_ = clock;
    if (clock) return;
    const uint16_t offset = WascoRegisterOffset(registerIndex);
    // The limit of 32 keeps the shifts below within the width of the word; a shift by 32 or more
    // would be undefined.
    const int bits = std::min(dataPinCount(), 32);
    auto& lib = Wasco();
    if (function_ < 3) {
        const WascoEntry entry = function_ == 0 ? InportB : function_ == 1 ? InportW : InportD;
        uint32_t word = uint32_t(lib.Call<int>(entry, 0, L(handle), L(offset)));
        // Bits above the register's width are dropped: an answer of 0xFFFFFF80 to a byte read
        // becomes 0x80.
        if (function_ == 0) word &= 0xFF;
        if (function_ == 1) word &= 0xFFFF;
        // The clock pin after the data pins keeps its level.
        const int64_t now = CurrentClock().PerfCounter();
        for (int i = 0; i < bits; ++i) {
            // Bit i goes to pin i, so a word of 5 sets RB0 and RB2 to 5 V and the other data pins
            // to 0 V.
            pins[size_t(i)]->value = (word >> i) & 1u ? 5.0L : 0.0L;
            pins[size_t(i)]->timeStamp = now;
        }
        return;
    }
    uint32_t word = 0;
    // The reverse of the read: WB0 and WB3 high give 1 + 8 = 9.
    for (int i = 0; i < bits; ++i)
        if (isPinHigh(*pins[size_t(i)])) word |= 1u << i;
    const WascoEntry entry = function_ == 3 ? OutportB : function_ == 4 ? OutportW : OutportD;
    lib.Call<int>(entry, 0, L(handle), L(offset), L(word));
}

// ---------------------------------------------------------------- TWasco

TWasco::TWasco() {
    name = QStringLiteral("WASCO PCI PORT");
    // port_ is a plain pointer for direct access; the port itself was handed over to the interface
    // by addPort.
    port_ = &addPort(std::make_unique<TWascoFunctionPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

bool TWasco::driverMissing() const {
    return Wasco().Missing(kCalled);
}

QString TWasco::driverMissingText() const {
    return DriverMissingText(&Wasco().Library());
}

void TWasco::DescribeActiveContent(ActiveContent& out) const {
    Wasco().DescribeLoad(out);
}

// Loads first, because WascoReady answers false for a library that is not loaded. On failure the
// user gets the message here, so callers only have to stop.
bool TWasco::CheckDriver() {
    Wasco().Load();
    if (WascoReady()) return true;
    showDriverMissing(*this, QStringLiteral("Wasco"));
    return false;
}

// Fills the page with a fresh list of boards before the base shows it. Without the driver the page
// still opens, with no board to choose, so that function and register can be set anyway.
int TWasco::showKonfig() {
    if (!konfigDialog) return TIOInterface::showKonfig();
    const bool ready = CheckDriver();
    QStringList boards{Translate(QStringLiteral("Kein"))};
    if (ready) {
        // Boards are numbered from 1 up to the first one the library does not report; the
        // number is the interface's 16-bit address.
        for (uint32_t board = 1; board <= 0xFFFF; ++board) {
            BoardInfo info;
            // The first failure ends the list, so a combo index equals the board number and index
            // 0 means no board.
            if (!GetInfo(uint16_t(board), info)) break;
            boards << info.Name();
        }
    }
    QStringList registers;
    for (int i = 0; i < WascoRegisterCount(); ++i) registers << WascoRegisterName(i);
    // The combos work on copies, so leaving the page without OK does not touch the port.
    functionEdit_ = port_->function();
    registerEdit_ = port_->registerIndex;
    PropertyPage& page = *konfigDialog;
    page.AddCombo(QStringLiteral("Board"), addressValue, boards, 200);
    page.AddCombo(Translate(QStringLiteral("Funktion")), functionEdit_, FunctionList(), 200);
    page.AddCombo(QStringLiteral("Port"), registerEdit_, registers, 200);
    const int result = TIOInterface::showKonfig();
    if (result == mrOk) {
        // A combo left without a choice (its value was beyond the list) keeps the setting.
        if (functionEdit_ >= 0) port_->SetFunction(functionEdit_);
        if (registerEdit_ >= 0) port_->registerIndex = registerEdit_;
        rebuildPinList();
    }
    return result;
}

void TWasco::applyKonfig() {
    TIOInterface::applyKonfig();
    // A negative value means that no entry was chosen, for instance when the saved board is not in
    // the list; the old address then stays.
    if (addressValue >= 0) address = uint16_t(addressValue);
    rebuildPinList();
    applyAddress();
}

void TWasco::SimStart() {
    TIOInterface::SimStart();
    applyAddress();
    if (!CheckDriver()) return;
    BoardInfo info;
    if (GetInfo(address, info)) {
        // A new map entry starts as 0, which the port takes as not opened. The library gets the
        // address of the entry itself and can write the handle straight into it, along with the
        // information GetInfo has just filled.
        uint16_t& handle = BoardHandles()[address];
        Wasco().Call<int>(OpenBoard, 0, static_cast<void*>(&handle), static_cast<void*>(info.bytes));
    }
}

void TWasco::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // readFromStream takes these two in the same order, after the base data.
    writer.WriteInteger(port_->function());
    writer.WriteInteger(port_->registerIndex);
}

void TWasco::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    const int function = reader.ReadCount(0, kFunctions - 1, "Wasco function");
    // The register is kept as a byte; indices beyond the list read offset 0.
    const int index = reader.ReadCount(0, 255, "Wasco register");
    // SetFunction makes new pins, which is why the pin list is rebuilt after it.
    port_->SetFunction(function);
    port_->registerIndex = index;
    rebuildPinList();
}
