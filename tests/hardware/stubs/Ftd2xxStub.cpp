// Stand-in for the USB-serial chip maker's D2XX library: the functions the ELV USB modules call.
// The devices connected come from the environment variable ZEN_STUB_FTDI_DEVICES, read at each
// listing: "description|serial;description|serial;..." (none when it is unset). A handle names
// its device by its place in that list, logged as "#1", "#2", ... ("#0" for none). Written
// bytes are logged in hexadecimal; the bytes the devices answer are the scripted results of
// "FT_Read", one byte each, taken in order by FT_GetQueueStatus and FT_Read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "StubCore.h"

namespace {

// Plays the D2XX calls with very little state. The device list is parsed afresh from the
// environment by each listing or open call, and a handle is just an address in gHandles whose
// offset is the device's index. All handles share one receive queue, gReceived; it is filled from
// the script when FT_GetQueueStatus or FT_Read runs and emptied by FT_Read, FT_Purge or a reset.
// Writes and line settings are logged and change nothing, so they never influence what is read
// back. Calls return 0, except that a device which is not found gives 2.
struct Device {
    std::string description;
    std::string serial;
};

constexpr size_t kMaxDevices = 16;
// Handles point into this table, so they are never null and never freed.
char gHandles[kMaxDevices];
// Not kept per device: a read or purge through one handle also takes the bytes another handle
// would have seen.
std::deque<unsigned char> gReceived;

// "A|1;B" gives {A, 1} and {B, empty serial}. A trailing ';' adds nothing because the rest is then
// empty, but an empty item in the middle, as in "A|1;;B|2", still counts as a device and shifts
// the later indexes.
std::vector<Device> Devices() {
    std::vector<Device> devices;
    const char* listed = std::getenv("ZEN_STUB_FTDI_DEVICES");
    if (!listed) return devices;
    std::string rest = listed;
    // The cap keeps each index inside gHandles; a handle beyond the table would be logged as #0.
    while (!rest.empty() && devices.size() < kMaxDevices) {
        const size_t end = rest.find(';');
        const std::string item = rest.substr(0, end);
        const size_t bar = item.find('|');
        devices.push_back(
            {item.substr(0, bar), bar == std::string::npos ? std::string() : item.substr(bar + 1)});
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    return devices;
}

// Inverse of HandleOf, shifted by one: gHandles + 2 gives 3. Null and pointers from elsewhere give
// 0, so calls with a bad handle can still be logged.
int HandleNumber(void* handle) {
    const char* h = static_cast<const char*>(handle);
    return h >= gHandles && h < gHandles + kMaxDevices ? int(h - gHandles) + 1 : 0;
}

void* HandleOf(size_t index) {
    return gHandles + index;
}

// The scripted answer bytes joined to what is waiting.
void TakeScriptedBytes() {
    // Only the low eight bits of a scripted number are kept: 0x141 becomes 0x41 and -1 becomes
    // 0xFF.
    double v = 0;
    while (zenstub::Scripted("FT_Read", v)) gReceived.push_back((unsigned char)(int(v) & 0xFF));
}

__attribute__((constructor)) void Ftd2xxStubLoaded() {
    // Bytes fetched from the script but not yet read would otherwise turn up after the reset.
    zenstub::OnReset([] { gReceived.clear(); });
    zenstub::Note("# ftd2xx loaded");
}

}  // namespace

ZEN_STUB_EXPORT unsigned int FT_ListDevices(void* arg1, void* arg2, unsigned long flags) {
    const std::vector<Device> devices = Devices();
    // With this bit set, arg1 is a pointer that receives the count. Without it, arg1 is the index
    // itself carried in a pointer and must not be dereferenced.
    if (flags & 0x80000000UL) {
        zenstub::Log("FT_ListDevices(&,0,0x%lX)", flags);
        *static_cast<unsigned int*>(arg1) = (unsigned int)devices.size();
        return 0;
    }
    const size_t index = size_t(reinterpret_cast<uintptr_t>(arg1));
    zenstub::Log("FT_ListDevices(%zu,&,0x%lX)", index, flags);
    if (index >= devices.size()) return 2;
    // Only the low two bits choose the text: 1 gives the serial, while 0, 2 and 3 give the
    // description.
    const std::string& text = (flags & 3) == 1 ? devices[index].serial : devices[index].description;
    // strncpy pads short texts with zeros and leaves long ones unterminated. The caller's buffer
    // therefore needs 64 bytes whatever the text length, and the last one is set by hand.
    std::strncpy(static_cast<char*>(arg2), text.c_str(), 63);
    static_cast<char*>(arg2)[63] = 0;
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_Open(long index, void** handle) {
    zenstub::Log("FT_Open(%ld,&)", index);
    // On failure the caller's handle is left untouched; the attempt is already in the log.
    if (index < 0 || size_t(index) >= Devices().size()) return 2;
    *handle = HandleOf(size_t(index));
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_OpenEx(const char* serial, unsigned long flags, void** handle) {
    zenstub::Log("FT_OpenEx(%s,%lu,&)", serial ? serial : "", flags);
    const std::vector<Device> devices = Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        // Only flags value 1 can match, and of two devices with the same serial the one listed
        // first is opened.
        if (flags == 1 && serial && devices[i].serial == serial) {
            *handle = HandleOf(i);
            return 0;
        }
    }
    return 2;
}

ZEN_STUB_EXPORT unsigned int FT_Close(void* handle) {
    zenstub::Log("FT_Close(#%d)", HandleNumber(handle));
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_SetBaudRate(void* handle, unsigned long baud) {
    zenstub::Log("FT_SetBaudRate(#%d,%lu)", HandleNumber(handle), baud);
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_SetDataCharacteristics(void* handle, unsigned char bits, unsigned char stop,
                                                       unsigned char parity) {
    zenstub::Log("FT_SetDataCharacteristics(#%d,%u,%u,%u)", HandleNumber(handle), bits, stop, parity);
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_SetFlowControl(void* handle, unsigned short flow, unsigned char xon,
                                               unsigned char xoff) {
    zenstub::Log("FT_SetFlowControl(#%d,%u,0x%02X,0x%02X)", HandleNumber(handle), flow, xon, xoff);
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_SetChars(void* handle, unsigned char event, unsigned char eventOn,
                                         unsigned char error, unsigned char errorOn) {
    zenstub::Log("FT_SetChars(#%d,%u,%u,%u,%u)", HandleNumber(handle), event, eventOn, error, errorOn);
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_SetTimeouts(void* handle, unsigned long readMs, unsigned long writeMs) {
    zenstub::Log("FT_SetTimeouts(#%d,%lu,%lu)", HandleNumber(handle), readMs, writeMs);
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_Purge(void* handle, unsigned long mask) {
    zenstub::Log("FT_Purge(#%d,%lu)", HandleNumber(handle), mask);
    // Drops only bytes already in the queue. Scripted values not yet fetched stay in the script
    // and arrive with the next status or read call.
    if (mask & 1) gReceived.clear();
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_Write(void* handle, const unsigned char* bytes, unsigned long count,
                                      unsigned int* written) {
    std::string hex;
    for (unsigned long i = 0; i < count; ++i) {
        // Room for a space, two digits and the terminator. The first byte has no space, so 1, 2 is
        // logged as "01 02".
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        hex += b;
    }
    zenstub::Log("FT_Write(#%d,%s)", HandleNumber(handle), hex.c_str());
    *written = (unsigned int)count;
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_Read(void* handle, unsigned char* buffer, unsigned long count,
                                     unsigned int* read) {
    zenstub::Log("FT_Read(#%d,%lu)", HandleNumber(handle), count);
    TakeScriptedBytes();
    unsigned int n = 0;
    // Never waits: asked for 4 bytes with 2 queued, it delivers 2, sets the read count to 2 and
    // still returns 0. Bytes beyond the requested count stay queued for the next call.
    while (n < count && !gReceived.empty()) {
        buffer[n++] = gReceived.front();
        gReceived.pop_front();
    }
    *read = n;
    return 0;
}

ZEN_STUB_EXPORT unsigned int FT_GetQueueStatus(void* handle, unsigned int* waiting) {
    zenstub::Log("FT_GetQueueStatus(#%d)", HandleNumber(handle));
    // Fetching first makes the reported number match what an FT_Read straight afterwards can
    // deliver.
    TakeScriptedBytes();
    *waiting = (unsigned int)gReceived.size();
    return 0;
}
