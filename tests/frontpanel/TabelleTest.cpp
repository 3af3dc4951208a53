// The table: rows added on the falling edge of "|Add" and cleared while "/RST" is low, the cells
// formatted by their columns, the ";" export byte for byte under a comma locale, the hand-off
// of the clipboard text to other programs through files of their own, the channel count, the
// property page, and the records of the current and the older formats.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/ExternalHandOff.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/Tabelle.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

// German formats and 12.12.2026 13:45:07 on the bench's clock.
class TabelleTest : public OperatorTest {
protected:
    // The base fixture is set up first, and the formats are read after it, so TearDown puts back
    // whatever held at that point. Both the default QLocale and the program's own SystemFormats
    // are switched, the second being derived from the first. Setting the locale after FromLocale
    // would leave the formats on the old one.
    void SetUp() override {
        OperatorTest::SetUp();
        saved = CurrentSystemFormats();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SetSystemFormats(SystemFormats::FromLocale(QLocale()));
    }
    // Undoes SetUp in reverse, with the base fixture last. The default locale goes back to the
    // system's locale, not to a remembered earlier default, because only the SystemFormats are
    // saved.
    void TearDown() override {
        SetSystemFormats(saved);
        QLocale::setDefault(QLocale::system());
        OperatorTest::TearDown();
    }
    SystemFormats saved = CurrentSystemFormats();
};

// A table component paired with its element, its clock at a fixed moment.
struct TablePair {
    // Declared before the table, so it is destroyed after it. The component therefore outlives the
    // element it points to, and the destructor has to break that link before the table goes.
    ComponentBench bench{QStringLiteral("TBTTabelle")};
    std::unique_ptr<TTabelle> table;
    TablePair() {
        // The registry returns the base type. release() gives up ownership and reset() takes it
        // again as TTabelle, so exactly one unique_ptr owns the element at the end. The component
        // gets only a raw pointer.
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(QStringLiteral("TTabelle"), nullptr));
        table.reset(qobject_cast<TTabelle*>(e.release()));
        bench.C().SetFrontElement(table.get());
        bench.Time().SetWall(QDateTime(QDate(2026, 12, 12), QTime(13, 45, 7)));
    }
    // Runs before the members are destroyed, so the component no longer holds a pointer to the
    // table when the table is deleted.
    ~TablePair() { bench.C().SetFrontElement(nullptr); }
    // Sets the channel count as the component's page does.
    void Channels(int n) {
        // The element and the component each keep a count, and both must change together. The
        // component needs two inputs more than there are channels, for "|Add" and "/RST":
        // Channels(2) gives four inputs, "E1", "E2", "|Add" and "/RST". The bench is wired again
        // once the inputs have changed.
        table->SetKanal(n);
        bench.C().SetInputCount(n + 2);
        bench.Rewire();
    }
    // Reads one row as text, with the time and date columns after the channels. One channel gives
    // three cells, three channels give five. Row 0 holds the headings, and samples start at row 1.
    QStringList Row(int r) const {
        QStringList cells;
        for (int c = 0; c < table->Kanal() + 2; ++c) cells << table->Cell(c, r);
        return cells;
    }
};

