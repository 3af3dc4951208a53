// The switch's own dialog, run without a modal loop and once in its own: what it shows of the
// element, what OK gives back, the lamp lists, the rotation, the user pictures and the hotkeys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "frontpanel/GradientButton.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/SwitchDialog.h"

namespace {

class SwitchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        // The table is built once per test. TextsFollowTheLanguage later changes only the index,
        // so the one table has to serve all the languages.
        BuildTranslationTable();
        // Pages opened through the shared property dialog, such as the hotkey page, go to the
        // scripted host and wait for no user.
        SetSharedPropertyDialog(&host);
    }
    void TearDown() override {
        // The runner is static and its script may refer to locals of the finished test, so it must
        // not stay behind. An empty runner also lets a test use the dialog's real modal loop.
        TSchalterDlg::SetModalRunner({});
        // The host is a member and goes with the fixture, so the shared pointer is cleared while
        // the host still exists.
        SetSharedPropertyDialog(nullptr);
    }
    // Opens the element's dialog; `script` plays the user and answers mrOk or mrCancel.
    int Show(TSchalter& element, std::function<int(TSchalterDlg&)> script) {
        // The script stays installed after the dialog has closed, until the next Show or TearDown
        // replaces it.
        TSchalterDlg::SetModalRunner(std::move(script));
        return element.ShowProperties();
    }

    ScriptedHost host;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SwitchDialogTest, LampAnglesAndShapesMapToTheirListEntries) {
    const struct {
        int angle;
        int index;
    } angles[] = {{0, 0}, {900, 1}, {1800, 2}, {2700, 3}, {-900, 3}, {450, -1}, {3600, -1}};
    // The index counts steps of 900: 1800 gives 2, and -900 counts backwards to 3. 450 lies
    // between two entries and 3600 is not folded back to 0, so both leave the list without a
    // choice (-1).
    for (const auto& a : angles) {
        TSchalter s;
        s.Lamp.Angle = a.angle;
        TSchalterDlg dlg;
        dlg.LoadFrom(s);
        EXPECT_EQ(dlg.cb_Angle->currentIndex(), a.index) << a.angle;
    }
    // The list reads Rechteck, Kreis, Halbkreis, Dreieck, Trapez, Raute.
    const TIALedClass shapes[] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};
    // The mapping is checked in both directions, because loading looks up an index for the shape
    // and OK looks up a shape for the index. Both must follow the order of the list.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TSchalterDlg::ShapeOfListIndex(i), shapes[i]);
        EXPECT_EQ(TSchalterDlg::ListIndexOfShape(shapes[i]), i);
    }
}

TEST_F(SwitchDialogTest, OkGivesTheLampLookAndTheDefaultState) {
    TSchalter s;
    s.RuntimeAdjustable = true;
    EXPECT_EQ(Show(s,
                   [](TSchalterDlg& d) {
                       // The preview timer runs for every look but the button.
                       EXPECT_TRUE(d.PreviewTimer->isActive());
                       // isHidden tells whether the box itself was hidden, which works although
                       // the dialog is not on screen here. The flag behind the hidden box must
                       // survive OK, as the last check of the first part shows.
                       EXPECT_TRUE(d.cb_RuntimeAdjustable->isHidden());
                       d.SetLook(lookButton);
                       EXPECT_FALSE(d.PreviewTimer->isActive());
                       d.SetLook(lookLamp);
                       EXPECT_TRUE(d.PreviewTimer->isActive());
                       // Entry 2 is the half circle and entry 3 of the angles is 2700; both come
                       // back from the element after OK.
                       d.cb_Shape->setCurrentIndex(2);
                       d.cb_Angle->setCurrentIndex(3);
                       d.se_Border->setValue(5);
                       d.rb_On->setChecked(true);
                       d.ed_Hint->setText(QStringLiteral("Pumpe"));
                       return mrOk;
                   }),
              mrOk);
    EXPECT_EQ(s.Look, lookLamp);
    EXPECT_EQ(s.Lamp.LedClass, ialcHalfCircle);
    EXPECT_EQ(s.Lamp.Angle, 2700);
    EXPECT_EQ(s.Lamp.OuterBorderDepth, 5);
    EXPECT_TRUE(s.DefaultState);
    // The default state does not wait for the next start: the switch is turned on at once and its
    // lamp is lit.
    EXPECT_TRUE(s.Eingeschaltet());
    EXPECT_TRUE(s.Lamp.LedOn);
    EXPECT_EQ(s.Hint, QStringLiteral("Pumpe"));
    EXPECT_TRUE(s.RuntimeAdjustable);

    // Cancel changes nothing.
    EXPECT_EQ(Show(s,
                   [](TSchalterDlg& d) {
                       // Both edits differ from what the element has by now, so either would show
                       // if Cancel let it through.
                       d.SetLook(lookPicture);
                       d.rb_Off->setChecked(true);
                       return mrCancel;
                   }),
              mrCancel);
    EXPECT_EQ(s.Look, lookLamp);
    EXPECT_TRUE(s.DefaultState);
}

