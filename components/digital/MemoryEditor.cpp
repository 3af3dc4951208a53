/*
 * Shows a block of bytes as an editable table in a modal dialog, with one row per eight bytes or,
 * in the bit view, one row per byte. The table model holds no data: it asks the dialog for each
 * cell text and hands typed text back to be checked and stored in Buffer. Three values decide what
 * is on screen: view_, size_ and TopAddress. Code that changes one of them or refills Buffer calls
 * ShowData afterwards, which resets the model and scrolls. A single inverted bit only reports its
 * row.
 */
#include "components/digital/MemoryEditor.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/digital/Memories.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/widgets/PlainText.h"
#include "platform/FileIO.h"

namespace {

// Pads with zeros to at least `digits` places and never cuts: Hex(10, 2) is "0A", Hex(24, 4) is
// "0018".
QString Hex(int value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString FileFilter() {
    return tr3("Alle Dateien", "All files", "Tous fichiers") + QStringLiteral(" (*)");
}

// The widest texts of the grid: a byte in the decimal view and a column title of the bit view.
const char* const kWidestCell = "255";
const char* const kWidestTitle = "bit 7";

// The grid keeps the column widths it was drawn with; its font is the largest, up to 8 points,
// that shows the widest cell and the widest title whole in a column.
QFont GridFont(const QTableView& grid) {
    const QStyle& style = *grid.style();
    // A drawn grid line takes one pixel of the column, so a 26 pixel section leaves 25 for the
    // cell.
    const int column = grid.horizontalHeader()->defaultSectionSize() - (grid.showGrid() ? 1 : 0);
    // Item views keep the focus frame margin plus one pixel free on both sides of a cell's text.
    const int cellMargins = 2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    const int titleMargins = 2 * style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    QFont font(QStringLiteral("Arial"));
    // The loop has no condition of its own: the 5 point floor in the test below ends it. Halves
    // are exact in floating point, so 8.0 reaches 5.0 after at most seven tries, and 5.0 is taken
    // even if the texts do not fit.
    for (qreal points = 8.0;; points -= 0.5) {
        font.setPointSizeF(points);
        const QFontMetrics m(font);
        if (points <= 5.0 || (m.horizontalAdvance(QLatin1String(kWidestCell)) + cellMargins <= column &&
                              m.horizontalAdvance(QLatin1String(kWidestTitle)) + titleMargins <= column))
            return font;
    }
}

}  // namespace

// The grid's rows: eight bytes each, or one byte of eight bits in the bit view. Built on the
// editor's buffer, so that even the 65,536 rows of the bit view cost nothing.
class MemoryTableModel : public QAbstractTableModel {
public:
    // Runs in the editor's initialiser list, before view_ and size_ have their values, so it may
    // keep the reference but must not read through it. The editor becomes the parent and owns the
    // model.
    explicit MemoryTableModel(THexEditor& editor) : QAbstractTableModel(&editor), e_(editor) {}

    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: cells have no children, so a valid parent has no rows.
        if (parent.isValid()) return 0;
        // 1024 bytes make 1024 rows in the bit view and 128 in the other two.
        return e_.View() == THexEditor::kBitView ? e_.MemorySize() : e_.MemorySize() / 8;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        // The edit role gets the same text as the display role, so a cell editor opens with what
        // the cell showed.
        return e_.CellText(index.row(), index.column());
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        if (!e_.StoreCell(index.row(), index.column(), value.toString())) {
            // The cell keeps the cursor: the grid has already moved on, so it comes back once
            // the move is over (and is edited again, as every cell the cursor reaches).
            const QPersistentModelIndex cell(index);
            // The editor is the timer's context object, so the call is dropped if the dialog is
            // destroyed first. A model reset in between invalidates the persistent index, and the
            // cursor then stays where it is.
            QTimer::singleShot(0, &e_, [this, cell] {
                if (cell.isValid()) e_.HexGrid->setCurrentIndex(cell);
            });
            return false;
        }
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 7));
        return true;
    }
    // The base class leaves cells read-only; without this flag the grid would open no cell editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const bool bits = e_.View() == THexEditor::kBitView;
        if (orientation == Qt::Horizontal)
            return bits ? QStringLiteral("bit %1").arg(section) : QStringLiteral("+%1").arg(section);
        // Row 3 starts at address 3 in the bit view and at 24 in the others, shown as "$0018" or,
        // in the decimal view, "24".
        const int address = bits ? section : section * 8;
        return e_.View() == THexEditor::kDecimalView ? QString::number(address)
                                                     : QStringLiteral("$") + Hex(address, 4);
    }
    // View and size alter the row count, the headers and the texts together, which single change
    // signals cannot express. A reset also clears the grid's current cell.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // For bytes changed directly in Buffer, past setData, which would otherwise not be redrawn.
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 7)); }

