// The memory editor: cells of the three views, filling, loading, the view change and what the
// component takes over on OK or Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>

#include "components/digital/Memories.h"
#include "components/digital/MemoryEditor.h"
#include "core/services/Globals.h"
#include "support/ComponentBench.h"

namespace {

// An editor whose questions are answered and whose messages are kept.
struct Editor {
    THexEditor e;
    QStringList warnings;
    QStringList reports;
    QString file;
    Editor() {
        e.Warn = [this](const QString& text, const QString&) { warnings << text; };
        // Every question is answered yes, so an action that asks first goes straight on without a
        // dialog.
        e.Confirm = [](const QString&, const QString&) { return true; };
        // The lambda reads the member when it is called, so a test can load from one file, assign
        // another name and then save to that one.
        e.AskFileName = [this](bool) { return file; };
        e.Inform = [this](const QString& text) { reports << text; };
    }
};

}  // namespace

TEST(MemoryEditor, CellsOfTheThreeViews) {
    // The warnings compared below are German texts, so the language is fixed for the length of the
    // test.
    LanguageScope german(0);
    const struct {
        uint8_t View;
        const char* Entered;
        // In the bit view this is the bit's weight in its byte, not the digit typed: "1" in column
        // 2 is 0x04.
        int Stored;  // -1: refused
        const char* Shown;
    } cases[] = {
        {THexEditor::kHexView, "a", 0x0A, "0A"},      {THexEditor::kHexView, "ff", 0xFF, "FF"},
        {THexEditor::kHexView, "", 0, "00"},          {THexEditor::kHexView, "1G", -1, ""},
        {THexEditor::kHexView, "123", -1, ""},        {THexEditor::kHexView, "+F", -1, ""},
        {THexEditor::kDecimalView, "007", 7, "7"},    {THexEditor::kDecimalView, "", 0, "0"},
        {THexEditor::kDecimalView, "256", -1, ""},    {THexEditor::kDecimalView, "-1", -1, ""},
        // Digits of other scripts are no decimal value here (they would be stored as 0).
        {THexEditor::kDecimalView, "\u0663", -1, ""}, {THexEditor::kDecimalView, "1\uFF12", -1, ""},
        {THexEditor::kBitView, "1", 0x04, "1"},       {THexEditor::kBitView, "2", -1, ""},
        {THexEditor::kBitView, "", 0, "0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("view %1, \"%2\"").arg(k.View).arg(k.Entered).toStdString());
        Editor ed;
        ed.e.SetView(k.View);
        ed.e.Buffer.fill(0);
        // Row 0, column 2: byte 2, or bit 2 of byte 0 in the bit view.
        const size_t byte = k.View == THexEditor::kBitView ? 0 : 2;
        // In the bit view 0x55 & 0xFB gives 0x51, so bit 2 starts cleared while bits 0, 4 and 6
        // are set. Storing "1" must then give 0x55, which also shows that the neighbouring bits
        // survive.
        ed.e.Buffer[byte] = 0x55 & (k.View == THexEditor::kBitView ? 0xFB : 0xFF);
        const uint8_t before = ed.e.Buffer[byte];
        const bool stored = ed.e.StoreCell(0, 2, QString::fromUtf8(k.Entered));
        EXPECT_EQ(stored, k.Stored >= 0);
        if (stored) {
            if (k.View == THexEditor::kBitView)
                EXPECT_EQ(ed.e.Buffer[0], uint8_t((before & ~0x04) | k.Stored));
            else
                EXPECT_EQ(ed.e.Buffer[byte], k.Stored);
            // The cell shows the normalised value and not the text as typed: "a" becomes "0A",
            // "007" becomes "7" and an empty entry becomes zero.
            EXPECT_EQ(ed.e.CellText(0, 2), QString::fromLatin1(k.Shown));
            EXPECT_TRUE(ed.warnings.isEmpty());
        } else {
            EXPECT_EQ(ed.e.Buffer[byte], before);
            const char* expected = k.View == THexEditor::kHexView     ? "Kein gültiger HEX-Wert"
                                   : k.View == THexEditor::kBitView ? "Kein gültiger Binärwert"
                                                                    : "Kein gültiger Dezimalwert";
            // Comparing the whole list also checks that a refused entry warns exactly once.
            EXPECT_EQ(ed.warnings, QStringList{QString::fromUtf8(expected)});
        }
    }
}

