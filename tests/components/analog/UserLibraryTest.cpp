// The user-library component with two libraries our build makes: one with every entry point
// (its constructor leaves a marker file), one with two entry points under underscore names.
// Pins and names from the library, the call order of both sets, records of both data versions,
// the dialog, and above all that opening, pasting or importing a project runs no library code.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "components/analog/UserLibrary.h"
#include "core/services/Globals.h"
#include "core/services/props/PageHost.h"
#include "core/sheet/Platine.h"
#include "core/sheet/RecordingHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>

namespace {

using B = ComponentBench;

// Both paths come from macros set by the build. The two libraries can be told apart by their entry
// points: the first sets Calculate as well as CCalculate, the second only CCalculate, and the
// tests below use this to see which file was really loaded.
const QString kFull = QStringLiteral(ZEN_USER_LIBRARY_FULL);
const QString kMinimal = QStringLiteral(ZEN_USER_LIBRARY_MINIMAL);

QStringList Names(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names;
}

// The library's constructor writes into a file of its own per test.
class Marker {
public:
    // The variable has to be set before a library is loaded, because the library's constructor
    // looks for it at that moment. The environment belongs to the whole process, so two Markers
    // must not be alive at once: the later one would take over the path, and the first destructor
    // would unset it for both.
    Marker() : path_(dir_.filePath(QStringLiteral("loaded"))) { qputenv("ZEN_USER_LIBRARY_MARKER", path_.toUtf8()); }
    ~Marker() { qunsetenv("ZEN_USER_LIBRARY_MARKER"); }
    // Only the existence of the file counts, so a test can remove it and use the same Marker to
    // watch for the next load.
    bool Written() const { return QFile::exists(path_); }

private:
    // Must stay declared before path_: members are initialised in this order, and path_ is built
    // from the folder. The folder goes with the object and takes the marker file with it.
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace

TEST(UserLibrary, UnderscoreNamesAreFoundAndMissingCountsGiveNoPins) {
    B b(QStringLiteral("TBTDLL"));
    auto& dll = b.As<TBTDLL>();
    EXPECT_EQ(dll.InputCount + dll.OutputCount, 0);
    EXPECT_EQ(dll.HelpContext, 18515);
    EXPECT_EQ(dll.DesignatorPrefix.str(), QStringLiteral("DLL"));
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        EXPECT_EQ(dll.GetDefaultCaption(), QStringList({"DLL-Import", "DLL import", "Import DLL"})[language]);
    }
    dll.LoadUserDll(kMinimal);
    // The load has changed the component from no pins to three inputs, so the bench is wired again
    // before Set addresses inputs 0 to 2.
    b.Rewire();
    EXPECT_TRUE(dll.GetHint().endsWith(QStringLiteral("\rlibuser_library_minimal.so")));
    EXPECT_EQ(dll.InputCount, 3);
    EXPECT_EQ(dll.OutputCount, 0);
    // This library exports a count but no names, so the component falls back on its own, "E" and
    // the pin's index.
    EXPECT_EQ(Names(dll.Inputs), QStringList({"E0", "E1", "E2"}));
    EXPECT_TRUE(dll.Library().CCalculate);
    EXPECT_FALSE(dll.Library().Calculate);
    b.Set(0, 1);
    b.Set(1, 2);
    b.Set(2, 3);
    b.Start();
    b.Step();
    // The library adds its inputs, 1 + 2 + 3 = 6. It has only the entry point working on doubles,
    // so the result showing up in PUser proves that the double values are copied back after the
    // call.
    EXPECT_EQ(dll.PUser[0], 6.0L);