private:
    THexEditor& e_;
};

// Builds the grid first, then the side column and the file box, then the default dialogs.
// SetLanguageTexts and ShowData come last because they use widgets created on the way.
THexEditor::THexEditor(QWidget* parent) : QDialog(parent), model_(new MemoryTableModel(*this)) {
    setModal(true);
    resize(398, 377);
    auto* outer = new QHBoxLayout(this);
    HexGrid = new QTableView(this);
    HexGrid->setModel(model_);
    HexGrid->verticalHeader()->setDefaultSectionSize(16);
    HexGrid->verticalHeader()->setMinimumWidth(43);
    // Must be set before GridFont runs, since that measures the texts against this width.
    HexGrid->horizontalHeader()->setDefaultSectionSize(26);
    // The headers take no font from the grid where the platform gives them one of their own.
    const QFont gridFont = GridFont(*HexGrid);
    for (QWidget* w : {static_cast<QWidget*>(HexGrid), static_cast<QWidget*>(HexGrid->horizontalHeader()),
                       static_cast<QWidget*>(HexGrid->verticalHeader())})
        w->setFont(gridFont);
    HexGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab moves from cell to cell instead of leaving the grid.
    HexGrid->setTabKeyNavigation(true);
    connect(HexGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (view_ == kBitView) InvertBit(index.row(), index.column());
    });
    outer->addWidget(HexGrid, 1);

    auto* side = new QVBoxLayout;
    GroupBox1 = new QGroupBox(this);
    auto* views = new QVBoxLayout(GroupBox1);
    RB_Hex = new QRadioButton(GroupBox1);
    RB_Bin = new QRadioButton(GroupBox1);
    RB_Dez = new QRadioButton(GroupBox1);
    RB_Hex->setChecked(true);
    for (QRadioButton* b : {RB_Hex, RB_Bin, RB_Dez}) {
        views->addWidget(b);
        // `clicked` comes from the user only, not from setChecked, so SetView has to call
        // RB_HexClick itself. The buttons share one parent and therefore exclude each other, which
        // RB_HexClick relies on.
        connect(b, &QRadioButton::clicked, this, [this] { RB_HexClick(); });
    }
    side->addWidget(GroupBox1);
    Label1 = new QLabel(this);
    cb_Groesse = new QComboBox(this);
    // The order carries the meaning: entry i stands for 2^(i + 8) bytes, from 256 at index 0 to
    // 65,536, the whole of Buffer, at index 8.
    cb_Groesse->addItems({QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1k"), QStringLiteral("2k"),
                          QStringLiteral("4k"), QStringLiteral("8k"), QStringLiteral("16k"), QStringLiteral("32k"),
                          QStringLiteral("64k")});
    // Index 2 is 1 << 10 = 1024 bytes and has to agree with the initial value of size_.
    cb_Groesse->setCurrentIndex(2);
    connect(cb_Groesse, &QComboBox::activated, this, [this](int index) {
        // Only the visible range changes. Bytes beyond a smaller size stay in Buffer and show
        // again when a larger size is chosen.
        size_ = 1 << (index + 8);
        ShowData();
    });
    side->addWidget(Label1);
    side->addWidget(cb_Groesse);
    Label2 = new QLabel(this);
    SE_Fill = new QSpinBox(this);
    // Limits the fill value to what one byte holds.
    SE_Fill->setRange(0, 255);
    Button5 = new QPushButton(this);
    connect(Button5, &QPushButton::clicked, this, [this] { Fill(); });
    side->addWidget(Label2);
    side->addWidget(SE_Fill);
    side->addWidget(Button5);
    Button3 = new QPushButton(this);
    Button4 = new QPushButton(this);
    connect(Button3, &QPushButton::clicked, this, [this] { Load(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Save(); });
    side->addWidget(Button3);
    side->addWidget(Button4);
    side->addStretch();
    Button1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    side->addWidget(Button1);
    side->addWidget(Button2);

    auto* left = new QVBoxLayout;
    // A widget belongs to one layout at a time, so this takes the grid out of `outer`; it returns
    // there inside `left`, which is inserted ahead of the side column.
    left->addWidget(HexGrid, 1);
    L_Bin = new QLabel(this);
    L_Bin->hide();
    left->addWidget(L_Bin);
    GroupBox2 = new QGroupBox(this);
    auto* file = new QGridLayout(GroupBox2);
    CB_AutoLoad = new QCheckBox(GroupBox2);
    E_Datei = new QLineEdit(GroupBox2);
    auto* browse = new QToolButton(GroupBox2);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        // A cancelled dialog gives an empty name and leaves the old entry in place.
        const QString name = AskFileName(false);
        if (!name.isEmpty()) E_Datei->setText(name);
    });
    file->addWidget(CB_AutoLoad, 0, 0, 1, 2);
    file->addWidget(E_Datei, 1, 0);
    file->addWidget(browse, 1, 1);
    left->addWidget(GroupBox2);
    cb_RuntimeEdit = new QCheckBox(this);
    left->addWidget(cb_RuntimeEdit);
    outer->insertLayout(0, left, 1);
    outer->addLayout(side);

    Warn = [this](const QString& text, const QString& caption) {
        ShowMessageBox(this, QMessageBox::Warning, caption, text);
    };
    // Anything but OK, closing the box included, counts as a refusal.
    Confirm = [this](const QString& text, const QString& caption) {
        return ShowMessageBox(this, QMessageBox::Question, caption, text,
                              QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    AskFileName = [this](bool save) {
        return save ? QFileDialog::getSaveFileName(this, QString(), QString(), FileFilter())
                    : QFileDialog::getOpenFileName(this, QString(), QString(), FileFilter());
    };
    Inform = [](const QString& text) {
        ShowMessageBox(nullptr, QMessageBox::Information, QStringLiteral("Zenvarit"), text);
    };
    SetLanguageTexts();
    ShowData();
}

// A child deleted by hand leaves its parent's list, so the dialog does not delete the grid a
// second time. The model remains a child and goes with the dialog.
THexEditor::~THexEditor() {
    // The grid asks the model for its headers until it is gone, and the model asks this
    // editor: the grid goes while the editor is still whole, not among the dialog's children.
    delete HexGrid;
}

// Sets texts only and touches no state, so it can be called again after a change of language.
void THexEditor::SetLanguageTexts() {
    setWindowTitle(tr3("Speicher RAM/ROM", "Memory RAM/ROM", "Mémoire RAM/ROM"));
    GroupBox1->setTitle(tr3("Darstellung", "Display", "Affichage"));
    GroupBox2->setTitle(tr3("", "File", "Fichier"));
    RB_Hex->setText(tr3("&Hex", "Hex", "Hex"));
    RB_Bin->setText(tr3("&Binär", "Binary", "Binaire"));
    RB_Dez->setText(tr3("&Dezimal", "Decimal", "Décimal"));
    Label1->setText(tr3("Speichergrösse [Byte] :", "Memory size [bytes] :", "Taille mémoire [octets] :"));
    Label2->setText(tr3("Füllbyte (dez):", "Fill byte [Dec]", "Remplir octet"));
    Button5->setText(tr3("&Füllen... ", "&Fill...", "&Remplir..."));
    Button3->setText(tr3("&Laden...", "&Load...", "&Charger..."));
    Button4->setText(tr3("&Speichern...", "&Save...", "&Sauver..."));
    Button1->setText(QStringLiteral("&OK"));
    Button2->setText(tr3("&Abbrechen", "&Cancel", "&Annuler"));
    L_Bin->setText(tr3("(Doppelklick invertiert die Bits)", "Invert bits with double click!",
                       "Inverser octets avec double click !"));
    CB_AutoLoad->setText(tr3("Datei bei Si&mulationsbeginn einlesen:", "Load file &on project start",
                             "Charger fichier &au démarrage du projet"));
    cb_RuntimeEdit->setText(Translate(QStringLiteral("Zur Laufzeit einstellbar")));
}

// Callers set view_, size_ and TopAddress first. The model is reset before the scroll, because the
// target row is counted in the new view.
void THexEditor::ShowData() {
    model_->Reset();
    L_Bin->setVisible(view_ == kBitView);
    // A bit is typed or double-clicked: a cell editor opened by the first click of a double
    // click would take the second one, and the bit would never turn over.
    HexGrid->setEditTriggers(view_ == kBitView
                                 ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                                 : QAbstractItemView::AllEditTriggers);
    // Address 100 is row 100 in the bit view but row 12, which starts at 96, in the others.
    const int row = view_ == kBitView ? TopAddress : TopAddress / 8;
    // After a change to a smaller size the address may lie past the end: 1000 gives row 125, but
    // 256 bytes have only 32 rows. No scroll is made then.
    if (row < model_->rowCount({})) HexGrid->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

// Reads the row at the top edge of the viewport, so it follows the user's scrolling; rowAt gives
// -1 when no row is there.
int THexEditor::FirstVisibleRow() const {
    const int row = HexGrid->rowAt(0);
    return row < 0 ? 0 : row;
}

// A value other than the bit or decimal view selects the hexadecimal one.
void THexEditor::SetView(uint8_t view) {
    (view == kBitView ? RB_Bin : view == kDecimalView ? RB_Dez : RB_Hex)->setChecked(true);
    RB_HexClick();
}

void THexEditor::RB_HexClick() {
    // The address shown first stays, as near as the new rows allow.
    const int first = FirstVisibleRow();
    // Has to use the old view_, because `first` counts rows of the old view. Bit row 100 gives
    // address 100, hexadecimal row 12 gives 96.
    TopAddress = view_ == kBitView ? first : first * 8;
    view_ = RB_Bin->isChecked() ? kBitView : RB_Dez->isChecked() ? kDecimalView : kHexView;
    ShowData();
}

// `index` must be 0 to 8, as 8 already covers all of Buffer. Setting the box from code does not
// emit `activated`, so size_ is set here as well.
void THexEditor::SetSizeIndex(int index) {
    cb_Groesse->setCurrentIndex(index);
    size_ = 1 << (index + 8);
    ShowData();
}

int THexEditor::SizeIndex() const {
    return cb_Groesse->currentIndex();
}

// With `editable` false the option is hidden and the size locked, while the bytes can still be
// edited.
void THexEditor::SetRuntimeEdit(bool checked, bool editable) {
    cb_RuntimeEdit->setChecked(checked);
    cb_RuntimeEdit->setVisible(editable);
    cb_Groesse->setEnabled(editable);
}

bool THexEditor::RuntimeEdit() const {
    return cb_RuntimeEdit->isChecked();
}

QString THexEditor::CellText(int row, int column) const {
    // The column is the bit number, so bit 0 stands on the left: a byte of 5 shows "1" in columns
    // 0 and 2.
    if (view_ == kBitView) return (Buffer[size_t(row)] >> column) & 1 ? QStringLiteral("1") : QStringLiteral("0");
    // Row 2, column 3 is byte 19.
    const uint8_t b = Buffer[size_t(row * 8 + column)];
    return view_ == kDecimalView ? QString::number(b) : Hex(b, 2);
}

bool THexEditor::StoreCell(int row, int column, const QString& entered) {
    QString text = entered;
    // -1 means not accepted; each view replaces it only with a value that fits its cell.
    int value = -1;
    switch (view_) {
        case kHexView:
            if (text.size() <= 2) {
                // Padding lets short entries through: "a" becomes "0A" and stores 10, an empty
                // cell becomes "00" and stores 0.
                text = text.rightJustified(2, u'0').toUpper();
                auto digit = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
                if (digit(text.at(0)) && digit(text.at(1))) value = text.toInt(nullptr, 16);
            }
            break;
        case kBitView:
            // An empty cell counts as 0.
            if (text.isEmpty() || text == QStringLiteral("0") || text == QStringLiteral("1")) value = text == u"1";
            break;
        case kDecimalView:
            // The limit of three digits keeps toInt far from overflow. An empty text passes all_of
            // and stores 0; "256" passes here but fails the range test below.
            if (text.size() <= 3 &&
                std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
                const int v = text.isEmpty() ? 0 : text.toInt();
                if (v <= 255) value = v;
            }
            break;
    }
    if (value < 0) {
        static const char* const kTexts[3][3] = {
            {"Kein gültiger HEX-Wert", "Invalid HEX value", "Valeur HEX incorrecte"},
            {"Kein gültiger Binärwert", "Invalid binary value", "Valeur binaire incorrecte"},
            {"Kein gültiger Dezimalwert", "Invalid decimal value", "Valeur décimale incorrecte"}};
        // Indexed by the view, so the rows of kTexts must keep the order of the View enumeration.
        const auto& t = kTexts[view_];
        Warn(tr3(t[0], t[1], t[2]), tr3("Fehleingabe", "Invalid entry", "Saisie incorrecte"));
        return false;
    }
    if (view_ == kBitView) {
        uint8_t& b = Buffer[size_t(row)];
        // Changes one bit and keeps the other seven: 1 typed in column 1 turns a byte of 5 into 7.
        b = uint8_t(value ? b | (1 << column) : b & ~(1 << column));
    } else {
        Buffer[size_t(row * 8 + column)] = uint8_t(value);
    }
    return true;
}

void THexEditor::InvertBit(int row, int column) {
    // In the other views a row spans eight bytes, so `row` would not be a byte address.
    if (view_ != kBitView) return;
    Buffer[size_t(row)] ^= uint8_t(1 << column);
    model_->RowChanged(row);
}

void THexEditor::Fill() {
    if (!Confirm(tr3("Soll der gesamte Inhalt gefüllt werden?\rDer alte Inhalt geht dabei verloren.",
                     "Current contents will be overwritten!.", "Le contenu actuel sera écrasé !."),
                 tr3("Füllen", "Fill", "Fill")))
        return;
    // Bytes beyond the chosen size keep their values.
    std::fill(Buffer.begin(), Buffer.begin() + size_, uint8_t(SE_Fill->value()));
    TopAddress = 0;
    ShowData();
}

void THexEditor::Load() {
    const QString name = AskFileName(false);
    if (name.isEmpty()) return;
    // At most size_ bytes are taken, so a longer file is cut; after a shorter one the rest of the
    // range is zero. E_Datei is left alone, so the file read at the start does not change.
    const int count = LoadMemoryFile(name, Buffer.data(), size_);
    TopAddress = 0;
    ShowData();
    Inform(tr3("Es wurden %1 Bytes eingelesen.", "%1 bytes imported.", "%1 octets importés.").arg(count));
}

void THexEditor::Save() {
    const QString name = AskFileName(true);
    if (name.isEmpty()) return;
    // Writes the chosen size only: 1024 bytes give 1024 lines of four characters.
    SaveFileBytes(name, MemoryFileText(Buffer.data(), size_));
}

void THexEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // F1 ends here and is not passed on; other keys, such as Escape, keep their dialog
        // meaning.
        ShowHelpTopic(HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both accept and reject end here. Dropping the current cell makes the grid commit an open cell
// editor through setData, which must happen before the dialog closes and its caller reads Buffer.
void THexEditor::done(int result) {
    // A cell edited last and not left is stored (an invalid one gives its message and is lost).
    if (HexGrid->currentIndex().isValid()) HexGrid->setCurrentIndex(QModelIndex());
    QDialog::done(result);
}
