// Stand-in for the measurement modules' vendor library: the board-number functions the PMD and
// RedLab modules call. Unscripted inputs read what was last written on the same board, as if
// every output were wired back to the inputs: a port reads the last word written to any port,
// a line the last level written to that line, an analogue input the last count written; the
// counter counts its own readings since it was last loaded; temperatures are 0.
// Built a second time without cbDOut (ZEN_STUB_WITHOUT_CBDOUT), for a library lacking an entry.
#include <map>

#include "StubCore.h"

namespace {

struct Board {
    unsigned short lastWord = 0;
    std::map<int, unsigned short> lines;
    unsigned short lastCount = 0;
    unsigned int counter = 0;
};

std::map<int, Board>& Boards() {
    static std::map<int, Board> boards;
    return boards;
}

template <class T>
T Result(const char* entry, T fallback) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? T(v) : fallback;
}

__attribute__((constructor)) void Cbw32StubLoaded() {
    zenstub::OnReset([] { Boards().clear(); });
    zenstub::Note("# cbw32 loaded");
}

}  // namespace

ZEN_STUB_EXPORT int cbSetConfig(int infoType, int board, int device, int item, int value) {
    zenstub::Log("cbSetConfig(%d,%d,%d,%d,%d)", infoType, board, device, item, value);
    return 0;
}

ZEN_STUB_EXPORT int cbAIn(int board, int channel, int range, unsigned short* count) {
    zenstub::Log("cbAIn(%d,%d,%d,&)", board, channel, range);
    *count = Result<unsigned short>("cbAIn", Boards()[board].lastCount);
    return 0;
}

ZEN_STUB_EXPORT int cbAOut(int board, int channel, int range, unsigned short count) {
    zenstub::Log("cbAOut(%d,%d,%d,%u)", board, channel, range, count);
    Boards()[board].lastCount = count;
    return 0;
}

// Volts are counts / 100 both ways.
ZEN_STUB_EXPORT int cbToEngUnits(int board, int range, unsigned short count, float* volts) {
    zenstub::Log("cbToEngUnits(%d,%d,%u,&)", board, range, count);
    *volts = Result<float>("cbToEngUnits", float(count) / 100.0f);
    return 0;
}

ZEN_STUB_EXPORT int cbFromEngUnits(int board, int range, float volts, unsigned short* count) {
    zenstub::Log("cbFromEngUnits(%d,%d,%g,&)", board, range, double(volts));
    *count = Result<unsigned short>("cbFromEngUnits", (unsigned short)(volts * 100.0f + 0.5f));
    return 0;
}

ZEN_STUB_EXPORT int cbDConfigPort(int board, int port, int direction) {
    zenstub::Log("cbDConfigPort(%d,%d,%d)", board, port, direction);
    return 0;
}

ZEN_STUB_EXPORT int cbDIn(int board, int port, unsigned short* value) {
    zenstub::Log("cbDIn(%d,%d,&)", board, port);
    *value = Result<unsigned short>("cbDIn", Boards()[board].lastWord);
    return 0;
}

#ifndef ZEN_STUB_WITHOUT_CBDOUT
ZEN_STUB_EXPORT int cbDOut(int board, int port, unsigned short value) {
    zenstub::Log("cbDOut(%d,%d,%u)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}
#endif

ZEN_STUB_EXPORT int cbDConfigBit(int board, int portType, int bit, int direction) {
    zenstub::Log("cbDConfigBit(%d,%d,%d,%d)", board, portType, bit, direction);
    return 0;
}

ZEN_STUB_EXPORT int cbDBitIn(int board, int portType, int bit, unsigned short* value) {
    zenstub::Log("cbDBitIn(%d,%d,%d,&)", board, portType, bit);
    *value = Result<unsigned short>("cbDBitIn", Boards()[board].lines[bit]);
    return 0;
}

ZEN_STUB_EXPORT int cbDBitOut(int board, int portType, int bit, unsigned short value) {
    zenstub::Log("cbDBitOut(%d,%d,%d,%u)", board, portType, bit, value);
    Boards()[board].lines[bit] = value;
    return 0;
}

ZEN_STUB_EXPORT int cbCLoad32(int board, int reg, unsigned int value) {
    zenstub::Log("cbCLoad32(%d,%d,%u)", board, reg, value);
    Boards()[board].counter = value;
    return 0;
}

ZEN_STUB_EXPORT int cbCIn32(int board, int counter, unsigned int* count) {
    zenstub::Log("cbCIn32(%d,%d,&)", board, counter);
    *count = Result<unsigned int>("cbCIn32", ++Boards()[board].counter);
    return 0;
}

ZEN_STUB_EXPORT int cbTIn(int board, int channel, int scale, float* value, int options) {
    zenstub::Log("cbTIn(%d,%d,%d,&,%d)", board, channel, scale, options);
    *value = Result<float>("cbTIn", 0.0f);
    return 0;
}
