// The projects of the whole-program cases (tests/e2e/fixtures), built with the program's own
// writer and checked against the files there (ZEN_WRITE_EXAMPLES=1 writes them again).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AnalogExamples.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/analog/Email.h"
#include "components/analog/Generators.h"
#include "components/analog/RunProgram.h"
#include "components/analog/UserLibrary.h"
#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "components/digital/Memories.h"

namespace {

QString FixtureFolder() {
    return QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA) + QStringLiteral("/../e2e/fixtures"));
}

// The fixture `file` holds `bytes`; with ZEN_WRITE_EXAMPLES=1 it is written instead.
void ExpectFixture(const char* file, const QByteArray& bytes) {
    QFile f(FixtureFolder() + u'/' + QString::fromUtf8(file));
    if (qEnvironmentVariableIntValue("ZEN_WRITE_EXAMPLES") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "run with ZEN_WRITE_EXAMPLES=1 to write it";
    EXPECT_EQ(f.readAll(), bytes);
}

// A label "Version 1" (the cases change it to "Version 2") and a run-program component that,
// at every falling edge of a 2 Hz clock, has "/bin/sh" create "ran.marker" in the working
// folder (the project's folder).
void BuildRunProgram(TPlatine& sheet) {
    Label(sheet, 160, 0, "Version 1");
    TBTEXE& exe = CircuitBuilder::Add<TBTEXE>(sheet, QPoint(1000, 300));
    exe.FileName = QStringLiteral("/bin/sh");
    exe.Parameters = QStringLiteral("-c \"touch ran.marker\"");
    FanIn(sheet, exe, {{0, std::nullopt}});
    const QPoint edge = SourcePoint(exe, 0, 1, 0);
    TBTPulse& pulse = WithOutputAt<TBTPulse>(sheet, 0, edge - QPoint(500, 0));
    Route(sheet, {edge - QPoint(500, 0), edge});
    FanIn(sheet, pulse, {{TBTPulse::kHighTime, 0.25L}, {TBTPulse::kLowTime, 0.25L}});
}

// An inverter whose output, fed back to its input, toggles in every step; the output lies at
// `out`.
void ToggleAt(TPlatine& sheet, QPoint out) {
    TBTInverter& inverter = WithOutputAt<TBTInverter>(sheet, 0, out);
    const QPoint in = At(inverter.Inputs[0]);
    Route(sheet, {out, QPoint(out.x(), out.y() - 120), QPoint(in.x() - 40, out.y() - 120),
                  QPoint(in.x() - 40, in.y()), in});
}

// A byte writer at `at`, of `fileName` (its default when empty), clocked in every second step.
void ClockedByteWriter(TPlatine& sheet, QPoint at, const QString& fileName = QString()) {
    TBTFileWrite& writer = CircuitBuilder::Add<TBTFileWrite>(sheet, at);
    if (!fileName.isEmpty()) writer.FileName = fileName;
    FanIn(sheet, writer, {{TBTFileWrite::kClock, std::nullopt}});
    const QPoint clock = SourcePoint(writer, TBTFileWrite::kClock, 1, 0);
    ToggleAt(sheet, clock - QPoint(400, 0));
    Route(sheet, {clock - QPoint(400, 0), clock});
}

// A recorder ("Data/Voll.TXT") and a byte writer ("DATA\BYTES.TXT") of the program's "Data"
// folder, each clocked in every second step: on a small disk both fill it within a moment.
void BuildFillingData(TPlatine& sheet) {
    Label(sheet, 160, 0, "Rekorder und Bytes schreiben in jedem zweiten Schritt");
    TBTMesswertRecorder& recorder = CircuitBuilder::Add<TBTMesswertRecorder>(sheet, QPoint(1600, 300));
    recorder.DateiPraefix = QStringLiteral("Voll");
    FanIn(sheet, recorder, {{0, 2.5L}, {1, std::nullopt}});
    const QPoint add = SourcePoint(recorder, 0, 2, 1);
    ToggleAt(sheet, add - QPoint(400, 0));
    Route(sheet, {add - QPoint(400, 0), add});

    ClockedByteWriter(sheet, QPoint(1600, 1500));
}

// A byte writer of "lnk\..\notes.txt", clocked in every second step: where `lnk` is a link to
// a folder elsewhere, the name leads beside that folder, out of the project's.
void BuildLinkUp(TPlatine& sheet) {
    Label(sheet, 160, 0, "Bytes in lnk\\..\\notes.txt");
    ClockedByteWriter(sheet, QPoint(1600, 300), QStringLiteral("lnk\\..\\notes.txt"));
}

// A ROM that loads "/dev/zero" as its memory file at every start, beside a counter on a
// free-running clock whose count the side file keeps.
void BuildRomOnDevZero(TPlatine& sheet) {
    Label(sheet, 160, 0, "ROM liest /dev/zero");
    TBTROM& rom = CircuitBuilder::Add<TBTROM>(sheet, QPoint(1600, 300));
    rom.LoadAtStart = true;
    rom.FileName = QStringLiteral("/dev/zero");
    TBTCNT8& counter = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(1600, 1500));
    FanIn(sheet, counter, {{TCounter::kClock, std::nullopt}});
    const QPoint clock = SourcePoint(counter, TCounter::kClock, 1, 0);
    ToggleAt(sheet, clock - QPoint(400, 0));
    Route(sheet, {clock - QPoint(400, 0), clock});
}

