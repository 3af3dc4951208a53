// What the components that act outside the circuit tell before a start, and which of it asks
// for the user's word: programs, window messages, libraries, mail with files, files written
// outside the project's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "app/TrustDialog.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/analog/Email.h"
#include "components/analog/RunProgram.h"
#include "components/analog/UserLibrary.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/Platine.h"
#include "platform/FileIO.h"
#include "support/ComponentBench.h"

namespace {

// One case: a component of `className`, changed by `set` and placed alone on a sheet. An empty
// `set` leaves it as it was created, and an empty `asks` means the start must not ask at all.
struct Row {
    const char* className;
    // Takes the base type so that one table can hold every class. The lambdas cast by reference,
    // so a row whose class name and cast disagree throws std::bad_cast instead of passing
    // unnoticed.
    std::function<void(TIOBauteil&)> set;
    // What the start of a project holding only this component asks about.
    std::vector<ActiveItem> asks;
};

}  // namespace

TEST(ActiveComponents, EachTellsWhatItWillDoAndTheListKeepsWhatNeedsConfirming) {
    QTemporaryDir root;
    // Both folders are shared state beyond this test, so their values are kept here and put back
    // at the end.
    const QString savedApp = AppFolder, savedProject = ProjectFolder;
    // The program folder carries its trailing slash and the project folder does not, which is why
    // "Data" is appended differently to each below.
    AppFolder = root.path() + QStringLiteral("/prog/");
    ProjectFolder = root.path() + QStringLiteral("/project");
    QDir().mkpath(AppFolder + QStringLiteral("Data"));
    QDir().mkpath(ProjectFolder + QStringLiteral("/Data"));
    // Lies beside both folders and inside neither. The file is never created: the question depends
    // on the path alone.
    const QString outside = root.path() + QStringLiteral("/elsewhere.bin");
    const QString project = ProjectFolder + QStringLiteral("/");

    // Some lambdas capture `outside` and `project` by reference, so the table has to be built
    // after them and used while they live.
    const Row rows[] = {
        {"TBTEXE",
         [](TIOBauteil& c) {
             auto& e = dynamic_cast<TBTEXE&>(c);
             e.FileName = QStringLiteral("/bin/sh");
             // Expected as two details, `-c` and `touch marker`: the quotes keep the blank inside
             // one argument and are themselves removed.
             e.Parameters = QStringLiteral("-c \"touch marker\"");
         },
         {{ActiveKind::RunsProgram, "MAIN.EXE1", "/bin/sh", {"-c", "touch marker"}, {}, {}}}},
        {"TBTEXE",
         [](TIOBauteil& c) {
             auto& e = dynamic_cast<TBTEXE&>(c);
             // A relative name is told as it was entered, without a folder in front, while the
             // action "Print" is expected in capitals.
             e.FileName = QStringLiteral("report.txt");
             e.Action = QStringLiteral("Print");
         },
         {{ActiveKind::RunsProgram, "MAIN.EXE1", "report.txt", {}, {}, "PRINT"}}},
        {"TBTEXE", {}, {}},  // no file: nothing to start
        {"TBtSendMessage",
         {},
         {{ActiveKind::SendsWindowMessage, "MAIN.VR1", "TVardoline", {"33 - Power On/Off"}, {}, {}}}},
        {"TBTDLL",
         [&](TIOBauteil& c) { dynamic_cast<TBTDLL&>(c).LibraryFileName = project + "libx.so"; },
         {{ActiveKind::LoadsLibrary, "MAIN.DLL1", project + "libx.so", {}, {}, {}}}},
        {"TBTEmailSenden",
         [&](TIOBauteil& c) {
             auto& m = dynamic_cast<TBTEmailSenden&>(c);
             m.Host = QStringLiteral("smtp.example.org");
             // Told as part of the target, "smtp.example.org:587". The later mail row sets no port
             // and expects "x:25".
             m.Port = 587;
             // Blanks around an address are trimmed and the empty entry is dropped, so three
             // entries give two addresses. They stand between the sender, empty here, and "$TO".
             m.Recipients =
                 QStringList{QStringLiteral(" a@example.org "), QString(), QStringLiteral("b@example.org")};
             // The relative name is resolved against the project folder with its backslash turned
             // into a slash; the absolute one stays as it is.
             m.Attachments =
                 QStringList{QStringLiteral("Data\\Messung.txt"), QStringLiteral("/etc/hostname")};
         },
         {{ActiveKind::SendsMail,
           "MAIN.@mail1",
           "smtp.example.org:587",
           {"", "a@example.org", "b@example.org", "$TO"},  // the sender first
           {project + "Data/Messung.txt", "/etc/hostname"},
           {}}}},
        {"TBTEmailSenden",
         [](TIOBauteil& c) { dynamic_cast<TBTEmailSenden&>(c).Host = QStringLiteral("x"); },
         // Without files it still asks: the circuit's texts can carry what any reader read.
         {{ActiveKind::SendsMail, "MAIN.@mail1", "x:25", {"", "$TO"}, {}, {}}}},
        {"TBTFileWrite",
         [&](TIOBauteil& c) { dynamic_cast<TBTFileWrite&>(c).FileName = outside; },
         {{ActiveKind::WritesFile, "MAIN.FileWrite1", outside, {}, {}, {}}}},
        {"TBTFileWrite",
         [](TIOBauteil& c) { dynamic_cast<TBTFileWrite&>(c).FileName = QStringLiteral("Data\\rel.bin"); },
         {}},
        {"TBTFileWrite", {}, {}},  // the default name: the program's "Data" folder
        {"TBTSampler",
         [&](TIOBauteil& c) {
             auto& s = dynamic_cast<TBTSampler&>(c);
             // The file name alone asks nothing: the second sampler row sets the same outside file
             // without this switch and expects an empty list.
             s.RecordToFile = true;
             s.SampleFile = outside;
         },
         {{ActiveKind::WritesFile, "MAIN.SMP1", outside, {}, {}, {}}}},
        {"TBTSampler", [&](TIOBauteil& c) { dynamic_cast<TBTSampler&>(c).SampleFile = outside; }, {}},
        {"TBTMesswertRecorder",
         [](TIOBauteil& c) {
             // Even a prefix that climbs out by parent folders is expected to raise no question.
             dynamic_cast<TBTMesswertRecorder&>(c).DateiPraefix = QStringLiteral("../../x");
         },
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        TPlatine sheet;
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(r.className));
        // The number ends the designator the rows expect, as in MAIN.EXE1 or MAIN.SMP1.
        c->Number = 1;
        // Calling an empty std::function would throw std::bad_function_call, so rows without a
        // setup are skipped here.
        if (r.set) r.set(*c);
        sheet.AppendObject(std::move(c));
        const std::vector<ActiveItem> items = ActiveContentToConfirm(sheet);
        // Must stop the test on a mismatch, because the loop below indexes `r.asks` by the
        // positions of `items` and would read past its end if more items came back than expected.
        ASSERT_EQ(items.size(), r.asks.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Component, r.asks[i].Component);
            EXPECT_EQ(items[i].Target, r.asks[i].Target);
            EXPECT_EQ(items[i].Details, r.asks[i].Details);
            EXPECT_EQ(items[i].Files, r.asks[i].Files);
            EXPECT_EQ(items[i].Action, r.asks[i].Action);
        }
    }
    AppFolder = savedApp;
    ProjectFolder = savedProject;
}

