#include "platform/VendorLibraries.h"

#include <dlfcn.h>

bool VendorLibrary::Load(const QString& file) {
    if (handle_) return true;
    handle_ = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void* VendorLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void VendorLibrary::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

#define ZEN_VENDOR_LIBRARY(Id, name)           \
    VendorLibrary& Id##Library() {             \
        static VendorLibrary library(name);    \
        return library;                        \
    }                                          \
    void Unload##Id() { Id##Library().Unload(); }

ZEN_VENDOR_LIBRARY(CBW32, "cbw32.dll")
ZEN_VENDOR_LIBRARY(ME4000, "ME4000.dll")
ZEN_VENDOR_LIBRARY(ME630, "ME630.dll")
ZEN_VENDOR_LIBRARY(ME9x, "ME9x_32.dll")
ZEN_VENDOR_LIBRARY(IowKit, "iowkit.dll")
ZEN_VENDOR_LIBRARY(ME1400, "ME1400.dll")
ZEN_VENDOR_LIBRARY(ME8100, "ME8100.dll")
ZEN_VENDOR_LIBRARY(USB8IO, "USB8IO.DLL")
ZEN_VENDOR_LIBRARY(USB32IO, "USB32IO.DLL")
ZEN_VENDOR_LIBRARY(Wasco, "Wasco.dll")

#undef ZEN_VENDOR_LIBRARY

void UnloadVendorLibraries(const std::function<void()>& betweenME9xAndIowKit) {
    UnloadCBW32();
    UnloadME4000();
    UnloadME630();
    UnloadME9x();
    if (betweenME9xAndIowKit) betweenME9xAndIowKit();
    UnloadIowKit();
    UnloadME1400();
    UnloadME8100();
    UnloadUSB8IO();
    UnloadUSB32IO();
    UnloadWasco();
}
