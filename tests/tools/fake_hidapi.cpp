// Stands for the HID library in whole-program runs, preloaded into the program: one USB meter
// (vendor 0925h, product 1234h) is listed and can be opened; every request 00 41 41 written
// to it is answered with the meter's two input reports of a reading of 1.234 V, given as hidraw
// gives them (without the report ID). Each written report is logged as a line of hex bytes, and
// each walk of the devices as a line "enumerate", to the file ZEN_FAKE_HID_LOG names, when it
// is set.
#include <hidapi/hidapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

struct hid_device_ {
    std::deque<std::vector<unsigned char>> input;
};

namespace {

const char* const kFakeHidPath = "fake-hid-0";

// Display 1 reads 1234 with the point after its first digit, in volts; the second report ends
// with the meter's end byte.
const unsigned char kFakeReport1[8] = {0x06, 0x00, 0x12, 0x34, 0x00, 0x01, 0x00, 0x00};
const unsigned char kFakeReport2[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFA};

void LogFakeHid(const char* kind, const unsigned char* data, size_t length) {
    const char* path = std::getenv("ZEN_FAKE_HID_LOG");
    if (!path) return;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fputs(kind, f);
    for (size_t i = 0; i < length; ++i) std::fprintf(f, " %02x", data[i]);
    std::fputc('\n', f);
    std::fclose(f);
}

wchar_t* CopyWide(const wchar_t* text) {
    const size_t n = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy) std::wmemcpy(copy, text, n);
    return copy;
}

}  // namespace

extern "C" {

int hid_init(void) {
    return 0;
}

int hid_exit(void) {
    return 0;
}

hid_device_info* hid_enumerate(unsigned short, unsigned short) {
    LogFakeHid("enumerate", nullptr, 0);
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    if (!info) return nullptr;
    info->path = strdup(kFakeHidPath);
    info->vendor_id = 0x0925;
    info->product_id = 0x1234;
    info->serial_number = CopyWide(L"");
    info->manufacturer_string = CopyWide(L"Test maker");
    info->product_string = CopyWide(L"USB meter");
    info->interface_number = -1;
    return info;
}

void hid_free_enumeration(hid_device_info* devices) {
    while (devices) {
        hid_device_info* next = devices->next;
        std::free(devices->path);
        std::free(devices->serial_number);
        std::free(devices->manufacturer_string);
        std::free(devices->product_string);
        std::free(devices);
        devices = next;
    }
}

hid_device* hid_open(unsigned short vendor, unsigned short product, const wchar_t*) {
    return vendor == 0x0925 && product == 0x1234 ? new hid_device_ : nullptr;
}

hid_device* hid_open_path(const char* path) {
    return path && std::strcmp(path, kFakeHidPath) == 0 ? new hid_device_ : nullptr;
}

int hid_write(hid_device* device, const unsigned char* data, size_t length) {
    if (!device || !data) return -1;
    LogFakeHid("w", data, length);
    if (length >= 3 && data[0] == 0x00 && data[1] == 0x41 && data[2] == 0x41) {
        device->input.emplace_back(kFakeReport1, kFakeReport1 + 8);
        device->input.emplace_back(kFakeReport2, kFakeReport2 + 8);
    }
    return int(length);
}

int hid_read_timeout(hid_device* device, unsigned char* data, size_t length, int) {
    if (!device || !data) return -1;
    if (device->input.empty()) return 0;
    const std::vector<unsigned char> report = device->input.front();
    device->input.pop_front();
    const size_t n = report.size() < length ? report.size() : length;
    std::memcpy(data, report.data(), n);
    return int(n);
}

int hid_read(hid_device* device, unsigned char* data, size_t length) {
    return hid_read_timeout(device, data, length, 0);
}

int hid_set_nonblocking(hid_device* device, int) {
    return device ? 0 : -1;
}

int hid_send_feature_report(hid_device* device, const unsigned char* data, size_t length) {
    if (!device || !data) return -1;
    LogFakeHid("f", data, length);
    return int(length);
}

int hid_get_feature_report(hid_device*, unsigned char*, size_t) {
    return -1;
}

int hid_get_input_report(hid_device*, unsigned char*, size_t) {
    return -1;
}

void hid_close(hid_device* device) {
    delete device;
}

int hid_get_manufacturer_string(hid_device*, wchar_t* text, size_t length) {
    if (text && length) std::wcsncpy(text, L"Test maker", length - 1), text[length - 1] = 0;
    return 0;
}

int hid_get_product_string(hid_device*, wchar_t* text, size_t length) {
    if (text && length) std::wcsncpy(text, L"USB meter", length - 1), text[length - 1] = 0;
    return 0;
}

int hid_get_serial_number_string(hid_device*, wchar_t* text, size_t length) {
    if (text && length) text[0] = 0;
    return 0;
}

int hid_get_indexed_string(hid_device*, int, wchar_t*, size_t) {
    return -1;
}

const wchar_t* hid_error(hid_device*) {
    return L"fake HID device";
}

}  // extern "C"
