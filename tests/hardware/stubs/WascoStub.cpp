// Stand-in for the PCI card library (libwasco). Every call is logged. Boards 1 and 2 exist
// ("Board 1", "Board 2"; "wasco_getBoardInfo" scripts other answers), opening board n gives the
// handle 0x40 + n, a read answers what its script says (0 without one).
#include <cstdio>
#include <cstring>

#include "StubCore.h"

namespace {

constexpr size_t kBoardAt = 300;  // where the board number lies in the information buffer

long Result(const char* entry, long fallback) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : fallback;
}

__attribute__((constructor)) void WascoStubLoaded() {
    zenstub::Note("# wasco loaded");
}

}  // namespace

ZEN_STUB_EXPORT int wasco_getBoardInfo(long board, char* info) {
    zenstub::Log("wasco_getBoardInfo(%ld,&)", board);
    const long result = Result("wasco_getBoardInfo", board >= 1 && board <= 2 ? 0 : 1);
    if (result == 0) {
        std::memset(info, 0, 336);
        std::snprintf(info, 32, "Board %ld", board);
        info[kBoardAt] = char(board);
    }
    return int(result);
}

ZEN_STUB_EXPORT int wasco_openBoard(unsigned short* handle, const char* info) {
    zenstub::Log("wasco_openBoard(&,%s)", info);
    *handle = (unsigned short)(0x40 + (unsigned char)info[kBoardAt]);
    return 0;
}

#define ZEN_WASCO_IN(suffix)                                                      \
    ZEN_STUB_EXPORT unsigned int wasco_inport##suffix(long handle, long offset) { \
        zenstub::Log("wasco_inport" #suffix "(%ld,0x%02lX)", handle, offset);     \
        return (unsigned int)Result("wasco_inport" #suffix, 0);                   \
    }
#define ZEN_WASCO_OUT(suffix)                                                               \
    ZEN_STUB_EXPORT int wasco_outport##suffix(long handle, long offset, long value) {       \
        zenstub::Log("wasco_outport" #suffix "(%ld,0x%02lX,0x%lX)", handle, offset, value); \
        return 0;                                                                           \
    }
ZEN_WASCO_IN(B)
ZEN_WASCO_IN(W)
ZEN_WASCO_IN(D)
ZEN_WASCO_OUT(B)
ZEN_WASCO_OUT(W)
ZEN_WASCO_OUT(D)

// Looked up by the program, never called by it.
ZEN_STUB_EXPORT int wasco_readAnalogInp() {
    return 0;
}
ZEN_STUB_EXPORT int wasco_setChannelProperties() {
    return 0;
}
ZEN_STUB_EXPORT int wasco_writeAnalogOut() {
    return 0;
}
ZEN_STUB_EXPORT int wasco_writeAnalogOutEx() {
    return 0;
}
