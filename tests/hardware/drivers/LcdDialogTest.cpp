// The LCD's screen editor and format dialog, offscreen: what the configuration shows, what OK
// and Cancel leave in the component's record, the preview, and the captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/services/Globals.h"
#include "core/services/props/PageHost.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/drivers/LcdDialogs.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

// The editor plays `script` instead of a modal loop for one scope; so does the format dialog.
struct EditorScript {
    // The runner is set on the class, because ShowProperties makes the editor itself and a test
    // first meets it as the script's argument. The script's return value becomes the dialog's
    // result.
    explicit EditorScript(std::function<int(TLCDDlg&)> script) { TLCDDlg::SetModalRunner(std::move(script)); }
    ~EditorScript() { TLCDDlg::SetModalRunner({}); }
};
struct FormatScript {
    explicit FormatScript(std::function<int(TLCDFormatDLG&)> script) {
        TLCDFormatDLG::SetModalRunner(std::move(script));
    }
    // Clearing the runner matters beyond the test at hand: it is shared by all dialogs of the
    // class, and the script usually captures the test's local variables by reference.
    ~FormatScript() { TLCDFormatDLG::SetModalRunner({}); }
};

// The cast is to a reference, so a component with another interface throws std::bad_cast instead
// of giving a null pointer.
TLCD& LcdOf(TBTHardware& c) {
    return dynamic_cast<TLCD&>(*c.Interface());
}

const QColor kBackground(0xC2, 0xFD, 0x82);

// Whether any pixel of `area` differs from the background.
bool Drawn(const QImage& image, const QRect& area) {
    // QRect's bottom() and right() are the last row and column inside it, hence the <=. QRect(0,
    // 0, 32, 16) covers x 0 to 31 and y 0 to 15. Keep the area inside the image: a pixel outside
    // has an invalid colour and would count as drawn.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != kBackground) return true;
    return false;
}

// A double-click on `row` of `list` as the window system delivers it: press, release, then the
// second press as a double-click event, release.
void DoubleClickRow(QListWidget& list, int row) {
    // A list widget receives its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates too, so the point needs no conversion except for the global position.
    QWidget* viewport = list.viewport();
    const QPoint at = list.visualItemRect(list.item(row)).center();
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

}  // namespace

TEST(LcdEditor, ScreenSevenOfANewLcdOnTheDisplayColourAndCancelKeepsTheRecord) {
    std::unique_ptr<TBTHardware> c = NewHardware("TLCD");
    // The record is taken before the editor opens and compared byte by byte after the cancel,
    // which covers every stored field without naming it.
    const QByteArray before = ComponentRecord(*c);
    int shown = 0;
    const EditorScript script([&](TLCDDlg& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("LCD"));
        EXPECT_EQ(d.lbInsertType->currentRow(), 0);
        d.cbScreen->setCurrentIndex(7);
        EXPECT_EQ(d.lbProgramm->count(), 1);
        EXPECT_EQ(d.lbProgramm->item(0)->text(), QStringLiteral("TEXT(\"[#7]\")"));
        EXPECT_EQ(d.lbProgramm->currentRow(), 0);
        // "4x16": 16 x 8 + 8 by 4 x 16 + 4 pixels; "[#7]" in the first four cells of line 1.
        EXPECT_EQ(d.Preview->size(), QSize(136, 68));
        const QImage image = d.Preview->grab().toImage();
        // Two opposite corners must have the plain display colour before the areas are compared
        // with it; otherwise Drawn would report the wrong background as text.
        EXPECT_EQ(image.pixelColor(0, 67), kBackground);
        EXPECT_EQ(image.pixelColor(135, 0), kBackground);
        // Four characters of 8 pixels fill x 0 to 31 in the first 16 rows. Everything to the right
        // of them, over the full height, must stay empty.
        EXPECT_TRUE(Drawn(image, QRect(0, 0, 32, 16)));
        EXPECT_FALSE(Drawn(image, QRect(32, 0, 104, 68)));
        // Edits that the cancel drops.
        d.lbInsertType->setCurrentRow(kInsertInt);
        d.AddBtn->click();
        d.TypeCombo->setCurrentIndex(0);
        d.cb_clearOnStop->setChecked(true);
        d.LPT1Btn->click();
        return mrCancel;
    });
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    // The checks sit inside the script, so they would pass unnoticed if the editor never opened.
    // The count proves that it ran exactly once.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ComponentRecord(*c), before);
    EXPECT_EQ(LcdOf(*c).dialog(), nullptr);
}

