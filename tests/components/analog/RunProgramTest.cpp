// The run-program and send-message components: what reaches the desktop for each verb and file
// kind (recorded, and once for real through a program that prints its arguments), the falling
// edge, old records written by hand, and the messages the generator would get.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "components/analog/RunProgram.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Real files, recorded launches; "lp" is found only when the test says so.
class RecordingLauncher : public DesktopLauncher {
public:
    // The arguments are joined with a bar so that the recorded text shows where one ends and the
    // next begins: the list a;b, $(x), c d is recorded as [a;b|$(x)|c d], while an empty list
    // leaves [] behind the program.
    void StartDetached(const QString& program, const QStringList& arguments) override {
        Calls << QStringLiteral("start %1 [%2]").arg(program, arguments.join(QStringLiteral("|")));
    }
    void OpenLocal(const QString& path) override { Calls << QStringLiteral("open %1").arg(path); }
    // Only the lookup of "lp" is scripted, so the print cases give the same result on a machine
    // with or without a print system. Any other name goes to the real lookup of the base class.
    QString FindExecutable(const QString& name) const override {
        if (name == QLatin1String("lp")) return HasLp ? QStringLiteral("/usr/bin/lp") : QString();
        return DesktopLauncher::FindExecutable(name);
    }
    QStringList Calls;
    bool HasLp = true;
};

// Installs a launcher for the life of a block and takes it out again even when an assertion leaves
// the test early. The destructor sets nullptr, not the launcher that was set before, so scopes
// must not be nested. Declare it after the launcher it points to, so that it is destroyed first.
struct LauncherScope {
    explicit LauncherScope(ProgramLauncher* l) { SetLauncher(l); }
    ~LauncherScope() { SetLauncher(nullptr); }
};

// One temporary folder with a program, a document and a subfolder, which are real so that checks
// against the file system give real answers. QTemporaryDir deletes the folder with its contents
// when the object goes, so the paths are valid only while it lives.
class Files {
public:
    Files() {
        QFile exe(Exe());
        exe.open(QIODevice::WriteOnly);
        exe.write("#!/bin/sh\n");
        exe.close();
        // The owner's execute permission marks this file as a program; the document written below
        // gets no such permission.
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile doc(Doc());
        doc.open(QIODevice::WriteOnly);
        doc.write("text");
        QDir(dir_.path()).mkdir(QStringLiteral("folder"));
    }
    QString Exe() const { return dir_.filePath(QStringLiteral("tool")); }
    QString Doc() const { return dir_.filePath(QStringLiteral("notes.txt")); }
    QString Folder() const { return dir_.filePath(QStringLiteral("folder")); }
    // The constructor does not create this one, so the path names a file that does not exist in a
    // folder that does.
    QString Missing() const { return dir_.filePath(QStringLiteral("gone.txt")); }

private:
    QTemporaryDir dir_;
};

}  // namespace

// Runs LaunchFile once for each row against a fresh recorder and compares the complete list of
// calls, so a launch too many fails just as a missing one does.
TEST(RunProgram, EachVerbAndFileKindReachesTheDesktopWithoutAShell) {
    Files f;
    struct Case {
        const char* Verb;
        QString File;
        const char* Parameters;
        int State;
        bool Lp;
        QString Expected;  // empty: nothing launched
    };
    // The first row shows the splitting: a;b $(x) "c d" becomes three arguments, the blank inside
    // the quotes does not split and the quotes are dropped. Lower and upper case "open" both work,
    // and a document is opened without its parameters. The rows that expect nothing cover EXPLORE
    // on a document, PRINT without "lp" or on a folder, the verb EDIT, a window state of 3, a
    // missing file and an empty name.
    const Case cases[] = {
        {"", f.Exe(), "a;b $(x) \"c d\"", kWindowNormal, true, "start " + f.Exe() + " [a;b|$(x)|c d]"},
        {"open", f.Exe(), "", kWindowMinimised, true, "start " + f.Exe() + " []"},
        {"OPEN", f.Doc(), "-x", kWindowMaximised, true, "open " + f.Doc()},
        {"", f.Folder(), "", kWindowNormal, true, "open " + f.Folder()},
        {"EXPLORE", f.Folder(), "", kWindowNormal, true, "open " + f.Folder()},
        {"EXPLORE", f.Doc(), "", kWindowNormal, true, ""},
        {"PRINT", f.Doc(), "", kWindowNormal, true, "start /usr/bin/lp [" + f.Doc() + "]"},
        {"PRINT", f.Doc(), "", kWindowNormal, false, ""},
        {"PRINT", f.Folder(), "", kWindowNormal, true, ""},
        {"EDIT", f.Doc(), "", kWindowNormal, true, ""},
        {"", f.Doc(), "", 3, true, ""},
        {"", f.Missing(), "", kWindowNormal, true, ""},
        {"", "", "", kWindowNormal, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Verb) + " " + k.File.toStdString());
        RecordingLauncher launcher;
        launcher.HasLp = k.Lp;
        LaunchFile(launcher, QString::fromLatin1(k.Verb), k.File, QString::fromLatin1(k.Parameters), k.State);
        // An empty Expected has to become an empty list; a list holding one empty string would not
        // equal the empty list of a recorder that was never called.
        EXPECT_EQ(launcher.Calls, k.Expected.isEmpty() ? QStringList() : QStringList{k.Expected});
    }
}

