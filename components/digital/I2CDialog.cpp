/*
 * Lets the user put together an I2C command sequence from buttons. Commands holds the sequence as
 * one code per step, and the list box shows it row by row; the two must keep the same length and
 * order, because a selected row is used directly as an index into Commands. The buttons all end in
 * AddBtnClick, which edits Commands and then either patches the list or rebuilds it with FillList.
 * The edits take effect in Commands at once, and Cancel only closes the dialog with its result
 * without putting them back.
 */
#include "components/digital/I2CDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "core/services/Help.h"
#include "core/services/Language.h"

namespace {

constexpr int kHelp = 18757;
// These two values are button tags, command codes and indexes into kTexts at once. kLoopEnd is
// also the highest code that CommandText accepts.
constexpr int kLoopStart = 9;
constexpr int kLoopEnd = 10;

}  // namespace

TI2C_Dlg::TI2C_Dlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle(QStringLiteral("I2C MASTER"));
    resize(431, 382);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("I2C COMMAND SEQUENCE"), this);
    auto* inner = new QHBoxLayout(group);
    lbProgramm = new QListWidget(group);
    lbProgramm->setFont(QFont(QStringLiteral("Courier New")));
    inner->addWidget(lbProgramm, 1);
    auto* buttons = new QGridLayout;
    // The table's order is the order on screen, while the number is the code stored in Commands.
    // It has to match the position of the command's text in CommandText.
    const std::pair<const char*, int> kButtons[] = {
        {"START", 0},           {"STOP", 5},           {"SEND WRITE ADRESS", 2}, {"SEND READ ADRESS", 1},
        {"SEND DATA BYTE", 3},  {"WAIT ACKNOWLEDGE", 7}, {"RECEIVE DATA BYTE", 4}, {"ACKNOWLEDGE", 6},
        {"NO ACKNOWLEDGE", 8},  {"LOOP START", 9},     {"LOOP END", 10},
    };
    int row = 0;
    for (const auto& [caption, tag] : kButtons) {
        auto* b = new QPushButton(QString::fromLatin1(caption), group);
        // The tag is copied into the lambda because the table is a local of this constructor and
        // is gone when a click arrives.
        connect(b, &QPushButton::clicked, this, [this, t = tag] { AddBtnClick(t); });
        buttons->addWidget(b, row++, 0);
    }
    auto* loops = new QHBoxLayout;
    loops->addWidget(new QLabel(QStringLiteral("Loops:"), group));
    LoopSpin = new QSpinBox(group);
    LoopSpin->setRange(1, 100000);
    loops->addWidget(LoopSpin);
    buttons->addLayout(loops, row++, 0);
    auto* edits = new QHBoxLayout;
    // The first entry is written out as a pair so that the element type can be deduced; the others
    // convert to it.
    for (const auto& [caption, tag] : {std::pair{"DELETE", int(kDelete)}, {"UP", int(kUp)}, {"DOWN", int(kDown)}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), group);
        connect(b, &QPushButton::clicked, this, [this, t = tag] { AddBtnClick(t); });
        edits->addWidget(b);
    }
    buttons->addLayout(edits, row, 0);
    inner->addLayout(buttons);
    outer->addWidget(group, 1);
    auto* bottom = new QHBoxLayout;
    cb_CLK = new QCheckBox(QStringLiteral("Internal CLK"), this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    Button2 = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cb_CLK);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(Button2);
    outer->addLayout(bottom);
}

QString TI2C_Dlg::CommandText(uint8_t code) {
    static const char* const kTexts[] = {"START",
                                         "  SEND READ ADDRESS",
                                         "  SEND WRITE ADDRESS",
                                         "  SEND DATA BYTE",
                                         "  RECEIVE DATA BYTE",
                                         "STOP",
                                         "  ACKNOWLEDE",
                                         "  WAIT ACKNOWLEDGE",
                                         "  NO ACKNOWLEDE",
                                         "----- LOOP START -----",
                                         "-----  LOOP END  -----"};
    // An unknown code gives an empty text instead of reading past the table. FillList still adds a
    // row for it, so rows and codes stay aligned.
    return code <= kLoopEnd ? QString::fromLatin1(kTexts[code]) : QString();
}

void TI2C_Dlg::FillList() {
    lbProgramm->clear();
    for (uint8_t c : Commands) lbProgramm->addItem(CommandText(c));
    // Clears the selection, so a command added next goes to the end. Callers that want a row
    // selected must call Select afterwards.
    lbProgramm->setCurrentRow(-1);
}

int TI2C_Dlg::Selected() const {
    return lbProgramm->currentRow();
}

void TI2C_Dlg::Select(int row) {
    lbProgramm->setCurrentRow(row);
}

void TI2C_Dlg::AddBtnClick(int tag) {
    const int s = Selected();
    const int count = int(Commands.size());
    auto insert = [&](uint8_t code) {
        // Inserts before the selected row, or appends when none is selected.
        const int at = s < 0 ? count : s;
        Commands.insert(Commands.begin() + at, code);
        lbProgramm->insertItem(at, CommandText(code));
    };
    if (tag <= 8) {
        insert(uint8_t(tag));
    } else if (tag == kLoopStart || tag == kLoopEnd) {
        // Unlike the other commands, a loop mark may be present only once. If it exists and no row
        // is selected, the click changes nothing.
        const auto found = std::find(Commands.begin(), Commands.end(), uint8_t(tag));
        if (found == Commands.end()) {
            insert(uint8_t(tag));
        } else if (s >= 0) {
            // There is one of each: the existing entry moves to the selected place.
            Commands.erase(found);
            // The erase has shortened the sequence by one, so the highest valid insert position is
            // count - 1. With four entries, the mark at 0 and row 3 selected, three remain and the
            // mark goes in at 3, the new end.
            Commands.insert(Commands.begin() + std::min(s, count - 1), uint8_t(tag));
            FillList();
            Select(std::min(s, count - 1));
        }
    } else if (tag == kDelete) {
        if (s < 0) return;
        Commands.erase(Commands.begin() + s);
        // takeItem removes the row and passes ownership to the caller, so the item has to be
        // deleted here.
        delete lbProgramm->takeItem(s);
        // Keeps the selection at the same place, or on the new last row: deleting row 2 of three
        // gives min(2, 1) = 1. An emptied sequence gives -1, which is no selection.
        Select(std::min(s, int(Commands.size()) - 1));
    } else if (tag == kUp) {
        if (s <= 0) return;
        std::swap(Commands[size_t(s)], Commands[size_t(s - 1)]);
        FillList();
        // The selection follows the moved command, so repeated clicks carry it further.
        Select(s - 1);
    } else if (tag == kDown) {
        // Leaves when nothing is selected or the last row is, which has no neighbour below to swap
        // with.
        if (s < 0 || s > count - 2) return;
        std::swap(Commands[size_t(s)], Commands[size_t(s + 1)]);
        FillList();
        Select(s + 1);
    }
}

void TI2C_Dlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(kHelp);
        return;
    }
    // Other keys go to QDialog, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}

void TI2C_Dlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Filling at show time picks up Commands that were set after construction.
    FillList();
}
