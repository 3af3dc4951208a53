#pragma once
// The functions of the measurement modules' vendor library that the PMD and RedLab modules
// call, bound once per process. A module is addressed by the board number the vendor's set-up
// program gave it. The library's result codes are not read by any module; each function here
// does nothing and answers -1 while the library is not loaded or lacks the entry.
#include <cstdint>
#include <initializer_list>
#include <vector>

class ActiveContent;

namespace ul {

enum Entry : size_t {
    SetConfig,
    AIn,
    AOut,
    DBitIn,
    DBitOut,
    DConfigBit,
    DConfigPort,
    DIn,
    DOut,
    CLoad32,
    CIn32,
    TIn,
    ToEngUnits,
    FromEngUnits,
    EntryCount
};

// Port codes and directions as the library takes them.
constexpr int kAuxPort = 1;
constexpr int kPortA = 10;
constexpr int kPortB = 11;
constexpr int kPortCLow = 12;
constexpr int kPortCHigh = 13;
constexpr int kDirectionIn = 2;
constexpr int kDirectionOut = 1;
// cbSetConfig: board information, number of A/D channels; 4 differential, 8 single-ended.
constexpr int kBoardInfo = 2;
constexpr int kAdChannels = 7;

// Loads the library unless it is loaded; true when it is.
bool Load();
bool Loaded();
// Loaded with every entry of `needed`.
bool Has(const std::vector<Entry>& needed);
// Loaded but lacking one of `needed`, or not loaded and not to be found (without loading it).
bool Missing(const std::vector<Entry>& needed);
// The library a start loads, told for the user's confirmation.
void DescribeLoad(ActiveContent& out);

int cbSetConfig(int infoType, int board, int device, int item, int value);
int cbAIn(int board, int channel, int range, uint16_t& count);
int cbAOut(int board, int channel, int range, uint16_t count);
int cbToEngUnits(int board, int range, uint16_t count, float& volts);
int cbFromEngUnits(int board, int range, float volts, uint16_t& count);
int cbDConfigPort(int board, int port, int direction);
int cbDIn(int board, int port, uint16_t& value);
int cbDOut(int board, int port, uint16_t value);
int cbDConfigBit(int board, int portType, int bit, int direction);
int cbDBitIn(int board, int portType, int bit, uint16_t& value);
int cbDBitOut(int board, int portType, int bit, uint16_t value);
int cbCLoad32(int board, int reg, uint32_t value);
int cbCIn32(int board, int counter, uint32_t& count);
int cbTIn(int board, int channel, int scale, float& value, int options);

}  // namespace ul

// The process-wide binding under the names the modules use: loaded by the first driver check
// or start, freed only at shut-down (UnloadCBW32, platform/VendorLibraries.h).
bool LoadCBW32();
bool CBW32Loaded();
