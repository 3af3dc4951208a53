/*
 * Lets the user pick a port, rename its pins and set a pin's value range, working directly on the
 * TPin objects. A choice in the list goes through PortListClick to showPort, which fills the grid
 * and calls showPin; a choice in the grid goes through GridClick to showPin. While filling_ is
 * set, the signals raised by the code's own widget changes are ignored. The one dialog gets its
 * ports from SetPinEditorPorts, and ClearPinEditor has to run before those ports are freed,
 * because the editor holds plain pointers to them.
 */
#include "hardware/framework/PinEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "hardware/framework/IoPorts.h"

namespace {

// Kept apart from the dialog, so ports handed over before the dialog exists reach it when it is
// made.
std::vector<TIOPort*> gPorts;
QPointer<TPinPortDlg> gDialog;
// The id column is never narrower than this.
constexpr int kIdColumnWidth = 60;

// A number as typed, with "," or "." as the decimal separator; false for anything else.
bool ParseNumber(const QString& text, Extended& value) {
    bool ok = false;
    // The replacement works on a copy, so the caller's text stays as typed. "1,5" and "1.5" both
    // give 1.5; "1.000,5" becomes "1.000.5" and fails, as does an empty text, and value is then
    // left unchanged.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (ok) value = v;
    return ok;
}

}  // namespace

TPinEdit::TPinEdit(QWidget* parent) : QWidget(parent) {
    resize(210, 274);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);

    PortList = new QListWidget(this);
    PortList->setFixedHeight(65);
    // A port name longer than the list is as wide (an 8255's "Port C als Ausgang (Bit 0..3)")
    // scrolls sideways; the items are laid out again whenever the list's size changes, so that
    // the scroll bar follows the room the list really has.
    PortList->setResizeMode(QListView::Adjust);
    PortList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PortList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(PortList);

    Grid = new QTableWidget(0, 2, this);
    Grid->setColumnWidth(0, kIdColumnWidth);
    Grid->setColumnWidth(1, 150);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(16);
    Grid->setHorizontalHeaderLabels(
        {tr3("Anschluss", "Connection", "Connexion"), tr3("Beschreibung", "Comment", "Commentaire")});
    // The id column is as wide as its title and its ids. The description column fills the
    // rest and grows past the grid's edge for a long description, which the scroll bar then
    // brings into view. Both follow the texts (FitColumns), not the mouse.
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    Grid->horizontalHeader()->setStretchLastSection(false);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport is watched rather than the grid, because its width also changes when a vertical
    // scroll bar comes or goes.
    Grid->viewport()->installEventFilter(this);
    layout->addWidget(Grid, 1);

    GroupBox = new QGroupBox(this);
    GroupBox->setFixedHeight(65);
    KonfigBtn = new QPushButton(tr3("&Konfigurieren...", "&Configuration...", "&Configuration..."), GroupBox);
    KonfigBtn->setGeometry(40, 20, 120, 25);
    RangeLabel = new QLabel(GroupBox);
    RangeLabel->setGeometry(2, 46, 197, 16);
    RangeLabel->setAlignment(Qt::AlignCenter);
    RangeLabel->setStyleSheet(QStringLiteral("color: grey"));
    layout->addWidget(GroupBox);

    connect(PortList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0) PortListClick(row);
    });
    // Moving between the two columns of one row is no change of pin and is ignored.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (!filling_ && row >= 0 && row != previousRow) GridClick(row);
    });
    // Descriptions go into the pins as they are typed, so an edit is never left behind in
    // the grid when the dialog closes.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 0 holds the ids, which are not editable; the items that showPort puts in are kept
        // out by filling_.
        if (filling_ || item->column() != 1) return;
        TIOPort* port = ShownPortPtr();
        if (port && size_t(item->row()) < port->pins.size())
            port->pins[size_t(item->row())]->description = item->text();
        FitColumns();
    });
    connect(KonfigBtn, &QPushButton::clicked, this, &TPinEdit::editRange);
}

bool TPinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) FitColumns();
    return QWidget::eventFilter(watched, event);
}

