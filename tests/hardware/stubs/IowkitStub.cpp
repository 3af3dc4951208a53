// Stand-in for the USB I/O chips' library (libiowkit). Every call is logged, a device by its
// number. Two devices are plugged in ("IowKitGetNumDevs" scripts another count); each is an
// IO-Warrior 40 unless "IowKitGetProductId" is scripted. An unscripted immediate read answers
// the ports of the last report written to that device, as if outputs were wired to inputs.
#include <cstdio>
#include <cstring>
#include <string>

#include "StubCore.h"

namespace {

constexpr long kDevices = 16;

struct Device {
    long number = 0;
    unsigned int lastPorts = 0;
};

Device* Devices() {
    static Device devices[kDevices + 1];
    for (long n = 0; n <= kDevices; ++n) devices[n].number = n;
    return devices;
}

long NumDevs() {
    static long count = 2;
    return count;
}

long Number(void* handle) {
    return handle ? static_cast<Device*>(handle)->number : -1;
}

__attribute__((constructor)) void IowkitStubLoaded() {
    zenstub::OnReset([] {
        for (long n = 0; n <= kDevices; ++n) Devices()[n].lastPorts = 0;
    });
    zenstub::Note("# iowkit loaded");
}

}  // namespace

ZEN_STUB_EXPORT void* IowKitOpenDevice() {
    zenstub::Log("IowKitOpenDevice()");
    return &Devices()[1];
}

ZEN_STUB_EXPORT unsigned long IowKitGetNumDevs() {
    zenstub::Log("IowKitGetNumDevs()");
    double v = 0;
    return zenstub::Scripted("IowKitGetNumDevs", v) ? (unsigned long)v : (unsigned long)NumDevs();
}

ZEN_STUB_EXPORT void IowKitCloseDevice(void* handle) {
    zenstub::Log("IowKitCloseDevice(%ld)", Number(handle));
}

ZEN_STUB_EXPORT void* IowKitGetDeviceHandle(long number) {
    zenstub::Log("IowKitGetDeviceHandle(%ld)", number);
    return number >= 1 && number <= NumDevs() ? &Devices()[number] : nullptr;
}

ZEN_STUB_EXPORT unsigned long IowKitGetProductId(void* handle) {
    zenstub::Log("IowKitGetProductId(%ld)", Number(handle));
    double v = 0;
    return zenstub::Scripted("IowKitGetProductId", v) ? (unsigned long)v : 0x1500ul;
}

ZEN_STUB_EXPORT unsigned long IowKitWrite(void* handle, long pipe, const unsigned char* report, long length) {
    std::string bytes;
    char hex[4];
    for (long i = 0; i < length && i < 64; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", report[i]);
        bytes += hex;
    }
    zenstub::Log("IowKitWrite(%ld,%ld,%s,%ld)", Number(handle), pipe, bytes.c_str(), length);
    if (handle && length > 1) {
        unsigned int ports = 0;
        for (long i = 1; i < length && i <= 4; ++i) ports |= (unsigned int)report[i] << (8 * (i - 1));
        static_cast<Device*>(handle)->lastPorts = ports;
    }
    return (unsigned long)length;
}

ZEN_STUB_EXPORT int IowKitReadImmediate(void* handle, unsigned int* value) {
    zenstub::Log("IowKitReadImmediate(%ld,&)", Number(handle));
    double v = 0;
    *value = zenstub::Scripted("IowKitReadImmediate", v)
                 ? (unsigned int)v
                 : (handle ? static_cast<Device*>(handle)->lastPorts : 0u);
    return 1;
}
