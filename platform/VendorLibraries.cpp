/*
 * Finds, loads and frees the vendors' shared libraries. A vendor name picks a row of one table,
 * the row gives the file names, and Location turns these into the string that Load hands to
 * dlopen; FoundAt tells from the disk alone whether that string leads to a file. Findable and
 * UnloadableFile compare the place of the last failed load with the present Location, so a failure
 * stops counting once the library is found elsewhere. VendorLibraryNamed shares one slot per
 * vendor name across the process, and UnloadVendorLibraries frees ten of them in a fixed order.
 */
#include "platform/VendorLibraries.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <deque>
#include <stdexcept>

#include "platform/AppPaths.h"

namespace {

// clang-format off
const std::vector<VendorLibraryFile> kVendorLibraryFiles = {
    {"cbw32.dll",     "libcbw32.so"},
    {"ME4000.dll",    "libme4000.so"},
    {"ME630.dll",     "libme630.so"},
    {"ME9x_32.dll",   "libme9x_32.so"},
    {"ME1400.dll",    "libme1400.so"},
    {"ME8100.dll",    "libme8100.so"},
    {"ME1000.dll",    "libme1000.so"},
    {"LabJackUD.dll", "liblabjackud.so"},
    // The UIO88 module speaks the D2XX functions.
    {"UIO88.DLL",     "libftd2xx.so"},
    {"FTD2XX.dll",    "libftd2xx.so"},
    {"USB8IO.DLL",    "libusb8io.so"},
    {"USB32IO.DLL",   "libusb32io.so"},
    {"USB8IOADD.DLL", "libusb8ioadd.so"},
    {"FTLib.dll",     "libroboint.so"},
    // The maker's board functions exist for Linux as libk8055, with the same names and
    // arguments (its longs are the 64 bits the binding passes and reads back).
    {"K8055D.dll",    "libk8055d.so", "libk8055.so"},
    {"K8D.dll",       "libk8d.so"},
    {"QLIB32.dll",    "libqlib32.so"},
    {"iowkit.dll",    "libiowkit.so"},
    {"phidget20.dll", "libphidget20.so"},
    {"Wasco.dll",     "libwasco.so"},
};

// The vendor libraries a stand-alone application needed beside the program, by interface
// class. The helpers that only the old system needed (memory manager, port driver, loader
// program) have no meaning here and are left out.
struct StandAloneCopy {
    const char* InterfaceClass;
    const char* VendorName;
};
// Each vendor name here must also stand in kVendorLibraryFiles: StandAloneLibraryFiles skips an
// entry that has no row there.
constexpr StandAloneCopy kStandAloneCopies[] = {
    {"TRoboInterface", "FTLib.dll"},     {"TK8055", "K8055D.dll"},
    {"TUIO88", "UIO88.DLL"},             {"THT_USB_32In32Out", "USB32IO.DLL"},
    {"THT_USB_8841", "USB8IOADD.DLL"},   {"TWarrior", "iowkit.dll"},
    {"THT_USB_REL", "USB8IO.DLL"},       {"TK8000", "K8D.dll"},
};
// clang-format on

QString& OverrideFolder() {
    static QString folder;
    return folder;
}

// Follows symbolic links, so a link to a versioned library file counts; a folder or a dangling
// link does not.
bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

// The folders the system's library search looks in after LD_LIBRARY_PATH: those the loader's
// configuration lists and the built-in ones.
QStringList SystemLibraryFolders() {
    QStringList folders;
    QStringList files{QStringLiteral("/etc/ld.so.conf")};
    const QDir confD(QStringLiteral("/etc/ld.so.conf.d"));
    for (const QString& name : confD.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
        files << confD.filePath(name);
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromLocal8Bit(raw).trimmed();
            // Only lines that begin with a slash are folders. Comments and "include" lines fall
            // out here, which is why the files of ld.so.conf.d are listed directly above.
            if (line.startsWith(QLatin1Char('/'))) folders << line;
        }
    }
    folders << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    return folders;
}

}  // namespace

