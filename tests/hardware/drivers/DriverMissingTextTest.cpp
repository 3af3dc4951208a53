// The explanation of a missing maker's driver, for each kind of driver, in each language: it
// names the library file and where it was looked for, or the control or kernel driver that
// exists only on Windows (and then sends nobody to install it); the component's hint, the
// warning and the configuration page give the same words.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/BmcPio.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/stubs/StubAccess.h"

namespace {

// The warnings of one scope, with their texts.
struct Warnings {
    QStringList texts;
    Warnings() {
        SetDriverMissingPresenter([this](const QString&, const QString& text) { texts << text; });
    }
    ~Warnings() { SetDriverMissingPresenter({}); }
};

const char* const kInstall[] = {"Installieren Sie", "Install the software", "Installez le logiciel"};
const char* const kWindowsOnly[] = {"existiert nur unter Windows", "exists only on Windows",
                                    "n´existe que sous Windows"};

}  // namespace

TEST(DriverMissingText, EachKindNamesWhatIsMissingTheSameInTheHintTheWarningAndTheDialog) {
    QTemporaryDir empty;
    const StubFolderScope none(empty.path());  // no library anywhere
    const QString folder = VendorLibrary::FirstFolder();
    ScriptedDialog dialog;
    struct Row {
        const char* cls;
        // What the explanation names: the file, the control, the kernel driver's device.
        QStringList names;
        // A maker's driver that exists only on Windows; otherwise a library looked for.
        bool windowsOnly;
    };
    const Row rows[] = {
        {"TBMCMEMPIO", {QString::fromLatin1(mempio::kClassId)}, true},
        {"TBMC_PC20", {"{E827D883-C8F2-11CF-BC1A-0080489D4CB5}"}, true},
        {"TVoltcraft_AD_USB3", {"{3FA65AAD-3DF5-4D30-8FA7-799205B01C91}"}, true},
        {"TLabJack_U12", {"{E46BCC05-8469-11D5-B00B-00008654A834}"}, true},
        {"TCompulab_USB", {"\\\\.\\CompuLABusb_0"}, true},
        {"TSerai812_USB", {"\\\\.\\ezusb-0"}, true},
        {"TQuancom_USBREL8", {"libqlib32.so", folder}, false},
        {"TUAD8", {"libftd2xx.so", folder}, false},
        {"TPhidgets_IFK", {"libphidget20.so", folder}, false},
        {"TK8055", {"libk8055d.so", "libk8055.so", folder}, false},
        // The card maker's libraries exist only on Windows; nothing of Linux is named.
        {"TME630", {"ME630.dll"}, true},
        {"TME94", {"ME9x_32.dll"}, true},
        {"TME1400", {"ME1400.dll"}, true},
        {"TME4600", {"ME4000.dll"}, true},
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.cls) + " in language " + std::to_string(language));
            std::unique_ptr<TBauteil> component = CreateHardwareComponent(QString::fromLatin1(r.cls));
            auto& hardware = dynamic_cast<TBTHardware&>(*component);
            TIOInterface& in = *hardware.Interface();
            ASSERT_TRUE(in.driverMissing());
            const QString text = in.driverMissingText();
            for (const QString& name : r.names) EXPECT_TRUE(text.contains(name)) << text.toStdString();
            EXPECT_EQ(text.contains(QString::fromUtf8(kWindowsOnly[language])), r.windowsOnly)
                << text.toStdString();
            EXPECT_EQ(text.contains(QString::fromUtf8(kInstall[language])), !r.windowsOnly)
                << text.toStdString();
            if (r.windowsOnly) {
                EXPECT_FALSE(text.contains(QStringLiteral(".so"))) << text.toStdString();
            }

            EXPECT_TRUE(hardware.GetHint().endsWith(QLatin1Char('\r') + text))
                << hardware.GetHint().toStdString();
            // The configuration says it in a warning, on its page, or both, in the same words.
            Warnings warnings;
            QStringList captions;
            Configure(
                in, dialog,
                [&](PropertyPage& page) {
                    for (const auto& row : page.Rows())
                        if (row->NameLabel == text) captions << row->NameLabel;
                },
                mrCancel);
            for (const QString& said : warnings.texts) EXPECT_EQ(said, text);
            EXPECT_FALSE(warnings.texts.isEmpty() && captions.isEmpty()) << "the configuration says nothing";
            if (dialog.host.Showings > 0) {
                EXPECT_EQ(captions.size(), 1) << "the dialog opens without saying why";
            }
            dialog.host.Showings = 0;
        }
    }
}

TEST(DriverMissingText, ALibraryIsNamedWithItsFileAndThePlacesOrTheLoadersReason) {
    QTemporaryDir program;
    const StubFolderScope scope(program.path());
    VendorLibrary& library = VendorLibraryNamed("QLIB32.dll");
    HardwareLanguage english(1);
    std::unique_ptr<TBauteil> component = CreateHardwareComponent(QStringLiteral("TQuancom_USBREL8"));
    TIOInterface& in = *dynamic_cast<TBTHardware&>(*component).Interface();
    // The card maker's own lines first, then why.
    const QString lead = QStringLiteral(
        "This device requires the manufacturers \"Quancom Library\".\r"
        "Install the software from the CD-ROM delivered with the device.\r");
    EXPECT_EQ(in.driverMissingText(),
              lead + QStringLiteral(
                         "The library libqlib32.so was found neither in the program folder %1 nor by the "
                         "system's library search (LD_LIBRARY_PATH, /etc/ld.so.conf, /lib, /usr/lib).")
                         .arg(program.path() + QLatin1Char('/')));
    // There, but refused by the loader: the file and the loader's reason.
    const QString file = program.filePath(QStringLiteral("libqlib32.so"));
    ASSERT_TRUE(
        QFile::link(QDir(StubVariantFolder("needs_absent")).filePath(QStringLiteral("libcbw32.so")), file));
    EXPECT_FALSE(library.Load());
    ASSERT_FALSE(library.LoadFailure().isEmpty());
    EXPECT_EQ(in.driverMissingText(),
              lead + QStringLiteral("The library %1 was found but cannot be loaded: %2")
                         .arg(file, library.LoadFailure()));
    EXPECT_TRUE(dynamic_cast<TBTHardware&>(*component).GetHint().endsWith(in.driverMissingText()));
}
