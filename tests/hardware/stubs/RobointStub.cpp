// Stand-in for the construction kit's interface library (libroboint). Every call is logged. Two
// devices are plugged in ("GetNumFtUsbDevice" scripts another count, "OpenFtUsbDevice" another
// result); each has a transfer area of 112 bytes. While a device's transfer runs, a thread of
// the stand-in copies output byte 64 to input byte 0 every millisecond, as if output O1..O8
// were wired to input E1..E8. The variant "both_names" exports both names of the two entries
// whose name differs between library versions, the others only the later names.
//
// zen_stub_robo_area(n) gives a test the area of device n (0 or 1).
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "StubCore.h"

namespace {

constexpr long kDevices = 2;
constexpr size_t kAreaBytes = 112;

struct Device {
    long number = 0;
    unsigned char area[kAreaBytes] = {};
    std::thread transfer;
    std::atomic<bool> running{false};
};

Device* Devices() {
    static Device devices[kDevices];
    for (long n = 0; n < kDevices; ++n) devices[n].number = n;
    return devices;
}

long Number(void* handle) {
    return handle ? static_cast<Device*>(handle)->number : -1;
}

void Stop(Device& d) {
    d.running = false;
    if (d.transfer.joinable()) d.transfer.join();
}

void StopAll() {
    for (long n = 0; n < kDevices; ++n) Stop(Devices()[n]);
}

long Result(const char* entry, long fallback) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : fallback;
}

__attribute__((constructor)) void RobointStubLoaded() {
    zenstub::OnReset([] {
        StopAll();
        for (long n = 0; n < kDevices; ++n) std::memset(Devices()[n].area, 0, kAreaBytes);
    });
    zenstub::Note("# roboint loaded");
}

// The threads end before the library is unloaded.
__attribute__((destructor)) void RobointStubUnloaded() {
    StopAll();
}

long Count() {
    return Result("GetNumFtUsbDevice", kDevices);
}

}  // namespace

ZEN_STUB_EXPORT unsigned char* zen_stub_robo_area(long n) {
    return n >= 0 && n < kDevices ? Devices()[n].area : nullptr;
}

ZEN_STUB_EXPORT long InitFtLib() {
    zenstub::Log("InitFtLib()");
    return 0;
}

ZEN_STUB_EXPORT long InitFtUsbDeviceList() {
    zenstub::Log("InitFtUsbDeviceList()");
    return 0;
}

ZEN_STUB_EXPORT unsigned int GetNumFtUsbDevice() {
    zenstub::Log("GetNumFtUsbDevice()");
    return (unsigned int)Count();
}

#ifdef ZEN_STUB_BOTH_NAMES
ZEN_STUB_EXPORT unsigned int GetAnzFtUsbDevice() {
    zenstub::Log("GetAnzFtUsbDevice()");
    return (unsigned int)Count();
}
ZEN_STUB_EXPORT long SetDistanceSensorMode(void* h, long mode, long t1, long t2, long l1, long l2, long r1,
                                           long r2) {
    zenstub::Log("SetDistanceSensorMode(%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld)", Number(h), mode, t1, t2, l1, l2,
                 r1, r2);
    return 0;
}
#endif

ZEN_STUB_EXPORT long SetFtDistanceSensorMode(void* h, long mode, long t1, long t2, long l1, long l2, long r1,
                                             long r2) {
    zenstub::Log("SetFtDistanceSensorMode(%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld)", Number(h), mode, t1, t2, l1, l2,
                 r1, r2);
    return 0;
}

ZEN_STUB_EXPORT void* GetFtUsbDeviceHandle(unsigned char index) {
    zenstub::Log("GetFtUsbDeviceHandle(%d)", int(index));
    return index < kDevices ? &Devices()[index] : nullptr;
}

ZEN_STUB_EXPORT const char* GetFtLongNameStrg(void* h) {
    zenstub::Log("GetFtLongNameStrg(%ld)", Number(h));
    static const char* const names[] = {"Stand-in 1", "Stand-in 2"};
    return h ? names[Number(h)] : nullptr;
}

ZEN_STUB_EXPORT long OpenFtUsbDevice(void* h) {
    zenstub::Log("OpenFtUsbDevice(%ld)", Number(h));
    return Result("OpenFtUsbDevice", 0);
}

ZEN_STUB_EXPORT long StartFtTransferArea(void* h, void* notify) {
    zenstub::Log("StartFtTransferArea(%ld,%s)", Number(h), notify ? "&" : "0");
    if (!h) return 1;
    Device& d = *static_cast<Device*>(h);
    Stop(d);
    d.running = true;
    d.transfer = std::thread([&d] {
        while (d.running) {
            const unsigned char out =
                std::atomic_ref<unsigned char>(d.area[64]).load(std::memory_order_relaxed);
            std::atomic_ref<unsigned char>(d.area[0]).store(out, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    return 0;
}

ZEN_STUB_EXPORT void* GetFtTransferAreaAddress(void* h) {
    zenstub::Log("GetFtTransferAreaAddress(%ld)", Number(h));
    return h ? static_cast<Device*>(h)->area : nullptr;
}

ZEN_STUB_EXPORT long StopFtTransferArea(void* h) {
    zenstub::Log("StopFtTransferArea(%ld)", Number(h));
    if (h) Stop(*static_cast<Device*>(h));
    return 0;
}

ZEN_STUB_EXPORT long CloseFtDevice(void* h) {
    zenstub::Log("CloseFtDevice(%ld)", Number(h));
    return 0;
}

// Looked up by the program, never called by it.
ZEN_STUB_EXPORT long CloseFtLib() {
    return 0;
}
ZEN_STUB_EXPORT const char* GetFtShortNameStrg(void*) {
    return "";
}