TEST_F(SwitchDialogTest, PictureLookTakesTypeColourAndTurn) {
    TSchalter s;
    Show(s, [](TSchalterDlg& d) {
        // The list index is the enum value itself, for the type here and for the colour further
        // down.
        EXPECT_EQ(d.cb_Typ->currentIndex(), Kippschalter2);
        // The rotate buttons wrap both ways.
        d.RotateLeft();
        // A new switch has rotation 0, so one turn to the left wraps to 3.
        EXPECT_EQ(d.Rotation, 3);
        d.RotateRight();
        EXPECT_EQ(d.Rotation, 0);
        // Four turns to the right make a full circle and end at 0 again; the single turn after
        // that leaves the 1 that OK hands over.
        d.RotateRight();
        d.RotateRight();
        d.RotateRight();
        d.RotateRight();
        EXPECT_EQ(d.Rotation, 0);
        d.RotateRight();
        d.cb_Farbe->setCurrentIndex(rot);
        // The preview alternates between off and on.
        const QImage first = d.PicturePreview->grab().toImage();
        // The tick is called directly, so the test does not depend on the timer's pace.
        d.PreviewTick();
        EXPECT_NE(d.PicturePreview->grab().toImage(), first);
        return mrOk;
    });
    EXPECT_EQ(s.Farbe(), rot);
    EXPECT_EQ(s.Rotation, 1);
    // The built-in lever picture is 27 × 40; a quarter turn makes it 40 × 27, and the element is 6
    // pixels larger each way.
    EXPECT_EQ(s.size(), QSize(46, 33));
}

TEST_F(SwitchDialogTest, ButtonLookTakesTextColoursDirectionAndFont) {
    TSchalter s;
    Show(s, [](TSchalterDlg& d) {
        d.SetLook(lookButton);
        d.ed_Text->setText(QStringLiteral("Start"));
        // The preview follows the text while it is being edited, before OK.
        EXPECT_EQ(d.PreviewButton->Caption(), QStringLiteral("Start"));
        // The list positions stand for enum values: direction 1 is the vertical gradient, text
        // effect 2 the inset text.
        d.cb_Direction->setCurrentIndex(1);
        d.cb_TextEffect->setCurrentIndex(2);
        d.StyleBtns[0]->setChecked(true);
        // The one colour box feeds two properties, the start of the gradient and the highlight of
        // the text, as the checks after OK show.
        d.ColourBox1->SetColour(0x0000FF);
        return mrOk;
    });
    EXPECT_EQ(s.Look, lookButton);
    // The switch itself is never shown, so isVisible would be false here in any case. isVisibleTo
    // asks whether the button would appear along with its parent.
    EXPECT_TRUE(s.Button()->isVisibleTo(&s));
    EXPECT_EQ(s.Button()->Caption(), QStringLiteral("Start"));
    EXPECT_EQ(s.Button()->GradientStyle(), gsVertical);
    EXPECT_EQ(s.Button()->TextStyle(), tsInset);
    EXPECT_EQ(s.Button()->BeginColor(), 0x0000FFu);
    EXPECT_EQ(s.Button()->TxtHiliteClr(), 0x0000FFu);
    EXPECT_EQ(s.ButtonFont.Style, fsBold);
}

TEST_F(SwitchDialogTest, RecordsFontNameSurvivesTheOtherFontControls) {
    // "Arial" is drawn with a stand-in face and "Nirgendwo" exists on no system: the list shows
    // some other face for each, which must not replace the record's name.
    for (const char* name : {"Arial", "Nirgendwo"}) {
        TSchalter s;
        s.ButtonFont.Name = QString::fromLatin1(name);
        Show(s, [](TSchalterDlg& d) {
            // The script leaves the font list alone and changes only style and size. The name must
            // therefore come from the element and not from the face the list happens to show.
            d.SetLook(lookButton);
            d.StyleBtns[1]->setChecked(true);
            d.cb_FontSize->setCurrentText(QStringLiteral("14"));
            return mrOk;
        });
        EXPECT_EQ(s.ButtonFont.Name, QString::fromLatin1(name));
        EXPECT_EQ(s.ButtonFont.Style, fsItalic);
        EXPECT_EQ(s.ButtonFont.Size(), 14);
    }
    // A font the user picks is taken.
    TSchalter s;
    Show(s, [](TSchalterDlg& d) {
        d.SetLook(lookButton);
        // Here the font list itself is changed, which is what lets its name replace the stored
        // one.
        d.cb_FontName->setCurrentFont(QFont(QStringLiteral("Liberation Serif")));
        return mrOk;
    });
    EXPECT_EQ(s.ButtonFont.Name, QStringLiteral("Liberation Serif"));
}