// Records what the table hands over: the program and its arguments, and the file's bytes.
class FakeHandOff final : public ExternalHandOff {
public:
    FakeHandOff() { SetHandOff(this); }
    // Takes itself out first, so no pointer to a destroyed fake remains. The files are removed
    // here because a successful hand-off leaves them in place for the other program. Removing one
    // that is already gone does no harm.
    ~FakeHandOff() override {
        SetHandOff(nullptr);
        for (const QString& path : Paths) QFile::remove(path);
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override {
        // The last argument is the file's path, which differs from run to run, so it is left out
        // of the recorded call and passed to Took instead. The argument list must not be empty.
        Calls << program + QLatin1Char(' ') + arguments.mid(0, arguments.size() - 1).join(u' ');
        Took(arguments.back());
        return Available;
    }
    bool OpenWithDesktop(const QString& file) override {
        Calls << QStringLiteral("open .") + QFileInfo(file).suffix();
        Took(file);
        return Available;
    }
    void Tell(const QString& message) override { Told << message; }
    // Reads the file during the call, because the table deletes it again when the hand-off reports
    // failure. A file that cannot be opened is recorded as empty bytes, so Files and Paths keep
    // matching indexes.
    void Took(const QString& path) {
        Paths << path;
        QFile f(path);
        Files << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    QStringList Calls;
    // The files handed over, and what they held then.
    QStringList Paths;
    QList<QByteArray> Files;
    QStringList Told;
    // The answer both hand-off methods give. Setting it to false plays a desktop on which the
    // program is missing.
    bool Available = true;
};

}  // namespace

TEST_F(TabelleTest, RowsAreAddedOnAFallingAddAndClearedWhileResetIsLow) {
    TablePair p;
    ComponentBench& b = p.bench;
    QStringList names;
    for (const TBauteilPin& pin : b.C().Inputs) names << pin.Name();
    EXPECT_EQ(names, QStringList({"E1", "|Add", "/RST"}));
    b.Set(0, 1.5L);
    // A sample from before the start, there to prove that Start discards it. An empty table still
    // counts two rows, the heading row and one blank row.
    p.table->AddSample({QStringLiteral("alt")});
    b.Start();
    EXPECT_EQ(p.table->RowCount(), 2) << "the start empties the table";
    using B = ComponentBench;
    // The steps build on each other: each starts from the levels and rows the one before left
    // behind. An open "|Add" counts as high, since going from open to low already adds a row, and
    // an open "/RST" does not clear. A fall during reset is used up: releasing "/RST" with "|Add"
    // still low adds nothing until the next rise and fall.
    const struct {
        const char* what;
        int add, rst;
        int rows;
        bool row1Filled;
    } steps[] = {
        {"open |Add and /RST", B::Open, B::Open, 2, false},
        {"still open", B::Open, B::Open, 2, false},
        {"|Add falls: row 1 is filled", B::L, B::Open, 2, true},
        {"|Add rises", B::H, B::H, 2, true},
        {"|Add falls again: appended", B::L, B::H, 3, true},
        {"/RST low clears", B::H, B::L, 2, false},
        {"a fall while /RST is low adds nothing", B::L, B::L, 2, false},
        {"/RST released, |Add stays low", B::L, B::H, 2, false},
        {"|Add rises", B::H, B::H, 2, false},
        {"|Add falls", B::L, B::H, 2, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        b.Level(1, s.add);
        b.Level(2, s.rst);
        b.Step();
        EXPECT_EQ(p.table->RowCount(), s.rows);
        // The row count alone cannot tell an empty table from one with a single sample, as both
        // have two rows. Whether row 1 has text in its first cell decides it.
        EXPECT_EQ(!p.table->Cell(0, 1).isEmpty(), s.row1Filled);
    }
    // With the default format 1.5 becomes " 0001,50": a blank in the place of the sign, four
    // digits, the German comma and two decimals.
    EXPECT_EQ(p.Row(1), QStringList({" 0001,50", "13:45:07", "12.12.2026"}));

    // "= ADD" adds through the component, also after the stop.
    b.Stop();
    p.table->HotkeyPress(TTabelle::actAdd);
    EXPECT_EQ(p.table->RowCount(), 3);
    p.table->HotkeyPress(TTabelle::actReset);
    EXPECT_EQ(p.table->RowCount(), 2);
    EXPECT_TRUE(p.table->Cell(0, 1).isEmpty());
}

TEST_F(TabelleTest, CellsFollowTheirColumnsFormat) {
    TablePair p;
    p.Channels(2);
    // The second column shows its input's text as it is, so "1.50 V" keeps its point and unit,
    // while the first column still rounds 2.345 to two decimals and pads it.
    p.table->Formats[1].Flags = fmt::kUnformatted;
    p.bench.Set(0, 2.345L);
    p.bench.Text(1, QStringLiteral("1.50 V"));
    p.bench.Start();
    static_cast<TBTTabelle&>(p.bench.C()).AddRow();
    EXPECT_EQ(p.Row(1), QStringList({" 0002,35", "1.50 V", "13:45:07", "12.12.2026"}));
}

TEST_F(TabelleTest, ExportIsSemicolonSeparatedWithTheSystemDecimalSeparatorBeforeTheDate) {
    TablePair p;
    p.Channels(2);
    p.table->SetHeading(0, QStringLiteral("Wärme.1"));
    p.table->SetHeading(1, QStringLiteral("Text"));
    p.table->Formats[1].Flags = fmt::kUnformatted;
    auto& c = static_cast<TBTTabelle&>(p.bench.C());
    p.bench.Start();
    p.bench.Set(0, 1.5L);
    p.bench.Text(1, QStringLiteral("1.50"));
    c.AddRow();
    // Moves the wall clock from 13:45:07 to 13:45:09 between the two rows, so the export shows
    // that each row keeps the time at which it was added.
    p.bench.Time().AdvanceMs(2000);
    p.bench.Set(0, -12.25L);
    p.bench.Text(1, QStringLiteral("a.b"));
    c.AddRow();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.TXT"));
    QString filter;
    p.table->AskExportFileName = [&](const QString& f) {
        filter = f;
        return file;
    };
    p.table->ExportTextFile();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Textdateien (*.txt)")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The points in the channel cells become commas, even in plain text: "1.50" turns into "1,50"
    // and "a.b" into "a,b". The heading "Wärme.1" and the dates keep theirs. The umlaut is the
    // single byte E4, so the file is not UTF-8, and every line ends in CR LF, the last one too.
    EXPECT_EQ(f.readAll(), QByteArray("W\xE4rme.1;Text;Zeit;Datum\r\n"
                                      " 0001,50;1,50;13:45:07;12.12.2026\r\n"
                                      "-0012,25;a,b;13:45:09;12.12.2026\r\n"));

    // Cancelled: nothing written.
    QFile::remove(file);
    // An empty file name stands for a cancelled dialog. The earlier export is deleted beforehand,
    // so a file found afterwards could only come from this call.
    p.table->AskExportFileName = [](const QString&) { return QString(); };
    p.table->ExportTextFile();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TabelleTest, HandOffsGetTheClipboardTextInFilesOfTheirOwnOnRelease) {
    TablePair p;
    p.table->SetHeading(0, QStringLiteral("U"));
    p.bench.Set(0, 3.0L);
    p.bench.Start();
    static_cast<TBTTabelle&>(p.bench.C()).AddRow();
    const QString text = QStringLiteral("U\tZeit\tDatum\r\n 0003,00\t13:45:07\t12.12.2026\r\n");
    EXPECT_EQ(p.table->TableText(u'\t'), text);

    FakeHandOff fake;
    for (int action : {TTabelle::actExcel, TTabelle::actWord, TTabelle::actNotepad})
        p.table->HotkeyPress(action);
    EXPECT_TRUE(fake.Calls.isEmpty()) << "the hand-offs act on release";
    // Emptied so that the text found after the release must have been put there by the release
    // itself.
    QGuiApplication::clipboard()->clear();
    p.table->HotkeyRelease(TTabelle::actExcel);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    p.table->HotkeyRelease(TTabelle::actWord);
    p.table->HotkeyRelease(TTabelle::actNotepad);
    ASSERT_EQ(fake.Calls, QStringList({"soffice --calc --infilter=CSV:9,34,76", "soffice --writer", "open .txt"}));
    // The spreadsheet and the text program get the same tab-separated text as the clipboard,
    // encoded as UTF-8. The word processor gets an HTML table instead, which also carries the
    // grid's font.
    EXPECT_EQ(fake.Files[0], text.toUtf8());
    EXPECT_TRUE(fake.Files[1].contains("<tr><td> 0003,00</td><td>13:45:07</td><td>12.12.2026</td></tr>"))
        << fake.Files[1].constData();
    EXPECT_TRUE(fake.Files[1].contains("font-family: 'ARIAL'; font-size: 8pt"));
    EXPECT_EQ(fake.Files[2], text.toUtf8());

    // The programs keep their files; a missing program is told, and its file goes again.
    for (const QString& path : fake.Paths) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(fake.Told.isEmpty());
    // From here both kinds of hand-off fail. Three calls have been recorded so far and two more
    // follow, so the files that must be gone again are those from index 3 on.
    fake.Available = false;
    for (int action : {TTabelle::actExcel, TTabelle::actNotepad}) p.table->HotkeyRelease(action);
    ASSERT_EQ(fake.Calls.size(), 5);
    for (const QString& path : fake.Paths.mid(3)) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(
        fake.Told,
        QStringList({"Das Programm \"soffice\" kann nicht gestartet werden.",
                     "Für Dateien der Art \"*.txt\" ist auf diesem Desktop kein Programm eingerichtet."}));

    // The popup menu's items in their order.
    QStringList items;
    for (QAction* a : p.table->PopupMenu()->actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"Exportieren", "Kopieren", "Erzeugen..."}));
}

