/*
 * Routes typed wrapper functions to a vendor library through one binding that the whole process
 * shares. Each cb function passes its arguments and its entry's index to CallUl, which supplies -1
 * as the answer for an absent entry. Results come back through reference parameters, handed on as
 * pointers. Load has to come before the first useful call, and the two functions at the end give
 * the same binding its global names.
 */
#include "hardware/drivers/UniversalLibrary.h"

#include "hardware/drivers/VendorBinding.h"

namespace {

VendorBinding<ul::EntryCount>& Cbw32() {
    // Built on the first call and then kept. The names stand in the order of ul::Entry, since the
    // enumerator is the index: AIn is 1 and "cbAIn" is the second name. Insert a new function at
    // the same place in both lists, or later entries call the wrong function.
    static VendorBinding<ul::EntryCount> binding(
        CBW32Library(), {"cbSetConfig", "cbAIn", "cbAOut", "cbDBitIn", "cbDBitOut", "cbDConfigBit", "cbDConfigPort",
                         "cbDIn", "cbDOut", "cbCLoad32", "cbCIn32", "cbTIn", "cbToEngUnits", "cbFromEngUnits"});
    return binding;
}

// Calls entry `e` as a function of the given arguments; -1 when it is absent.
template <class... Args>
int CallUl(ul::Entry e, Args... args) {
    return Cbw32().Call<int>(e, -1, args...);
}

}  // namespace

namespace ul {

bool Load() {
    return Cbw32().Load();
}

bool Loaded() {
    return Cbw32().Loaded();
}

bool Has(const std::vector<Entry>& needed) {
    return Cbw32().Has(needed);
}

bool Missing(const std::vector<Entry>& needed) {
    return Cbw32().Missing(needed);
}

void DescribeLoad(ActiveContent& out) {
    Cbw32().DescribeLoad(out);
}

int cbSetConfig(int infoType, int board, int device, int item, int value) {
    return CallUl(SetConfig, infoType, board, device, item, value);
}
// Without the library nothing is written to count, so a caller that ignores the -1 keeps whatever
// value it put there beforehand.
int cbAIn(int board, int channel, int range, uint16_t& count) {
    return CallUl(AIn, board, channel, range, &count);
}
int cbAOut(int board, int channel, int range, uint16_t count) {
    return CallUl(AOut, board, channel, range, count);
}
int cbToEngUnits(int board, int range, uint16_t count, float& volts) {
    return CallUl(ToEngUnits, board, range, count, &volts);
}
int cbFromEngUnits(int board, int range, float volts, uint16_t& count) {
    return CallUl(FromEngUnits, board, range, volts, &count);
}
int cbDConfigPort(int board, int port, int direction) {
    return CallUl(DConfigPort, board, port, direction);
}
int cbDIn(int board, int port, uint16_t& value) {
    return CallUl(DIn, board, port, &value);
}
int cbDOut(int board, int port, uint16_t value) {
    return CallUl(DOut, board, port, value);
}
int cbDConfigBit(int board, int portType, int bit, int direction) {
    return CallUl(DConfigBit, board, portType, bit, direction);
}
int cbDBitIn(int board, int portType, int bit, uint16_t& value) {
    return CallUl(DBitIn, board, portType, bit, &value);
}
int cbDBitOut(int board, int portType, int bit, uint16_t value) {
    return CallUl(DBitOut, board, portType, bit, value);
}
int cbCLoad32(int board, int reg, uint32_t value) {
    return CallUl(CLoad32, board, reg, value);
}
int cbCIn32(int board, int counter, uint32_t& count) {
    return CallUl(CIn32, board, counter, &count);
}
int cbTIn(int board, int channel, int scale, float& value, int options) {
    return CallUl(TIn, board, channel, scale, &value, options);
}

}  // namespace ul

bool LoadCBW32() {
    return ul::Load();
}

bool CBW32Loaded() {
    return ul::Loaded();
}