TEST(MemoryEditor, GridRowsFollowTheViewAndTheSize) {
    Editor ed;
    QAbstractItemModel& model = *ed.e.HexGrid->model();
    // A new editor starts with 1024 bytes at eight to a row, which makes 128 rows.
    EXPECT_EQ(model.rowCount(), 1024 / 8);
    // Index 8 stands for 65536 bytes. The bit view has one row per byte, so the row count equals
    // the size.
    ed.e.SetSizeIndex(8);
    ed.e.SetView(THexEditor::kBitView);
    EXPECT_EQ(model.rowCount(), 65536);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("bit 7"));
    EXPECT_EQ(model.headerData(0x13, Qt::Vertical).toString(), QStringLiteral("$0013"));
    ed.e.SetView(THexEditor::kDecimalView);
    // Row 2 starts at byte 2 * 8 = 16. The decimal view writes that address in decimal, the bit
    // view above in hexadecimal.
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("16"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("+2"));
    // A double click inverts a bit only in the bit view.
    ed.e.SetView(THexEditor::kBitView);
    // Row 3 is byte 3 and column 7 is the bit of weight 0x80, so a zero byte becomes 0x80.
    ed.e.InvertBit(3, 7);
    EXPECT_EQ(ed.e.Buffer[3], 0x80);
    EXPECT_EQ(model.data(model.index(3, 7)).toString(), QStringLiteral("1"));
}

TEST(MemoryEditor, ChangingTheViewKeepsTheAddressShownFirst) {
    Editor ed;
    // rowAt asks for the row at a pixel position, so the grid needs a real layout before the first
    // row can be checked.
    ed.e.resize(398, 377);
    ed.e.show();
    ed.e.SetView(THexEditor::kBitView);
    ed.e.TopAddress = 0x13;
    ed.e.ShowData();
    EXPECT_EQ(ed.e.HexGrid->rowAt(0), 0x13);
    ed.e.SetView(THexEditor::kHexView);
    // Address 0x13 is 19, and 19 / 8 = 2 is the row that contains it. That row begins at 0x10.
    EXPECT_EQ(ed.e.HexGrid->rowAt(0), 0x10 / 8);
    ed.e.SetView(THexEditor::kBitView);
    // The way back gives 0x10 and not 0x13, because the eight-byte row can only keep its own start
    // address.
    EXPECT_EQ(ed.e.HexGrid->rowAt(0), 0x10);
}