TEST_F(TabelleTest, ChannelCountMovesTimeAndDateAndTheComponentPageSetsTheInputs) {
    TablePair p;
    p.table->SetHeading(0, QStringLiteral("A"));
    // The script plays the user at the property page, and its return value is the button pressed.
    // List index 0 means one channel, so index 2 selects three, and the 16 entries set the upper
    // limit.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        auto& combo = page.Get<TComboProp>(QStringLiteral("Kanäle"));
        EXPECT_EQ(combo.Items.size(), 16);
        EXPECT_EQ(combo.ItemIndex, 0);
        combo.SetItemIndex(2);
        return mrOk;
    };
    EXPECT_EQ(p.bench.C().ShowProperties(), mrOk);
    EXPECT_EQ(p.table->Kanal(), 3);
    // The new channels come in with empty headings, and "Zeit" and "Datum" move behind them. Going
    // back to one channel moves them forward again and keeps the heading "A".
    EXPECT_EQ(p.Row(0), QStringList({"A", "", "", "Zeit", "Datum"}));
    QStringList names;
    for (const TBauteilPin& pin : p.bench.C().Inputs) names << pin.Name();
    EXPECT_EQ(names, QStringList({"E1", "E2", "E3", "|Add", "/RST"}));
    p.table->SetKanal(1);
    EXPECT_EQ(p.Row(0), QStringList({"A", "Zeit", "Datum"}));
}