TEST(LcdEditor, OkAfterAddingAnIntInsertChangesExactlyThatScreen) {
    std::unique_ptr<TBTHardware> c = NewHardware("TLCD");
    const EditorScript script([](TLCDDlg& d) {
        d.cbScreen->setCurrentIndex(7);
        d.lbInsertType->setCurrentRow(kInsertInt);
        d.AddBtn->click();
        EXPECT_EQ(d.lbProgramm->count(), 2);
        EXPECT_EQ(d.lbProgramm->currentRow(), 1);
        EXPECT_EQ(d.lbProgramm->item(1)->text(), QStringLiteral("INT(IN0)"));
        return mrOk;
    });
    EXPECT_EQ(c->ShowProperties(), mrOk);
    // The expected record comes from a second new LCD changed directly, with an insert that
    // differs from the default only in its kind. It thus also pins down the input, place and
    // format the Add button gives a new insert.
    std::unique_ptr<TBTHardware> expected = NewHardware("TLCD");
    TInsert ins;
    ins.kind = kInsertInt;
    LcdOf(*expected).screens[7].inserts.push_back(ins);
    EXPECT_EQ(ComponentRecord(*c), ComponentRecord(*expected));
    EXPECT_EQ(LcdOf(*c).lastEditedScreen, 7);
    EXPECT_EQ(c->InputCount, 17);
    EXPECT_EQ(c->OutputCount, 11);
}

TEST(LcdEditor, TheRuntimeCheckBoxCarriesTheComponentsFlag) {
    const LanguageScope german(0);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        std::unique_ptr<TBTHardware> c = NewHardware("TLCD");
        c->RuntimeAdjustable = true;
        // SimRunning is global, so it has to be set before the editor is built and put back to
        // false after it; otherwise the following tests would run as if a simulation were going
        // on.
        SimRunning = running;
        const EditorScript script([&](TLCDDlg& d) {
            EXPECT_EQ(d.cb_RuntimeEdit->isHidden(), running);
            EXPECT_EQ(d.cb_RuntimeEdit->text(), QStringLiteral("Zur Laufzeit einstellbar"));
            if (!running) {
                EXPECT_TRUE(d.cb_RuntimeEdit->isChecked());
            }
            // The box is unticked in both passes, even when hidden. During a run the component
            // keeps its true; outside a run it takes the false. That is why the flag is compared
            // with `running` at the end.
            d.cb_RuntimeEdit->setChecked(false);
            return mrOk;
        });
        EXPECT_EQ(c->ShowProperties(), mrOk);
        SimRunning = false;
        // Only the editor outside a run sets the flag.
        EXPECT_EQ(c->RuntimeAdjustable, running);
    }
}

