#pragma once
// The vendors' shared libraries that plug-in card and USB interfaces load by name when first
// used, and their unloading at shut-down in one fixed order. An interface that needs a vendor
// library loads it through its slot here; the main window unloads them all when it is
// destroyed.
#include <QString>
#include <functional>

// One vendor library: loaded at most once, freed by its unload function.
class VendorLibrary {
public:
    explicit VendorLibrary(const char* name) : name_(name) {}
    ~VendorLibrary() { Unload(); }
    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    // The vendor's name of the library (as the interfaces' messages name it).
    const char* Name() const { return name_; }
    // Loads the shared library `file` (a name the dynamic loader searches, or a path) unless
    // one is loaded already. False when it cannot be loaded: the interface then reports its
    // driver missing.
    bool Load(const QString& file);
    bool Loaded() const { return handle_ != nullptr; }
    // The address of an exported function; null when it is not loaded or does not export it.
    void* Symbol(const char* name) const;
    // Frees the library when it was loaded and clears the loaded flag.
    void Unload();

private:
    const char* name_;
    void* handle_ = nullptr;
};

// The ten vendor libraries, by the interface families that use them.
VendorLibrary& CBW32Library();    // the Universal Library of the PMD/RedLab boxes
VendorLibrary& ME4000Library();
VendorLibrary& ME630Library();
VendorLibrary& ME9xLibrary();
VendorLibrary& IowKitLibrary();
VendorLibrary& ME1400Library();
VendorLibrary& ME8100Library();
VendorLibrary& USB8IOLibrary();
VendorLibrary& USB32IOLibrary();
VendorLibrary& WascoLibrary();

// Each frees its library when it was loaded and clears its loaded flag.
void UnloadCBW32();
void UnloadME4000();
void UnloadME630();
void UnloadME9x();
void UnloadIowKit();
void UnloadME1400();
void UnloadME8100();
void UnloadUSB8IO();
void UnloadUSB32IO();
void UnloadWasco();

// Shut-down: the ten unload functions in the order above, with `betweenME9xAndIowKit` (the
// gradient library's release) called after UnloadME9x and before UnloadIowKit.
void UnloadVendorLibraries(const std::function<void()>& betweenME9xAndIowKit);
