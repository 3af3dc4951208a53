/*
 * Drives a property page as a user would and checks what reaches the variables its rows are bound
 * to. AddAllRows binds rows to an Owner, a script given to the fixture's host edits them inside
 * ShowModal, and the script's return value decides whether the page writes back. Two write paths
 * are kept apart: ordinary rows hold their edits until the page is accepted, while the format,
 * sync, form and frame rows write as soon as their own dialog closes. The remaining tests check
 * layout sizes, heading wrap and section folding against numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/Format.h"
#include "core/services/props/Headings.h"
#include "core/services/props/ScriptedHost.h"

namespace {

// Ten pixels per character, bold or not: layout numbers that can be worked out by hand.
class FixedMeasurer final : public TextMeasurer {
public:
    int TextWidth(const QString& text, bool) const override { return int(text.size()) * 10; }
};

// Answers at once with a preset result, so a click on the dialog row finishes inside the test. It
// keeps the caption it was given, which shows that the row passes on its label.
class FakeForm final : public ModalForm {
public:
    int result = mrOk;
    QString caption;
    int shown = 0;
    void SetCaption(const QString& c) override { caption = c; }
    int ShowModal() override {
        ++shown;
        return result;
    }
};

// One variable of every kind a row binds to.
struct Owner {
    // The values given here differ from those EditEverything leaves behind, so a missed write and
    // an unwanted write both show. Rows write into these variables on accept, so the Owner has to
    // outlive the page's use.
    TColor colour = RgbColor(1, 2, 3);
    QFont font{QStringLiteral("Liberation Sans"), 10};
    HotkeySettings hotkey{uint16_t('A'), kHotkeyCtrl, 2};
    int combo = 1;
    int imageCombo = 0;
    QString editCombo = QStringLiteral("x");
    QString edit = QStringLiteral("old");
    QStringList memo{QStringLiteral("a"), QStringLiteral("b")};
    bool check = false;
    QString file = QStringLiteral("in.txt");
    QString saveFile = QStringLiteral("out.txt");
    int spin = 5;
    QString low = QStringLiteral("0"), high = QStringLiteral("10");
    double time = 2.25;  // a date with 06:00:00
    TFormat format;
    QString sync = QStringLiteral("13");
    int dialogResult = 0;
    QString prefix = QStringLiteral("$02"), suffix = QStringLiteral("$03");
};

// Index 2 is the Owner's starting action and index 1 the one EditEverything picks, so the list
// needs at least three entries.
const QStringList kActions{QStringLiteral(" ---"), QStringLiteral("= TOG"), QStringLiteral("= ON")};

// The labels double as lookup keys for Get and Find, so they must stay distinct and match the ones
// used in EditEverything and the tests.
void AddAllRows(PropertyPage& page, Owner& o, FakeForm& form) {
    page.AddCaption(QStringLiteral("Allgemein"));
    page.AddColor(QStringLiteral("Farbe"), o.colour);
    // This row and the next are bound to the same font: one carries family and size, the other the
    // style. On accept both sets of changes must survive in the one variable.
    page.AddFontName(QStringLiteral("Schrift"), o.font);
    page.AddFontStyle(QStringLiteral("Stil"), o.font);
    page.AddHotkey(QStringLiteral("Hotkey 1"), o.hotkey, &kActions);
    page.AddCombo(QStringLiteral("Typ"), o.combo,
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 64);
    page.AddImageCombo(QStringLiteral("Bild"), o.imageCombo, {QStringLiteral("i"), QStringLiteral("j")}, 64,
                       PropImageList{});
    page.AddEditCombo(QStringLiteral("Port"), o.editCombo, {QStringLiteral("x"), QStringLiteral("y")}, 64);
    page.AddCaption(QStringLiteral("Texte"));
    page.AddEdit(QStringLiteral("Name"), o.edit, 0, 64);
    page.AddMemo(QStringLiteral("Zeilen"), o.memo, 100, 40);
    page.AddCheck(QStringLiteral("Aktiv"), o.check);
    page.AddFile(QStringLiteral("Datei"), o.file, 255, 120, QStringLiteral("Text (*.txt)|*.txt"),
                 QStringLiteral("txt"));
    page.AddSaveFile(QStringLiteral("Ziel"), o.saveFile, 255, 120, QStringLiteral("Text (*.txt)|*.txt"),
                     QStringLiteral("txt"));
    // The limits 1 to 10 matter to RowsShowTheirValuesWhenAdded, which starts from 50 and expects
    // 10.
    page.AddSpin(QStringLiteral("Stellen"), o.spin, 1, 10, 64);
    page.AddRange(QStringLiteral("Bereich"), o.low, o.high, 0);
    page.AddDayTime(QStringLiteral("Zeit"), o.time);
    page.AddFormat(QStringLiteral("Format"), o.format);
    page.AddSync(QStringLiteral("Sync"), o.sync);
    page.AddDialog(QStringLiteral("Extra"), o.dialogResult, &form);
    page.AddFrame(QStringLiteral("Rahmen"), o.prefix, o.suffix);
}

// The user edits every row; the dialog-backed rows through their own dialogs, which close with OK.
void EditEverything(PropertyPage& page, ScriptedHost& host) {
    // The colour comes from the host's ColourAnswer, but the row only holds it until the page
    // closes with OK. It is therefore not one of the rows that write at once.
    page.Get<TColorProp>(QStringLiteral("Farbe")).Edit(host);
    page.Get<TFontNameProp>(QStringLiteral("Schrift")).SetFont(QStringLiteral("Liberation Mono"), 14);
    page.Get<TFontStyleProp>(QStringLiteral("Stil")).SetStyle(TFontStyleProp::Italic, true);
    auto& hotkey = page.Get<THotkeyProp>(QStringLiteral("Hotkey 1"));
    // Index 37 is the last entry of HotkeyKeyNames, "<SPC>", and is written back as key code 32.
    // The two modifier calls below turn Ctrl off and Shift on, leaving Shift alone.
    hotkey.SetKeyIndex(37);
    hotkey.SetModifier(kHotkeyCtrl, false);
    hotkey.SetModifier(kHotkeyShift, true);
    hotkey.SetActionIndex(1);
    page.Get<TComboProp>(QStringLiteral("Typ")).SetItemIndex(2);
    page.Get<TImageComboProp>(QStringLiteral("Bild")).SetItemIndex(1);
    page.Get<TEditComboProp>(QStringLiteral("Port")).SetText(QStringLiteral("typed"));
    page.Get<TEditProp>(QStringLiteral("Name")).SetText(QStringLiteral("new"));
    page.Get<TMemoProp>(QStringLiteral("Zeilen")).SetLines({QStringLiteral("c")});
    page.Get<TCheckProp>(QStringLiteral("Aktiv")).SetChecked(true);
    page.Get<TFileProp>(QStringLiteral("Datei")).SetFileName(QStringLiteral("/tmp/a.txt"));
    page.Get<TFileProp>(QStringLiteral("Ziel")).SetFileName(QStringLiteral("/tmp/b.txt"));
    page.Get<TSpinProp>(QStringLiteral("Stellen")).SetValue(7);
    page.Get<TRangeProp>(QStringLiteral("Bereich")).SetTexts(QStringLiteral("-5"), QStringLiteral("5"));
    page.Get<TDayTimeProp>(QStringLiteral("Zeit")).SetTime(13, 14, 15);
    // These four rows write to the owner during the click, before the page itself is closed.
    // Find's result is dereferenced, so the labels must exist on the page.
    for (const char* row : {"Format", "Sync", "Extra", "Rahmen"})
        host.Click(page, *page.Find(QString::fromLatin1(row)));
}

class PropertyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before any row is added, because rows take their info texts at that moment.
        BuildTranslationTable();
        host.ColourAnswer = RgbColor(200, 100, 50);
        // Plays the user in the format dialog: it fills in the dialog state and returns true for
        // OK. VK arrives in the format's Digits, NK in Decimals and Plus in PlusSign.
        host.FormatAnswer = [](TFormatDlgState& s) {
            s.ChooseKind(fmt::kFixed);
            s.VK = 2;
            s.NK = 1;
            s.Plus = true;
            return true;
        };
        host.SyncAnswer = QStringLiteral("\"AB\" 13");
        host.FrameAnswer = std::make_pair(QStringLiteral("$01"), QStringLiteral("$04"));
        // Neither the 0 that dialogResult starts with nor mrOk, so finding 7 there proves the
        // form's own result was stored.
        form.result = 7;
    }
    ScriptedHost host;
    FakeForm form;
    Owner o;
};

TEST_F(PropertyPageTest, OkWritesEveryRow) {
    PropertyPage page;
    AddAllRows(page, o, form);
    // The host runs the script while the page is open and returns its result from ShowModal. mrOk
    // makes the page write its rows back.
    host.Script = [](PropertyPage& p, ScriptedHost& h) {
        EditEverything(p, h);
        return mrOk;
    };
    EXPECT_EQ(host.ShowModal(page), mrOk);

    EXPECT_EQ(o.colour, RgbColor(200, 100, 50));
    EXPECT_EQ(o.font.family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(o.font.pointSize(), 14);
    EXPECT_TRUE(o.font.italic());
    EXPECT_FALSE(o.font.bold());
    EXPECT_EQ(o.hotkey.KeyCode, 32);
    EXPECT_EQ(o.hotkey.ShiftBits, kHotkeyShift);
    EXPECT_EQ(o.hotkey.ActionIndex, 1);
    EXPECT_EQ(o.combo, 2);
    EXPECT_EQ(o.imageCombo, 1);
    EXPECT_EQ(o.editCombo, QStringLiteral("typed"));
    EXPECT_EQ(o.edit, QStringLiteral("new"));
    EXPECT_EQ(o.memo, QStringList{QStringLiteral("c")});
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.file, QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(o.saveFile, QStringLiteral("/tmp/b.txt"));
    EXPECT_EQ(o.spin, 7);
    EXPECT_EQ(o.low, QStringLiteral("-5"));
    EXPECT_EQ(o.high, QStringLiteral("5"));
    // 13:14:15 is 46800 + 840 + 15 = 47655 seconds, about 0.5516 of a day. The whole-day part of
    // the starting 2.25 does not come back.
    EXPECT_DOUBLE_EQ(o.time, (13 * 3600 + 14 * 60 + 15) / 86400.0);  // the date is dropped
    EXPECT_EQ(o.format.Flags, fmt::kFixed);
    EXPECT_EQ(o.format.Digits, 2);
    EXPECT_EQ(o.format.Decimals, 1);
    EXPECT_TRUE(o.format.PlusSign);
    EXPECT_EQ(o.sync, QStringLiteral("\"AB\" 13"));
    EXPECT_EQ(o.dialogResult, 7);
    EXPECT_EQ(o.prefix, QStringLiteral("$01"));
    EXPECT_EQ(o.suffix, QStringLiteral("$04"));
    // The rows' own dialogs are captioned with the row's label.
    EXPECT_EQ(host.SubDialogCaptions,
              (QStringList{QStringLiteral("Format"), QStringLiteral("Sync"), QStringLiteral("Rahmen")}));
    // "Extra" opens a form supplied by the caller, so its caption goes to that form and does not
    // appear in the host's list above.
    EXPECT_EQ(form.caption, QStringLiteral("Extra"));
}

TEST_F(PropertyPageTest, CancelKeepsOnlyWhatTheRowsOwnDialogsWrote) {
    // A fresh Owner has the same defaults as the fixture's, which nothing has changed yet, so it
    // serves as the reference.
    const Owner before;
    PropertyPage page;
    AddAllRows(page, o, form);
    host.Script = [](PropertyPage& p, ScriptedHost& h) {
        EditEverything(p, h);
        // Checked while the page is still open: the info text follows as soon as a row's dialog
        // closes, without waiting for the page. The frame row joins prefix and suffix with " // ".
        EXPECT_EQ(p.Get<TInfoProp>(QStringLiteral("Format")).InfoText, QStringLiteral("Fest"));
        EXPECT_EQ(p.Get<TInfoProp>(QStringLiteral("Sync")).InfoText, QStringLiteral("\"AB\" 13"));
        EXPECT_EQ(p.Get<TInfoProp>(QStringLiteral("Rahmen")).InfoText, QStringLiteral("$01 // $04"));
        return mrCancel;
    };
    EXPECT_EQ(host.ShowModal(page), mrCancel);

    EXPECT_EQ(o.colour, before.colour);
    EXPECT_EQ(o.font, before.font);
    EXPECT_EQ(o.hotkey.KeyCode, before.hotkey.KeyCode);
    EXPECT_EQ(o.hotkey.ShiftBits, before.hotkey.ShiftBits);
    EXPECT_EQ(o.hotkey.ActionIndex, before.hotkey.ActionIndex);
    EXPECT_EQ(o.combo, before.combo);
    EXPECT_EQ(o.imageCombo, before.imageCombo);
    EXPECT_EQ(o.editCombo, before.editCombo);
    EXPECT_EQ(o.edit, before.edit);
    EXPECT_EQ(o.memo, before.memo);
    EXPECT_EQ(o.check, before.check);
    EXPECT_EQ(o.file, before.file);
    EXPECT_EQ(o.saveFile, before.saveFile);
    EXPECT_EQ(o.spin, before.spin);
    EXPECT_EQ(o.low, before.low);
    EXPECT_EQ(o.high, before.high);
    // Exact comparison is right here, since the variable must be untouched rather than recomputed
    // from hours, minutes and seconds.
    EXPECT_EQ(o.time, before.time);
    // Written when their own dialogs closed with OK; Cancel of the page does not undo that.
    EXPECT_EQ(o.format.Flags, fmt::kFixed);
    EXPECT_EQ(o.format.Digits, 2);
    EXPECT_EQ(o.sync, QStringLiteral("\"AB\" 13"));
    EXPECT_EQ(o.dialogResult, 7);
    EXPECT_EQ(o.prefix, QStringLiteral("$01"));
}

// Clearing an answer makes the host treat that dialog as cancelled. The page itself still closes
// with OK, so unchanged values can only come from the rows' dialogs, not from a cancelled page.
TEST_F(PropertyPageTest, CancelledRowDialogsWriteNothing) {
    host.ColourAnswer.reset();
    host.FormatAnswer = nullptr;
    host.SyncAnswer.reset();
    host.FrameAnswer.reset();
    form.result = mrCancel;
    PropertyPage page;
    AddAllRows(page, o, form);
    host.Script = [](PropertyPage& p, ScriptedHost& h) {
        for (const char* row : {"Farbe", "Format", "Sync", "Extra", "Rahmen"})
            h.Click(p, *p.Find(QString::fromLatin1(row)));
        return mrOk;
    };
    host.ShowModal(page);
    const Owner before;
    EXPECT_EQ(o.colour, before.colour);
    EXPECT_EQ(o.format.Flags, before.format.Flags);
    EXPECT_EQ(o.sync, before.sync);
    EXPECT_EQ(o.prefix, before.prefix);
    EXPECT_EQ(o.dialogResult, mrCancel);  // the dialog row stores any modal result
}

TEST_F(PropertyPageTest, RowsShowTheirValuesWhenAdded) {
    // Set only while the rows are added. The English texts expected below, after the switch back
    // to 0, show that a row fixes its info text when it is created. The index is global, so it
    // must be restored for later tests.
    LanguageIndex = 1;
    o.format.Flags = fmt::kHexadecimal;
    o.combo = 3;  // beyond the items: nothing selected
    o.spin = 50;
    // The fraction counts without its sign: 0.75 of a day is 18 hours, and the additional 0.4
    // seconds are too little to show as a second.
    o.time = -1.75 - 0.4 / 86400;  // 18:00:00.4 on a date before the epoch
    PropertyPage page;
    AddAllRows(page, o, form);
    LanguageIndex = 0;
    EXPECT_EQ(page.Get<TInfoProp>(QStringLiteral("Format")).InfoText, QStringLiteral("Hexadecimal"));
    EXPECT_EQ(page.Get<TInfoProp>(QStringLiteral("Extra")).InfoText, QStringLiteral("Edit..."));
    EXPECT_EQ(page.Get<TInfoProp>(QStringLiteral("Rahmen")).InfoText, QStringLiteral("$02 // $03"));
    EXPECT_EQ(page.Get<TInfoProp>(QStringLiteral("Sync")).InfoText, QStringLiteral("13"));
    EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Typ")).ItemIndex, -1);
    EXPECT_EQ(page.Get<TSpinProp>(QStringLiteral("Stellen")).Value, 10);
    auto& time = page.Get<TDayTimeProp>(QStringLiteral("Zeit"));
    EXPECT_EQ(time.Hour, 18);
    EXPECT_EQ(time.Minute, 0);
    EXPECT_EQ(time.Second, 0);
    auto& hotkey = page.Get<THotkeyProp>(QStringLiteral("Hotkey 1"));
    // Index 0 means no key, 1 to 10 are the digits and 11 is "A".
    EXPECT_EQ(hotkey.KeyIndex, 11);
    EXPECT_EQ(hotkey.ShiftBits, kHotkeyCtrl);
    EXPECT_EQ(hotkey.ActionIndex, 2);
    EXPECT_FALSE(page.Find(QStringLiteral("Farbe"))->HasChangeButton());
    EXPECT_TRUE(page.Find(QStringLiteral("Rahmen"))->HasChangeButton());

    // Writing back what was shown: nothing selected is -1, the spin's limit stays.
    page.Accept();
    EXPECT_EQ(o.combo, -1);
    EXPECT_EQ(o.spin, 10);
    // 18:00:00 is 64800 / 86400 = 0.75. Accepting writes what the row shows, so the sign, the day
    // and the 0.4 seconds are lost even though nobody edited the row.
    EXPECT_DOUBLE_EQ(o.time, 0.75);
}

TEST_F(PropertyPageTest, HotkeyRows) {
    // '7' lands on index 8, because index 0 is the entry for no key and '0' takes index 1.
    HotkeySettings plain{uint16_t('7'), kHotkeyAlt, 4};
    HotkeySettings none{uint16_t(112), 0, 0};  // a function key cannot be chosen
    PropertyPage page;
    auto& withoutActions = page.AddHotkey(QStringLiteral("Taste"), plain, nullptr);
    auto& functionKey = page.AddHotkey(QStringLiteral("F1"), none, &kActions);
    EXPECT_FALSE(withoutActions.HasActions());
    EXPECT_EQ(withoutActions.KeyIndex, 8);
    EXPECT_EQ(functionKey.KeyIndex, 0);
    EXPECT_EQ(HotkeyKeyNames().size(), 38);
    EXPECT_EQ(HotkeyKeyNames()[37], QStringLiteral("<SPC>"));
    EXPECT_EQ(HotkeyKeyNames()[11], QStringLiteral(" < A >"));
    withoutActions.SetKeyIndex(0);  // "Kein"
    page.Accept();
    EXPECT_EQ(plain.KeyCode, 0);
    // Choosing no key clears only the key code; the modifier bits stay as they were.
    EXPECT_EQ(plain.ShiftBits, kHotkeyAlt);
    EXPECT_EQ(plain.ActionIndex, 4);  // no action list shown: the action stays
    // A key missing from the list is shown as index 0, so accepting the page replaces 112 by 0
    // although the row was never touched.
    EXPECT_EQ(none.KeyCode, 0);
}

TEST_F(PropertyPageTest, ColumnAndDialogSizes) {
    const FixedMeasurer measure;
    PropertyPage empty;
    // The second argument is the dialog's current width. Without rows it is kept, but not below
    // 200, and the height is the 47 pixels that are added to the rows in the cases below.
    DialogFit fit = empty.Fit(measure, 333);
    EXPECT_EQ(fit.ClientHeight, 47);
    EXPECT_EQ(fit.ClientWidth, 333);  // the dialog keeps its width
    EXPECT_EQ(empty.Fit(measure, 150).ClientWidth, 200);

    QString text;
    PropertyPage small;
    small.AddEdit(QStringLiteral("A"), text, 0, 64);
    fit = small.Fit(measure, 500);
    EXPECT_EQ(small.NameWidth(), 100);
    // 100 for the name plus 64 + 8 for the control gives 172, which is raised to the minimum of
    // 200. With a row present the dialog takes this width and gives up the 500 passed in.
    EXPECT_EQ(small.RowWidth(), 200);
    EXPECT_EQ(fit.ClientWidth, 200);
    EXPECT_EQ(fit.ClientHeight, 25 + 47);
    EXPECT_FALSE(fit.Scrolls);

    PropertyPage wide;
    wide.AddEdit(QStringLiteral("ABCDEFGHIJKL"), text, 0, 200);  // 120 px label, controls to 204
    wide.AddCaption(QStringLiteral("Kurz"));
    wide.Fit(measure, 0);
    // 120 pixels of label plus 10 of spacing exceed the minimum of 100. The control column adds
    // 200 + 8, and the caption contributes 16 pixels of height instead of 25.
    EXPECT_EQ(wide.NameWidth(), 130);
    EXPECT_EQ(wide.RowWidth(), 130 + 208);
    EXPECT_EQ(wide.TotalHeight(), 25 + 16);

    PropertyPage headings;
    // 30 characters are 300 pixels, plus 4 makes 304 beside the unchanged name column of 100.
    headings.AddCaption(QString(30, u'x'));  // the heading's own width counts in the value column
    headings.Fit(measure, 0);
    EXPECT_EQ(headings.RowWidth(), 100 + 304);

    // Sized up front because the rows are bound to the elements; growing the vector later would
    // move them.
    std::vector<int> values(30);
    PropertyPage tall;
    for (int& v : values) tall.AddSpin(QStringLiteral("n"), v, 0, 9, 64);
    fit = tall.Fit(measure, 0);
    // 30 rows of 25 pixels are 750, so the height stops at 400 and the dialog scrolls. The extra
    // 18 pixels of width go with scrolling.
    EXPECT_EQ(fit.ClientHeight, 400);
    EXPECT_TRUE(fit.Scrolls);
    EXPECT_EQ(fit.ClientWidth, tall.RowWidth() + 18);
    EXPECT_EQ(tall.TotalHeight(), 750);
}

TEST_F(PropertyPageTest, LongHeadingsWrapToTheRow) {
    // Ten pixels a character: 400 pixels are 40 characters; a row of 100 + 404 pixels wraps at
    // 496, 49 characters.
    const FixedMeasurer measure;
    struct Case {
        QString heading;
        int rowWidth;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("Kurz"), 200, {"Kurz"}},
        // Its own breaks, CR, LF or both, set the width by the widest line.
        {QStringLiteral("Eins\r\nzwei\rdrei"), 200, {"Eins", "zwei", "drei"}},
        {QStringLiteral("Erste Zeile\n") + QString(60, u'a'), 504,
         {"Erste Zeile", QString(49, u'a'), QString(11, u'a')}},
        // Blanks break first; a blank run is one.
        {QString(30, u'x') + QStringLiteral("  ") + QString(30, u'y'), 504, {QString(30, u'x'), QString(30, u'y')}},
        {QString(40, u'z'), 100 + 404, {QString(40, u'z')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading.toStdString());
        PropertyPage page;
        TCaptionProp& heading = page.AddCaption(c.heading);
        QString edit;
        page.AddEdit(QStringLiteral("Name"), edit, 0, 64);
        page.Fit(measure, 0);
        EXPECT_EQ(page.RowWidth(), c.rowWidth);
        // Wraps again with the finished row width less 8, so the expected lines and the laid-out
        // height below are checked against the same limit. At 504 that leaves 496 pixels, hence 60
        // letters split into 49 and 11.
        EXPECT_EQ(headings::Wrap(c.heading, measure, page.RowWidth() - 8), c.lines);
        // A single line takes 16 pixels, several take 18 each: the three-line heading is 54 high.
        const int height = c.lines.size() == 1 ? 16 : 18 * int(c.lines.size());
        EXPECT_EQ(heading.Height, height);
        EXPECT_EQ(page.TotalHeight(), height + 25);
    }
}

// A row shows only if its owner wants it visible and its section is unfolded. The test changes the
// two conditions separately to prove that neither overwrites the other.
TEST_F(PropertyPageTest, SectionsFoldUpToTheNextCaption) {
    QString a, b, c, d;
    PropertyPage page;
    auto& first = page.AddCaption(QStringLiteral("Eins"));
    page.AddEdit(QStringLiteral("a"), a, 0, 64);
    auto& hidden = page.AddEdit(QStringLiteral("b"), b, 0, 64);
    auto& second = page.AddCaption(QStringLiteral("Zwei"));
    auto& inSecond = page.AddEdit(QStringLiteral("c"), c, 0, 64);
    page.AddEdit(QStringLiteral("d"), d, 0, 64);
    hidden.SetVisible(false);  // the owner hides a dependent row

    // A heading row: 16 pixels, or what the host's font needs for "Ü".
    const int cap = headings::RowHeight(1, FontMeasurer().LineHeight(true));
    int scrolledToTop = 0;
    host.Script = [&](PropertyPage& p, ScriptedHost& h) {
        p.OnScrollToTop = [&] { ++scrolledToTop; };
        // Two headings, one visible row of 25 in the first section, two in the second and the
        // fixed 47. The hidden row "b" takes no space.
        EXPECT_EQ(h.Fit.ClientHeight, cap + 25 + cap + 50 + 47);

        p.ToggleSection(first);
        EXPECT_EQ(first.Heading(), QStringLiteral("Eins..."));
        EXPECT_TRUE(first.Collapsed());
        EXPECT_FALSE(p.Find(QStringLiteral("a"))->Visible());
        EXPECT_TRUE(second.Visible());
        EXPECT_TRUE(inSecond.Visible());
        // With "a" folded away and "b" hidden, the second heading moves up directly beneath the
        // first.
        EXPECT_EQ(second.Top, cap);
        EXPECT_EQ(h.Fit.ClientHeight, cap + cap + 50 + 47);  // the dialog shrank
        EXPECT_EQ(scrolledToTop, 0);

        p.ToggleSection(first);
        EXPECT_EQ(first.Heading(), QStringLiteral("Eins"));
        EXPECT_TRUE(p.Find(QStringLiteral("a"))->Visible());
        EXPECT_FALSE(hidden.Visible());  // still the owner's choice
        EXPECT_EQ(h.Fit.ClientHeight, cap + 25 + cap + 50 + 47);

        p.ToggleSection(second);  // the last section scrolls back to the top
        EXPECT_EQ(scrolledToTop, 1);
        EXPECT_FALSE(inSecond.Visible());
        EXPECT_EQ(p.TotalHeight(), cap + 25 + cap);

        // An owner showing a row of a folded section does not unfold it.
        inSecond.SetVisible(true);
        EXPECT_FALSE(inSecond.Visible());
        return mrCancel;
    };
    host.ShowModal(page);
}

TEST_F(PropertyPageTest, DependentRowsAndCaption) {
    int mode = 0;
    QString detail;
    PropertyPage page;
    page.Caption = QStringLiteral("Zähler\rTZ1\rx");
    auto& combo =
        page.AddCombo(QStringLiteral("Modus"), mode, {QStringLiteral("a"), QStringLiteral("b")}, 64);
    auto& dependent = page.AddEdit(QStringLiteral("Detail"), detail, 0, 64);
    dependent.SetVisible(false);
    // SetItemIndex triggers this handler. The cast holds because the handler is attached to the
    // combo only. After the row's visibility changes, FitToRows brings the dialog from 25 + 47 to
    // 50 + 47.
    combo.OnChange = [&](TProp& row) {
        dependent.SetVisible(static_cast<TComboProp&>(row).ItemIndex == 1);
        page.FitToRows();
    };
    host.Script = [&](PropertyPage& p, ScriptedHost& h) {
        EXPECT_EQ(h.Fit.ClientHeight, 25 + 47);
        p.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(1);
        EXPECT_EQ(h.Fit.ClientHeight, 50 + 47);
        return mrOk;
    };
    EXPECT_EQ(host.ShowModal(page), mrOk);
    EXPECT_EQ(host.ShownCaption, QStringLiteral("Zähler TZ1\rx"));  // only the first break
    EXPECT_EQ(mode, 1);
}

TEST_F(PropertyPageTest, HostsBeforeTheProgramInstallsItsDialog) {
    bool flag = false;
    PropertyPage page;
    page.AddCheck(QStringLiteral("x"), flag);
    static_cast<TCheckProp&>(page.Last()).SetChecked(true);
    // With no dialog installed, both ways of getting a host report mrCancel, so the ticked row is
    // not written to the flag.
    EXPECT_EQ(SharedPropertyDialog().ShowModal(page), mrCancel);
    EXPECT_EQ(CreatePropertyDialog()->ShowModal(page), mrCancel);
    EXPECT_FALSE(flag);

    SetSharedPropertyDialog(&host);
    host.Script = [](PropertyPage&, ScriptedHost&) { return mrOk; };
    // The same page is shown again. Its row still holds the tick set before the cancelled
    // attempts, so OK now writes true without another edit.
    EXPECT_EQ(SharedPropertyDialog().ShowModal(page), mrOk);
    EXPECT_TRUE(flag);
    // The host is a member of the fixture and ends with this test, so the global pointer to it has
    // to be withdrawn.
    SetSharedPropertyDialog(nullptr);
}

}  // namespace