TEST(LcdEditor, PortChoiceFollowsTheAddressAndOkTakesTheField) {
    struct Case {
        uint16_t address;
        const char* button;
        const char* text;
        bool editable;
    };
    // Three addresses have a button of their own, with the field locked. Any other selects the
    // free choice and leaves the field editable. The text is hexadecimal with at least three
    // digits: 0x2F shows as "02F", 0x1234 keeps all four.
    const Case cases[] = {
        {0, "NoneBtn", "0", false},        {0x378, "LPT1Btn", "378", false},
        {0x278, "LPT2Btn", "278", false},  {0x3BC, "AndereBtn", "3BC", true},
        {0x100, "AndereBtn", "100", true}, {0x1234, "AndereBtn", "1234", true},
        {0x2F, "AndereBtn", "02F", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<TBTHardware> hw = NewHardware("TLCD");
        SetAddress(LcdOf(*hw), c.address);
        const EditorScript script([&](TLCDDlg& d) {
            const std::map<QString, QRadioButton*> buttons = {{"NoneBtn", d.NoneBtn},
                                                              {"LPT1Btn", d.LPT1Btn},
                                                              {"LPT2Btn", d.LPT2Btn},
                                                              {"AndereBtn", d.AndereBtn}};
            EXPECT_TRUE(buttons.at(QString::fromLatin1(c.button))->isChecked());
            EXPECT_EQ(d.PortEdit->text(), QString::fromLatin1(c.text));
            EXPECT_EQ(d.PortEdit->isEnabled(), c.editable);
            return mrCancel;
        });
        hw->ShowProperties();
    }
    // Another choice: the radios fill and lock the field; a user-defined address is taken.
    std::unique_ptr<TBTHardware> hw = NewHardware("TLCD");
    const EditorScript script([](TLCDDlg& d) {
        d.LPT2Btn->click();
        EXPECT_EQ(d.PortEdit->text(), QStringLiteral("278"));
        EXPECT_FALSE(d.PortEdit->isEnabled());
        d.AndereBtn->click();
        EXPECT_TRUE(d.PortEdit->isEnabled());
        // Lower-case hexadecimal is accepted: "2f8" is stored as 0x2F8. On OK the address goes to
        // the interface and to each of its ports, which the loop below checks.
        d.PortEdit->setText(QStringLiteral("2f8"));
        return mrOk;
    });
    EXPECT_EQ(hw->ShowProperties(), mrOk);
    EXPECT_EQ(LcdOf(*hw).address, 0x2F8);
    for (const auto& port : LcdOf(*hw).ports) EXPECT_EQ(port->address, 0x2F8);
}

TEST(LcdEditor, InsertsAreEditedPlacedFormattedAndDeleted) {
    std::unique_ptr<TBTHardware> hw = NewHardware("TLCD");
    QStringList formatCaptions;
    // The format dialog opens from within the editor's script, so both runners must be in place at
    // once. For HEX the digits can be set, up to 8, and the decimals are locked.
    const FormatScript format([&](TLCDFormatDLG& f) {
        formatCaptions << f.windowTitle();
        EXPECT_TRUE(f.StellenEdit->isEnabled());
        EXPECT_FALSE(f.NachkommaEdit->isEnabled());
        EXPECT_EQ(f.StellenEdit->maximum(), 8);
        f.StellenEdit->setValue(6);
        return mrOk;
    });
    const EditorScript script([](TLCDDlg& d) {
        // The first insert: its text and place.
        EXPECT_FALSE(d.TextEdit->isHidden());
        EXPECT_TRUE(d.cbKanal->isHidden());
        EXPECT_FALSE(d.FormatBtn->isEnabled());
        // The fields act on the insert chosen in the program list and take effect at once: the
        // entry's caption changes without OK. OK then decides whether the component gets the
        // result.
        d.TextEdit->setText(QStringLiteral("Hi"));
        d.seSpalte->setValue(5);
        d.seZeile->setValue(2);
        EXPECT_EQ(d.lbProgramm->item(0)->text(), QStringLiteral("TEXT(\"Hi\")"));
        // A HEX insert on input 4, its digits from the format dialog.
        d.lbInsertType->setCurrentRow(kInsertHex);
        d.AddBtn->click();
        EXPECT_TRUE(d.TextEdit->isHidden());
        EXPECT_FALSE(d.cbKanal->isHidden());
        EXPECT_TRUE(d.FormatBtn->isEnabled());
        // Adding selects the new entry, so the channel goes to the HEX insert and not to the text
        // above it.
        d.cbKanal->setCurrentIndex(4);
        EXPECT_EQ(d.lbProgramm->item(1)->text(), QStringLiteral("HEX(IN4)"));
        d.FormatBtn->click();
        // A third, deleted again: the one above is chosen.
        d.lbInsertType->setCurrentRow(kInsertTime);
        d.AddBtn->click();
        EXPECT_EQ(d.lbProgramm->count(), 3);
        // The deleted entry was the last, row 2, so the selection moves up to row 1. The inserts
        // before it keep their settings, as the final checks on the component show.
        d.DelBtn->click();
        EXPECT_EQ(d.lbProgramm->count(), 2);
        EXPECT_EQ(d.lbProgramm->currentRow(), 1);
        return mrOk;
    });
    EXPECT_EQ(hw->ShowProperties(), mrOk);
    EXPECT_EQ(formatCaptions, QStringList({"HEX(IN4)"}));
    const std::vector<TInsert>& inserts = LcdOf(*hw).screens[0].inserts;
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[0].text, QStringLiteral("Hi"));
    EXPECT_EQ(inserts[0].line, 2);
    EXPECT_EQ(inserts[0].column, 5);
    EXPECT_EQ(inserts[1].kind, kInsertHex);
    EXPECT_EQ(inserts[1].input, 4);
    EXPECT_EQ(inserts[1].digits, 6);
}