// A ROM loading its memory file "speicher" at every start: saved as "Speicher.prj", its
// stand-alone application is named "speicher" too.
void BuildRomNamedLikeItsProgram(TPlatine& sheet) {
    Label(sheet, 160, 0, "ROM liest speicher");
    TBTROM& rom = CircuitBuilder::Add<TBTROM>(sheet, QPoint(1600, 300));
    rom.LoadAtStart = true;
    rom.FileName = QStringLiteral("speicher");
}

// A byte writer of "sub\<img src=q>" clocked in every second step: where that is a folder,
// its refused write is told with the name.
void BuildByteWriterOfAMarkupName(TPlatine& sheet) {
    Label(sheet, 160, 0, "Bytes schreiben in einen Ordner");
    ClockedByteWriter(sheet, QPoint(1600, 300), QStringLiteral("sub\\<img src=q>"));
}

// An e-mail component that sends `body` to "collector@localhost" through the server
// 127.0.0.1:2525 (a fake one, in a network of the case's own).
TBTEmailSenden& MailToTheCaseServer(TPlatine& sheet, const char* body) {
    TBTEmailSenden& mail = CircuitBuilder::Add<TBTEmailSenden>(sheet, QPoint(2000, 300));
    mail.Host = QStringLiteral("127.0.0.1");
    mail.Port = 2525;
    mail.FromAddress = QStringLiteral("circuit@localhost");
    mail.Recipients = {QStringLiteral("collector@localhost")};
    mail.Body = {QString::fromUtf8(body)};
    return mail;
}

// A 2 Hz clock whose output is wired to the point `to`, 300 units left of it.
void TwoHertzClockAt(TPlatine& sheet, QPoint to) {
    TBTPulse& pulse = WithOutputAt<TBTPulse>(sheet, 0, to - QPoint(300, 0));
    Route(sheet, {to - QPoint(300, 0), to});
    FanIn(sheet, pulse, {{TBTPulse::kHighTime, 0.25L}, {TBTPulse::kLowTime, 0.25L}});
}

// A byte reader of "/etc/hostname" whose lowest bit is the placeholder "$P1" of an e-mail
// component, and a 2 Hz clock on both: at every falling edge the next byte is read and a mail
// goes to the case's server. Nothing of it may happen before the user lets it run.
void BuildMailBytes(TPlatine& sheet) {
    Label(sheet, 160, 0, "Bytes einer Datei per E-Mail");
    TBTEmailSenden& mail = MailToTheCaseServer(sheet, "Byte: $P1");
    FanIn(sheet, mail,
          {{TBTEmailSenden::kSend, std::nullopt}, {TBTEmailSenden::kFirstPlaceholder, std::nullopt}});
    const QPoint placeholder = SourcePoint(mail, TBTEmailSenden::kSend, 2, 1);
    TwoHertzClockAt(sheet, SourcePoint(mail, TBTEmailSenden::kSend, 2, 0));

    TBTFileRead& reader = WithOutputAt<TBTFileRead>(sheet, TBTFileRead::DataOutput(0), placeholder + QPoint(-300, 1200));
    reader.FileName = QStringLiteral("/etc/hostname");
    Route(sheet, {placeholder + QPoint(-300, 1200), placeholder + QPoint(-100, 1200), placeholder + QPoint(-100, 0),
                  placeholder});
    FanIn(sheet, reader, {{TBTFileRead::kClock, std::nullopt}});
    TwoHertzClockAt(sheet, SourcePoint(reader, TBTFileRead::kClock, 1, 0));
}