TEST(RunProgram, ParametersArriveAsSeparateArgumentsOfARealProgram) {
    QTemporaryDir dir;
    // The launcher is given this path for the program's output, which is the only way the test can
    // see what the detached program received.
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    DesktopLauncher launcher(output);
    // printf repeats its format for each argument: three brackets prove three arguments, and
    // the text of "$(x)" proves that no shell expanded it.
    LaunchFile(launcher, QString(), QStringLiteral("/usr/bin/printf"), QStringLiteral("\"[%s]\" a;b $(x) \"c d\""),
               kWindowNormal);
    QByteArray text;
    QElapsedTimer t;
    t.start();
    // The program runs detached, so there is no end to wait for. The file is opened anew every 20
    // ms, because it may not exist or may still be empty at first, and the loop gives up after 30
    // seconds; the comparison below then fails on the empty text.
    while (t.elapsed() < 30000) {
        QFile f(output);
        if (f.open(QIODevice::ReadOnly)) text = f.readAll();
        if (!text.isEmpty()) break;
        QThread::msleep(20);
    }
    EXPECT_EQ(text, QByteArray("[a;b][$(x)][c d]"));
}

// The launch count is checked after every step, so a launch that comes one step early or late is
// noticed, not just a wrong total.
TEST(RunProgram, LaunchesOnceOnEachFallingEdgeOnly) {
    Files f;
    RecordingLauncher launcher;
    LauncherScope scope(&launcher);
    B b(QStringLiteral("TBTEXE"));
    b.As<TBTEXE>().FileName = f.Exe();
    // An open input reads high: never a fall.
    b.Start();
    b.Step(3);
    EXPECT_TRUE(launcher.Calls.isEmpty());
    // High at the start is no fall either; low after it is.
    const int levels[] = {B::H, B::H, B::L, B::L, B::H, B::L};
    // Running totals, not launches per step. The level falls at the third step (0 to 1) and at the
    // sixth (1 to 2); the fourth step stays low and adds nothing.
    const int calls[] = {0, 0, 1, 1, 1, 2};
    b.Stop();
    b.Start();
    for (size_t i = 0; i < std::size(levels); ++i) {
        b.Level(0, levels[i]);
        b.Step();
        EXPECT_EQ(launcher.Calls.size(), calls[i]) << "step " << i;
    }
    // A new run forgets the level: low at its start launches nothing.
    b.Stop();
    // The input still has the low level of the last row. If the high level from before that fall
    // were carried over, or an initial high assumed, this step could count as a fall and the total
    // would become 3.
    b.Start();
    b.Step();
    EXPECT_EQ(launcher.Calls.size(), 2);
}

