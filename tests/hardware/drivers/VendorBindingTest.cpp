// A driver's binding to its vendor library, against our stand-ins: entries by name, an entry
// the library lacks stays empty and makes the library missing for a driver that calls it, and
// addresses looked up before an unload are never used after it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/TrustDialog.h"
#include "core/sheet/ActiveContent.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/UniversalLibrary.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/stubs/StubAccess.h"

namespace {
enum TwoEntries : size_t { Out, In };
}  // namespace

TEST(VendorBinding, EntriesAreLookedUpByNameAndAgainAfterEveryNewLoad) {
    VendorBinding<2> binding(CBW32Library(), {"cbDOut", "cbDIn"});
    {
        StubFolderScope scope(StubFolder());
        EXPECT_EQ(binding.Entry(Out), nullptr);  // not loaded yet
        EXPECT_FALSE(binding.Missing(std::vector<size_t>{Out, In}));  // but to be found
        ASSERT_TRUE(binding.Load());
        EXPECT_NE(binding.Entry(Out), nullptr);
        EXPECT_TRUE(binding.Has({Out, In}));
        EXPECT_EQ(binding.Entry(7), nullptr);
        UnloadCBW32();
        EXPECT_EQ(binding.Entry(Out), nullptr);
        EXPECT_FALSE(binding.Has({In}));
    }
    {
        StubFolderScope scope(StubVariantFolder("without_cbDOut"));
        ASSERT_TRUE(binding.Load());
        EXPECT_EQ(binding.Entry(Out), nullptr);
        EXPECT_NE(binding.Entry(In), nullptr);
        EXPECT_FALSE(binding.Has({Out, In}));
        EXPECT_TRUE(binding.Has({In}));
        EXPECT_TRUE(binding.Missing(std::vector<size_t>{Out}));
        EXPECT_FALSE(binding.Missing(std::vector<size_t>{In}));
    }
    QTemporaryDir empty;
    StubFolderScope scope(empty.path());
    EXPECT_FALSE(binding.Load());
    EXPECT_TRUE(binding.Missing(std::vector<size_t>{In}));
}

TEST(VendorBinding, AnAbsentEntryIsNeverCalled) {
    StubFolderScope scope(StubVariantFolder("without_cbDOut"));
    const StubLibrary stub(CBW32Library(), StubVariantFolder("without_cbDOut"));
    ASSERT_TRUE(LoadCBW32());
    EXPECT_EQ(ul::cbDOut(0, ul::kPortA, 5), -1);
    uint16_t v = 7;
    EXPECT_EQ(ul::cbDIn(0, ul::kPortA, v), 0);
    EXPECT_EQ(stub.TakeLog(), QStringList{"cbDIn(0,10,&)"});
    UnloadCBW32();
    EXPECT_EQ(ul::cbDIn(0, ul::kPortA, v), -1);  // unloaded: nothing is called
    EXPECT_FALSE(stub.Loaded());
}

