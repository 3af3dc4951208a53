// What the components that act outside the circuit tell before a start, and which of it asks
// for the user's word: programs, window messages, libraries, mail with files, files written
// outside the project's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/analog/Email.h"
#include "components/analog/RunProgram.h"
#include "components/analog/UserLibrary.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/Platine.h"
#include "support/ComponentBench.h"

namespace {

struct Row {
    const char* className;
    std::function<void(TIOBauteil&)> set;
    // What the start of a project holding only this component asks about.
    std::vector<ActiveItem> asks;
};

}  // namespace

TEST(ActiveComponents, EachTellsWhatItWillDoAndTheListKeepsWhatNeedsConfirming) {
    QTemporaryDir root;
    const QString savedApp = AppFolder, savedProject = ProjectFolder;
    AppFolder = root.path() + QStringLiteral("/prog/");
    ProjectFolder = root.path() + QStringLiteral("/project");
    QDir().mkpath(AppFolder + QStringLiteral("Data"));
    QDir().mkpath(ProjectFolder + QStringLiteral("/Data"));
    const QString outside = root.path() + QStringLiteral("/elsewhere.bin");
    const QString project = ProjectFolder + QStringLiteral("/");

    const Row rows[] = {
        {"TBTEXE",
         [](TIOBauteil& c) {
             auto& e = dynamic_cast<TBTEXE&>(c);
             e.FileName = QStringLiteral("/bin/sh");
             e.Parameters = QStringLiteral("-c \"touch marker\"");
         },
         {{ActiveKind::RunsProgram, "MAIN.EXE1", "/bin/sh", {"-c", "touch marker"}, {}, {}}}},
        {"TBTEXE",
         [](TIOBauteil& c) {
             auto& e = dynamic_cast<TBTEXE&>(c);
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
             m.Port = 587;
             m.Recipients =
                 QStringList{QStringLiteral(" a@example.org "), QString(), QStringLiteral("b@example.org")};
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
             s.RecordToFile = true;
             s.SampleFile = outside;
         },
         {{ActiveKind::WritesFile, "MAIN.SMP1", outside, {}, {}, {}}}},
        {"TBTSampler", [&](TIOBauteil& c) { dynamic_cast<TBTSampler&>(c).SampleFile = outside; }, {}},
        {"TBTMesswertRecorder",
         [](TIOBauteil& c) {
             dynamic_cast<TBTMesswertRecorder&>(c).DateiPraefix = QStringLiteral("../../x");
         },
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        TPlatine sheet;
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(r.className));
        c->Number = 1;
        if (r.set) r.set(*c);
        sheet.AppendObject(std::move(c));
        const std::vector<ActiveItem> items = ActiveContentToConfirm(sheet);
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