// Feeds hand-written fields of data versions 4, 5 and 6 to ReadRecord, then checks the bytes that
// a new component writes. Version 4 holds one text, version 5 adds parameters and the window
// state, and version 6 adds the action; what a version lacks shows up as the default expected in
// its row.
TEST(RunProgram, RecordsOfEachDataVersion) {
    LanguageScope german(0);
    QTemporaryDir app;
    QDir(app.path()).mkpath(QStringLiteral("Data"));
    QFile(app.filePath(QStringLiteral("Data/x.exe"))).open(QIODevice::WriteOnly);
    // AppFolder is global, so the old value is kept and put back after the loop. The checks in
    // between are EXPECTs, which let the test run on to that line.
    const QString savedApp = AppFolder;
    AppFolder = app.path();
    struct Case {
        int Version;
        QByteArray Fields;
        QString File, Parameters, Action;
        int State;
    };
    const QString inData = app.filePath(QStringLiteral("Data/x.exe"));
    // The byte before each text is its length: hex 14 is 20, the characters of "C:\Prog\x.exe" -a
    // b with both quotes, and 05 counts x.exe. Whether the record names a full Windows path or the
    // bare file, the expected result is the file in the Data folder.
    const Case cases[] = {
        // One text: the program in quotes, a blank, the parameters; split before the lookup.
        {4, QByteArray::fromHex("0614") + "\"C:\\Prog\\x.exe\" -a b", inData, "-a b", "", kWindowMaximised},
        {4, QByteArray::fromHex("0605") + "x.exe", inData, "", "", kWindowMaximised},
        {5, QByteArray::fromHex("0605") + "x.exe" + QByteArray::fromHex("0602") + "-q" + QByteArray::fromHex("0201"),
         inData, "-q", "", kWindowMinimised},
        {6,
         QByteArray::fromHex("0605") + "x.exe" + QByteArray::fromHex("0600") + QByteArray::fromHex("0200") +
             QByteArray::fromHex("0605") + "PRINT",
         inData, "", "PRINT", kWindowNormal},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Version);
        // The base part is saved from a component set to the old version, and the row's own fields
        // are appended to it. Together they form a complete record of that version, which a
        // second, fresh component then reads.
        std::unique_ptr<TIOBauteil> proto = CreateComponent(QStringLiteral("TBTEXE"));
        proto->DatenVersion = k.Version;
        ValueWriter base(StreamKind::Memory);
        proto->TIOBauteil::SaveToStream(base);
        ValueReader r(base.Data() + k.Fields, StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTEXE"));
        c->ReadRecord(r);
        // Fails when the reader takes fewer fields than the version has, for instance when it
        // leaves out the action of version 6.
        EXPECT_TRUE(r.AtEnd());
        auto& exe = dynamic_cast<TBTEXE&>(*c);
        EXPECT_EQ(exe.FileName, k.File);
        EXPECT_EQ(exe.Parameters, k.Parameters);
        EXPECT_EQ(exe.Action, k.Action);
        EXPECT_EQ(exe.WindowState, k.State);
        // Reading lifts the component to version 6, whichever version the record had. The hint
        // shows only the file name, without the folder.
        EXPECT_EQ(c->DatenVersion, 6);
        EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rx.exe")));
    }
    AppFolder = savedApp;

    // Written with data version 6: file, parameters, window state, action.
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTEXE"));
    auto& exe = dynamic_cast<TBTEXE&>(*c);
    exe.FileName = QStringLiteral("a.sh");
    exe.Parameters = QStringLiteral("-v");
    exe.WindowState = kWindowMaximised;
    exe.Action = QStringLiteral("OPEN");
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c->SaveToStream(own);
    c->TIOBauteil::SaveToStream(base);
    // The base part is saved separately only to learn its length; cutting that many bytes off the
    // front leaves the fields of the class itself.
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '),
              QByteArray("06 04 61 2e 73 68 06 02 2d 76 02 02 06 04 4f 50 45 4e"));
}

// Every row starts from the minimised state, so the first two prove that OK takes over the chosen
// item. The last row picks "Maximiert" but answers with Cancel, and the state must still be
// minimised.
TEST(RunProgram, PageMapsTheWindowItemsAndCancelKeepsTheState) {
    LanguageScope german(0);
    struct Case {
        const char* Item;
        int Answer;
        int State;
    };
    const Case cases[] = {{"Maximiert", mrOk, kWindowMaximised},
                          {"Normal", mrOk, kWindowNormal},
                          {"Minimiert", mrOk, kWindowMinimised},
                          {"Maximiert", mrCancel, kWindowMinimised}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Item);
        B b(QStringLiteral("TBTEXE"));
        auto& exe = b.As<TBTEXE>();
        exe.WindowState = kWindowMinimised;
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 18555);
            auto& combo = page.Get<TComboProp>(Translate(QStringLiteral("Fenster")));
            // Checked before the script changes the selection, so it proves that the page opens
            // with the component's current state.
            EXPECT_EQ(combo.Items.at(combo.ItemIndex), QStringLiteral("Minimiert"));
            combo.SetItemIndex(int(combo.Items.indexOf(QString::fromLatin1(k.Item))));
            EXPECT_EQ(page.Get<TEditComboProp>(Translate(QStringLiteral("Aktion"))).Items,
                      QStringList({"OPEN", "PRINT", "EXPLORE"}));
            return k.Answer;
        };
        exe.ShowProperties();
        // The host is local to the loop, so the shared pointer must be cleared before the host is
        // destroyed.
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(exe.WindowState, k.State);
    }
}

