/*
 * Puts the kept copies waiting to be told into one modal table, a text and a list of choices in
 * each row, and turns the lists into one answer per text. The rows, the answers and the texts
 * share one order, so an answer is matched to its copy by position alone. Handlers on the lists
 * keep Open on one row at most while the box is up. The lists are read after an accepted close;
 * any other close returns the answers as they were preset.
 */
#include "app/KeptEditsBox.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/SignalClose.h"
#include "core/services/Language.h"

namespace {

// The order of the choices in each row's list.
constexpr KeptChoice kChoices[] = {KeptChoice::Open, KeptChoice::Drop, KeptChoice::Later};
// Position of Later in kChoices, and so also in the names each list shows.
constexpr int kLater = 2;

}  // namespace

std::vector<KeptChoice> AskKeptEditsInOneBox(QWidget* parent, const QStringList& texts) {
    // Preset to Later, so that a rejected box can return this vector untouched.
    std::vector<KeptChoice> chosen(size_t(texts.size()), KeptChoice::Later);
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Zenvarit"));
    // Closed unanswered by a signal, the box leaves its texts in the error output.
    box.setProperty(kDialogMessage, texts);
    auto* layout = new QVBoxLayout(&box);
    auto* heading =
        new QLabel(tr3("Nicht gespeicherte Änderungen stehen in %1 Sicherungskopien. Was soll mit "
                       "jeder geschehen?",
                       "Unsaved edits are in %1 kept copies. What is to be done with each?",
                       "Des modifications non enregistrées se trouvent dans %1 copies gardées. Que "
                       "faire de chacune ?")
                       .arg(texts.size()),
                   &box);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* table = new QTableWidget(int(texts.size()), 2, &box);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setWordWrap(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Must stand in the order of kChoices: a list's index is used directly as an index into that
    // array.
    const QStringList names{tr3("Öffnen", "Open", "Ouvrir"), tr3("Verwerfen", "Discard", "Abandonner"),
                            tr3("Später", "Later", "Plus tard")};
    std::vector<QComboBox*> rows;
    for (int i = 0; i < texts.size(); ++i) {
        // An item's text is never read as markup.
        table->setItem(i, 0, new QTableWidgetItem(texts[i]));
        auto* choice = new QComboBox(table);
        choice->addItems(names);
        choice->setCurrentIndex(kLater);
        table->setCellWidget(i, 1, choice);
        rows.push_back(choice);
    }
    // The window shows one project: a copy chosen to be opened leaves the others for later.
    for (QComboBox* row : rows)
        QObject::connect(row, &QComboBox::currentIndexChanged, &box, [row, &rows](int index) {
            // Resetting another row calls this handler again for that row, but with Later, so it
            // ends here. With row 0 on Open, choosing Open in row 2 puts row 0 back to Later.
            if (kChoices[index] != KeptChoice::Open) return;
            for (QComboBox* other : rows)
                if (other != row && kChoices[other->currentIndex()] == KeptChoice::Open)
                    other->setCurrentIndex(kLater);
        });
    table->resizeRowsToContents();
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* dropAll = buttons->addButton(tr3("Alle &verwerfen", "&Discard all", "&Tout abandonner"),
                                              QDialogButtonBox::ActionRole);
    QPushButton* later =
        buttons->addButton(tr3("&Später", "&Later", "Plus &tard"), QDialogButtonBox::RejectRole);
    // Dropping is never what a stray Return or Escape does.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    QObject::connect(later, &QPushButton::clicked, &box, &QDialog::reject);
    QObject::connect(dropAll, &QPushButton::clicked, &box, [&box, &rows] {
        // Index 1 is Drop in kChoices. The lists are set before the box is accepted, because the
        // answers are read from them afterwards.
        for (QComboBox* row : rows) row->setCurrentIndex(1);
        box.accept();
    });
    layout->addWidget(buttons);
    box.resize(760, 420);

    // Choices already made in the lists are not read on this path.
    if (box.exec() != QDialog::Accepted) return chosen;
    for (size_t i = 0; i < rows.size(); ++i) chosen[i] = kChoices[rows[i]->currentIndex()];
    return chosen;
}
