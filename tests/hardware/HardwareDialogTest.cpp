/*
 * Drives the hardware dialog from INI text to saved result: sections become grid rows, a scripted
 * answer takes the place of the value dialog, and the written keys are read back. The fixture
 * holds the shared pieces, namely the temporary INI file, its reader and the scripted host. A test
 * loads the dialog, selects rows, installs the answer and only then triggers the change, because
 * the answer runs while the value dialog is being served. The last test instead starts from a
 * sheet with a component and checks the temporary file used on the way.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/Platine.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/ConnectionKeys.h"
#include "hardware/framework/HardwareDialog.h"
#include "hardware/framework/SerialInterface.h"
#include "platform/IniFile.h"

namespace {

// The shared property dialog and LanguageIndex outlive a single test, so the destructor resets
// both. Its body runs while `host` still exists, so the shared pointer is never left on a
// destroyed host.
class HardwareDialogTest : public ::testing::Test {
protected:
    HardwareDialogTest() {
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    ~HardwareDialogTest() override {
        SetSharedPropertyDialog(nullptr);
        LanguageIndex = 0;
    }

    // An INI file in a temporary folder with `text` (sections and keys as written).
    IniFile& Ini(const char* text) {
        // Each call overwrites the same TEMP.INI and replaces `ini`, so a reference returned by an
        // earlier call must not be used afterwards.
        QFile f(dir.filePath(QStringLiteral("TEMP.INI")));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        ini = std::make_unique<IniFile>(f.fileName(), IniFile::Links::Followed);
        return *ini;
    }
    // The numbers are top-level row positions, not section numbers, and each must exist because
    // the item pointer is not checked. Clearing first makes the selection exactly `items`.
    void Select(THardware_Dlg& dlg, std::initializer_list<int> items) {
        dlg.NewGrid->clearSelection();
        for (int i : items) dlg.NewGrid->topLevelItem(i)->setSelected(true);
    }
    // Answers the value dialog with `edit` and OK, and tells what it showed.
    void Answer(const std::function<void(PropertyPage&)>& edit) {
        // `edit` is copied into the script, which stays installed until the next Answer. Test
        // locals it captures by reference must therefore still exist whenever a value dialog
        // opens.
        host.Script = [edit](PropertyPage& page, ScriptedHost&) {
            edit(page);
            return mrOk;
        };
    }

    QTemporaryDir dir;
    std::unique_ptr<IniFile> ini;
    ScriptedHost host;
};

// Five sections give six rows, since the MIDI section has two connection keys: 0 LPT1, 1 SREL1, 2
// HW1, 3 MIDI IN, 4 MIDI OUT, 5 COMD1. The tests select by these positions, so a new section or
// key shifts them.
const char* const kProject =
    "[1.LPT1]\r\nName=Parallel\r\nBasisadresse=0278\r\n"
    "[1.SREL1]\r\nName=serielle Relaiskarten\r\nCOM=3\r\n"
    "[2.HW1]\r\nName=Karte\r\nBasisadresse=0300\r\n"
    "[2.MIDI-1]\r\nName=Thru\r\nMIDIIN=1\r\nMIDIOUT=2\r\n"
    "[3.COMD1]\r\nName=Leitungen\r\nCOM=25\r\n";

}  // namespace

// Every interface the program knows writes "Name" and exactly the connection keys of its class.
TEST(ConnectionKeys, EveryInterfaceClassWritesTheKeysOfTheTable) {
    QTemporaryDir dir;
    for (const QString& name : ProgramInterfaces().Names()) {
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(name);
        // One file per class keeps the keys of one interface out of the comparison for the next.
        IniFile ini(dir.filePath(name + QStringLiteral(".ini")), IniFile::Links::Followed);
        in->saveSettings(ini, QStringLiteral("1.X1"));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("1.X1")), QStringList{"Name"} + ConnectionKeysOfClass(name))
            << name.toStdString();
        // A key must have a connection type; only Prefered_SerialNo may come without one.
        for (const QString& key : ConnectionKeysOfClass(name))
            EXPECT_FALSE(ConnectionTypeOfKey(key).isEmpty() && key != QLatin1String("Prefered_SerialNo"));
    }
    EXPECT_EQ(ConnectionKeysOfClass(QStringLiteral("tmidithruinterface")),
              QStringList({"MIDIIN", "MIDIOUT"}));
    EXPECT_EQ(ConnectionKeysOfClass(QStringLiteral("TLPTInterface")), QStringList({"Basisadresse"}));
    EXPECT_EQ(AddressKeyDefault(QStringLiteral("TBMC_AD25A")), QStringLiteral("0.0.0.0"));
}

TEST_F(HardwareDialogTest, RowsFollowTheKeysOfEachSectionAndMidiRowsWriteOnlyTheirKey) {
    THardware_Dlg dlg;
    dlg.LoadFromIni(Ini(kProject));
    ASSERT_EQ(dlg.NewGrid->topLevelItemCount(), 6);
    // No device names are set yet, so the MIDI rows fall back to the text with the stored number.
    const QStringList expected[] = {
        {"1.LPT1", "Parallel", "PORT", "0278"}, {"1.SREL1", "serielle Relaiskarten", "COM", "3"},
        {"2.HW1", "Karte", "PORT", "0300"},     {"2.MIDI-1", "Thru", "MIDI IN", "Gerät 1 (nicht vorhanden)"},
        {"2.MIDI-1", "Thru", "MIDI OUT", "Gerät 2 (nicht vorhanden)"},  {"3.COMD1", "Leitungen", "COM", "25"}};
    for (int i = 0; i < 6; ++i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << dlg.NewGrid->topLevelItem(i)->text(c);
        EXPECT_EQ(cells, expected[i]);
    }
    EXPECT_EQ(dlg.NewGrid->headerItem()->text(0), QStringLiteral("Bezeichnung"));

    // A named MIDI device is shown instead of its number.
    dlg.MidiOutDevices = {"Synth A", "Synth B", "Synth C"};
    dlg.RefreshList();
    // Device numbers count from 0, so MIDIOUT=2 is the third name.
    EXPECT_EQ(dlg.NewGrid->topLevelItem(4)->text(3), QStringLiteral("Synth C"));

    Select(dlg, {3});
    dlg.MidiInDevices = {"In 0", "In 1", "In 2", "In 3", "In 4"};
    // The item index is the device number itself: choosing item 4 saves MIDIIN=4, while MIDIOUT of
    // the same section stays 2.
    Answer([](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("MIDI IN")).SetItemIndex(4); });
    dlg.GridDblClick();
    dlg.SaveToIni(*ini);
    EXPECT_EQ(ini->ReadString("2.MIDI-1", "MIDIIN", {}), "4");
    EXPECT_EQ(ini->ReadString("2.MIDI-1", "MIDIOUT", {}), "2");
    EXPECT_EQ(ini->ReadSection("1.SREL1"), QStringList({"Name", "COM"})) << "no key is created";
}

TEST_F(HardwareDialogTest, TwoPortRowsChangedTogetherAndMixedTypesCannotBeChanged) {
    THardware_Dlg dlg;
    dlg.LoadFromIni(Ini(kProject));
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
    Select(dlg, {1, 2});
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled()) << "COM and PORT";
    Select(dlg, {0, 2});
    ASSERT_TRUE(dlg.ChangeBtn->isEnabled());

    QString caption, preset;
    Answer([&](PropertyPage& page) {
        caption = page.Caption;
        auto& edit = page.Get<TEditProp>(QStringLiteral("PORT"));
        preset = edit.Text;
        EXPECT_EQ(edit.MaxLength, 4);
        // Three characters on purpose: the address is saved padded to four digits, so 378 becomes
        // 0378 in both selected sections.
        edit.SetText(QStringLiteral("378"));
    });
    dlg.ChangeBtn->click();
    EXPECT_EQ(caption, QStringLiteral("PORT")) << "several rows: the type";
    EXPECT_EQ(preset, QStringLiteral("0278")) << "the first selected row's value";
    dlg.SaveToIni(*ini);
    EXPECT_EQ(ini->ReadString("1.LPT1", "Basisadresse", {}), "0378");
    EXPECT_EQ(ini->ReadString("2.HW1", "Basisadresse", {}), "0378");
    EXPECT_EQ(ini->ReadString("1.SREL1", "COM", {}), "3");

    // One row: the dialog is captioned with its name.
    Select(dlg, {1});
    Answer([&](PropertyPage& page) { caption = page.Caption; });
    dlg.GridDblClick();
    EXPECT_EQ(caption, QStringLiteral("serielle Relaiskarten"));
}

TEST_F(HardwareDialogTest, ComRowsOfferTheirClassRangeAndKeepAValueLeftWithoutChoice) {
    THardware_Dlg dlg;
    dlg.ComLimits = {{QStringLiteral("1.SREL1"), 30}, {QStringLiteral("3.COMD1"), 19}};
    dlg.LoadFromIni(Ini(kProject));
    // "Kein" is item 0, so a limit of 30 gives 31 items and the item index equals the COM number.
    // For both rows the lower limit counts, min(30, 19) = 19, hence 20 items. The order matters:
    // the last case overwrites COM=25, which the second one needs.
    const struct {
        std::initializer_list<int> rows;
        int items;
        int shown;
    } cases[] = {
        {{1}, 31, 3},      // the serial interface: COM 1 to COM 30
        {{5}, 20, -1},     // the COM lines: COM 1 to COM 19; COM=25 is none of them
        {{1, 5}, 20, 3},   // together: what both take (OK writes COM 3 into both)
    };
    for (const auto& c : cases) {
        QStringList items;
        // Neither a valid index nor the -1 of an empty choice, so a value dialog that never opened
        // fails the check.
        int shown = -2;
        Select(dlg, c.rows);
        Answer([&](PropertyPage& page) {
            auto& combo = page.Get<TComboProp>(QStringLiteral("COM"));
            items = combo.Items;
            shown = combo.ItemIndex;
        });
        dlg.GridDblClick();
        // Stops here on a wrong count, because first() and last() need a list that is not empty.
        ASSERT_EQ(items.size(), c.items);
        EXPECT_EQ(items.first(), QStringLiteral("Kein"));
        EXPECT_EQ(items.last(), QStringLiteral("COM%1").arg(c.items - 1));
        EXPECT_EQ(shown, c.shown);
        // OK on a row left without a choice keeps its value instead of writing -1.
        if (c.shown < 0) {
            dlg.SaveToIni(*ini);
            EXPECT_EQ(ini->ReadString("3.COMD1", "COM", {}), "25");
        }
    }

    // A section the dialog was not told about offers COM 1 to COM 19.
    THardware_Dlg plain;
    plain.LoadFromIni(Ini("[1.COMD1]\r\nName=L\r\nCOM=40\r\n"));
    QStringList items;
    Select(plain, {0});
    Answer([&](PropertyPage& page) { items = page.Get<TComboProp>(QStringLiteral("COM")).Items; });
    plain.GridDblClick();
    EXPECT_EQ(items.size(), 20);
}

TEST_F(HardwareDialogTest, AProjectWithoutHardwareShowsOneRowInEachLanguage) {
    const char* texts[] = {"Projekt verwendet keine Hardware", "No hardware devices in project",
                           "Aucun module matériel dans le projet"};
    for (uint8_t language = 0; language < 3; ++language) {
        LanguageIndex = language;
        THardware_Dlg dlg;
        dlg.LoadFromIni(Ini(""));
        ASSERT_EQ(dlg.NewGrid->topLevelItemCount(), 1);
        EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(1), QString::fromUtf8(texts[language]));
        // The text is shown whole, not cut short with an ellipsis.
        EXPECT_GE(dlg.NewGrid->columnWidth(1),
                  dlg.NewGrid->fontMetrics().horizontalAdvance(QString::fromUtf8(texts[language])))
            << int(language);
        EXPECT_FALSE(dlg.NewGrid->isEnabled());
        // Even a row selected from code must not enable the button, as this row stands for no
        // connection.
        Select(dlg, {0});
        EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
    }
}

TEST_F(HardwareDialogTest, RoundTripWritesTempIniPrivatelyReadsItBackAndLeavesNothing) {
    TPlatine top;
    std::unique_ptr<TBauteil> made =
        CreateHardwareComponent(QStringLiteral("TSerRelais"), ProgramInterfaces());
    // Taken before the component moves into the sheet; the sheet owns it from then on, and this
    // pointer is used to read the port at the end.
    auto* relays = dynamic_cast<TBTHardware*>(made.get());
    ASSERT_TRUE(relays);
    dynamic_cast<TSerialInterface&>(*relays->Interface()).SelectComPort(3);
    top.AppendObject(std::move(made));
    top.RenumberClass(typeid(TBTHardware));

    // Cancel comes first: the second pass expects COM=3 in the file again, which holds only if the
    // cancelled choice of COM 7 never reached the component.
    for (const int result : {mrCancel, mrOk}) {
        QString path, text;
        QFile::Permissions folder;
        int comLimit = -1;
        Answer([](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("COM")).SetItemIndex(7); });
        // The callback runs in place of showing the dialog. File text and folder permissions are
        // collected inside it, because both file and folder are gone once the call returns.
        const int shown = RunHardwareConnections(top, [&](THardware_Dlg& dlg) {
            path = dlg.FileName;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            text = QString::fromLatin1(f.readAll());
            folder = QFileInfo(QFileInfo(path).path()).permissions();
            comLimit = dlg.ComLimits.value(QStringLiteral("1.SREL1"), -1);
            Select(dlg, {0});
            dlg.GridDblClick();
            return result;
        });
        EXPECT_EQ(shown, result);
        EXPECT_EQ(comLimit, 30) << "the dialog knows each section's interface";
        EXPECT_EQ(text, QStringLiteral("[1.SREL1]\r\nName=serielle Relaiskarten\r\nCOM=3\r\n"));
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("TEMP.INI"));
        EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
            << "only the owner may enter the folder";
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
    }
    EXPECT_EQ(dynamic_cast<TSerialInterface&>(*relays->Interface()).comNumber, 7)
        << "read back after OK only";
    // The port is read before this, since `relays` points into an object the sheet owns.
    top.Clear();
    ClearSerialPortTable();
}
