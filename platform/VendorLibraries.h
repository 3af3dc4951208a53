#pragma once
// The vendors' shared libraries that plug-in card and USB interfaces load by name when first
// used, and their unloading at shut-down in one fixed order.
//
// One table maps each library the interfaces know by its vendor's name ("cbw32.dll") to the
// file loaded here: the vendor's own Linux library where one with the same entries exists,
// else "lib" + the lower-case base name + ".so", which only our test stand-ins carry. Every
// library is looked for by one rule: in the program folder, then by the system's library
// search; never in the current folder or a project's folder, because a library that is loaded
// runs its code in the program.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct VendorLibraryFile {
    const char* VendorName;  // as the interfaces and their messages name it
    const char* LinuxFile;   // a plain file name, never a path
    // A Linux library that exports the same entries with the same arguments under another file
    // name; looked for by the same rule when `LinuxFile` is found nowhere. Null for most.
    const char* OtherLinuxFile = nullptr;
};

// Every vendor library of the interfaces.
const std::vector<VendorLibraryFile>& VendorLibraryFiles();
// The row of a vendor name (letter case ignored); null for a name the table lacks.
const VendorLibraryFile* FindVendorLibraryFile(const QString& vendorName);

// The Linux files that a stand-alone application of a project copies from the program folder
// for an interface of class `interfaceClass`: the libraries the class loads that lie in the
// program folder. One found by the system's search is found the same way by the copy, so it
// is not copied. Empty for most classes.
QStringList StandAloneLibraryFiles(const QString& interfaceClass);

// Tests: every library is looked for in `folder` (an absolute path) alone; an empty folder
// restores the rule.
void SetVendorLibraryFolder(const QString& folder);

// One vendor library: loaded at most once, freed by its unload function.
class VendorLibrary {
public:
    // `vendorName` must stand in the table.
    explicit VendorLibrary(const char* vendorName);
    ~VendorLibrary() { Unload(); }
    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    // The vendor's name of the library (as the interfaces' messages name it).
    const char* Name() const { return file_.VendorName; }
    const VendorLibraryFile& File() const { return file_; }
    // The file names looked for, in order ("libk8055d.so", "libk8055.so").
    QStringList FileNames() const;
    // What Load hands the dynamic loader: the file in the program folder when it is there,
    // else an absolute path or the bare file name for the system's search; empty when the
    // library cannot be loaded without looking in a folder it must never be loaded from.
    QString Location() const;
    // The file Load would open, as an absolute path; empty when there is none (the library
    // is not installed).
    QString FoundFile() const;
    // The folder looked in first: the program folder (a tests' folder instead, alone).
    static QString FirstFolder();
    // Whether Load would find a file, answered without loading it; false where the last load
    // failed.
    bool Findable() const;
    // The file, as an absolute path, where the last load found the library but the loader
    // refused it (a library it needs is missing, it is built for another machine); empty when
    // the last load succeeded, none was tried or there was no file. Only a load can tell.
    QString UnloadableFile() const;
    // The loader's reason for the last load that failed; empty after one that succeeded.
    const QString& LoadFailure() const { return failure_; }
    // Loads the library unless it is loaded already. False when it cannot be loaded: the
    // interface then reports its driver missing.
    bool Load();
    bool Loaded() const { return handle_ != nullptr; }
    // Counts the loads that succeeded, so that addresses looked up before an unload are
    // known to be stale.
    uint32_t Generation() const { return generation_; }
    // The address of an exported function; null when it is not loaded or does not export it.
    void* Symbol(const char* name) const;
    // Frees the library when it was loaded and clears the loaded flag.
    void Unload();
    // Called by Unload while the library is still loaded, for a driver that must release what
    // the library holds for it first.
    void SetBeforeUnload(std::function<void()> hook) { beforeUnload_ = std::move(hook); }

private:
    // Where `file` is looked for by the rule (see Location).
    static QString LocationOf(const QString& file);
    // The absolute file a location names, empty when there is none.
    static QString FoundAt(const QString& location);

    const VendorLibraryFile& file_;
    void* handle_ = nullptr;
    uint32_t generation_ = 0;
    std::function<void()> beforeUnload_;
    // Where the last load failed, and why; empty after a load that succeeded.
    QString failedAt_;
    QString failure_;
};

// The slot of a library of the table by its vendor name; one per process.
VendorLibrary& VendorLibraryNamed(const char* vendorName);

// The ten vendor libraries freed at shut-down, by the interface families that use them.
VendorLibrary& CBW32Library();  // the Universal Library of the PMD/RedLab boxes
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
// gradient library's release) called after UnloadME9x and before UnloadIowKit. The other
// vendor libraries stay loaded until the program ends.
void UnloadVendorLibraries(const std::function<void()>& betweenME9xAndIowKit);