int TPinEdit::WidestCell(int column) const {
    // An empty grid yields no more than the grid line, and FitColumns then falls back on its other
    // minimums.
    int widest = 0;
    for (int row = 0; row < Grid->rowCount(); ++row)
        widest = std::max(widest, Grid->sizeHintForIndex(Grid->model()->index(row, column)).width());
    // The grid line beside the cell.
    return widest + (Grid->showGrid() ? 1 : 0);
}

void TPinEdit::FitColumns() {
    const QHeaderView& header = *Grid->horizontalHeader();
    const int id = std::max({kIdColumnWidth, WidestCell(0), header.sectionSizeHint(0)});
    // Widths are set only when they differ: a new width can bring a scroll bar, resize the
    // viewport and lead back here through eventFilter.
    if (Grid->columnWidth(0) != id) Grid->setColumnWidth(0, id);
    // With a viewport of 200 and an id column of 60, the description gets at least 140; a text
    // that needs 300 gets 300, and the grid scrolls.
    const int description = std::max({WidestCell(1), header.sectionSizeHint(1), Grid->viewport()->width() - id});
    if (Grid->columnWidth(1) != description) Grid->setColumnWidth(1, description);
}

TIOPort* TPinEdit::ShownPortPtr() const {
    return shownPort_ >= 0 && size_t(shownPort_) < ports_.size() ? ports_[size_t(shownPort_)] : nullptr;
}

void TPinEdit::SetPortliste(const std::vector<TIOPort*>& ports) {
    ports_ = ports;
    // Without the guard, clear() and setCurrentRow would reach PortListClick, which would store
    // the old grid's texts into the new ports, since ports_ is already replaced.
    filling_ = true;
    PortList->clear();
    for (TIOPort* port : ports_) PortList->addItem(port->name);
    PortList->setCurrentRow(ports_.empty() ? -1 : 0);
    filling_ = false;
    shownPort_ = ports_.empty() ? -1 : 0;
    showPort(ShownPortPtr());
}

void TPinEdit::showPort(TIOPort* port) {
    const size_t n = port ? port->pins.size() : 0;
    filling_ = true;
    Grid->setEnabled(n > 0);
    Grid->setRowCount(int(n));
    for (size_t i = 0; i < n; ++i) {
        auto* id = new QTableWidgetItem(port->pins[i]->id);
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        Grid->setItem(int(i), 0, id);
        Grid->setItem(int(i), 1, new QTableWidgetItem(port->pins[i]->description));
    }
    FitColumns();
    if (n > 0) Grid->setCurrentCell(0, 0);
    Grid->horizontalScrollBar()->setValue(0);
    filling_ = false;
    if (n > 0) {
        // OnPinChange runs inside showPin, so a handler sees ShownRow as -1 here, and as the row
        // just left in GridClick, while ShownPin is already the new pin.
        shownRow_ = -1;
        showPin(port->pins[0].get());
        shownRow_ = 0;
    } else {
        showPin(nullptr);
        shownRow_ = -1;
    }
}

void TPinEdit::showPin(TPin* pin) {
    shownPin_ = pin;
    if (pin) {
        GroupBox->setVisible(true);
        GroupBox->setTitle(pin->description + QStringLiteral(" [") + pin->id + QLatin1Char(']'));
        KonfigBtn->setEnabled(pin->rangeEditable);
        if (pin->rangeEditable) {
            const QString direction = pin->direction == 0 ? tr3("(Eingang)", "(input)", "(Entrée)")
                                                          : tr3("(Ausgang)", "(output)", "(Sortie)");
            RangeLabel->setText(FloatToText(pin->minValue) + QStringLiteral(" ... ") +
                                FloatToText(pin->maxValue) + QLatin1Char(' ') + direction);
        } else {
            RangeLabel->clear();
        }
    } else {
        GroupBox->setVisible(false);
        GroupBox->setTitle(QString());
        RangeLabel->clear();
        KonfigBtn->setEnabled(false);
    }
    // This also runs when no pin is shown, so a handler has to cope with a null ShownPin.
    if (OnPinChange) OnPinChange();
}

void TPinEdit::storeDescriptions(TIOPort* port) {
    if (!port) return;
    // Both bounds count, as the port and the grid need not have the same number of rows.
    for (size_t i = 0; i < port->pins.size() && int(i) < Grid->rowCount(); ++i)
        if (QTableWidgetItem* cell = Grid->item(int(i), 1)) port->pins[i]->description = cell->text();
}