namespace {

// Checks the window class and message number at every call and keeps the two parameters in
// parallel lists, where the same index belongs to the same message.
class RecordingMessenger : public WindowMessenger {
public:
    void Send(const QString& windowClass, uint32_t message, uint32_t wParam, int32_t lParam) override {
        EXPECT_EQ(windowClass, QStringLiteral("TVardoline"));
        EXPECT_EQ(message, 1024u);
        WParams << wParam;
        LParams << lParam;
    }
    QList<uint32_t> WParams;
    QList<int32_t> LParams;
};

}  // namespace

TEST(SendMessage, SendsTheRoundedValueWhenItChangedWithinRange) {
    RecordingMessenger messenger;
    SetMessenger(&messenger);
    B b(QStringLiteral("TBtSendMessage"));
    b.As<TBtSendMessage>().Command = 12;
    b.Start();
    // The comparison with the last value uses the unrounded input: 2.5 follows 2 and is sent
    // although it rounds to 2 again. Halves go to the even neighbour, so 3.5 becomes 4. The range
    // check also comes before rounding and excludes its limit: 70000 and -65535 send nothing, but
    // -65534.6 is sent as -65535. Ten inputs thus give six messages.
    for (Extended v : {1.0L, 1.0L, 2.0L, 2.5L, 3.5L, 70000.0L, 70000.0L, 100.0L, -65535.0L, -65534.6L}) {
        b.Set(0, v);
        b.Step();
    }
    EXPECT_EQ(messenger.LParams, QList<int32_t>({1, 2, 2, 4, 100, -65535}));
    EXPECT_EQ(messenger.WParams, QList<uint32_t>(6, 12));
    // A new run sends its first value, 0 included.
    b.Stop();
    b.Start();
    b.Set(0, 0);
    b.Step();
    EXPECT_EQ(messenger.LParams.back(), 0);
    // The messenger lives on this test's stack, so the global pointer to it must be cleared before
    // the test returns.
    SetMessenger(nullptr);
}

TEST(SendMessage, CommandListPageRecordAndHint) {
    {
        LanguageScope german(0);
        const QStringList items = TBtSendMessage::CommandList();
        // An ASSERT, because the lines below index into the list up to 53 and a shorter one would
        // be read past its end.
        ASSERT_EQ(items.size(), 54);
        EXPECT_EQ(items[0], QStringLiteral("0 - Freq. Links +"));
        EXPECT_EQ(items[8], QStringLiteral("8 - Freq. Links=Rechts"));
        EXPECT_EQ(items[16], QStringLiteral("16 - Vol. Rechts -0,1%"));
        EXPECT_EQ(items[18], QStringLiteral("18 - Links  0dB"));
        EXPECT_EQ(items[31], QStringLiteral("31 - Mute Rechts"));
        EXPECT_EQ(items[32], QStringLiteral("32 - dB Links=Rechts"));
        EXPECT_EQ(items[33], QStringLiteral("33 - Power On/Off"));
        EXPECT_EQ(items[44], QStringLiteral("44 - Phase Links/Rechts"));
        EXPECT_EQ(items[53], QStringLiteral("53 - Wave Rechts"));
    }
    LanguageScope english(1);
    EXPECT_EQ(TBtSendMessage::CommandList()[41], QStringLiteral("41 - Freq. Right"));

    B b(QStringLiteral("TBtSendMessage"));
    auto& s = b.As<TBtSendMessage>();
    EXPECT_EQ(s.Command, 33);
    EXPECT_TRUE(s.GetHint().endsWith(QStringLiteral("\rMSG = 33")));
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    // Cancel comes first: it must leave the default 33 although the page already had 50 selected.
    // The same component then takes 50 with OK, and the record check below relies on that value.
    for (int answer : {mrCancel, mrOk}) {
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 18565);
            page.Get<TComboProp>(Translate(QStringLiteral("Funktion")) + QStringLiteral(" [wparam]")).SetItemIndex(50);
            return answer;
        };
        s.ShowProperties();
        EXPECT_EQ(s.Command, answer == mrOk ? 50 : 33);
    }
    SetSharedPropertyDialog(nullptr);
    // The command as two raw bytes, low byte first.
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    s.SaveToStream(own);
    s.TIOBauteil::SaveToStream(base);
    // 50 is hex 32, so the low byte comes first and the high byte is 00.
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray("32 00"));
    ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBtSendMessage"));
    back->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(dynamic_cast<TBtSendMessage&>(*back).Command, 50);
}
