// "*.EST" files: written and read back, refused without a project, loaded after a warning
// when they do not match the panel.
#include <QFile>
#include <QTemporaryDir>

#include "core/services/Globals.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/Frontplatte.h"

namespace {

// Gives each test a panel in run mode with one test box named S1. The dialogs are replaced by
// functions that keep what was asked and answer from the fixture, so saving and loading run
// without a user.
class PanelSettingsTest : public DesignFixture {
protected:
    void SetUp() override {
        DesignFixture::SetUp();
        // The project name is global, so it is kept here and put back in TearDown for the tests
        // that follow.
        savedProject = ProjectFileName;
        panel = std::make_unique<TFrontplatte>();
        // Messages are stored with ": " and questions with "? " after the caption, so one list
        // shows the kind and the order of the dialogs.
        panel->ShowMessage = [this](const QString& text, const QString& caption) {
            messages.append(caption + QStringLiteral(": ") + text);
        };
        panel->AskYesNo = [this](const QString& text, const QString& caption) {
            messages.append(caption + QStringLiteral("? ") + text);
            return yes;
        };
        // Notes the proposed name but answers with the file in the temporary folder, whatever the
        // project is called.
        panel->AskSaveFileName = [this](const QString& proposed) {
            this->proposed = proposed;
            return File();
        };
        // The name S1 makes the box's section MainModul.Frontplatte.S1, which the tests look for
        // in files and in the log.
        auto* box = static_cast<TDesignTestBox*>(panel->MainDesign()->AddElement(QStringLiteral("TDesignTestBox")));
        box->ElementName = QStringLiteral("S1");
        panel->Options.SaveBtn = true;
        panel->SetRunMode(true);
    }
    void TearDown() override {
        // The panel goes first, while the project name and the base fixture it was set up with are
        // still in place.
        panel.reset();
        ProjectFileName = savedProject;
        DesignFixture::TearDown();
    }
    QString File() const { return dir.filePath(QStringLiteral("A.EST")); }
    // Replaces the whole file. It is closed when f goes out of scope, so the text is on disk
    // before the panel reads it.
    void Write(const QByteArray& text) {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    std::unique_ptr<TFrontplatte> panel;
    QStringList messages;
    QString proposed, savedProject;
    bool yes = true;
};

}  // namespace

TEST_F(PanelSettingsTest, SavedFileHoldsTheProjectTheWindowAndTheElementsAndLoadsWithoutQuestions) {
    ProjectFileName = QStringLiteral("/p/Motor.prj");
    Write("[Alt]\r\nx=1\r\n");  // an old section is erased
    panel->SaveBtnClick();
    // The proposal is the project's file name without folder, in capitals and with the new
    // extension: /p/Motor.prj gives MOTOR.EST.
    EXPECT_EQ(proposed, QStringLiteral("MOTOR.EST"));
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Comparing the beginning fixes both that the window section comes first and the order of its
    // keys. SaveBtn=1 comes from SetUp.
    EXPECT_TRUE(text.startsWith("[Zenvarit]\r\nProject=MOTOR\r\nInternalBtn=0\r\nOpenBtn=1\r\nSaveBtn=1\r\n"
                                "HelpBtn=0\r\nToolTitel=0\r\nToolbarMode=0\r\nSkalierbar=0\r\nAutoSave=1\r\n"
                                "HelpFile=\r\nShowHint=1\r\nHintBtn=0\r\nPrintBtn=1\r\nCopyBtn=1\r\nIconFile=\r\n"
                                "HWBtn=0\r\nColor=-16777201\r\nFullScreen=0\r\nWindow state=0\r\n"))
        << text.constData();
    EXPECT_FALSE(text.contains("[Alt]"));
    EXPECT_FALSE(text.contains("DlgBtn"));
    EXPECT_TRUE(text.contains("[MainModul.Frontplatte.S1]\r\nValue=1\r\n"));

    // Another project's name does not matter while the sections match.
    ProjectFileName = QStringLiteral("/p/Other.prj");
    // Set against the file, which holds OpenBtn=1, so that the load can be seen to restore it.
    panel->Options.OpenBtn = false;
    log.clear();
    panel->LoadSettingsFile(File());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("load MainModul.Frontplatte.S1")));
    EXPECT_TRUE(panel->Options.OpenBtn);
}