void TPinEdit::GridClick(int row) {
    TIOPort* port = ShownPortPtr();
    if (!port || row < 0 || size_t(row) >= port->pins.size()) return;
    // Stored before showPin, which builds the group title from the pin's description.
    if (shownPin_) storeDescriptions(port);
    showPin(port->pins[size_t(row)].get());
    shownRow_ = row;
}

void TPinEdit::PortListClick(int index) {
    // The texts of the port being left are stored before shownPort_ moves and the grid is
    // refilled. Choosing the same port again is therefore harmless to them.
    storeDescriptions(ShownPortPtr());
    if (index < 0 || size_t(index) >= ports_.size()) return;
    // A click arrives with the row already current; a call from code, such as FormShow, has to
    // move the selection itself, without setting off a second PortListClick.
    if (PortList->currentRow() != index) {
        filling_ = true;
        PortList->setCurrentRow(index);
        filling_ = false;
    }
    shownPort_ = index;
    showPort(ports_[size_t(index)]);
}

void TPinEdit::editRange() {
    // A handler set by the driver replaces the range dialog entirely and runs even when no pin is
    // shown.
    if (OnKonfigurieren) {
        OnKonfigurieren();
        if (OnPinChange) OnPinChange();
        return;
    }
    TPin* pin = shownPin_;
    if (!pin) return;
    PropertyPage page;
    page.Caption = pin->description;
    page.HelpContext = 0;
    page.PinButton = false;
    // The page works on these texts; the pin changes only after OK, once they have been parsed.
    QString low = FloatToText(pin->minValue);
    QString high = FloatToText(pin->maxValue);
    page.AddRange(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"), low, high);
    // A dialog of its own: the shared one is still showing the interface's configuration.
    if (CreatePropertyDialog()->ShowModal(page) == mrOk) {
        Extended lo = 0, hi = 0;
        // Both texts must be numbers. If one is not, as with "3" and "abc", the pin gets 0 to 5
        // rather than its former range.
        if (ParseNumber(low, lo) && ParseNumber(high, hi)) {
            pin->minValue = lo;
            pin->maxValue = hi;
        } else {
            pin->minValue = 0.0L;
            pin->maxValue = 5.0L;
        }
    }
    // Refreshes the range label and, through showPin, calls OnPinChange, after a cancel too.
    showPin(pin);
}

// ---------------------------------------------------------------- the dialog

TPinPortDlg::TPinPortDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Pins & Ports"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Editor = new TPinEdit(this);
    layout->addWidget(Editor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(225, 394);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TPinPortDlg::FormShow() {
    // With no ports this does nothing: there is no shown port to store into, and index 0 is out of
    // range.
    Editor->PortListClick(0);
}

void TPinPortDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

TPinPortDlg& PinPortDlg() {
    if (!gDialog) {
        // The dialog has no parent widget that would delete it.
        gDialog = new TPinPortDlg;
        // Freed with the application, before the widgets' world goes.
        qAddPostRoutine([] { delete gDialog.data(); });
        gDialog->Editor->SetPortliste(gPorts);
    }
    return *gDialog;
}

void SetPinEditorPorts(const std::vector<TIOPort*>& ports) {
    gPorts = ports;
    if (gDialog) gDialog->Editor->SetPortliste(gPorts);
}

void SetPinEditorPorts(const TIOInterface& in) {
    std::vector<TIOPort*> ports;
    // Only the addresses are collected; the interface goes on owning its ports.
    for (const auto& port : in.ports) ports.push_back(port.get());
    SetPinEditorPorts(ports);
}

void ClearPinEditor() {
    gPorts.clear();
    if (!gDialog) return;
    // The handlers go first, because SetPortliste ends in showPin, which would otherwise call
    // OnPinChange for a configuration that is ending.
    gDialog->Editor->OnKonfigurieren = nullptr;
    gDialog->Editor->OnPinChange = nullptr;
    gDialog->Editor->SetPortliste({});
}

void InstallPinPortDialog() {
    SetPinPortDialogOpener([](const QString& caption) {
        // Fetched when the button is pressed, not at installation, so the dialog is made only when
        // it is needed.
        TPinPortDlg& dialog = PinPortDlg();
        dialog.setWindowTitle(caption);
        dialog.exec();
    });
}