// Each attachment of a mail is told where it really leads, with the link it is reached through,
// and whether the gate keeps it from being sent; a file not there yet is no refusal, since the
// run may make it.
TEST(ActiveComponents, AMailTellsWhereEachAttachmentLeadsAndWhichItDoesNotSend) {
    // Works on real files, since links, pipes and second names can only be told apart by asking
    // the file system.
    QTemporaryDir root;
    const QString savedProject = ProjectFolder;
    ProjectFolder = root.path() + QStringLiteral("/project");
    const QString project = ProjectFolder + QStringLiteral("/");
    const QString outside = root.path() + QStringLiteral("/secret.csv");
    const QString outsideToo = root.path() + QStringLiteral("/secret2.csv");
    QDir().mkpath(ProjectFolder);
    // "Data\Neu.csv" is attached below but not created here, which makes it the case of a file
    // that is not there yet.
    for (const QString& file : {outside, outsideToo, project + QStringLiteral("Werte.csv"),
                                project + QStringLiteral(".Werte.csv")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A symbolic link whose target lies outside: the mail must name the target, not the
    // harmless-looking name in the folder.
    ASSERT_TRUE(QFile::link(outside, project + QStringLiteral("Messdaten.csv")));
    // The relative target is resolved from the link's own folder, so this link stays inside the
    // project. It is still told as a link but not refused.
    ASSERT_TRUE(QFile::link(QStringLiteral("Werte.csv"), project + QStringLiteral("Kopie.csv")));
    // Opening a pipe for reading normally blocks until a writer comes, so the kind of file has to
    // be found without such an open or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(project + QStringLiteral("Rohr.csv")).constData(), 0600), 0);
    // A second name inside the folder for a file outside it.
    ASSERT_EQ(::link(QFile::encodeName(outsideToo).constData(),
                     QFile::encodeName(project + QStringLiteral("Fest.csv")).constData()),
              0);

    TPlatine sheet;
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTEmailSenden"));
    c->Number = 1;
    auto& mail = dynamic_cast<TBTEmailSenden&>(*c);
    mail.Host = QStringLiteral("smtp.example.org");
    mail.Attachments = {QStringLiteral("Werte.csv"), QStringLiteral("Messdaten.csv"),
                        QStringLiteral("Kopie.csv"), QStringLiteral(".Werte.csv"),
                        QStringLiteral("Rohr.csv"),  QStringLiteral("Data\\Neu.csv"),
                        QStringLiteral("Fest.csv")};
    sheet.AppendObject(std::move(c));
    const std::vector<ActiveItem> items = ActiveContentToConfirm(sheet);
    ASSERT_EQ(items.size(), 1u);
    // The three lists run parallel to the attachments. Index 1, Messdaten.csv, has the outside
    // file here, its own path in `FileLinks` and kLinkOutOfFolder in `FileRefusals`; an empty link
    // or a 0 means there is nothing to tell.
    EXPECT_EQ(items[0].Files,
              QStringList({project + "Werte.csv", outside, project + "Werte.csv", project + ".Werte.csv",
                           project + "Rohr.csv", project + "Data/Neu.csv", project + "Fest.csv"}));
    EXPECT_EQ(items[0].FileLinks,
              QStringList({"", project + "Messdaten.csv", project + "Kopie.csv", "", "", "", ""}));
    EXPECT_EQ(items[0].FileRefusals,
              QList<int>({0, kLinkOutOfFolder, 0, kHiddenName, kNotARegularFile, 0, kFileOfSeveralNames}));

    // The items hold refusals as codes; they become words only in ActiveContentLines, so the
    // language must be set before that call.
    LanguageScope german(0);
    // Only the end of the line is compared. Passing both paths in one `arg` call replaces the
    // markers in a single pass, so a percent sign in a path cannot be taken for a marker.
    EXPECT_TRUE(ActiveContentLines(items)[0].endsWith(
        QStringLiteral(
            " mit den Anhängen %1Werte.csv, %2 (über den Link %1Messdaten.csv) (wird nicht gesendet: Der "
            "Name führt über einen Link aus dem Projektordner hinaus.), %1Werte.csv (über den Link "
            "%1Kopie.csv), %1.Werte.csv (wird nicht gesendet: Der Name bezeichnet eine versteckte Datei "
            "oder einen versteckten Ordner.), %1Rohr.csv (wird nicht gesendet: Der Name bezeichnet keine "
            "gewöhnliche Datei.), %1Data/Neu.csv, %1Fest.csv (wird nicht gesendet: Die Datei hat weitere "
            "Namen (feste Links) und gehört so nicht sicher zum Projekt.)")
            .arg(project, outside)))
        << ActiveContentLines(items)[0].toStdString();
    ProjectFolder = savedProject;
}
