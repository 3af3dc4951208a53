/*
 * Exercises the property page dialog and its helper dialogs by driving real Qt widgets and
 * checking both what they show and what they write back. Most dialog tests bind local variables to
 * the rows of a page, open the page in a dialog, act on the row editors, close with OK or Cancel,
 * and compare the variables. Modal dialogs block their caller, so their input is queued on a zero
 * timer before they open. The interface language and the installed dialog hooks are global, so
 * tests that change them put them back. The last test covers a scroll box that can turn scroll
 * steps into zoom requests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "app/dialogs/ByteSequenceDialogs.h"
#include "app/dialogs/DefaultDialog.h"
#include "app/dialogs/FormatDialog.h"
#include "app/dialogs/ScrollBoxEx.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ByteSequenceTable.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/Format.h"
#include "core/print/PreviewDlg.h"

namespace {

// Sends one key press per character, with key code 0 and the character as the event's text, which
// is what a line edit inserts. sendEvent delivers synchronously, so the event can live on the
// stack and the text is in place when the function returns.
void TypeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// Delivers only the press, without a release, which is enough for controls that react to the press
// itself. `at` is in the widget's own coordinates and is mapped to the screen for the event's
// global position.
void ClickAt(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Runs `action` on the modal dialog that is open when the event loop next runs.
template <class Dialog>
void OnNextModal(std::function<void(Dialog&)> action) {
    // Queue this before the call that opens the dialog: that call blocks in its own event loop,
    // which then fires the timer. The action is captured by value because this function has
    // returned by then. If the active modal widget is of another type, the assertion leaves the
    // lambda and the action is not run.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

// Stands for the object whose settings a page edits. Rows are bound to these fields and OK writes
// into them, so an Owner has to outlive its page; the tests declare it first for that reason.
struct Owner {
    TColor colour = RgbColor(255, 0, 0);
    QFont font{QStringLiteral("Liberation Sans"), 10};
    // Key B with Ctrl and Shift, and action index 1, which picks "= TOG" from kActions.
    HotkeySettings hotkey{uint16_t('B'), kHotkeyCtrl | kHotkeyShift, 1};
    int combo = 1, imageCombo = 1, spin = 12, dialogResult = 0;
    QString editCombo = QStringLiteral("COM2"), edit = QStringLiteral("Zähler"),
            file = QStringLiteral("daten.txt"), saveFile = QStringLiteral("log.csv"),
            low = QStringLiteral("0"), high = QStringLiteral("100"), sync = QStringLiteral("\"AB\" 13"),
            prefix = QStringLiteral("$02"), suffix = QStringLiteral("$03");
    QStringList memo{QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")};
    bool check = true;
    // A time of day as a fraction of a day: 0.5 is 12:00.
    double time = 0.5;
    TFormat format;
};

// The hotkey row is given the address of this list, so it lives at namespace scope, beyond the
// life of any page.
const QStringList kActions{QStringLiteral(" ---"), QStringLiteral("= TOG"), QStringLiteral("= ON")};

// One 16 by 16 picture per item of the image combo, in item order: green for index 0, blue for
// index 1.
PropImageList Swatches() {
    PropImageList list{16, 16, {}};
    for (QColor c : {QColor(Qt::darkGreen), QColor(Qt::darkBlue)}) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(c);
        list.Images << image;
    }
    return list;
}

// Answers OK at once without opening a window, so a row that holds it can be built without a real
// form.
class ModalFormStub final : public ModalForm {
public:
    void SetCaption(const QString&) override {}
    int ShowModal() override { return mrOk; }
};

// Adds 21 rows in two sections: a heading with seven rows below it, then a heading with twelve.
// The height sums in the tests depend on this list, so a row added here changes them. The page
// keeps references to `o` and a pointer to `form`, and both must outlive it.
void AddEveryKind(PropertyPage& page, Owner& o, ModalForm& form) {
    page.AddCaption(QStringLiteral("Darstellung"));
    page.AddColor(QStringLiteral("Farbe"), o.colour);
    page.AddFontName(QStringLiteral("Schriftart"), o.font);
    page.AddFontStyle(QStringLiteral("Schriftstil"), o.font);
    page.AddHotkey(QStringLiteral("Hotkey 1"), o.hotkey, &kActions);
    page.AddCombo(QStringLiteral("Typ"), o.combo, {QStringLiteral("Rund"), QStringLiteral("Eckig")}, 64);
    page.AddImageCombo(QStringLiteral("Bild"), o.imageCombo, {QStringLiteral("Grün"), QStringLiteral("Blau")},
                       80, Swatches());
    page.AddEditCombo(QStringLiteral("Port"), o.editCombo, {QStringLiteral("COM1"), QStringLiteral("COM2")},
                      64);
    page.AddCaption(QStringLiteral("Werte"));
    page.AddEdit(QStringLiteral("Name"), o.edit, 20, 64);
    page.AddMemo(QStringLiteral("Text"), o.memo, 120, 40);
    page.AddCheck(QStringLiteral("Aktiv"), o.check);
    page.AddFile(QStringLiteral("Datei"), o.file, 255, 120, QStringLiteral("Text (*.txt)|*.txt"),
                 QStringLiteral("txt"));
    page.AddSaveFile(QStringLiteral("Protokoll"), o.saveFile, 255, 120, QStringLiteral("CSV|*.csv"),
                     QStringLiteral("csv"));
    page.AddSpin(QStringLiteral("Stellen"), o.spin, 1, 99, 64);
    page.AddRange(QStringLiteral("Bereich"), o.low, o.high, 0);
    page.AddDayTime(QStringLiteral("Uhrzeit"), o.time);
    page.AddFormat(QStringLiteral("Format"), o.format);
    page.AddSync(QStringLiteral("Synchronzeichen"), o.sync);
    page.AddDialog(QStringLiteral("Weitere"), o.dialogResult, &form);
    page.AddFrame(QStringLiteral("Rahmen"), o.prefix, o.suffix);
}

class PropertyDialog : public ::testing::Test {
protected:
    // Index 0 is German, the language most expected texts are written in. The table is built after
    // the index is set, and TearDown resets the index even when a failed assertion has ended the
    // test early.
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
    }
    void TearDown() override { LanguageIndex = 0; }
};

TEST_F(PropertyDialog, RendersOneRowOfEachKind) {
    Owner o;
    ModalFormStub form;
    PropertyPage page;
    // The carriage return becomes a space in the window title, which is checked below.
    page.Caption = QStringLiteral("Anzeige\rTZ1");
    AddEveryKind(page, o, form);
    TDefault_Dlg dlg;
    dlg.Open(page);
    dlg.show();
    // Lets the pending show, layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    const QString png =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("property_page.png"));
    // Pictures of the top and of the end of the page are left beside the test program for viewing.
    // Only the first is required to save, and it also serves the pixel checks below.
    ASSERT_TRUE(shot.save(png));
    dlg.Props->verticalScrollBar()->setValue(dlg.Props->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    dlg.grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("property_page_end.png")));
    // The pixel checks map widget positions into `shot`, which was taken unscrolled. Without going
    // back to the top, the mapped points would miss their rows by the scroll distance.
    dlg.Props->verticalScrollBar()->setValue(0);

    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Anzeige TZ1"));
    // 18 rows of 25, two headings of 16, a memo of 45 and an image row of 24: taller than 400.
    EXPECT_EQ(page.TotalHeight(), 17 * 25 + 2 * 16 + 45 + 24);
    // The rows add up to 425 + 32 + 45 + 24 = 526, which does not fit, so the height stops at 400
    // and the rows scroll in the 353 pixels above the button panel.
    EXPECT_EQ(dlg.height(), 400);
    // The extra 18 make room for the vertical scroll bar, so that it does not cover the rows and
    // force a horizontal one. A page that fits is exactly RowWidth wide, as the folding test
    // shows.
    EXPECT_EQ(dlg.width(), page.RowWidth() + 18);
    EXPECT_TRUE(dlg.Props->verticalScrollBar()->isVisible());
    EXPECT_FALSE(dlg.Props->horizontalScrollBar()->isVisible());
    EXPECT_EQ(dlg.Panel1->geometry(), QRect(0, 400 - 47, dlg.width(), 47));
    EXPECT_FALSE(dlg.PinBtn->isVisible());
    EXPECT_EQ(dlg.Button1->text(), QStringLiteral("&Abbrechen"));
    EXPECT_GE(page.NameWidth(), 100);

    // Pixels: the name column's background, the heading's, the colour button's colour.
    const TPropEditor* colour = dlg.EditorOf(*page.Find(QStringLiteral("Farbe")));
    // Three pixels inside the right edge of the name column and two below the top, to hit plain
    // background instead of the name's letters.
    const QPoint nameCorner = colour->mapTo(&dlg, QPoint(page.NameWidth() - 3, 2));
    EXPECT_EQ(shot.pixelColor(nameCorner), QColor(255, 255, 225));
    const QPoint buttonCentre = colour->ColorBtn->mapTo(&dlg, QPoint(8, 8));
    EXPECT_EQ(shot.pixelColor(buttonCentre), QColor(255, 0, 0));
    const TPropEditor* heading = dlg.EditorOf(*page.Rows().front());
    // A heading has no name column; its grey band starts at the left edge. The point (3, 8) lies
    // halfway down its 16 pixels.
    EXPECT_FALSE(heading->NamePanel->isVisible());
    EXPECT_EQ(shot.pixelColor(heading->mapTo(&dlg, QPoint(3, 8))), QColor(160, 160, 160));
    EXPECT_EQ(heading->height(), 16);

    // Geometry of the value controls and the "..." button.
    const TPropEditor* format = dlg.EditorOf(*page.Find(QStringLiteral("Format")));
    EXPECT_TRUE(format->ChangeBtn->isVisible());
    // QRect::right() is x + width - 1, hence the added 1: the button ends flush with the panel.
    EXPECT_EQ(format->ChangeBtn->geometry().right() + 1, format->PropPanel->width());
    EXPECT_EQ(format->ChangeBtn->width(), 20);
    EXPECT_EQ(format->InfoLabel->text(), QStringLiteral("Fliesskomma"));
    EXPECT_FALSE(colour->ChangeBtn->isVisible());
    const TPropEditor* range = dlg.EditorOf(*page.Find(QStringLiteral("Bereich")));
    EXPECT_EQ(range->HighEdit->geometry(), QRect(80, 1, 64, 20));
    const TPropEditor* memo = dlg.EditorOf(*page.Find(QStringLiteral("Text")));
    EXPECT_EQ(memo->height(), 45);
    EXPECT_EQ(memo->Memo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    const TPropEditor* hotkey = dlg.EditorOf(*page.Find(QStringLiteral("Hotkey 1")));
    // The combos show texts looked up from the bound values: key 'B' appears as " < B >" and
    // action 1 as the second entry of kActions.
    EXPECT_EQ(hotkey->KeyCombo->currentText(), QStringLiteral(" < B >"));
    EXPECT_TRUE(hotkey->ModifierBtns[0]->isChecked());   // Ctrl
    EXPECT_FALSE(hotkey->ModifierBtns[1]->isChecked());  // Alt
    EXPECT_EQ(hotkey->ActionCombo->currentText(), QStringLiteral("= TOG"));
    EXPECT_EQ(dlg.EditorOf(*page.Find(QStringLiteral("Rahmen")))->InfoLabel->text(),
              QStringLiteral("$02 // $03"));
    // The focus starts in the first row that has a control.
    EXPECT_EQ(QApplication::focusWidget(), colour->ColorBtn);

    // Closing destroys the row editors, so the editor pointers fetched above must not be used
    // after this line.
    dlg.Close(mrCancel);
    EXPECT_TRUE(dlg.Editors().empty());
}

TEST_F(PropertyDialog, OkWritesWhatWasEditedAndFoldingResizes) {
    Owner o;
    ModalFormStub form;
    PropertyPage page;
    AddEveryKind(page, o, form);
    TDefault_Dlg dlg;
    dlg.Open(page);
    dlg.show();

    // The text lands at the end of the existing one, giving "Zähler!", which shows that the cursor
    // starts behind the loaded text.
    TypeInto(dlg.EditorOf(*page.Find(QStringLiteral("Name")))->TextEdit, QStringLiteral("!"));
    dlg.EditorOf(*page.Find(QStringLiteral("Aktiv")))->Check->click();
    dlg.EditorOf(*page.Find(QStringLiteral("Stellen")))->Spin->setValue(42);
    dlg.EditorOf(*page.Find(QStringLiteral("Typ")))->Combo->setCurrentIndex(0);
    // Button 0 is bold. This row and the font name row share `o.font`, so writing one must keep
    // what the other wrote: bold has to survive OK although the font name was not touched.
    dlg.EditorOf(*page.Find(QStringLiteral("Schriftstil")))->StyleBtns[0]->click();
    dlg.EditorOf(*page.Find(QStringLiteral("Hotkey 1")))->ModifierBtns[2]->click();  // Shift off
    // Only the minutes change. The hour stays at the 12 taken from 0.5, so the result is 12:30, or
    // 45000 / 86400 of a day, about 0.5208.
    dlg.EditorOf(*page.Find(QStringLiteral("Uhrzeit")))->MinuteSpin->setValue(30);

    // Folding the second section hides its rows up to the end and shrinks the dialog.
    TCaptionProp& values = page.Get<TCaptionProp>(QStringLiteral("Werte"));
    TPropEditor* valuesEditor = dlg.EditorOf(values);
    // A press on the heading's panel toggles its section, and the same press again unfolds it.
    // Folding adds "..." to the heading's text.
    ClickAt(valuesEditor->PropPanel, QPoint(10, 5));
    EXPECT_EQ(valuesEditor->CaptionLabel->text(), QStringLiteral("Werte..."));
    EXPECT_FALSE(dlg.EditorOf(*page.Find(QStringLiteral("Name")))->isVisible());
    // What stays is the first heading (16), six plain rows (150), the image row (24), the folded
    // heading (16) and the button panel (47), together 253. That is below 400, so no scroll bar is
    // needed and the width loses its extra 18.
    EXPECT_EQ(dlg.height(), 16 + 25 * 6 + 24 + 16 + 47);
    EXPECT_EQ(dlg.width(), page.RowWidth());
    ClickAt(valuesEditor->PropPanel, QPoint(10, 5));
    EXPECT_EQ(dlg.height(), 400);
    // isVisible() is true only when all ancestors are visible too, so this check needs the dialog
    // to have been shown.
    EXPECT_TRUE(dlg.EditorOf(*page.Find(QStringLiteral("Name")))->isVisible());

    dlg.Close(mrOk);
    EXPECT_EQ(o.edit, QStringLiteral("Zähler!"));
    EXPECT_FALSE(o.check);
    EXPECT_EQ(o.spin, 42);
    EXPECT_EQ(o.combo, 0);
    EXPECT_TRUE(o.font.bold());
    EXPECT_EQ(o.hotkey.ShiftBits, kHotkeyCtrl);
    EXPECT_DOUBLE_EQ(o.time, (12 * 3600 + 30 * 60) / 86400.0);
    // Rows nobody touched are written back as well and must give the value they were loaded with,
    // without reordering or extra lines.
    EXPECT_EQ(o.editCombo, QStringLiteral("COM2"));
    EXPECT_EQ(o.memo, (QStringList{QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")}));
}

// An owner's change handler disables a dependent row: its controls and its grey label follow.
TEST_F(PropertyDialog, RowDisabledByItsOwnerHasAGreyLabel) {
    int choice = 0;
    QString host = QStringLiteral("127.0.0.1");
    PropertyPage page;
    TComboProp& type = page.AddCombo(QStringLiteral("Typ"), choice, {QStringLiteral("Client"), QStringLiteral("Server")}, 120);
    TEditProp& hostRow = page.AddEdit(QStringLiteral("Host"), host, 0, 120);
    // The handler reads the row's ItemIndex, so the combo's new choice has to be stored in the row
    // before OnChange is called. It sets only Enabled on the other row; the dialog has to carry
    // that over to the open editor.
    type.OnChange = [&](TProp&) { hostRow.Enabled = type.ItemIndex == 0; };
    TDefault_Dlg dlg;
    dlg.Open(page);
    TPropEditor* editor = dlg.EditorOf(hostRow);
    // The normal label colour is read from the palette, not fixed, so that the later check proves
    // enabling the row restores exactly what was there before.
    const QColor enabled = editor->NameLabel->palette().color(QPalette::WindowText);
    EXPECT_NE(enabled, QColor(0x80, 0x80, 0x80));
    dlg.EditorOf(type)->Combo->setCurrentIndex(1);
    EXPECT_FALSE(editor->TextEdit->isEnabled());
    EXPECT_EQ(editor->NameLabel->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    // Back to index 0, to check that disabling can be undone while the page stays open.
    dlg.EditorOf(type)->Combo->setCurrentIndex(0);
    EXPECT_TRUE(editor->TextEdit->isEnabled());
    EXPECT_EQ(editor->NameLabel->palette().color(QPalette::WindowText), enabled);
    dlg.Close(mrCancel);
}

TEST_F(PropertyDialog, FormatRowWritesAtItsOwnOkEvenWhenThePageIsCancelled) {
    Owner o;
    bool flag = false;
    PropertyPage page;
    page.Caption = QStringLiteral("Anzeige");
    page.AddCheck(QStringLiteral("Aktiv"), flag);
    page.AddFormat(QStringLiteral("Zahlenformat"), o.format);
    TDefault_Dlg dlg;
    QString formatCaption;
    // Runs inside the page's own modal loop, started by ShowModal below. The references captured
    // here stay valid because this test is blocked in that call meanwhile.
    QTimer::singleShot(0, [&] {
        dlg.EditorOf(*page.Find(QStringLiteral("Aktiv")))->Check->click();
        // Queued before the click on "...", because the click opens the format dialog and returns
        // only once that is closed. Two modal loops are then nested, and the format dialog is the
        // active one.
        OnNextModal<TFormatDlg>([&](TFormatDlg& f) {
            formatCaption = f.windowTitle();
            f.FixedBtn->click();
            f.VK->setValue(2);
            f.NK->setValue(1);
            f.cbPlus->click();
            // With two digits before the comma, one after it and the plus sign on, the examples
            // run from "-00,1" to "+99,9".
            EXPECT_EQ(f.von->text(), QStringLiteral("-00,1"));
            EXPECT_EQ(f.bis->text(), QStringLiteral("+99,9"));
            f.OKBtn->click();
        });
        dlg.EditorOf(*page.Find(QStringLiteral("Zahlenformat")))->ChangeBtn->click();
        // Back in the page, which is still open: the row's text already names the format accepted
        // in the inner dialog.
        EXPECT_EQ(dlg.EditorOf(*page.Find(QStringLiteral("Zahlenformat")))->InfoLabel->text(),
                  QStringLiteral("Fest"));
        dlg.Button1->click();
    });
    EXPECT_EQ(dlg.ShowModal(page), mrCancel);
    EXPECT_EQ(formatCaption, QStringLiteral("Zahlenformat"));
    // The tick was set before Cancel and is dropped, while the format accepted in its own dialog
    // stays. Undoing a page therefore does not undo its format rows.
    EXPECT_FALSE(flag);
    EXPECT_EQ(o.format.Flags, fmt::kFixed);
    EXPECT_EQ(o.format.Digits, 2);
    EXPECT_EQ(o.format.Decimals, 1);
    EXPECT_TRUE(o.format.PlusSign);
    EXPECT_TRUE(dlg.Editors().empty());

    // The shared dialog is used again for the next page, and OK writes back.
    PropertyPage second;
    second.AddCheck(QStringLiteral("Aktiv"), flag);
    second.PinButton = true;
    QString pinCaption;
    // The opener receives the page's caption. It holds a reference to a local variable, so it is
    // removed again below, before that variable goes out of scope.
    SetPinPortDialogOpener([&](const QString& c) { pinCaption = c; });
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dlg.PinBtn->isVisible());
        dlg.PinBtn->click();
        dlg.EditorOf(*second.Rows().front())->Check->click();
        dlg.OKBtn->click();
    });
    // Set after the timer is queued but before ShowModal, which is early enough because the timer
    // cannot fire until the event loop runs.
    second.Caption = QStringLiteral("Karte");
    EXPECT_EQ(dlg.ShowModal(second), mrOk);
    SetPinPortDialogOpener(nullptr);
    EXPECT_TRUE(flag);
    EXPECT_EQ(pinCaption, QStringLiteral("Karte"));
    EXPECT_FALSE(dlg.PinBtn->isVisible());
}

TEST_F(PropertyDialog, ALongHeadingWrapsInsteadOfWideningTheDialog) {
    // A driver's message as a heading: lines of its own, the last far longer than a screen row
    // of a narrow dialog.
    const QString message = QStringLiteral(
        "Für dieses Gerät ist der Treiber des Herstellers erforderlich.\r"
        "Installieren Sie die Software des Geräteherstellers\r"
        "Die Bibliothek libk8055.so wurde weder im Programmordner /opt/zenvarit/programm/ noch über die "
        "Bibliothekssuche des Systems gefunden.");
    int address = 0;
    PropertyPage page;
    page.AddCaption(message);
    page.AddSpin(QStringLiteral("Adresse [0..3]"), address, 0, 3, 64);
    TDefault_Dlg dlg;
    dlg.Open(page);
    dlg.show();
    EXPECT_LE(dlg.width(), 600);
    const TPropEditor* heading = dlg.EditorOf(page.Get<TCaptionProp>(message));
    // Wrapping may put breaks anywhere between words, so both texts are compared with each run of
    // white space reduced to one space.
    const QLabel* label = heading->CaptionLabel;
    // Every word is shown, and the label is as large as its lines.
    EXPECT_EQ(label->text().simplified(), QString(message).replace(u'\r', u' ').simplified());
    // The two carriage returns give two breaks; a third shows that the long last line was wrapped.
    EXPECT_GE(label->text().count(u'\n'), 3);
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->sizeHint().height(), label->height());
    EXPECT_EQ(heading->height(), label->height());
    // The following row has to start below the heading's real height, not below the 16 pixels of a
    // one-line heading.
    EXPECT_GE(dlg.EditorOf(*page.Find(QStringLiteral("Adresse [0..3]")))->y(), heading->height());
    dlg.Close(mrCancel);
}

namespace {

// The rows of `image` that hold anything but its background (the colour at its top left).
std::pair<int, int> InkRows(const QImage& image) {
    // Needs an image of at least one pixel whose top left corner is free of ink. Returns {-1, -1}
    // when everything has the background colour. The inner loop stops at the first differing
    // pixel, since one is enough to count the row.
    const QRgb background = image.pixel(0, 0);
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// `label`'s text is drawn whole: the label is as high as the ink of an accented capital in its
// font, and its ink reaches as high and as low as the same text drawn without bounds.
void ExpectDrawnWhole(QLabel& label) {
    const QFontMetrics metrics(label.font());
    EXPECT_GE(label.height(), metrics.boundingRect(QStringLiteral("Ü")).height())
        << label.font().toString().toStdString();
    // Four line heights with the baseline at the second leave space above and below the text, so
    // nothing can be clipped in this reference picture.
    QImage free(label.width(), 4 * metrics.height(), QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        // The block ends the painter before the image is read.
        QPainter p(&free);
        p.setFont(label.font());
        p.setPen(Qt::black);
        p.drawText(QPoint(2, 2 * metrics.height()), label.text());
    }
    const auto [freeTop, freeBottom] = InkRows(free);
    const auto [top, bottom] = InkRows(label.grab().toImage());
    // A top of -1 means the label drew nothing, and the comparisons below would have no meaning.
    ASSERT_GE(top, 0);
    // Nothing touches the label's edges, and the ink is as high as drawn without bounds.
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, label.height() - 1);
    // Only the height of the ink is compared, since the text sits at different positions in the
    // two pictures.
    EXPECT_EQ(bottom - top, freeBottom - freeTop) << label.font().toString().toStdString();
}

}  // namespace

TEST_F(PropertyDialog, AccentsAboveCapitalsAreDrawnWholeWhereverTheHeadingIsShown) {
    // The table's heading row in the dialog's own font and in larger ones, where a row of fixed
    // height cut the dots of the "Ü" off.
    for (int pixels : {0, 16, 24}) {
        // The value 0 keeps the dialog's own font. Larger fonts are set before Open, so that the
        // rows are built and measured with them.
        SCOPED_TRACE(pixels);
        int address = 0;
        PropertyPage page;
        page.AddCaption(QStringLiteral("Überschrift"));
        page.AddSpin(QStringLiteral("Spalte 1"), address, 0, 3, 64);
        TDefault_Dlg dlg;
        if (pixels > 0) {
            QFont font = dlg.font();
            font.setPixelSize(pixels);
            dlg.setFont(font);
        }
        dlg.Open(page);
        dlg.show();
        TPropEditor* heading = dlg.EditorOf(page.Get<TCaptionProp>(QStringLiteral("Überschrift")));
        ExpectDrawnWhole(*heading->CaptionLabel);
        // The next row starts below the heading.
        EXPECT_GE(dlg.EditorOf(*page.Find(QStringLiteral("Spalte 1")))->y(),
                  heading->y() + heading->height());
        dlg.Close(mrCancel);
    }
    // The print labelling dialog's label above the headline.
    TprTextDlg text;
    text.show();
    ExpectDrawnWhole(*text.Label1);
}

TEST_F(PropertyDialog, EmptyPageIsAsHighAsTheButtonPanel) {
    PropertyPage page;
    TDefault_Dlg dlg;
    dlg.resize(260, 100);
    dlg.Open(page);
    // With no rows only the 47 pixels of the button panel remain. The width is not derived from an
    // empty page and keeps the 260 set before.
    EXPECT_EQ(dlg.height(), 47);
    EXPECT_EQ(dlg.width(), 260);
    dlg.Close(mrCancel);
}

TEST_F(PropertyDialog, LanguageTexts) {
    // The dialogs take their texts when they are constructed, so the index has to be set before
    // each one is created. Those built earlier keep their language.
    LanguageIndex = 1;
    TDefault_Dlg en;
    EXPECT_EQ(en.Button1->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(en.PinBtn->toolTip(), QStringLiteral("Pins connections..."));
    TFormatDlg formatEn;
    EXPECT_EQ(formatEn.FixedBtn->text(), QStringLiteral("&Fixed:"));
    EXPECT_EQ(formatEn.Zero->text(), QStringLiteral("Suppress leading zero"));
    EXPECT_EQ(formatEn.CancelBtn->text(), QStringLiteral("&Cancel"));
    TFrame_Dlg frame;
    frame.PrefixEdit->setText(QStringLiteral("$02"));
    frame.SuffixEdit->setText(QStringLiteral("13"));
    // The preview writes each byte as two hex digits around a placeholder for the data: "$02" is
    // hexadecimal and gives 02, "13" is decimal and gives 0D.
    EXPECT_EQ(frame.Preview->toPlainText(), QStringLiteral(" 02 <Data> 0D"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Frame parameters"));
    LanguageIndex = 2;
    TDefault_Dlg fr;
    EXPECT_EQ(fr.Button1->text(), QStringLiteral("&Annuler"));
    TFormatDlg formatFr;
    // The French format dialog has no text of its own for this button and shows the German one,
    // unlike the page dialog above.
    EXPECT_EQ(formatFr.CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(formatFr.FloatBtn->text(), QStringLiteral("F&lottante:"));
    TSync_Dlg sync;
    EXPECT_EQ(sync.Monitor->title(), QStringLiteral("Vue-préliminaire octets sync. [HEX]"));
    const QStringList lines = sync.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[6], QStringLiteral("- Texte entre parenthèses: \"Hello\""));
    LanguageIndex = 0;
    TSync_Dlg de;
    const QStringList deLines = de.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(deLines.size(), 11);
    EXPECT_EQ(deLines[3], QStringLiteral("Für die Definition der Synchronzeichenkette "));
    EXPECT_EQ(deLines[8], QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"));
}

// Every caption of the number-format dialog in each language: the English and French texts
// where the dialog has them, the German ones elsewhere.
TEST_F(PropertyDialog, FormatDialogCaptionsInEachLanguage) {
    // Builds a fresh dialog on each call so that it picks up the current language. The labels
    // `von` and `bis` are left out because they show computed examples, not captions. Sorting
    // makes the result independent of the order of the child widgets, while repeated texts such as
    // "Digits" still count separately.
    const auto captions = [] {
        TFormatDlg dlg;
        QStringList out{dlg.windowTitle()};
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->title().isEmpty())
                out << box->title();
            else if (auto* label = qobject_cast<QLabel*>(w); label && w != dlg.von && w != dlg.bis)
                out << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                out << button->text();
        }
        out.sort();
        return out;
    };
    const struct {
        int language;
        QStringList expected;
    } cases[] = {
        {0,
         {"Format", "Datenrahmen", "Formatbeispiele", "Vorkomma", "Nachkomma", "Stellen", "Präfix", "Suffix",
          "Komma &fest:", "&Fliesskomma:", "&Hex:", "&Bin:", "&Exp:", "&Unformatiert/$String",
          "führende &Nullen unterdrücken", "&Pluszeichen anzeigen", "&OK", "&Abbrechen"}},
        {1,
         {"Format", "Data frame", "Format examples", "Digits", "Digits", "Digits", "Präfix", "Suffix",
          "&Fixed:", "F&loat:", "&Hex:", "&Bin:", "&Exp:", "&Unformated/$String", "Suppress leading zero",
          "Add ´+´ to positive values", "&OK", "&Cancel"}},
        {2,
         {"Format", "Trame", "Exemples de format", "Digits", "Digits", "Digits", "Préfixe", "Suffixe",
          "&Fixe:", "F&lottante:", "&Hex:", "&Bin:", "&Exp:", "&Unformated/$String",
          "Suppression zéro d´entête", "Ajouter ´+´ aux valeurs positives", "&OK", "&Abbrechen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageIndex = c.language;
        QStringList expected = c.expected;
        expected.sort();
        // Joined into one string so that a failure prints both complete lists.
        EXPECT_EQ(captions().join(u'|').toStdString(), expected.join(u'|').toStdString());
    }
    LanguageIndex = 0;
}

TEST_F(PropertyDialog, SequenceDialogsPreviewAndLimit) {
    TSync_Dlg sync;
    sync.SynchronEdit->setText(QStringLiteral("\"AB\" 13"));
    // Text in quotes gives its character codes, 41 and 42 for "AB", and the decimal 13 becomes 0D.
    EXPECT_EQ(sync.Preview->toPlainText(), QStringLiteral(" 41 42 0D"));
    EXPECT_EQ(sync.SynchronEdit->maxLength(), 200);
    TFrame_Dlg frame;
    EXPECT_EQ(frame.Preview->toPlainText(), QStringLiteral(" <Wert>"));
    EXPECT_EQ(frame.SuffixEdit->maxLength(), 200);
}

TEST_F(PropertyDialog, ByteSequenceTableGridPreviewAndResult) {
    TByte_Dlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Bytefolgen definieren"));
    // One heading row and 256 rows for the byte values, so row n belongs to byte n - 1: row 1 is
    // $00 and row 256 is $FF.
    ASSERT_EQ(dlg.Grid->rowCount(), 257);
    ASSERT_EQ(dlg.Grid->columnCount(), 2);
    EXPECT_EQ(dlg.Grid->item(0, 0)->text(), QStringLiteral(" Nr."));
    EXPECT_EQ(dlg.Grid->item(1, 0)->text(), QStringLiteral(" $00"));
    EXPECT_EQ(dlg.Grid->item(256, 0)->text(), QStringLiteral(" $FF"));
    EXPECT_FALSE(dlg.Grid->item(5, 0)->flags() & Qt::ItemIsEditable) << "the labels are fixed";
    EXPECT_TRUE(dlg.Grid->item(5, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(dlg.Memo1->toPlainText().startsWith(QStringLiteral("Sie können 256 Bytefolgen definieren.")));
    EXPECT_TRUE(dlg.Memo1->toPlainText().endsWith(QStringLiteral("Trennen Sie Werte mit Leerzeichen.")));

    // Same layout as the grid: entry 0 is the column's heading and entry 4 belongs to byte $03.
    QStringList column(257);
    column[0] = QStringLiteral(" Definition");
    column[4] = QStringLiteral("\"AB\" $0D");
    dlg.Load(column);
    EXPECT_EQ(dlg.Grid->item(0, 1)->text(), QStringLiteral(" Definition"));
    dlg.Grid->setCurrentCell(4, 1);
    EXPECT_EQ(dlg.Preview->toPlainText(), QStringLiteral(" 41 42 0D"));
    // Editing the current cell refreshes the preview at once, without choosing the cell again.
    dlg.Grid->item(4, 1)->setText(QStringLiteral("1 2"));
    EXPECT_EQ(dlg.Preview->toPlainText(), QStringLiteral(" 01 02"));
    column[4] = QStringLiteral("1 2");
    // Cells left alone come back as empty texts, which compare equal to the null strings of the
    // list that was loaded.
    EXPECT_EQ(dlg.Column(), column);

    LanguageIndex = 1;
    TByte_Dlg en;
    EXPECT_EQ(en.windowTitle(), QStringLiteral("Byte sequences"));
    EXPECT_EQ(en.Monitor->title(), QStringLiteral("Preview [HEX]"));
    EXPECT_EQ(en.Button1->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(en.Memo1->toPlainText().startsWith(QStringLiteral("You may define 256 byte sequences. Format:")));
    LanguageIndex = 2;
    TByte_Dlg fr;
    EXPECT_EQ(fr.windowTitle(), QStringLiteral("Séquence d´octets"));
    EXPECT_EQ(fr.Monitor->title(), QStringLiteral("Pré-visualisation [HEX]"));
    EXPECT_TRUE(fr.Memo1->toPlainText().endsWith(QStringLiteral("Séparez les valeurs avec des espaces.")));
    LanguageIndex = 0;

    // The shared table dialog shows this window: OK takes the edits, Cancel none.
    InstallByteSequencesDialog(nullptr);
    TByteSequencesForm& shared = ByteSequencesDialog();
    shared.Column = QStringList(257);
    // Queued before ShowModal, which blocks until one of the buttons is clicked. Button2 is OK
    // here and Button1 is Cancel.
    OnNextModal<TByte_Dlg>([](TByte_Dlg& d) {
        d.Grid->item(256, 1)->setText(QStringLiteral("$FF"));
        d.Button2->click();
    });
    EXPECT_EQ(shared.ShowModal(), mrOk);
    EXPECT_EQ(shared.Column[256], QStringLiteral("$FF"));
    OnNextModal<TByte_Dlg>([](TByte_Dlg& d) {
        d.Grid->item(1, 1)->setText(QStringLiteral("7"));
        d.Button1->click();
    });
    EXPECT_EQ(shared.ShowModal(), mrCancel);
    // The "7" typed into row 1 is discarded on Cancel, so the shared column still holds its
    // earlier content.
    EXPECT_TRUE(shared.Column[1].isEmpty());
    // The editor hook is global and is cleared so that it does not reach into later tests.
    SetByteSequencesEditor(nullptr);
}

TEST_F(PropertyDialog, FormatDialogControls) {
    TFormatDlg dlg;
    TFormatDlgState state;
    // The format kind and the option to suppress zeros share one flags value. Choosing another
    // kind must replace only the kind, which the check of State() below confirms.
    state.Flags = fmt::kHexadecimal | fmt::kSuppressZeros;
    state.fStellen = 6;
    dlg.Load(state);
    EXPECT_TRUE(dlg.HexBtn->isChecked());
    EXPECT_TRUE(dlg.Zero->isChecked());
    // Hexadecimal uses a single digit count, so the counts before and after the comma and the plus
    // sign are disabled. Six digits give the largest example "FFFFFF".
    EXPECT_FALSE(dlg.VK->isEnabled());
    EXPECT_TRUE(dlg.fStellen->isEnabled());
    EXPECT_FALSE(dlg.cbPlus->isEnabled());
    EXPECT_EQ(dlg.bis->text(), QStringLiteral("FFFFFF"));
    dlg.UnformBtn->click();
    EXPECT_FALSE(dlg.fStellen->isEnabled());
    EXPECT_EQ(dlg.von->text(), QStringLiteral("\"String\""));
    dlg.PrefixEdit->setText(QStringLiteral("T="));
    dlg.SuffixEdit->setText(QStringLiteral(" s"));
    // Prefix and suffix are put around the example unchanged, including the leading space of " s".
    EXPECT_EQ(dlg.bis->text(), QStringLiteral("T=\"String\" s"));
    EXPECT_EQ(dlg.State().Flags, fmt::kUnformatted | fmt::kSuppressZeros);
    // QFontInfo reports the font really in use, where the label's font() would only repeat what
    // was requested.
    EXPECT_TRUE(QFontInfo(dlg.von->font()).fixedPitch());
}

TEST_F(PropertyDialog, OneSharedDialogAndOneOfTheirOwnPerInterface) {
    // On the heap because the test deletes it halfway to see what becomes of the shared dialog.
    auto* mainWindow = new QWidget;
    InstallPropertyDialogs(mainWindow);
    auto* shared = dynamic_cast<TDefault_Dlg*>(&SharedPropertyDialog());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(&SharedPropertyDialog(), shared);
    // Owned by the caller and separate from the shared dialog, so it outlasts the deletion of the
    // main window.
    const std::unique_ptr<PageHost> own = CreatePropertyDialog();
    EXPECT_NE(dynamic_cast<TDefault_Dlg*>(own.get()), nullptr);
    EXPECT_NE(own.get(), static_cast<PageHost*>(shared));
    delete mainWindow;  // the shared dialog goes with the main window
    // The call still returns a host after the deletion, but no longer one of this dialog type, so
    // callers get no dangling reference.
    EXPECT_EQ(dynamic_cast<TDefault_Dlg*>(&SharedPropertyDialog()), nullptr);
    // These two hooks are global as well and are cleared for the tests that follow.
    SetColourChooser(nullptr);
    SetPropertyDialogFactory(nullptr);
}

TEST(ScrollBoxEx, ZoomModeTurnsStepsIntoZoomRequests) {
    TScrollBoxEx box;
    box.resize(100, 100);
    auto* content = new QWidget;
    // Taller than the box, so there is something to scroll vertically, and narrower than it, so
    // horizontal scrolling does not come into play. The box takes ownership of the widget.
    content->resize(80, 1000);
    box.setWidget(content);
    box.show();
    // The scroll bar gets its range only when the layout has run; before that a step could not
    // move it.
    QCoreApplication::processEvents();
    QScrollBar* bar = box.verticalScrollBar();

    int ups = 0, downs = 0;
    std::vector<int> codes;
    box.OnZoomUp = [&](TScrollBoxEx&) { ++ups; };
    box.OnZoomDown = [&](TScrollBoxEx&) { ++downs; };
    box.OnScroll = [&](TScrollBoxEx&, int code, bool horz) {
        EXPECT_FALSE(horz);
        codes.push_back(code);
    };

    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
    // One page step is reported exactly once, as PageDown.
    EXPECT_EQ(codes, std::vector<int>{TScrollBoxEx::PageDown});

    // In this mode a step in either direction, by line or by page, leaves the position alone and
    // calls a zoom handler instead: down for a forward step, up for a backward one. OnScroll stays
    // silent, so `codes` keeps its single entry.
    box.WillsteZoom = true;
    const int before = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(codes.size(), 1u);

    bool asked = false;
    int received = 0;
    // Tab normally moves the focus. The box first asks whether the key is wanted, and with
    // `wanted` set to true it passes the key on to OnKeyDown.
    box.OnWantSpecialKey = [&](TScrollBoxEx&, int key, bool& wanted) {
        asked = key == Qt::Key_Tab;
        wanted = true;
    };
    box.OnKeyDown = [&](TScrollBoxEx&, QKeyEvent& e) { received = e.key(); };
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &tab);
    EXPECT_TRUE(asked);
    EXPECT_EQ(received, int(Qt::Key_Tab));
}

}  // namespace
