// The vendor libraries: where each is looked for (the program folder, then the system's
// search, never in a relative folder), loading once,
// exported functions, and the unloading order at shut-down with the gradient painter freed
// between the fourth and the fifth.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/VendorLibraries.h"

namespace {

// In the order of unloading.
std::vector<VendorLibrary*> AllSlots() {
    return {&CBW32Library(),  &ME4000Library(), &ME630Library(),  &ME9xLibrary(),    &IowKitLibrary(),
            &ME1400Library(), &ME8100Library(), &USB8IOLibrary(), &USB32IOLibrary(), &WascoLibrary()};
}

// A shared library of the system stands in for every vendor's: a folder holds it under each
// library's Linux file name.
QString StandInFolder(QTemporaryDir& dir) {
    Dl_info info{};
    // Any function of the maths library tells where that library lies.
    dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info);
    for (const VendorLibraryFile& row : VendorLibraryFiles())
        QFile::link(QString::fromLocal8Bit(info.dli_fname), dir.filePath(QString::fromLatin1(row.LinuxFile)));
    return dir.path();
}

// Sets an environment variable for one scope.
struct EnvScope {
    EnvScope(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~EnvScope() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    const char* name_;
    QByteArray old_;
    bool had_;
};

}  // namespace

TEST(VendorLibraries, EveryLibraryMapsToOneLinuxFileByItsRule) {
    // Where a vendor ships a Linux library with the same entries, its name; else "lib" + the
    // lower-case base name + ".so".
    const QStringList documented{"libftd2xx.so", "libiowkit.so", "libroboint.so"};
    QStringList vendorNames;
    for (const VendorLibraryFile& row : VendorLibraryFiles()) {
        const QString vendor = QString::fromLatin1(row.VendorName), file = QString::fromLatin1(row.LinuxFile);
        SCOPED_TRACE(vendor.toStdString());
        EXPECT_FALSE(file.contains(QLatin1Char('/')));
        const QString rule = QStringLiteral("lib") + vendor.left(vendor.lastIndexOf(QLatin1Char('.'))).toLower() +
                             QStringLiteral(".so");
        EXPECT_TRUE(file == rule || documented.contains(file));
        EXPECT_FALSE(vendorNames.contains(vendor.toLower()));
        vendorNames << vendor.toLower();
        EXPECT_EQ(FindVendorLibraryFile(vendor.toUpper()), &row);
    }
    EXPECT_EQ(vendorNames.size(), 20);
    EXPECT_EQ(FindVendorLibraryFile(QStringLiteral("nosuch.dll")), nullptr);
    EXPECT_THROW(VendorLibraryNamed("nosuch.dll"), std::logic_error);
}