const std::vector<VendorLibraryFile>& VendorLibraryFiles() {
    return kVendorLibraryFiles;
}

// The pointer leads into the constant table, so callers may keep it; VendorLibrary holds a
// reference to such a row.
const VendorLibraryFile* FindVendorLibraryFile(const QString& vendorName) {
    for (const VendorLibraryFile& row : kVendorLibraryFiles)
        if (vendorName.compare(QLatin1String(row.VendorName), Qt::CaseInsensitive) == 0) return &row;
    return nullptr;
}

QStringList StandAloneLibraryFiles(const QString& interfaceClass) {
    QStringList files;
    for (const StandAloneCopy& copy : kStandAloneCopies) {
        if (interfaceClass.compare(QLatin1String(copy.InterfaceClass), Qt::CaseInsensitive) != 0) continue;
        const VendorLibraryFile* row = FindVendorLibraryFile(QString::fromLatin1(copy.VendorName));
        // A relative program folder would be resolved against the current folder, so nothing is
        // listed then.
        if (!row || !QDir::isAbsolutePath(AppFolder)) continue;
        // Both names count: TK8055 yields libk8055d.so and libk8055.so when both lie in the
        // program folder. Rows without a second name give a null pointer here, which the test of
        // `name` drops.
        for (const char* name : {row->LinuxFile, row->OtherLinuxFile}) {
            const QString file = QString::fromLatin1(name);
            if (name && IsFile(WithTrailingSeparator(AppFolder) + file) && !files.contains(file)) files << file;
        }
    }
    return files;
}

void SetVendorLibraryFolder(const QString& folder) {
    OverrideFolder() = folder;
}

// ---------------------------------------------------------------- VendorLibrary

VendorLibrary::VendorLibrary(const char* vendorName)
    : file_([vendorName]() -> const VendorLibraryFile& {
          // The row is bound to a reference member, so it must be known in the initializer list;
          // an unknown name therefore throws before the object exists.
          const VendorLibraryFile* row = FindVendorLibraryFile(QString::fromLatin1(vendorName));
          if (!row) throw std::logic_error(std::string("vendor library not in the table: ") + vendorName);
          return *row;
      }()) {}

QString VendorLibrary::FirstFolder() {
    const QString folder = OverrideFolder().isEmpty() ? AppFolder : OverrideFolder();
    return QDir::isAbsolutePath(folder) ? WithTrailingSeparator(folder) : QString();
}

QStringList VendorLibrary::FileNames() const {
    QStringList names{QString::fromLatin1(file_.LinuxFile)};
    if (file_.OtherLinuxFile) names << QString::fromLatin1(file_.OtherLinuxFile);
    return names;
}

QString VendorLibrary::Location() const {
    const QStringList names = FileNames();
    const QString first = LocationOf(names.front());
    // A second name is chosen only when its file is really there. With libk8055d.so found nowhere
    // and libk8055.so in /usr/lib the result is "libk8055.so"; with neither, the first name's
    // location is returned and a failed load reports that one.
    for (qsizetype k = 1; k < names.size() && FoundAt(first).isEmpty(); ++k) {
        const QString other = LocationOf(names[k]);
        if (!FoundAt(other).isEmpty()) return other;
    }
    return first;
}

QString VendorLibrary::LocationOf(const QString& file) {
    const QString first = FirstFolder();
    // With an override the path is returned even if no file lies there, so the load fails instead
    // of falling through to the system's libraries.
    if (!OverrideFolder().isEmpty()) return first.isEmpty() ? QString() : first + file;
    if (!first.isEmpty() && IsFile(first + file)) return first + file;
    // The loader would take a relative element of LD_LIBRARY_PATH (an empty one is the current
    // folder) relative to the current folder. Absolute elements are searched here, in order;
    // a relative one that holds the file keeps the system's search from running at all.
    bool relativeHolds = false;
    const QString path = QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH"));
    // An unset variable also splits into one empty element; the test of `path` below keeps that
    // from counting as the current folder.
    for (const QString& element : path.split(QRegularExpression(QStringLiteral("[:;]")))) {
        if (QDir::isAbsolutePath(element)) {
            const QString candidate = WithTrailingSeparator(element) + file;
            if (IsFile(candidate)) return candidate;
        } else if (!path.isEmpty()) {
            const QString folder = QDir::current().absoluteFilePath(element.isEmpty() ? QStringLiteral(".") : element);
            // The loop goes on, because a later absolute element may still hold the file: with
            // "lib:/opt/v" and the file in both, the path in /opt/v is returned.
            if (IsFile(WithTrailingSeparator(folder) + file)) relativeHolds = true;
        }
    }
    return relativeHolds ? QString() : file;
}