TEST(LcdEditor, ADoubleClickOnAnyEntryOfTheProgramOpensItsFormatAtOnce) {
    std::unique_ptr<TBTHardware> hw = NewHardware("TLCD");
    QStringList formatCaptions;
    const FormatScript format([&](TLCDFormatDLG& f) {
        formatCaptions << f.windowTitle();
        return mrCancel;
    });
    const EditorScript script([](TLCDDlg& d) {
        // The editor is shown because the clicks are aimed at item rectangles, which depend on the
        // list having been laid out.
        d.show();
        // With the text insert the LCD starts with, the program becomes row 0 TEXT, row 1 HEX on
        // input 0, row 2 INT on input 2 and row 3 BIN on input 0. The captions expected below
        // follow from clicking rows 1, 3, 2 and 2.
        for (int kind : {kInsertHex, kInsertInt, kInsertBin}) {
            d.lbInsertType->setCurrentRow(kind);
            d.AddBtn->click();
            d.cbKanal->setCurrentIndex(kind == kInsertInt ? 2 : 0);
        }
        // Each double-click but the last lands on an entry that is not the chosen one.
        for (int row : {1, 3, 2, 2}) DoubleClickRow(*d.lbProgramm, row);
        EXPECT_EQ(d.lbProgramm->currentRow(), 2);
        return mrCancel;
    });
    hw->ShowProperties();
    EXPECT_EQ(formatCaptions, QStringList({"HEX(IN0)", "BIN(IN0)", "INT(IN2)", "INT(IN2)"}));
}