TEST_F(TabelleTest, PropertyPageTakesHeadingsWidthsAndTheRowHeight) {
    TTabelle t;
    t.SetKanal(2);
    // With two channels, columns 0 and 1 hold values, column 2 the time and column 3 the date. The
    // page offers width fields for the channel columns only, so this width must survive OK.
    t.SetColumnWidth(2, 90);
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        std::vector<TEditProp*> edits;
        std::vector<TSpinProp*> spins;
        for (const auto& row : page.Rows()) {
            // The page also has other edit rows, so the headings are picked out by their caption.
            // The spin rows are the column widths in channel order, which makes spins[0] the width
            // of column 0.
            if (auto* e = dynamic_cast<TEditProp*>(row.get()); e && e->Caption().startsWith(QStringLiteral("Spalte")))
                edits.push_back(e);
            if (auto* s = dynamic_cast<TSpinProp*>(row.get())) spins.push_back(s);
        }
        EXPECT_EQ(edits.size(), 2u);
        EXPECT_EQ(spins.size(), 2u);
        edits[1]->SetText(QStringLiteral("Strom"));
        spins[0]->SetValue(120);
        for (const auto& row : page.Rows())
            if (auto* font = dynamic_cast<TFontNameProp*>(row.get())) font->SetFont(QStringLiteral("ARIAL"), 20);
        return mrOk;
    };
    EXPECT_EQ(t.ShowProperties(), mrOk);
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("Strom"));
    EXPECT_EQ(t.ColumnWidth(0), 120);
    EXPECT_EQ(t.ColumnWidth(2), 90) << "the time column keeps its width";
    // 20 points at 96 dpi are 20 * 96 / 72 = 26.67, rounded to 27 and stored as a negative height.
    // The row height is then derived from this font.
    EXPECT_EQ(t.GridFont().Height, -27);
    EXPECT_EQ(t.DefaultRowHeight(), QFontMetrics(t.GridFont().ToQFont()).height() + 4);

    host.Script = [](PropertyPage& page, ScriptedHost&) {
        for (const auto& row : page.Rows())
            if (auto* e = dynamic_cast<TEditProp*>(row.get()); e && e->Caption() == QStringLiteral("Spalte 2"))
                e->SetText(QStringLiteral("verworfen"));
        return mrCancel;
    };
    t.ShowProperties();
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("Strom"));
    EXPECT_EQ(t.ColumnWidth(0), 120);
}