QString VendorLibrary::FoundAt(const QString& location) {
    if (location.isEmpty()) return QString();
    // As for dlopen, a slash makes it a path; a bare name is searched for. LocationOf has already
    // tried the absolute elements of LD_LIBRARY_PATH.
    if (location.contains(QLatin1Char('/'))) return IsFile(location) ? location : QString();
    for (const QString& folder : SystemLibraryFolders())
        if (IsFile(WithTrailingSeparator(folder) + location)) return WithTrailingSeparator(folder) + location;
    return QString();
}

QString VendorLibrary::FoundFile() const {
    return FoundAt(Location());
}

bool VendorLibrary::Findable() const {
    if (Loaded()) return true;
    // A load that failed here is taken to fail again, until Location gives another place or a
    // later Load succeeds.
    if (!failedAt_.isEmpty() && failedAt_ == Location()) return false;
    return !FoundFile().isEmpty();
}

QString VendorLibrary::UnloadableFile() const {
    if (handle_ || failedAt_.isEmpty() || failedAt_ != Location()) return QString();
    return FoundAt(failedAt_);
}

bool VendorLibrary::Load() {
    if (handle_) return true;
    const QString location = Location();
    failure_.clear();
    if (!location.isEmpty()) {
        // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not
        // at a first call; RTLD_LOCAL keeps its names from libraries loaded later.
        handle_ = dlopen(QFile::encodeName(location).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* reason = dlerror();
            failure_ = reason ? QString::fromLocal8Bit(reason) : QString();
            // The loader names the file first; the message names it already.
            const QString named = location + QStringLiteral(": ");
            if (failure_.startsWith(named)) failure_.remove(0, named.size());
        }
    }
    if (handle_) ++generation_;
    // An empty location leaves this empty too, so a load that never reached the loader does not
    // count as refused by it.
    failedAt_ = handle_ ? QString() : location;
    return handle_ != nullptr;
}

void* VendorLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void VendorLibrary::Unload() {
    if (!handle_) return;
    // The handle is still set, so the hook can look up and call the library's functions through
    // Symbol.
    if (beforeUnload_) beforeUnload_();
    dlclose(handle_);
    handle_ = nullptr;
}

VendorLibrary& VendorLibraryNamed(const char* vendorName) {
    // One slot per row, made on first use; a deque keeps the slots where they are.
    static std::deque<VendorLibrary> libraries;
    // Slots go by vendor name, not by file: UIO88.DLL and FTD2XX.dll get one each though both name
    // libftd2xx.so, and each holds its own handle.
    for (VendorLibrary& slot : libraries)
        if (QString::fromLatin1(vendorName).compare(QLatin1String(slot.Name()), Qt::CaseInsensitive) == 0)
            return slot;
    return libraries.emplace_back(vendorName);
}

#define ZEN_VENDOR_LIBRARY(Id, name)                                      \
    VendorLibrary& Id##Library() { return VendorLibraryNamed(name); }     \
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
    // Calling an empty std::function would throw, and the libraries below would then not be
    // unloaded.
    if (betweenME9xAndIowKit) betweenME9xAndIowKit();
    UnloadIowKit();
    UnloadME1400();
    UnloadME8100();
    UnloadUSB8IO();
    UnloadUSB32IO();
    UnloadWasco();
}