TEST(VendorLibraries, ALibraryIsLookedForInTheProgramFolderThenBySystemSearchNeverInARelativeFolder) {
    QTemporaryDir dir;
    const QString appFolder = AppFolder;
    const QDir here = QDir::current();
    QDir().mkpath(dir.filePath(QStringLiteral("prog")));
    QDir().mkpath(dir.filePath(QStringLiteral("abs")));
    QDir().mkpath(dir.filePath(QStringLiteral("work/rel")));
    for (const char* path : {"prog/libusb8io.so", "prog/libftd2xx.so", "prog/libme1400.so", "abs/libme1400.so",
                             "abs/libcbw32.so", "abs/libk8055.so", "work/libwasco.so", "work/rel/libme630.so"}) {
        QFile f(dir.filePath(QString::fromLatin1(path)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir::setCurrent(dir.filePath(QStringLiteral("work")));
    AppFolder = dir.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    {
        const EnvScope env("LD_LIBRARY_PATH", (QStringLiteral("rel::") + dir.filePath(QStringLiteral("abs"))).toLocal8Bit());
        // The program folder first, for every library: both users of the D2XX functions find
        // the same file.
        EXPECT_EQ(USB8IOLibrary().Location(), dir.filePath(QStringLiteral("prog/libusb8io.so")));
        EXPECT_EQ(VendorLibraryNamed("UIO88.DLL").Location(), dir.filePath(QStringLiteral("prog/libftd2xx.so")));
        EXPECT_EQ(VendorLibraryNamed("FTD2XX.dll").Location(), dir.filePath(QStringLiteral("prog/libftd2xx.so")));
        EXPECT_EQ(ME1400Library().Location(), dir.filePath(QStringLiteral("prog/libme1400.so")));
        // Then the system's search: an absolute element holding the file is taken by path ...
        EXPECT_EQ(CBW32Library().Location(), dir.filePath(QStringLiteral("abs/libcbw32.so")));
        EXPECT_EQ(CBW32Library().FoundFile(), dir.filePath(QStringLiteral("abs/libcbw32.so")));
        // ... a file in the current folder (the empty element) or in a relative one stops the search ...
        EXPECT_EQ(WascoLibrary().Location(), QString());
        EXPECT_EQ(ME630Library().Location(), QString());
        EXPECT_FALSE(ME630Library().Load());
        EXPECT_FALSE(ME630Library().Findable());
        // ... and otherwise the system's search gets the bare name; nothing is found with it.
        EXPECT_EQ(ME4000Library().Location(), QStringLiteral("libme4000.so"));
        EXPECT_EQ(USB32IOLibrary().Location(), QStringLiteral("libusb32io.so"));
        EXPECT_EQ(ME4000Library().FoundFile(), QString());
        // A board whose maker's functions have a Linux library of another name: that file,
        // by the same rule, when the board's own name is found nowhere.
        EXPECT_EQ(VendorLibraryNamed("K8055D.dll").Location(), dir.filePath(QStringLiteral("abs/libk8055.so")));
    }
    {
        const EnvScope env("LD_LIBRARY_PATH", QByteArray());
        EXPECT_EQ(WascoLibrary().Location(), QStringLiteral("libwasco.so"));  // unset: no current folder
    }
    AppFolder = QStringLiteral("relative/");
    EXPECT_FALSE(USB8IOLibrary().Location().contains(QStringLiteral("relative/")));
    AppFolder = appFolder;
    QDir::setCurrent(here.path());
}

TEST(VendorLibraries, ALibraryLoadsOnceExportsItsFunctionsAndUnloads) {
    QTemporaryDir dir;
    SetVendorLibraryFolder(StandInFolder(dir));
    VendorLibrary& slot = ME630Library();
    EXPECT_TRUE(slot.Findable());
    ASSERT_TRUE(slot.Load());
    EXPECT_TRUE(slot.Loaded());
    const uint32_t generation = slot.Generation();
    EXPECT_NE(slot.Symbol("cos"), nullptr);
    EXPECT_EQ(slot.Symbol("NoSuchExport"), nullptr);
    EXPECT_TRUE(slot.Load());  // already loaded
    EXPECT_EQ(slot.Generation(), generation);
    UnloadME630();
    EXPECT_FALSE(slot.Loaded());
    EXPECT_EQ(slot.Symbol("cos"), nullptr);
    UnloadME630();  // nothing loaded: nothing happens
    ASSERT_TRUE(slot.Load());
    EXPECT_EQ(slot.Generation(), generation + 1);
    UnloadME630();

    QTemporaryDir empty;
    SetVendorLibraryFolder(empty.path());
    EXPECT_FALSE(slot.Findable());
    EXPECT_FALSE(slot.Load());
    EXPECT_FALSE(slot.Loaded());
    SetVendorLibraryFolder({});
}

TEST(VendorLibraries, ShutDownUnloadsAllInTheirOrderWithTheGradientPainterAfterTheFourth) {
    QTemporaryDir dir;
    SetVendorLibraryFolder(StandInFolder(dir));
    const std::vector<VendorLibrary*> libraries = AllSlots();
    for (VendorLibrary* slot : libraries) ASSERT_TRUE(slot->Load()) << slot->Name();
    std::vector<bool> loadedInBetween;
    int calls = 0;
    UnloadVendorLibraries([&] {
        ++calls;
        for (VendorLibrary* slot : libraries) loadedInBetween.push_back(slot->Loaded());
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loadedInBetween,
              (std::vector<bool>{false, false, false, false, true, true, true, true, true, true}));
    for (VendorLibrary* slot : libraries) EXPECT_FALSE(slot->Loaded()) << slot->Name();
    SetVendorLibraryFolder({});
}

TEST(VendorLibraries, TheStandAloneBuildCopiesTheLibrariesFoundInTheProgramFolder) {
    QTemporaryDir dir;
    const QString appFolder = AppFolder;
    AppFolder = dir.path() + QLatin1Char('/');
    for (const char* file : {"libftd2xx.so", "libk8055d.so", "libusb8io.so"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(StandAloneLibraryFiles(QStringLiteral("TUIO88")), QStringList{"libftd2xx.so"});
    EXPECT_EQ(StandAloneLibraryFiles(QStringLiteral("TK8055")), QStringList{"libk8055d.so"});
    EXPECT_EQ(StandAloneLibraryFiles(QStringLiteral("tht_usb_rel")), QStringList{"libusb8io.so"});
    // Not in the program folder (found by the system's search, or not at all), or a class
    // without a library to copy.
    for (const char* cls : {"THT_USB_32In32Out", "TRoboInterface", "TK8000", "TWarrior", "TPMD1008", "TME4600"})
        EXPECT_TRUE(StandAloneLibraryFiles(QString::fromLatin1(cls)).isEmpty()) << cls;
    AppFolder = appFolder;
}