TEST(MemoryEditor, FillAndLoadWorkOnTheSizeInUse) {
    LanguageScope german(0);
    Editor ed;
    ed.e.SetSizeIndex(0);
    ed.e.SE_Fill->setValue(0xAA);
    ed.e.Fill();
    // Index 0 means 256 bytes, so 255 is the last byte filled. The buffer itself is larger than
    // the size in use.
    EXPECT_EQ(ed.e.Buffer[255], 0xAA);
    EXPECT_EQ(ed.e.Buffer[256], 0) << "beyond the size";
    QTemporaryDir dir;
    ed.file = dir.filePath(QStringLiteral("m.hex"));
    QFile f(ed.file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01\r\n02\r\n");
    // Closing writes the buffered text out, so that Load finds both lines on disk.
    f.close();
    ed.e.Load();
    EXPECT_EQ(ed.e.Buffer[1], 2);
    // Byte 2 held 0xAA from the fill, so zero here can only come from the load.
    EXPECT_EQ(ed.e.Buffer[2], 0) << "the rest is cleared";
    EXPECT_EQ(ed.reports, QStringList{QStringLiteral("Es wurden 2 Bytes eingelesen.")});
    // Saved: one line per byte of the size.
    ed.file = dir.filePath(QStringLiteral("out.hex"));
    ed.e.Save();
    QFile out(ed.file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so line endings are compared byte for byte as well.
    EXPECT_EQ(out.readAll(), MemoryFileText(ed.e.Buffer.data(), 256));
}

TEST(MemoryEditor, OkTakesSizeBytesFileAndViewOverAndCancelAfterALoadKeepsEverything) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.hex"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("7F\r\n");
    f.close();
    ComponentBench b(QStringLiteral("TBTROM"));
    auto& rom = b.As<TBTROM>();
    // The first and last bytes get marks that the load would destroy: it puts 0x7F in byte 0 and
    // clears the rest.
    rom.Memory[0] = 1;
    rom.Memory[1023] = 9;
    const auto original = rom.Memory;
    int shownSize = 0;
    // This hook is shared by all memories and takes the place of the modal dialog. The lambda
    // refers to locals of this test, so it must be replaced before the test ends.
    TMemory::ExecEditor = [&](THexEditor& e) {
        shownSize = e.MemorySize();
        e.Warn = [](const QString&, const QString&) {};
        e.Inform = [](const QString&) {};
        e.AskFileName = [&](bool) { return file; };
        e.Load();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(rom.ShowProperties(), QDialog::Rejected);
    EXPECT_EQ(shownSize, 1024);
    EXPECT_EQ(rom.Memory, original);
    EXPECT_FALSE(rom.LoadAtStart);

    TMemory::ExecEditor = [&](THexEditor& e) {
        // The second opening starts from the component's memory again; the cancelled load would
        // have left 0 here.
        EXPECT_EQ(e.Buffer[1023], 9);
        e.SetSizeIndex(0);
        // This must come before the change to the decimal view, where "3c" is not a valid value.
        e.StoreCell(0, 1, QStringLiteral("3c"));
        e.CB_AutoLoad->setChecked(true);
        e.E_Datei->setText(file);
        e.SetView(THexEditor::kDecimalView);
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(rom.ShowProperties(), QDialog::Accepted);
    // Puts the real dialog back, so that later tests don't call a lambda whose captured locals are
    // gone.
    TMemory::ExecEditor = [](THexEditor& e) { return e.exec(); };
    // 256 bytes need eight address lines, since 2^8 = 256, and the last of them is A7.
    EXPECT_EQ(rom.InputCount, 8);
    EXPECT_EQ(rom.Size(), 256);
    EXPECT_EQ(rom.Memory[1], 0x3C);
    EXPECT_TRUE(rom.LoadAtStart);
    EXPECT_EQ(rom.FileName, file);
    EXPECT_EQ(rom.EditorView, THexEditor::kDecimalView);
    EXPECT_EQ(rom.Inputs.back().Name(), QStringLiteral("A7"));
}

TEST(MemoryEditor, AnInvalidEntryInTheGridKeepsTheCell) {
    Editor ed;
    ed.e.resize(398, 377);
    ed.e.show();
    QTableView& grid = *ed.e.HexGrid;
    const QModelIndex cell = grid.model()->index(1, 3);
    // The cursor reaching a cell opens its editor.
    grid.setCurrentIndex(cell);
    // An item view creates its cell editors as children of the viewport, so the search starts
    // there.
    auto* edit = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("XY"));
    // Tab commits the text and would normally move on to the next cell.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ed.warnings.size(), 1);
    EXPECT_EQ(grid.currentIndex(), cell);
    auto* again = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(again, nullptr);
    // The editor's geometry is in viewport coordinates, which is what indexAt expects.
    EXPECT_EQ(grid.indexAt(again->geometry().center()), cell) << "edited again in place";
    // Row 1, column 3 is byte 1 * 8 + 3 = 11.
    EXPECT_EQ(ed.e.Buffer[11], 0);
}

// Feeds a mouse event to a window as the platform would, so that a quick second press becomes
// a double click.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

TEST(MemoryEditor, ADoubleClickInTheBitViewInvertsTheBitAndStoresItsByte) {
    Editor ed;
    ed.e.resize(398, 377);
    ed.e.show();
    ed.e.SetView(THexEditor::kBitView);
    ed.e.Buffer.fill(0);
    // The buffer was written directly, past the grid, so the view is refreshed by hand.
    ed.e.ShowData();
    QTableView& grid = *ed.e.HexGrid;
    // The native window exists only once the dialog has been shown.
    QWindow* handle = ed.e.windowHandle();
    ASSERT_NE(handle, nullptr);
    int timestamp = 100000;
    const auto send = [&](QPoint at, QEvent::Type type, Qt::MouseButtons state) {
        // Qt tells a double click by the time between presses. Two steps of 40 ms put the second
        // press 80 ms after the first.
        timestamp += 40;
        // The event goes to the dialog's window, so the viewport position is converted to dialog
        // coordinates.
        const QPointF local = grid.viewport()->mapTo(&ed.e, at);
        qt_handleMouseEvent(handle, local, handle->mapToGlobal(local), state, Qt::LeftButton, type,
                            Qt::NoModifier, timestamp);
        QCoreApplication::processEvents();
    };
    const auto doubleClick = [&](int row, int column) {
        const QPoint at = grid.visualRect(grid.model()->index(row, column)).center();
        // The long gap keeps this first press from pairing with the last press of the previous
        // double click.
        timestamp += 5000;
        send(at, QEvent::MouseButtonPress, Qt::LeftButton);
        send(at, QEvent::MouseButtonRelease, Qt::NoButton);
        send(at, QEvent::MouseButtonPress, Qt::LeftButton);
        send(at, QEvent::MouseButtonRelease, Qt::NoButton);
    };
    doubleClick(2, 3);
    EXPECT_EQ(ed.e.Buffer[2], 0x08);
    EXPECT_EQ(grid.model()->index(2, 3).data().toString(), QStringLiteral("1"));
    doubleClick(2, 3);
    EXPECT_EQ(ed.e.Buffer[2], 0x00) << "a second double click turns the bit back";

    // A bit typed into the row and not yet left is kept beside the inverted one.
    grid.setCurrentIndex(grid.model()->index(4, 0));
    // The digit stays in the open cell editor; nothing has committed it when the double click
    // arrives.
    QTest::keyClick(&grid, Qt::Key_1);
    ASSERT_NE(grid.viewport()->findChild<QLineEdit*>(), nullptr);
    doubleClick(4, 6);
    // 0x41 is 0x01 from the typed bit 0 plus 0x40 from the inverted bit 6. Losing either change
    // would leave only one of them.
    EXPECT_EQ(ed.e.Buffer[4], 0x41);
    EXPECT_TRUE(ed.warnings.isEmpty());
}