    // A library asking for more inputs than the 101 values it is handed gets 101.
    B many(QStringLiteral("TBTDLL"));
    // The library reads this while it is loaded. It is unset right after the load so that later
    // loads in this process get the usual three inputs again.
    qputenv("ZEN_USER_LIBRARY_INPUTS", "200");
    many.As<TBTDLL>().LoadUserDll(kFull);
    qunsetenv("ZEN_USER_LIBRARY_INPUTS");
    EXPECT_EQ(many.C().InputCount, kUserValues);
    EXPECT_EQ(many.C().OutputCount, 2);
}

TEST(UserLibrary, TheFileTheNameLeadsToIsLoadedAndNamedToTheQuestion) {
    // "lnk/../Lib.so" beside a link `lnk` to a folder elsewhere: the system takes it beside that
    // folder, where the two-entry library lies; the one with every entry point beside `lnk`
    // would be the name cleaned as text.
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link. The target is compared as text
    // below, so the root must already be the resolved path.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("proj")) && QDir(root).mkpath(QStringLiteral("else/sub")));
    ASSERT_TRUE(QFile::copy(kMinimal, root + QStringLiteral("/else/Lib.so")));
    ASSERT_TRUE(QFile::copy(kFull, root + QStringLiteral("/proj/Lib.so")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/else/sub"), root + QStringLiteral("/proj/lnk")));
    // Followed step by step, "proj/lnk" leads to "else/sub", and ".." from there to "else", which
    // gives "else/Lib.so". Shortening the text first would drop "lnk/.." and give "proj/Lib.so".
    const QString name = root + QStringLiteral("/proj/lnk/../Lib.so");
    B b(QStringLiteral("TBTDLL"));
    auto& dll = b.As<TBTDLL>();
    dll.LibraryFileName = name;
    ActiveContent content;
    dll.DescribeActiveContent(content);
    ASSERT_EQ(content.Items().size(), 1u);
    // The question gets both forms: the target is the file that would really be loaded, the link
    // is the name as the project holds it.
    EXPECT_EQ(content.Items()[0].Target, root + QStringLiteral("/else/Lib.so"));
    EXPECT_EQ(content.Items()[0].Link, name);
    dll.LoadUserDll(name);
    EXPECT_TRUE(dll.Library().CCalculate);
    EXPECT_FALSE(dll.Library().Calculate) << "the library beside the link was loaded";

    // Two libraries loaded one after the other while the first stays loaded: each gets its own.
    UserLibrary first, second;
    ASSERT_TRUE(first.Load(root + QStringLiteral("/proj/Lib.so")));
    ASSERT_TRUE(second.Load(root + QStringLiteral("/else/Lib.so")));
    EXPECT_TRUE(first.Calculate);
    EXPECT_FALSE(second.Calculate) << "the second load was given the first library";
    second.Free();
    ASSERT_TRUE(second.Load(root + QStringLiteral("/proj/Lib.so")));
    EXPECT_TRUE(second.Calculate);
    // A folder exists but is no library, so Load has to report failure by its result.
    EXPECT_FALSE(UserLibrary().Load(root + QStringLiteral("/proj")));
}

TEST(UserLibrary, NamesOutputsAndTheCallOrderOfBothSets) {
    B b(QStringLiteral("TBTDLL"), 7);
    auto& dll = b.As<TBTDLL>();
    dll.LoadUserDll(kFull);
    b.Rewire();
    // The zero-terminated names win and are cut to ten characters; the library's output 0 is
    // the last pin.
    EXPECT_EQ(Names(dll.Inputs), QStringList({"ABCDEFGHIJ", "In1", "In2"}));
    // The output pins run against the library's numbering: its output 1 is "Hi" at pin 0, its
    // output 0 is "Lo" at pin 1. Out(1) below therefore reads the library's output 0.
    EXPECT_EQ(Names(dll.Outputs), QStringList({"Hi", "Lo"}));
    b.Set(0, 5);
    b.Invert(0);
    b.Start();
    // The library notes its calls in the user values: the two starts in 7 and 5, the two stops in
    // 8 and 6. One run thus shows that both the extended and the double set were called.
    EXPECT_EQ(dll.PUser[7], 1.0L) << "extended start";
    EXPECT_EQ(dll.PUser[5], 1.0L) << "double start";
    b.Step(2);
    EXPECT_EQ(b.Out(1), 1.0L);
    EXPECT_EQ(b.Out(0), 2.0L);
    EXPECT_EQ(dll.PUser[0], 7.0L) << "the designator number reaches the library";
    EXPECT_EQ(dll.PUser[1], 2.0L) << "user values survive between calls";
    EXPECT_EQ(dll.PUser[2], 0.0L) << "an inverted input at 5 V is read as 0";
    b.Stop();
    EXPECT_EQ(dll.PUser[8], 1.0L);
    EXPECT_EQ(dll.PUser[6], 1.0L);
    EXPECT_EQ(dll.PUser[7], 1.0L) << "the stop does not start again";
}

TEST(UserLibrary, RecordsOfBothDataVersions) {
    std::unique_ptr<TIOBauteil> proto = CreateComponent(QStringLiteral("TBTDLL"));
    proto->DatenVersion = 4;
    ValueWriter v4(StreamKind::Memory);
    // The qualified call skips the override of TBTDLL and writes the base record alone. With the
    // name added by hand this makes a version 4 record, which ends there and has no user values.
    proto->TIOBauteil::SaveToStream(v4);
    v4.WriteString(QStringLiteral("/nowhere/lib.so"));
    ValueReader r(v4.Data(), StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTDLL"));
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    auto& dll = dynamic_cast<TBTDLL&>(*c);
    for (long double v : dll.PUser) EXPECT_EQ(v, 0.0L);

    // Written as version 5: the name, then the 101 user values as Floats.
    dll.PUser[1] = 2.5L;
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c->SaveToStream(own);
    c->TIOBauteil::SaveToStream(base);
    EXPECT_EQ(c->DatenVersion, 5);
    const QByteArray name = dll.LibraryFileName.toUtf8();
    // The base record is the beginning of the full one, so cutting off its length leaves just the
    // fields TBTDLL adds.
    const QByteArray fields = own.Data().mid(base.Data().size());
    // The name takes two bytes more than its text, and each value takes 11: a type byte and a
    // 10-byte extended number. For "/nowhere/lib.so" that is 2 + 15 + 1111 = 1128 bytes.
    ASSERT_EQ(fields.size(), 2 + name.size() + 101 * 11);
    const QByteArray values = fields.mid(2 + name.size());
    EXPECT_EQ(values.mid(0, 11).toHex(' '), QByteArray("05 00 00 00 00 00 00 00 00 00 00"));
    // 2.5 is 1.25 * 2^1. After the type byte 05 comes the mantissa a0 00 00 00 00 00 00 00 with
    // its lowest byte first, then the exponent 16383 + 1 = 0x4000 as "00 40".
    EXPECT_EQ(values.mid(11, 11).toHex(' '), QByteArray("05 00 00 00 00 00 00 00 a0 00 40"));
    ValueReader back(own.Data(), StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> again = CreateComponent(QStringLiteral("TBTDLL"));
    again->ReadRecord(back);
    EXPECT_TRUE(back.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTDLL&>(*again).PUser[1], 2.5L);
    // The double copy has to be filled on reading too, since the entry points of the C set work on
    // it.
    EXPECT_EQ(dynamic_cast<TBTDLL&>(*again).CUser[1], 2.5);
}

TEST(UserLibrary, OpeningPastingOrImportingRunsNoLibraryCodeStartingDoes) {
    Marker marker;
    // A sheet with the component, its pins as the library gives them, written as a project does.
    TPlatine source;
    source.Registry = &ProgramRegistry();
    {
        B b(QStringLiteral("TBTDLL"));
        b.As<TBTDLL>().LoadUserDll(kFull);
    }
    // This is the control: without it, a marker that is never written would let the checks after
    // opening and pasting pass for no reason.
    ASSERT_TRUE(marker.Written()) << "the test library leaves its marker when loaded";
    QFile::remove(qEnvironmentVariable("ZEN_USER_LIBRARY_MARKER"));
    std::unique_ptr<TBauteil> made = ProgramRegistry().Create(QStringLiteral("TBTDLL"));
    auto* dll = dynamic_cast<TBTDLL*>(made.get());
    // Setting the name directly loads nothing, unlike LoadUserDll. The pin counts are therefore
    // set by hand to the 3 and 2 the library would give.
    dll->LibraryFileName = kFull;
    dll->SetInputCount(3);
    dll->SetOutputCount(2);
    source.AppendObject(std::move(made));
    ValueWriter w(StreamKind::File);
    source.WriteSheet(w, false);

    // Open.
    TPlatine opened;
    opened.Registry = &ProgramRegistry();
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    opened.ReadSheet(r);
    // Paste.
    TPlatine pasted;
    pasted.Registry = &ProgramRegistry();
    ValueWriter clip(StreamKind::Memory);
    source.WriteSheet(clip, false);
    pasted.Paste(clip.Data(), kFormatVersion);
    EXPECT_FALSE(marker.Written());
    auto* read = dynamic_cast<TBTDLL*>(opened.Objects().front().get());
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Library().Loaded());
    EXPECT_EQ(read->InputCount, 3) << "the stored pins stand until the library is loaded";
    EXPECT_EQ(read->OutputCount, 2);

    // The start of the simulation is the first step here that may run library code. It also
    // replaces the stored pins' names with those of the library.
    opened.PrepareSimulation();
    EXPECT_TRUE(marker.Written());
    EXPECT_TRUE(read->Library().Loaded());
    EXPECT_EQ(read->Inputs[0].Name(), QStringLiteral("ABCDEFGHIJ"));
    opened.StopComponents();
}

TEST(UserLibrary, TheDialogOfAnUnconfirmedProjectAsksFirstAndAfterCancelLoadsOnlyWhatTheUserChooses) {
    const struct {
        const char* what;
        QString library;
        bool answer;
        // A file the user picks in the dialog; none when empty.
        QString chosen;
        // Questions asked during the whole of ShowProperties. The third row expects one although
        // two libraries are involved: a file the user picks in the dialog is not asked about
        // again.
        int questions;
        QString listed;
        QString loaded;
    } rows[] = {
        {"Abbrechen", kFull, false, {}, 1, QStringLiteral("Keine DLL-Datei geladen."), {}},
        {"Ausführen", kFull, true, {}, 1, QStringLiteral("NumInputs = 3"), kFull},
        {"Abbrechen, then a file of the user's", kFull, false, kMinimal, 1, QStringLiteral("NumInputs = 3"),
         kMinimal},
        {"no library named", {}, false, {}, 0, QStringLiteral("Keine Funktionen importiert."), {}},
    };
    LanguageScope german(0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Marker marker;
        RecordingHost host;
        host.ProjectAnswer = r.answer;
        TPlatine sheet(&host);
        sheet.Registry = &ProgramRegistry();
        auto* dll =
            dynamic_cast<TBTDLL*>(sheet.AppendObject(ProgramRegistry().Create(QStringLiteral("TBTDLL"))));
        dll->LibraryFileName = r.library;
        QString listed;
        // Starts as true so that the check below also fails if the dialog never runs.
        bool loadedBeforeTheList = true;
        // The replacement is shared by all components and captures locals of this loop by
        // reference, so it must not outlive them; the real dialog is put back after the loop.
        TBTDLL::ExecDialog = [&](TDLLDlg& d) {
            loadedBeforeTheList = marker.Written();
            d.ListImportedFunctions();
            if (!r.chosen.isEmpty()) {
                d.ChooseFile = [&](const QString&) { return r.chosen; };
                d.Button1Click();
            }
            listed = d.Memo->toPlainText().section(u'\n', 0, 0);
            return mrOk;
        };
        dll->ShowProperties();
        EXPECT_EQ(host.ProjectQuestions, r.questions);
        EXPECT_FALSE(loadedBeforeTheList) << "the question comes before anything is loaded";
        EXPECT_EQ(listed, r.listed);
        // Only the full library writes the marker. In the third row this shows that the refused
        // library stayed unloaded although another one was loaded after it.
        EXPECT_EQ(marker.Written(), r.loaded == kFull);
        EXPECT_EQ(dll->Library().Loaded(), !r.loaded.isEmpty());
        // OK keeps the name of a library it did not load.
        EXPECT_EQ(dll->LibraryFileName, r.chosen.isEmpty() ? r.library : r.chosen);
    }
    TBTDLL::ExecDialog = [](TDLLDlg& d) { return d.exec() == QDialog::Accepted ? mrOk : mrCancel; };
}

TEST(UserLibrary, AMissingLibraryAtTheStartKeepsThePins) {
    TPlatine sheet;
    sheet.Registry = &ProgramRegistry();
    std::unique_ptr<TBauteil> made = ProgramRegistry().Create(QStringLiteral("TBTDLL"));
    auto* dll = dynamic_cast<TBTDLL*>(made.get());
    dll->LibraryFileName = QStringLiteral("/nowhere/gone.so");
    dll->SetInputCount(2);
    dll->SetOutputCount(1);
    sheet.AppendObject(std::move(made));
    sheet.PrepareSimulation();
    EXPECT_EQ(dll->InputCount, 2);
    EXPECT_EQ(dll->OutputCount, 1);
    // With no library there are no functions to call, and a step and the stop still have to get
    // through.
    sheet.SimStep();
    sheet.StopComponents();
}

TEST(UserLibrary, DialogListsTheExportsAndConfigureKeepsItsChangeOnCancel) {
    struct Case {
        QString File;
        QString Label;
        QString Lines;
        bool Settings;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Keine DLL-Datei geladen."), QStringLiteral("Keine Funktionen importiert."), false},
        {kMinimal, kMinimal, QStringLiteral("NumInputs = 3\nCCalculate"), false},
        {kFull, kFull,
         QStringLiteral("NumInputs = 3\nNumOutputs = 2\nInputName\nGetInputName\nOutputName\nSimStart\nSimStop\n"
                        "CSimStart\nCSimStop\nCalculate\nCCalculate\nConfigure\nCConfigure"),
         true},
    };
    LanguageScope german(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.File.toStdString());
        TDLLDlg dialog;
        dialog.FileName = k.File;
        dialog.ListImportedFunctions();
        EXPECT_EQ(dialog.FileLabel->text(), k.Label);
        EXPECT_EQ(dialog.Memo->toPlainText(), k.Lines);
        EXPECT_EQ(dialog.DlgBtn->isEnabled(), k.Settings);
    }

    // "Configure" writes the component's values at once; "CConfigure" writes the copy, which
    // only OK takes over.
    for (int answer : {mrCancel, mrOk}) {
        SCOPED_TRACE(answer);
        B b(QStringLiteral("TBTDLL"));
        auto& dll = b.As<TBTDLL>();
        // Only the name is set, so the component has no pins yet and the dialog itself has to load
        // the library to list its functions.
        dll.LibraryFileName = kFull;
        TBTDLL::ExecDialog = [](TDLLDlg& d) {
            d.ListImportedFunctions();
            d.DlgBtnClick();
            return mrCancel;
        };
        if (answer == mrOk)
            TBTDLL::ExecDialog = [](TDLLDlg& d) {
                d.ListImportedFunctions();
                d.DlgBtnClick();
                return mrOk;
            };
        dll.ShowProperties();
        if (answer == mrCancel) {
            // DlgBtnClick calls both functions. The 43 from "Configure" is already in the
            // component and survives Cancel, while the 42 from "CConfigure" was in the copy and is
            // dropped with it.
            EXPECT_EQ(dll.PUser[4], 43.0L);
            EXPECT_EQ(dll.PUser[3], 0.0L);
            EXPECT_EQ(dll.InputCount, 0) << "Cancel loads nothing";
        } else {
            EXPECT_EQ(dll.PUser[3], 42.0L);
            // OK also loads the library into the component, which brings its three inputs.
            EXPECT_EQ(dll.InputCount, 3);
            EXPECT_TRUE(dll.Library().Loaded());
        }
    }
    // Puts the real dialog back, since the replacement is static and would otherwise answer for
    // tests that run later in this process.
    TBTDLL::ExecDialog = [](TDLLDlg& d) { return d.exec() == QDialog::Accepted ? mrOk : mrCancel; };
}
