// Stand-in for the maker's three USB card libraries, built once per library with ZEN_STUB_TAG
// the card type it reports (0x100 relay card, 0x200 IN32-OUT32, 0x400 OUT8-IN8-AD4-DA) and
// ZEN_STUB_LIBRARY its name. Every call is logged. Devices 0, 1 and 2 are plugged in and
// identify as a card of another type, as card 9 and as card 3 of this library's type; the
// others report an error. "OpenDevice" and "GetDeviceError" scripts answer in their place.
// Exchanges read back what was written ("PB_ReadByte" answers its output byte); converter
// bytes come from the "I2C_ReadBlock" script, one value per byte, 0 without one.
#include <cstdio>
#include <string>

#include "StubCore.h"

namespace {

unsigned char& LastBlock(int i) {
    static unsigned char block[4];
    return block[i & 3];
}

long Result(const char* entry, long fallback) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : fallback;
}

[[maybe_unused]] std::string Hex(const unsigned char* bytes, long n) {
    std::string s;
    char hex[4];
    for (long i = 0; i < n && i < 64; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        s += hex;
    }
    return s;
}

#define STR2(x) #x
#define STR(x) STR2(x)

__attribute__((constructor)) void HygrosensStubLoaded() {
    zenstub::OnReset([] {
        for (int i = 0; i < 4; ++i) LastBlock(i) = 0;
    });
    zenstub::Note("# " STR(ZEN_STUB_LIBRARY) " loaded");
}

}  // namespace

ZEN_STUB_EXPORT int OpenDevice(long device, const char* kind, long a, long b) {
    zenstub::Log("OpenDevice(%ld,%s,%ld,%ld)", device, kind, a, b);
    const long ids[] = {0x800, ZEN_STUB_TAG + 9, ZEN_STUB_TAG + 3};
    return int(Result("OpenDevice", device >= 0 && device < 3 ? ids[device] : 0));
}

ZEN_STUB_EXPORT int GetDeviceError(long device) {
    zenstub::Log("GetDeviceError(%ld)", device);
    return int(Result("GetDeviceError", device >= 0 && device < 3 ? 0 : 1));
}

ZEN_STUB_EXPORT int CloseDevice(long device) {
    zenstub::Log("CloseDevice(%ld)", device);
    return 0;
}

ZEN_STUB_EXPORT int SetDeviceEnabled(long device, long enabled) {
    zenstub::Log("SetDeviceEnabled(%ld,%ld)", device, enabled);
    return 0;
}

ZEN_STUB_EXPORT int SetDeviceDisabled(long device) {
    zenstub::Log("SetDeviceDisabled(%ld)", device);
    return 0;
}

#if ZEN_STUB_TAG != 0x200
ZEN_STUB_EXPORT int PB_ReadByte(long device, long outputs) {
    zenstub::Log("PB_ReadByte(%ld,0x%02lX)", device, outputs);
    return int(Result("PB_ReadByte", outputs));
}
#else
ZEN_STUB_EXPORT int PB_WriteBlockInc(long device, long at, const unsigned char* bytes, long n) {
    zenstub::Log("PB_WriteBlockInc(%ld,%ld,%s,%ld)", device, at, Hex(bytes, n).c_str(), n);
    for (long i = 0; i < n && i < 4; ++i) LastBlock(int(i)) = bytes[i];
    return 0;
}
ZEN_STUB_EXPORT int PB_ReadBlockInc(long device, long at, unsigned char* bytes, long n) {
    zenstub::Log("PB_ReadBlockInc(%ld,%ld,%ld)", device, at, n);
    double v = 0;
    const bool scripted = zenstub::Scripted("PB_ReadBlockInc", v);
    for (long i = 0; i < n && i < 4; ++i)
        bytes[i] = scripted ? (unsigned char)((unsigned long)v >> (8 * i)) : LastBlock(int(i));
    return 0;
}
#endif

#if ZEN_STUB_TAG == 0x400
ZEN_STUB_EXPORT int I2C_ReadBlock(long device, long address, unsigned char* bytes, long n) {
    zenstub::Log("I2C_ReadBlock(%ld,0x%02lX,%ld)", device, address, n);
    for (long i = 0; i < n; ++i) bytes[i] = (unsigned char)Result("I2C_ReadBlock", 0);
    return 0;
}
ZEN_STUB_EXPORT int I2C_WriteBlock(long device, long address, const unsigned char* bytes, long n) {
    zenstub::Log("I2C_WriteBlock(%ld,0x%02lX,%s,%ld)", device, address, Hex(bytes, n).c_str(), n);
    return 0;
}
#endif