TEST(LcdFormatDialog, ShowsNotZeroFillAndEnablesTheFieldsOfTheKind) {
    struct Case {
        int kind;
        bool digits, decimals, texts, sign, zeros, flush;
        int maxDigits;
    };
    // Each row lists which fields a kind uses, then the largest number of digits. For bar and
    // string that limit is the 20 handed to Load; the other kinds stay at 8.
    const Case cases[] = {
        {kInsertInt, true, false, false, true, true, true, 8},
        {kInsertFixed, true, true, false, true, true, true, 8},
        {kInsertFloat, true, false, false, true, true, true, 8},
        {kInsertExp, true, false, false, true, false, true, 8},
        {kInsertHex, true, false, false, false, false, false, 8},
        {kInsertBool, false, false, true, false, false, false, 8},
        {kInsertBin, true, false, true, false, false, false, 8},
        {kInsertBar, true, false, false, false, false, true, 20},
        {kInsertString, true, false, false, false, false, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TInsert ins;
        ins.kind = c.kind;
        ins.zeroFill = true;
        ins.sign = false;
        ins.digits = 4;
        ins.decimals = 3;
        ins.highText = QStringLiteral("an");
        TLCDFormatDLG f;
        f.Load(ins, 20);
        EXPECT_EQ(f.windowTitle(), InsertCaption(ins));
        EXPECT_EQ(f.StellenEdit->isEnabled(), c.digits);
        EXPECT_EQ(f.NachkommaEdit->isEnabled(), c.decimals);
        EXPECT_EQ(f.HTextEdit->isEnabled(), c.texts);
        EXPECT_EQ(f.LTextEdit->isEnabled(), c.texts);
        EXPECT_EQ(f.cbVorzeichen->isEnabled(), c.sign);
        EXPECT_EQ(f.cbNullen->isEnabled(), c.zeros);
        EXPECT_EQ(f.cbRechtsbuendig->isEnabled(), c.flush);
        EXPECT_EQ(f.StellenEdit->maximum(), c.maxDigits);
        // "Suppress leading zeros" is the inverse of zero fill.
        EXPECT_FALSE(f.cbNullen->isChecked());
        EXPECT_FALSE(f.cbVorzeichen->isChecked());
        EXPECT_EQ(f.HTextEdit->text(), QStringLiteral("an"));
        // Setting a box from code works even where it is disabled, and Store takes it over all the
        // same. So ticking "suppress" clears zeroFill for every kind, and 5 decimals are kept even
        // for kinds that don't use them.
        f.cbNullen->setChecked(true);
        f.NachkommaEdit->setValue(5);
        TInsert back = ins;
        f.Store(back);
        EXPECT_FALSE(back.zeroFill);
        EXPECT_EQ(back.decimals, 5);
        EXPECT_EQ(back.digits, 4);
    }
}

TEST(LcdEditor, PreviewDrawsOnlyWithinTheLineAndTheDisplay) {
    TLCDDlg d;
    TLCDScreen& screen = d.Screens[0];
    TInsert text;
    text.text = QStringLiteral("ABCDEFGHIJ");
    TInsert damaged;
    damaged.line = 0;
    damaged.column = -3;
    TInsert below;
    below.line = 9;
    screen.inserts = {text, damaged, below};
    d.TypeCombo->setCurrentIndex(0);  // "1x8"
    d.cbScreen->setCurrentIndex(0);
    d.Refresh();
    // One line of eight characters gives 8 * 8 + 8 = 72 by 16 + 4 = 20 pixels. The eighth
    // character covers x 56 to 63; the last 8 columns are margin, where the ninth would show if it
    // weren't cut off.
    EXPECT_EQ(d.Preview->size(), QSize(72, 20));
    const QImage image = d.Preview->grab().toImage();
    EXPECT_TRUE(Drawn(image, QRect(56, 0, 8, 16)));   // the eighth character
    EXPECT_FALSE(Drawn(image, QRect(64, 0, 8, 20)));  // the ninth is beyond the line
}

TEST(LcdEditor, OptionsButtonShowsThePinEditorBesideTheEditor) {
    TLCDDlg d;
    // nearbyint rounds a half to the even number in the default rounding mode: an x of 9 gives
    // 22.5 and so 22. Replacing it with plain rounding could make the expected width one pixel too
    // large.
    const int narrow = int(std::nearbyint(2.5 * d.gbDisplay->x())) + d.gbDisplay->width();
    const int wide = 4 * d.gbDisplay->x() + d.gbDisplay->width() + d.Panel1->width();
    EXPECT_EQ(d.width(), narrow);
    d.OptionsBtn->click();
    EXPECT_EQ(d.width(), wide);
    EXPECT_GE(wide, d.Panel1->geometry().right());
    // The button is a toggle: the second click must bring back exactly the narrow width. The check
    // before it makes sure that the panel fits inside the wide one.
    d.OptionsBtn->click();
    EXPECT_EQ(d.width(), narrow);
}

TEST(LcdEditor, CaptionsInTheThreeLanguages) {
    struct Case {
        int language;
        QStringList texts;
    };
    const Case cases[] = {
        {0,
         {"Anschluß", "Selbstdefiniert:", "KEIN", "Schirmauswahl", "Schirm 10 ($0A)", "Display", "Programm",
          "Zeile:", "Spalte:", "Parameter", "Eingang 3", "Anzeige bei Stop löschen", "erweitert >>>",
          "&Abbrechen"}},
        {1,
         {"Port address [HEX]", "User defined:", "None", "Schirmauswahl", "Screen 10 ($0A)", "Display",
          "Program", "Row", "Column", "Parameter", "Input 3", "Clear display on stop", "&Pin information >>>",
          "&Cancel"}},
        {2,
         {"Adresse port [HEX]", "Definition:", "Aucun", "Écran choisi", "Écran 10 ($0A)", "Affichage",
          "Programme", "Ligne", "Colonne", "Paramètre", "Entrée 3", "Affichage clair sur l´arrêt",
          "&Information broche >>>", "&Annuler"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The scope comes before the dialogs, because they take their captions while being built.
        // `shown` must list the widgets in the same order as the texts in the table above.
        const LanguageScope scope(c.language);
        TLCDDlg d;
        const QStringList shown = {d.FeldTitel->title(),  d.AndereBtn->text(),      d.NoneBtn->text(),
                                   d.gb_Screen->title(),  d.cbScreen->itemText(10), d.gbDisplay->title(),
                                   d.gbProgramm->title(), d.ZeileLabel->text(),     d.SpalteLabel->text(),
                                   d.ParamLabel->text(),  d.cbKanal->itemText(3),   d.cb_clearOnStop->text(),
                                   d.OptionsBtn->text(),  d.Button2->text()};
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(d.lbInsertType->count(), 12);
        EXPECT_EQ(d.lbInsertType->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(d.TypeCombo->count(), 13);
        EXPECT_EQ(d.TypeCombo->itemText(12), QStringLiteral("4x20"));
        TLCDFormatDLG f;
        EXPECT_EQ(f.cbNullen->text(), QString::fromUtf8(c.language == 0   ? "Führende &Nullen unterdrücken"
                                                        : c.language == 1 ? "No leading &zero"
                                                                          : "Aucun &zéro principal"));
    }
}