// Where a library was looked for, in the driver-missing message, and a library that is not on
// the machine, in the question before a project first runs; then the same library found.
TEST(VendorBinding, TheDriverMissingMessageAndTheTrustQuestionNameTheLibraryFile) {
    QTemporaryDir program;
    const QString folder = program.path() + QLatin1Char('/');
    const StubFolderScope scope(program.path());  // looked for here alone: nothing is there
    VendorLibrary& library = CBW32Library();
    UnloadCBW32();
    VendorBinding<1> binding(library, {"cbDOut"});
    const char* const part[] = {
        "Für dieses Gerät ist der Treiber des Herstellers erforderlich.\rInstallieren Sie die Software des "
        "Geräteherstellers\r",
        "This device needs a device driver.\rInstall the software delivered from the device manufacturer.\r",
        "Installez le logiciel depuis le CD livré avec le module.\r",
    };
    const char* const missing[] = {
        "Die Bibliothek libcbw32.so wurde weder im Programmordner %1 noch über die Bibliothekssuche "
        "des Systems (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib) gefunden.",
        "The library libcbw32.so was found neither in the program folder %1 nor by the system's "
        "library search (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib).",
        "La bibliothèque libcbw32.so n´a été trouvée ni dans le dossier du programme %1 ni par la "
        "recherche de bibliothèques du système (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib).",
    };
    const char* const question[] = {
        "MAIN.PMD1: lädt die Bibliothek libcbw32.so und ruft sie auf (nicht installiert: die Schnittstelle wird "
        "ihren Treiber als fehlend melden)",
        "MAIN.PMD1: loads and calls the library libcbw32.so (not installed: the interface will report its driver "
        "missing)",
        "MAIN.PMD1: charge et appelle la bibliothèque libcbw32.so (non installée : l´interface signalera son pilote "
        "manquant)",
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        EXPECT_EQ(DriverMissingText(&library),
                  QString::fromUtf8(part[language]) + QString::fromUtf8(missing[language]).arg(folder));
        ActiveContent out;
        out.SetComponent(QStringLiteral("MAIN.PMD1"));
        binding.DescribeLoad(out);
        EXPECT_EQ(ActiveContentLines(out.Items()), QStringList{QString::fromUtf8(question[language])});
    }

    // There, the question names the file as the loader will open it; loaded but without a
    // function the device calls, the message names it too.
    HardwareLanguage english(1);
    QFile::link(QDir(StubVariantFolder("without_cbDOut")).filePath(QStringLiteral("libcbw32.so")),
                program.filePath(QStringLiteral("libcbw32.so")));
    ActiveContent out;
    out.SetComponent(QStringLiteral("MAIN.PMD1"));
    binding.DescribeLoad(out);
    EXPECT_EQ(ActiveContentLines(out.Items()),
              QStringList{QStringLiteral("MAIN.PMD1: loads and calls the library %1libcbw32.so").arg(folder)});
    ASSERT_TRUE(binding.Load());
    EXPECT_EQ(DriverMissingText(&library),
              QString::fromUtf8(part[1]) +
                  QStringLiteral("The library %1libcbw32.so lacks functions this device needs.").arg(folder));
    UnloadCBW32();

    // There, but refused by the loader (a library it needs is missing): the message tells the
    // file and the loader's reason, which names the missing library, and once a load has failed
    // the question marks the file with the same reason.
    const QString file = program.filePath(QStringLiteral("libcbw32.so"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(
        QFile::link(QDir(StubVariantFolder("needs_absent")).filePath(QStringLiteral("libcbw32.so")), file));
    EXPECT_FALSE(binding.Load());
    const QString reason = library.LoadFailure();
    EXPECT_TRUE(reason.contains(QStringLiteral("libzenstubneeded.so"))) << reason.toStdString();
    const char* const refused[] = {
        "Die Bibliothek %1 wurde gefunden, lässt sich aber nicht laden: %2",
        "The library %1 was found but cannot be loaded: %2",
        "La bibliothèque %1 a été trouvée mais ne peut pas être chargée : %2",
    };
    const char* const marked[] = {
        "MAIN.PMD1: lädt die Bibliothek %1 und ruft sie auf (lässt sich nicht laden: %2; die Schnittstelle "
        "wird "
        "ihren Treiber als fehlend melden)",
        "MAIN.PMD1: loads and calls the library %1 (cannot be loaded: %2; the interface will report its "
        "driver "
        "missing)",
        "MAIN.PMD1: charge et appelle la bibliothèque %1 (ne peut pas être chargée : %2 ; l´interface "
        "signalera son "
        "pilote manquant)",
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        EXPECT_EQ(DriverMissingText(&library),
                  QString::fromUtf8(part[language]) + QString::fromUtf8(refused[language]).arg(file, reason));
        ActiveContent told;
        told.SetComponent(QStringLiteral("MAIN.PMD1"));
        binding.DescribeLoad(told);
        EXPECT_EQ(ActiveContentLines(told.Items()),
                  QStringList{QString::fromUtf8(marked[language]).arg(file, reason)});
    }
}