// A project may really be called "error". Its name in the file must count as a name and not as the
// sign of a missing project entry.
TEST_F(PanelSettingsTest, AProjectNamedErrorLoadsItsOwnFile) {
    ProjectFileName = QStringLiteral("/p/error.prj");
    panel->SaveBtnClick();
    panel->LoadSettingsFile(File());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(PanelSettingsTest, AFileWithoutProjectIsRefused) {
    // Everything but the Project key is there. OpenBtn=0 and the section of S1 would leave a trace
    // if any of it were loaded before the refusal.
    Write("[Zenvarit]\r\nOpenBtn=0\r\n[MainModul.Frontplatte.S1]\r\nValue=0\r\n");
    log.clear();
    panel->LoadSettingsFile(File());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], panel->windowTitle() + QStringLiteral(": Diese Datei enthält keine gültigen Einstellungen!"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(panel->Options.OpenBtn);
}

TEST_F(PanelSettingsTest, AFileThatDoesNotMatchIsLoadedOnlyAfterAWarning) {
    // The section GONE belongs to no element on the panel. A different project name alone brings
    // no question, as the saved file above shows, so this section is what makes the file not
    // match.
    Write("[Zenvarit]\r\nProject=X\r\nOpenBtn=0\r\n[MainModul.Frontplatte.S1]\r\nValue=0\r\n"
          "[MainModul.Frontplatte.GONE]\r\nValue=1\r\n");
    const QString warning = QStringLiteral(
        "Warnung? Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\rDas Laden kann zu unerwarteten "
        "Einstellungen führen.\r\rMöchten Sie die Einstellung trotzdem laden?");
    yes = false;
    log.clear();
    panel->LoadSettingsFile(File());
    EXPECT_EQ(messages, QStringList({warning}));
    EXPECT_FALSE(log.contains(QStringLiteral("load MainModul.Frontplatte.S1")) &&
                 log.count(QStringLiteral("load MainModul.Frontplatte.S1")) > 1);
    // After the answer no, the window options stay as they were, although the file holds
    // OpenBtn=0.
    EXPECT_TRUE(panel->Options.OpenBtn);

    yes = true;
    messages.clear();
    panel->LoadSettingsFile(File());
    // After the answer yes, the hint to check and save again follows the warning, and the file's
    // OpenBtn=0 takes effect.
    EXPECT_EQ(messages, QStringList({warning, QStringLiteral("Hinweis: Bitte überprüfen Sie die Einstellungen "
                                                             "und\rspeichern Sie die Einstellungsdatei neu ab.")}));
    EXPECT_FALSE(panel->Options.OpenBtn);
}

TEST_F(PanelSettingsTest, SideFileKeepsOtherSectionsAndTheWindowSectionIsReadOnlyInRuntimeMode) {
    IniFile side(dir.filePath(QStringLiteral("MOTOR_Default.set")), IniFile::Links::Followed);
    // Stands for a section that does not come from the panel. Saving to the side file must leave
    // it, whereas the save button's file loses its old sections.
    side.WriteInteger(QStringLiteral("MAIN.CNT1"), QStringLiteral("Count"), 7);
    panel->Options.AutoSave = true;
    panel->SaveDefaultSettings(side);
    EXPECT_EQ(side.ReadInteger(QStringLiteral("MAIN.CNT1"), QStringLiteral("Count"), 0), 7);
    EXPECT_TRUE(side.ReadBool(QStringLiteral("Zenvarit"), QStringLiteral("AutoSave"), false));
    EXPECT_EQ(side.ReadInteger(QStringLiteral("MainModul.Frontplatte.S1"), QStringLiteral("Value"), 0), 1);

    // The file now says false while the panel still has true, so the value afterwards tells
    // whether the window section was read.
    side.WriteBool(QStringLiteral("Zenvarit"), QStringLiteral("AutoSave"), false);
    log.clear();
    panel->LoadDefaultSettings(side);
    EXPECT_TRUE(panel->Options.AutoSave);
    // Outside runtime mode the elements are still loaded; it is the window section that is passed
    // over.
    EXPECT_TRUE(log.contains(QStringLiteral("load MainModul.Frontplatte.S1")));
    RuntimeMode = true;
    panel->LoadDefaultSettings(side);
    // RuntimeMode is global and is put back before the check, so a failure cannot carry it into
    // other tests.
    RuntimeMode = false;
    EXPECT_FALSE(panel->Options.AutoSave);
}
