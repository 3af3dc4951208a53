// Texts of dialogs and windows that show whole in every language: each measured with the font
// its widget draws it in, against the room the widget gives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <functional>
#include <string>

#include "components/digital/MemoryEditor.h"
#include "hardware/drivers/Chip8255.h"
#include "hardware/drivers/LcdDialogs.h"
#include "hardware/drivers/LcdScreens.h"
#include "hardware/framework/PinEdit.h"
#include "instruments/Logikanalyser.h"
#include "support/ComponentBench.h"

namespace {

// For failure messages: falls back to the class name where the widget has no object name.
std::string Name(const QWidget& w) {
    return w.objectName().isEmpty() ? w.metaObject()->className() : w.objectName().toStdString();
}

// A button, label, box or list control as wide as its style needs for its text.
testing::AssertionResult ShowsWhole(const QWidget& w, const std::string& what) {
    // The size hint covers the text in the widget's own font together with what the style adds,
    // such as a frame or an indicator. A width equal to the hint is enough.
    if (w.width() >= w.sizeHint().width()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << what << " (" << Name(w) << "): " << w.width() << " px for " << w.sizeHint().width();
}

// The text of an item-view cell or a list item in `room` pixels of its cell.
testing::AssertionResult FitsCell(const QAbstractItemView& view, const QString& text, int room) {
    // Item views keep the style's focus margin plus one pixel free on both sides of a text. A
    // focus margin of 2 takes 2 * (2 + 1) = 6 pixels from the cell, and a text that ignores them
    // is elided.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int needed = view.fontMetrics().horizontalAdvance(text) + margins;
    if (needed <= room) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "\"" << text.toStdString() << "\": " << room << " px for " << needed;
}

// A header's title in `room` pixels of its section.
testing::AssertionResult FitsTitle(const QHeaderView& header, const QString& text, int room) {
    // Header sections use their own font and the header margin on both sides, without the extra
    // pixel of a cell, hence a separate check from FitsCell.
    const int needed = header.fontMetrics().horizontalAdvance(text) +
                       2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    if (needed <= room) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "title \"" << text.toStdString() << "\": " << room << " px for " << needed;
}

// Every item of a list whole: in the view as it stands, or, where `scrolls`, within the reach
// of its horizontal scroll bar.
void ExpectItemsWhole(QListWidget& list, bool scrolls) {
    // How far right the content can be seen: a viewport of 200 pixels whose bar goes up to 60
    // shows content up to 260.
    const int reach = list.viewport()->width() + (scrolls ? list.horizontalScrollBar()->maximum() : 0);
    for (int i = 0; i < list.count(); ++i) {
        const QString text = list.item(i)->text();
        // Two different limits. The item's rectangle decides whether the text is elided, but it
        // may itself be wider than the view, so the second check asks whether its end can be seen
        // at all.
        EXPECT_TRUE(FitsCell(list, text, list.visualItemRect(list.item(i)).width())) << "elided";
        EXPECT_TRUE(FitsCell(list, text, reach)) << (scrolls ? "beyond the scroll bar's reach" : "cut");
    }
}

// Several rounds, because handling one event can post others: a layout resizes a list, which then
// adjusts its scroll bars.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void MemoryEditorTexts() {
    THexEditor editor;
    editor.show();
    // Gives the cells long values, such as FF in hexadecimal and the three digits of 255 in
    // decimal.
    editor.Buffer.fill(255);
    editor.SetSizeIndex(8);  // 64k: the longest addresses
    QTableView& grid = *editor.HexGrid;
    // The grid line is drawn inside the column's width, so of 26 pixels 25 remain for a cell's
    // text. The column title above has the full 26.
    const int gridLine = grid.showGrid() ? 1 : 0;
    for (const uint8_t view : {THexEditor::kHexView, THexEditor::kBitView, THexEditor::kDecimalView}) {
        SCOPED_TRACE(int(view));
        editor.SetView(view);
        // Has to follow SetView, so that the column widths and titles read below belong to the new
        // view.
        Settle();
        QAbstractItemModel& model = *grid.model();
        for (int column = 0; column < model.columnCount(); ++column) {
            const int room = grid.columnWidth(column);
            EXPECT_EQ(room, 26) << "the width the dialog was drawn with";
            EXPECT_TRUE(FitsCell(grid, editor.CellText(0, column), room - gridLine));
            EXPECT_TRUE(FitsTitle(*grid.horizontalHeader(),
                                  model.headerData(column, Qt::Horizontal).toString(), room));
        }
        // The last row has the highest address, so its title stands for the rows above it.
        const int last = model.rowCount() - 1;
        EXPECT_TRUE(FitsTitle(*grid.verticalHeader(), model.headerData(last, Qt::Vertical).toString(),
                              grid.verticalHeader()->width()));
    }
}

void LcdEditorTexts() {
    TLCDDlg dialog;
    dialog.show();
    Settle();
    for (QRadioButton* b : {dialog.LPT1Btn, dialog.LPT2Btn, dialog.AndereBtn, dialog.NoneBtn})
        EXPECT_TRUE(ShowsWhole(*b, b->text().toStdString()));
    // right() is the last pixel inside the button, so touching is allowed: a button at 10 with a
    // width of 90 ends at 99, and a field may begin at 100.
    EXPECT_LT(dialog.AndereBtn->geometry().right(), dialog.PortEdit->x())
        << "the address field covers the button";
    // The field's geometry and the group's contentsRect are both in the group's coordinates, so
    // they compare directly.
    EXPECT_LE(dialog.PortEdit->geometry().right(), dialog.FeldTitel->contentsRect().right());
    for (QWidget* w : std::initializer_list<QWidget*>{
             dialog.TypeCombo, dialog.cbScreen, dialog.cbKanal, dialog.ZeileLabel, dialog.SpalteLabel,
             dialog.ParamLabel, dialog.FormatBtn, dialog.cb_clearOnStop, dialog.OptionsBtn, dialog.OKBtn,
             dialog.Button2})
        EXPECT_TRUE(ShowsWhole(*w, "LCD editor"));
    // The kinds, a new insert of every kind in the program and a text of 16 characters, without
    // scrolling; a text of 40 scrolls.
    ExpectItemsWhole(*dialog.lbInsertType, false);
    // AddInsert takes the kind from the current row, so the row is set first. Afterwards the
    // program list holds an entry of each kind, with the texts of the current language.
    for (int kind = 0; kind < dialog.lbInsertType->count(); ++kind) {
        dialog.lbInsertType->setCurrentRow(kind);
        dialog.AddInsert();
    }
    // One more insert of the first kind, whose text is then set through TextEdit. The list is
    // measured twice with this same entry, first with the short text and then with the long one.
    dialog.lbInsertType->setCurrentRow(0);
    dialog.AddInsert();
    dialog.TextEdit->setText(QStringLiteral("Zenvarit LCD 4x2"));
    Settle();
    ExpectItemsWhole(*dialog.lbProgramm, false);
    // W is among the widest letters, so 40 of them overrun the list and the horizontal bar has to
    // make up the difference.
    dialog.TextEdit->setText(QString(40, u'W'));
    Settle();
    ExpectItemsWhole(*dialog.lbProgramm, true);
    // Groups side by side, none over the other.
    EXPECT_LT(dialog.FeldTitel->geometry().right(), dialog.LCD->x());
}

void PinEditorTexts() {
    T8255Interface chip;
    // Every port both ways: the longest names.
    for (const auto& port : chip.ports) static_cast<T8255Port&>(*port).alsEingang();
    // Plain pointers to ports the chip owns, valid as long as the chip lives. They are kept for
    // handing the ports to the editor again after the direction changes.
    std::vector<TIOPort*> ports;
    for (const auto& port : chip.ports) ports.push_back(port.get());
    // The first round measures the names as outputs; the second, further down, turns the ports
    // back to inputs.
    for (const auto& port : chip.ports) static_cast<T8255Port&>(*port).alsAusgang();
    SetPinEditorPorts(chip);
    TPinPortDlg& dialog = PinPortDlg();
    dialog.show();
    Settle();
    QListWidget& list = *dialog.Editor->PortList;
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(dialog.width(), 225) << "the width the dialog was drawn with";
    // A bar that is switched off could still report a range, and the reach computed from it would
    // be one the user cannot scroll to.
    EXPECT_NE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ExpectItemsWhole(list, true);
    for (const auto& port : chip.ports) static_cast<T8255Port&>(*port).alsEingang();
    // Handing the ports over again makes the list show them in their new direction.
    dialog.Editor->SetPortliste(ports);
    Settle();
    ExpectItemsWhole(list, true);
    dialog.hide();
    // The dialog comes from PinPortDlg() and outlives this function, whereas the chip is destroyed
    // at its end. Emptying the list keeps the editor from holding pointers to ports that are gone.
    SetPinEditorPorts(std::vector<TIOPort*>{});
}

void AnalyserTexts() {
    TMyAnalyser window;
    window.show();
    Settle();
    for (QWidget* w :
         std::initializer_list<QWidget*>{window.CB_TimeBase, window.CB_Systemtakt, window.RB_System,
                                         window.RB_Time, window.RB_Ext, window.TriggerCombo})
        EXPECT_TRUE(ShowsWhole(*w, "logic analyser"));
    // A combo box may be wide enough for its text and still be cut off by the group around it, so
    // its right edge is checked as well.
    EXPECT_LE(window.CB_TimeBase->geometry().right(), window.TimebaseGroup->contentsRect().right());
}

}  // namespace

// Runs the four checks in languages 0 to 2, twelve runs in all. A failed ASSERT inside a check
// leaves just that check, and the remaining dialogs are still measured.
TEST(ShownTexts, EveryTextShowsWholeInEveryLanguage) {
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"memory editor", MemoryEditorTexts},
        {"LCD editor", LcdEditorTexts},
        {"pin editor", PinEditorTexts},
        {"logic analyser", AnalyserTexts},
    };
    for (int language = 0; language < 3; ++language) {
        // Opened before the checks run, because they create their windows themselves and these
        // must pick up their texts in this language.
        const LanguageScope scope(language);
        for (const auto& [name, check] : dialogs) {
            // The checks share helpers whose messages don't tell the dialog or language, so the
            // trace adds both to a failure.
            SCOPED_TRACE(testing::Message() << name << " in language " << language);
            check();
        }
    }
}