TEST_F(TabelleTest, FullTableTakesNoMoreRows) {
    TTabelle t;
    t.show();
    // kMaxRows includes the heading row, so the loop adds one sample fewer than that. The last
    // sample's number is also its row index, 29999.
    for (int i = 1; i < TTabelle::kMaxRows; ++i) t.AddSample({QString::number(i)});
    EXPECT_EQ(t.RowCount(), TTabelle::kMaxRows);
    t.AddSample({QStringLiteral("zu viel")});
    EXPECT_EQ(t.RowCount(), TTabelle::kMaxRows);
    EXPECT_EQ(t.Cell(0, TTabelle::kMaxRows - 1), QStringLiteral("29999"));
    // The last row is brought into view.
    QCoreApplication::processEvents();
    const QScrollBar* bar = t.Grid().verticalScrollBar();
    // Without a scroll range both value and maximum would be 0, and the next comparison would hold
    // without any scrolling.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TabelleTest, RecordIsWrittenByteForByte) {
    TTabelle a;
    a.resize(300, 150);
    a.SetKanal(2);
    a.SetHeading(0, QStringLiteral("U"));
    a.SetHeading(1, QStringLiteral("I"));
    a.SetColumnWidth(1, 80);
    a.Formats[1].Decimals = 3;
    a.SetHeadingColour(0x00FFFF);
    a.WordTemplate = QStringLiteral("a.DOT");
    // The inherited part is written by the base class into a stream of its own, so the expected
    // bytes below spell out only what the table adds.
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // One column's format as stored. Only the number of decimals differs between the two channels,
    // 2 by default and 3 for the second.
    auto format = [](int decimals) {
        return Bytes({0x02, 1, 0x02, 4, 0x02, decimals, 0x09, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x06, 0,
                      0x06, 0});
    };
    // The order is height, font colour, grid colour and channel count as raw numbers, then
    // headings, formats and the widths of all four columns, of which only the second differs from
    // 64. The font follows with its height as one signed byte, F5 being -11, then the heading
    // colour and the template names.
    const QByteArray expected = base.Data() + Raw16(150) + Raw32(0) + Raw32(0xFFFFFF) + Raw16(2) +
                                Bytes({0x06, 1, 'U', 0x06, 1, 'I'}) + format(2) + format(3) +
                                Bytes({0x02, 64, 0x02, 80, 0x02, 64, 0x02, 64, 0x06, 5}) + QByteArray("ARIAL") +
                                Bytes({0x02, 0xF5}) + Bytes({0x04, 0xFF, 0xFF, 0, 0}) +
                                Bytes({0x06, 5, 'a', '.', 'D', 'O', 'T', 0x06, 0});
    ASSERT_EQ(w.Data().toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    TTabelle b;
    // The sentinel after the record must be the next byte once loading is done, which shows that
    // the reader took exactly the bytes that were written.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.height(), 150);
    EXPECT_EQ(b.Kanal(), 2);
    EXPECT_EQ(b.Cell(1, 0), QStringLiteral("I"));
    EXPECT_EQ(b.ColumnWidth(1), 80);
    EXPECT_EQ(b.Formats[1].Decimals, 3);
    EXPECT_EQ(b.HeadingColour(), 0x00FFFFu);
    EXPECT_EQ(b.WordTemplate, QStringLiteral("a.DOT"));
}

TEST_F(TabelleTest, OlderRecordsCarryShortHeadingsAndKeepTheOtherDefaults) {
    // Height 120, font colour red, a negative grid colour (not applied), two channels.
    const QByteArray head = Raw16(120) + Raw32(0x0000FF) + Raw32(0xFF000005) + Raw16(2);
    // Each old heading fills five bytes: a length and four characters. "Str" has length 3 and is
    // padded with a zero, which the reader must skip but not show.
    const QByteArray span = Bytes({4, 'S', 'p', 'a', 'n'}), str = Bytes({3, 'S', 't', 'r', 0});
    // Versions 39 and 2 hold one heading per channel. The version 1 record holds four for its two
    // channels, so the extra "xy" and the empty one must be read past without reaching the table.
    const struct {
        int version;
        QByteArray base, headings;
    } cases[] = {
        {39, V3Base(200, 100), span + str},
        {2, V2Base(), span + str},
        {1, V2Base(), span + str + Bytes({2, 'x', 'y', 0, 0}) + Bytes({0, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TTabelle t;
        ValueReader r(c.base + head + c.headings + char(kSentinel), StreamKind::File, c.version);
        t.LoadFromStream(r, c.version);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(t.height(), 120);
        EXPECT_EQ(t.GridFont().Color, 0x0000FFu);
        // FF000005 is negative as a signed 32-bit number, so the white default stays.
        EXPECT_EQ(t.GridColour(), 0xFFFFFFu);
        EXPECT_EQ(t.Kanal(), 2);
        EXPECT_EQ(t.Cell(0, 0), QStringLiteral("Span"));
        EXPECT_EQ(t.Cell(1, 0), QStringLiteral("Str"));
        EXPECT_EQ(t.Cell(2, 0), QStringLiteral("Zeit"));
        // The old record ends after the headings, so formats, widths and font name must still have
        // the values of a new table.
        EXPECT_EQ(t.Formats[0].Flags, fmt::kFixed);
        EXPECT_EQ(t.ColumnWidth(0), TTabelle::kDefaultColumnWidth);
        EXPECT_EQ(t.GridFont().Name, QStringLiteral("ARIAL"));
    }
    // A channel count the table cannot have is a read error.
    TTabelle t;
    // 17 is one more than the 16 channels the property page offers.
    ValueReader r(V2Base() + Raw16(120) + Raw32(0) + Raw32(0) + Raw16(17), StreamKind::File, 2);
    EXPECT_THROW(t.LoadFromStream(r, 2), StreamError);
}