// An e-mail component that sends the file "Messdaten.csv" of the project's folder as its
// attachment to the case's server at every falling edge of a 2 Hz clock.
void BuildMailAttachment(TPlatine& sheet) {
    Label(sheet, 160, 0, "Messdaten per E-Mail");
    TBTEmailSenden& mail = MailToTheCaseServer(sheet, "Messdaten im Anhang");
    mail.Attachments = {QStringLiteral("Messdaten.csv")};
    FanIn(sheet, mail, {{TBTEmailSenden::kSend, std::nullopt}});
    TwoHertzClockAt(sheet, SourcePoint(mail, TBTEmailSenden::kSend, 1, 0));
}

// An e-mail component that sends to the case's server (a silent one) at every falling edge of a
// 2 Hz clock, beside a counter on a 2 Hz clock of its own whose count the side file keeps: it
// counts on only while the steps run during the send.
void BuildMailToASilentServer(TPlatine& sheet) {
    Label(sheet, 160, 0, "E-Mail an einen stummen Server");
    TBTEmailSenden& mail = MailToTheCaseServer(sheet, "Hallo");
    FanIn(sheet, mail, {{TBTEmailSenden::kSend, std::nullopt}});
    TwoHertzClockAt(sheet, SourcePoint(mail, TBTEmailSenden::kSend, 1, 0));

    TBTCNT8& counter = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2000, 1500));
    FanIn(sheet, counter, {{TCounter::kClock, std::nullopt}});
    TwoHertzClockAt(sheet, SourcePoint(counter, TCounter::kClock, 1, 0));
}

// A user-library component alone, so that it fills the sheet, naming "Data/Summe.so" as the
// shipped example does: beside a copy of the project, a library of someone else's is found
// under that name.
void BuildUserLibrary(TPlatine& sheet) {
    CircuitBuilder::Add<TBTDLL>(sheet, QPoint(1000, 300), 2, 1).LibraryFileName =
        QStringLiteral("Data/Summe.so");
}

}  // namespace

TEST(WholeProgramFixtures, AreWhatTheGeneratorWritesAndOpenAndSaveUnchanged) {
    const struct {
        const char* file;
        void (*build)(TPlatine&);
    } fixtures[] = {{"Run program.prj", BuildRunProgram},
                    {"Filling data.prj", BuildFillingData},
                    {"ROM dev zero.prj", BuildRomOnDevZero},
                    {"Mail bytes.prj", BuildMailBytes},
                    {"Mail to a silent server.prj", BuildMailToASilentServer},
                    {"Mail attachment.prj", BuildMailAttachment},
                    {"User library.prj", BuildUserLibrary},
                    {"Link up.prj", BuildLinkUp},
                    {"Speicher.prj", BuildRomNamedLikeItsProgram},
                    {"Markup folder.prj", BuildByteWriterOfAMarkupName}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        const QByteArray bytes = ExampleProjectBytes(f.build);
        ExpectFixture(f.file, bytes);
        const QByteArray saved = ExampleProjectBytes([&](TPlatine& sheet) {
            QFile file(FixtureFolder() + u'/' + QString::fromUtf8(f.file));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray data = file.readAll();
            ValueReader header(data, StreamKind::File, kFormatVersion);
            ValueReader reader(data, StreamKind::File, ReadProjectHeader(header, false));
            reader.Seek(header.Position());
            sheet.Registry = &ProgramRegistry();
            sheet.ReadSheet(reader);
            sheet.NormalizeReadSheet();
        });
        EXPECT_EQ(saved, bytes);
    }
}

TEST(WholeProgramFixtures, TheTogglingInverterClocksTheWritersInEverySecondStep) {
    // The circuit of "Filling data.prj" on a program folder of its own: 21 steps give 10 lines
    // and 10 bytes.
    QTemporaryDir dir;
    const QString saved = AppFolder;
    AppFolder = dir.path() + QStringLiteral("/");
    QDir(dir.path()).mkdir(QStringLiteral("Data"));
    TPlatine sheet;
    BuildFillingData(sheet);
    sheet.NormalizeAllWires();
    sheet.PrepareSimulation();
    for (int i = 0; i < 21; ++i) sheet.SimStep();
    sheet.StopComponents();
    AppFolder = saved;
    QFile text(dir.filePath(QStringLiteral("Data/Voll.TXT"))),
        bytes(dir.filePath(QStringLiteral("Data/BYTES.TXT")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll().count("\r\n"), 10);
    EXPECT_EQ(bytes.readAll(), QByteArray(10, '\xFF'));
}