TEST_F(SwitchDialogTest, PictureFileDialogsAreTitledWithoutAccelerators) {
    TSchalter s;
    QStringList titles;
    Show(s, [&](TSchalterDlg& d) {
        d.SetLook(lookUserPicture);
        // An empty name stands for a file dialog the user left without choosing, so only the title
        // is recorded and no picture is loaded.
        d.ChooseFile = [&](const QString& title) {
            titles << title;
            return QString();
        };
        // false asks for the off picture and true for the on picture; the expected titles have the
        // same order.
        d.LoadUserPicture(false);
        d.LoadUserPicture(true);
        return mrCancel;
    });
    EXPECT_EQ(titles, QStringList({QStringLiteral("Bitmap für ausgeschalteten Zustand laden..."),
                                   QStringLiteral("Bitmap für eingeschalteten Zustand laden...")}));
    // A single & is dropped and a doubled one becomes a plain &. One at the very end marks no
    // letter and stays.
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {{"&Hotkeys...", "Hotkeys..."},
                 {"A&bbrechen", "Abbrechen"},
                 {"Rahmen && Hintergrund", "Rahmen & Hintergrund"},
                 {"Ende&", "Ende&"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(WithoutAccelerators(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
}

TEST_F(SwitchDialogTest, UserPicturesLoadTurnAndKeepTheirKey) {
    const QString good = dir.filePath(QStringLiteral("on.bmp"));
    // The sides differ, so a quarter turn can be seen from the size alone.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(0xFF112233);
    // The white pixel in the last corner differs from pixel (0, 0) and so has to stay opaque when
    // the fill colour becomes transparent.
    picture.setPixel(2, 1, 0xFFFFFFFF);
    ASSERT_TRUE(picture.save(good, "BMP"));
    const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
    {
        // The file closes at the end of this block, so its contents are on disk before the dialog
        // reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The data starts with the two letters of a real bitmap, but no header follows, so the
        // reader has to refuse the contents, not just the beginning.
        f.write("BM no picture");
    }
    TSchalter s;
    QStringList errors;
    Show(s, [&](TSchalterDlg& d) {
        d.SetLook(lookUserPicture);
        d.ShowError = [&](const QString& m) { errors << m; };
        // The box is ticked before loading, and a picture loaded afterwards takes the setting
        // over.
        d.cb_Transparent->setChecked(true);
        d.ChooseFile = [&](const QString&) { return good; };
        d.LoadUserPicture(true);
        EXPECT_EQ(d.OnPicture.Image.size(), QSize(3, 2));
        EXPECT_TRUE(d.OnPicture.Transparent);
        // Pixel (0, 0) gives the transparent colour.
        EXPECT_EQ(qAlpha(d.OnPicture.Shown().pixel(1, 0)), 0);
        EXPECT_EQ(qAlpha(d.OnPicture.Shown().pixel(2, 1)), 255);
        // A file the reader refuses is reported and the pictures stay.
        d.ChooseFile = [&](const QString&) { return bad; };
        d.LoadUserPicture(true);
        d.LoadUserPicture(false);
        // Both attempts are reported, one for each picture, and neither replaces what was there.
        EXPECT_EQ(errors.size(), 2);
        EXPECT_EQ(d.OnPicture.Image.size(), QSize(3, 2));
        // The off picture is still the one the element had: its built-in lever switch.
        EXPECT_EQ(d.OffPicture.Image.size(), QSize(27, 40));
        // One call turns both pictures, so the on and off states keep the same orientation: 3 × 2
        // becomes 2 × 3 and 27 × 40 becomes 40 × 27.
        d.TurnUserPictures(true);
        EXPECT_EQ(d.OnPicture.Image.size(), QSize(2, 3));
        EXPECT_EQ(d.OffPicture.Image.size(), QSize(40, 27));
        // Turning leaves an empty picture alone.
        d.OffPicture = {};
        d.TurnUserPictures(false);
        EXPECT_EQ(d.OnPicture.Image.size(), QSize(3, 2));
        EXPECT_TRUE(d.OffPicture.IsEmpty());
        return mrOk;
    });
    EXPECT_EQ(s.Look, lookUserPicture);
    EXPECT_EQ(s.OnPicture.Image.size(), QSize(3, 2));
    // The emptied picture is handed over as well: OK does not fall back to the picture the element
    // had before.
    EXPECT_TRUE(s.OffPicture.IsEmpty());
    EXPECT_TRUE(s.GetBisteTransparent());
    EXPECT_TRUE(s.OnPicture.Transparent);
}

// The dialog as the user has it, in its own modal loop: its OK button gives the element what was
// edited, its Cancel button nothing.
TEST_F(SwitchDialogTest, OkButtonOfTheShownDialogGivesWhatWasEdited) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        TSchalter s;
        s.Hint = QStringLiteral("Alt");
        bool shown = false;
        // ShowProperties blocks in its own event loop, so the user's part is queued beforehand and
        // runs once that loop handles events. No runner is set in this test, so the real loop is
        // used.
        QTimer::singleShot(0, [&shown, ok] {
            auto* dialog = qobject_cast<TSchalterDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = true;
            dialog->ed_Hint->setText(QStringLiteral("Pumpe"));
            dialog->SetLook(lookLamp);
            dialog->rb_On->setChecked(true);
            (ok ? dialog->OKBtn : dialog->CancelBtn)->click();
        });
        EXPECT_EQ(s.ShowProperties(), ok ? mrOk : mrCancel);
        // The checks inside the callback mean nothing if it never ran or found no dialog; this
        // flag proves that it got through.
        EXPECT_TRUE(shown);
        EXPECT_EQ(s.Hint, ok ? QStringLiteral("Pumpe") : QStringLiteral("Alt"));
        // A new switch has the picture look and is off by default, which is what has to remain
        // after Cancel.
        EXPECT_EQ(s.Look, ok ? lookLamp : lookPicture);
        EXPECT_EQ(s.DefaultState, ok);
    }
}

TEST_F(SwitchDialogTest, PushButtonHasNoDefaultChoice) {
    TSchalter s;
    s.SetTaster(true);
    // The state is set to on beforehand, so the test sees the dialog override it: off is shown as
    // chosen, and OK writes off back.
    s.DefaultState = true;
    Show(s, [](TSchalterDlg& d) {
        EXPECT_FALSE(d.gb_Default->isEnabled());
        // Disabling the group also disables the buttons inside it, so the choice cannot be
        // reached.
        EXPECT_FALSE(d.rb_On->isEnabled());
        EXPECT_TRUE(d.rb_Off->isChecked());
        return mrOk;
    });
    EXPECT_FALSE(s.DefaultState);
}

TEST_F(SwitchDialogTest, HotkeysEditedThroughTheirButtonSurviveCancel) {
    TSchalter s;
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Caption, QStringLiteral("Hotkeys"));
        EXPECT_EQ(page.Rows().size(), 10u);
        // The captions count from 1, so row 2 is "Hotkey 3". The cast is not checked at run time
        // and relies on this page's rows being hotkey rows.
        auto& row = static_cast<THotkeyProp&>(*page.Rows()[2]);
        EXPECT_EQ(row.Caption(), QStringLiteral("Hotkey 3"));
        EXPECT_EQ(row.ActionNames.value(1), QStringLiteral("= TOG"));
        // The row works with positions in its key list, so the key code is translated first; the
        // element stores the code again.
        row.SetKeyIndex(HotkeyKeyToIndex('B'));
        row.SetActionIndex(3);
        return mrOk;
    };
    EXPECT_EQ(Show(s,
                   [](TSchalterDlg& d) {
                       // The inner page is confirmed while the dialog around it is cancelled. The
                       // hotkeys go straight to the element when their page closes with OK, so the
                       // outer Cancel does not take them back.
                       d.EditHotkeys();
                       return mrCancel;
                   }),
              mrCancel);
    EXPECT_EQ(s.HotkeyList[2]->KeyCode, 'B');
    EXPECT_EQ(s.HotkeyList[2]->ActionIndex, 3);
}

TEST_F(SwitchDialogTest, TextsFollowTheLanguage) {
    const struct {
        uint8_t language;
        const char* caption;
        const char* cancel;
        const char* shape;
        const char* hotkeys;
    } cases[] = {
        {0, "Schalter / Taster", "A&bbrechen", "Halbkreis", "&Hotkeys..."},
        {1, "Switch / Push button", "&Cancel", "Semicircle", "&Hotkeys..."},
        {2, "Interrupteur / Bouton-poussoir", "&Annuler", "Demi-cercle", "&Raccourcis..."},
    };
    for (const auto& c : cases) {
        // The index has to be set before the dialog is built, since each language is tested on a
        // new dialog.
        LanguageIndex = c.language;
        TSchalterDlg d;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(d.CancelBtn->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(d.cb_Shape->itemText(2), QString::fromUtf8(c.shape));
        EXPECT_EQ(d.btn_Hotkeys->text(), QString::fromUtf8(c.hotkeys));
    }
    // The index is global, so it is put back to the value the other tests start with.
    LanguageIndex = 0;
}
