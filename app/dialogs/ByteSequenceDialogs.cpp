/*
 * Three dialogs for entering byte sequences, each showing the hexadecimal form of the text while
 * it is edited. ByteSequenceHex makes that form; the dialogs check nothing themselves, and the
 * result is what their edits or grid hold after OK. TSync_Dlg edits one sequence, TFrame_Dlg a
 * prefix and a suffix, and TByte_Dlg a table column put in with Load and taken out with Column.
 * InstallByteSequencesDialog registers TByte_Dlg as the editor for such columns. The helpers at
 * the top build the parts the dialogs share.
 */
#include "app/dialogs/ByteSequenceDialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/services/Language.h"
#include "core/services/props/ByteSequence.h"
#include "core/services/props/ByteSequenceTable.h"
#include "core/services/props/PageHost.h"

namespace {

QLineEdit* SequenceEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kByteSequenceTextLimit);
    return edit;
}

QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const char* name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    // The explanations carry their own line breaks; without this a narrow dialog would break them
    // again.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

// Hands the preview back through `preview`, a member of the calling dialog, while the box owns the
// widget. It must run before anything that updates the preview, as the update methods use that
// member without a test.
QGroupBox* MonitorBox(QWidget* parent, const QString& title, QPlainTextEdit*& preview) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("Monitor"));
    preview = ReadOnlyMemo(box, "Preview");
    preview->setFixedHeight(preview->fontMetrics().height() * 2 + 12);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(preview);
    return box;
}

// The explanation memo, line by line in the language in use.
QString Explanation(const char* de, const char* en, const char* fr) {
    return tr3(de, en, fr);
}

// The three kinds of items a byte sequence is written with, a line each, between blank lines.
QString SequenceItemLines() {
    // The leading line breaks end the caller's heading and add a blank line, and the last one adds
    // a blank line before the closing sentence. Callers therefore join heading, items and sentence
    // without breaks of their own.
    return tr3(
        "\n\n"
        "  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"\n"
        "  - Bytewerte als Zahl z.B. 127\n"
        "  - Bytewerte in Hexdarstellung z.B. $0D $10\n"
        "\n",
        "\n\n"
        "- Text constants in quotation marks: \"Hello\"\n"
        "- Byte value in decimal format: 127\n"
        "- Byte value in hexadecimal format: $0D $10\n"
        "\n",
        "\n\n"
        "- Texte entre parenthèses: \"Hello\"\n"
        "- Valeur décimale: 127\n"
        "- Valeur héxadécimale: $0D $10\n"
        "\n");
}

// `cancel` comes before `ok`, matching Button1 and Button2 at the calls; both have the same type,
// so swapped arguments would still compile. The order on screen is not set here: QDialogButtonBox
// arranges the buttons by role in the platform's style.
void AddButtons(QDialog* dialog, QVBoxLayout* layout, QPushButton*& cancel, QPushButton*& ok) {
    auto* buttons = new QDialogButtonBox(dialog);
    ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button2"));
    ok->setDefault(true);
    cancel = buttons->addButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button1"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace

TSync_Dlg::TSync_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSync_Dlg"));
    setWindowTitle(tr3("Synchronzeichen definieren", "Define sync. bytes", "Definir octets sync."));
    Label1 = new QLabel(
        tr3("Definition der Synchronzeichenkette::", "Sync. bytes definition:", "Définition octets sync.:"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SynchronEdit = SequenceEdit(this, "SynchronEdit");
    Monitor = MonitorBox(
        this,
        tr3("Synchronzeichen (HEX):", "Preview sync. bytes [HEX]", "Vue-préliminaire octets sync. [HEX]"),
        Preview);
    Memo1 = ReadOnlyMemo(this, "Memo1");
    Memo1->setPlainText(
        Explanation("Sobald die Synchronzeichenkette empfangen wird,\n"
                    "werden die zuvor empfangenen Zeichen interpretiert.\n"
                    "\n"
                    "Für die Definition der Synchronzeichenkette \n"
                    "können Sie verwenden:\n"
                    "\n"
                    "  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"\n"
                    "  - Bytewerte als Zahl z.B. 127\n"
                    "  - Bytewerte in Hexdarstellung z.B. $0D $10\n"
                    "\n"
                    "Trennen Sie Werte mit Leerzeichen.",
                    "When the sync. bytes are recognised\n"
                    "previously received data is being\n"
                    "interpreted immediately.\n"
                    "\n"
                    "Enter the sync. bytes in the folling format:\n"
                    "\n"
                    "- Text constants in quotation marks: \"Hello\"\n"
                    "- Byte value in decimal format: 127\n"
                    "- Byte value in hexadecimal format: $0D $10\n"
                    "\n"
                    "Separate values with SPACE.",
                    "Lorsque les octets de sync. sont reconnus\n"
                    "les données préalablement reçues\n"
                    "seront immédiatement interprétées.\n"
                    "\n"
                    "Entrez les octets de sync. aux formats suivants:\n"
                    "\n"
                    "- Texte entre parenthèses: \"Hello\"\n"
                    "- Valeur au format décimal: 127\n"
                    "- Valeur au format héxadécimal: $0D $10\n"
                    "\n"
                    "Séparez les valeur avec un ESPACE."));
    Memo1->setMinimumSize(360, Memo1->fontMetrics().height() * 12);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SynchronEdit);
    layout->addWidget(Monitor);
    layout->addWidget(Memo1);
    AddButtons(this, layout, Button1, Button2);
    // textChanged also fires for a setText from code, so a text put in after construction is
    // previewed as well. The direct call below covers the start, when the edit has sent no signal
    // yet.
    connect(SynchronEdit, &QLineEdit::textChanged, this, &TSync_Dlg::UpdatePreview);
    UpdatePreview();
}

// Runs on each change and so also gets half-typed text, such as a quotation mark that is not
// closed yet.
void TSync_Dlg::UpdatePreview() {
    Preview->setPlainText(ByteSequenceHex(SynchronEdit->text()));
}

TFrame_Dlg::TFrame_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFrame_Dlg"));
    setWindowTitle(tr3("Übertragung einrahmen", "Frame parameters", "Paramètres trame"));
    Label1 = new QLabel(tr3("Präfix (wird vor dem Wert gesendet)", "Prefix (send before data)",
                            "Préfixe (envoyé avant la valeur)"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PrefixEdit = SequenceEdit(this, "PrefixEdit");
    Label2 = new QLabel(tr3("Suffix (wird nach dem Wert gesendet)", "Suffix (send after data)",
                            "Suffixe (envoyé après la valeur)"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SuffixEdit = SequenceEdit(this, "SuffixEdit");
    Monitor = MonitorBox(this, tr3("Übertragungsvorschau (HEX):", "Preview [HEX]", "Vue-péliminaire [HEX]"),
                         Preview);
    Memo1 = ReadOnlyMemo(this, "Memo1");
    Memo1->setPlainText(
        tr3("Für Pre-/Suffix können Sie verwenden:", "Enter Prefix and Suffix in the following format:",
            "Saisissez le Préfixe et le Suffixe aux formats suivants:") +
        SequenceItemLines() +
        tr3("Trennen Sie Werte mit Leerzeichen.", "Separate values with SPACE.",
            "Séparez les valeurs avec un ESPACE."));
    Memo1->setMinimumSize(360, Memo1->fontMetrics().height() * 8);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PrefixEdit);
    layout->addWidget(Label2);
    layout->addWidget(SuffixEdit);
    layout->addWidget(Monitor);
    layout->addWidget(Memo1);
    AddButtons(this, layout, Button1, Button2);
    // Either edit rebuilds the whole line, since prefix and suffix share one preview.
    connect(PrefixEdit, &QLineEdit::textChanged, this, &TFrame_Dlg::UpdatePreview);
    connect(SuffixEdit, &QLineEdit::textChanged, this, &TFrame_Dlg::UpdatePreview);
    UpdatePreview();
}

void TFrame_Dlg::UpdatePreview() {
    // The placeholder marks where the data goes between the two sequences; it is translated, so
    // the preview is text to read and not to parse.
    Preview->setPlainText(ByteSequenceHex(PrefixEdit->text()) + tr3(" <Wert>", " <Data>", " <Donnée>") +
                          ByteSequenceHex(SuffixEdit->text()));
}

TByte_Dlg::TByte_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TByte_Dlg"));
    setWindowTitle(tr3("Bytefolgen definieren", "Byte sequences", "Séquence d´octets"));
    Frame = new QGroupBox(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Memo1 = ReadOnlyMemo(Frame, "Memo1");
    Memo1->setPlainText(tr3("Sie können 256 Bytefolgen definieren. Verwenden Sie",
                            "You may define 256 byte sequences. Format:",
                            "Vous pouvez définir une séquence de 256 octets. Format:") +
                        SequenceItemLines() +
                        tr3("Trennen Sie Werte mit Leerzeichen.", "Separate values with SPACE.",
                            "Séparez les valeurs avec des espaces."));
    Memo1->setMinimumSize(360, Memo1->fontMetrics().height() * 8);
    auto* frameLayout = new QVBoxLayout(Frame);
    frameLayout->addWidget(Memo1);

    // Row 0 holds the titles, so sequence n stands in row n + 1 and the row count is one more than
    // the number of sequences.
    Grid = new QTableWidget(kByteSequenceColumnRows, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first row and column are titles, as fixed cells.
    const auto fixed = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        // Enabled alone leaves out the editable and selectable flags, so the titles cannot be
        // typed over.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        Grid->setItem(row, column, item);
    };
    fixed(0, 0, QStringLiteral(" Nr."));
    fixed(0, 1, QString());
    for (int row = 1; row < kByteSequenceColumnRows; ++row) {
        // The number is the row less one in two hex digits: row 1 shows $00, row 11 shows $0A, row
        // 17 shows $10.
        fixed(row, 0,
              QStringLiteral(" $") + QStringLiteral("%1").arg(row - 1, 2, 16, QLatin1Char('0')).toUpper());
        // Each of these cells needs an item, even an empty one, because Load and Column use
        // item(row, 1) without a null test.
        Grid->setItem(row, 1, new QTableWidgetItem());
    }
    Grid->setMinimumHeight(Grid->rowHeight(0) * 10);
    Monitor = MonitorBox(this, tr3("Vorschau [HEX]", "Preview [HEX]", "Pré-visualisation [HEX]"), Preview);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame);
    layout->addWidget(Grid, 1);
    layout->addWidget(Monitor);
    AddButtons(this, layout, Button1, Button2);
    // Connected after the cells are filled, so building the table does not run setMonitor for
    // every row. The preview must exist by now, since setCurrentCell below triggers the first
    // setMonitor.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { setMonitor(); });
    connect(Grid, &QTableWidget::cellChanged, this, [this] { setMonitor(); });
    Grid->setCurrentCell(1, 1);
}

// Entry 0 of the list goes into the title row, so list and grid have the same layout. A short list
// clears the remaining rows, since value() gives an empty string past the end; entries beyond the
// last row are dropped.
void TByte_Dlg::Load(const QStringList& column) {
    for (int row = 0; row < kByteSequenceColumnRows; ++row) Grid->item(row, 1)->setText(column.value(row));
    setMonitor();
}

// Returns kByteSequenceColumnRows entries, title first, so a list given to Load comes back padded
// or cut to that length.
QStringList TByte_Dlg::Column() const {
    QStringList column;
    for (int row = 0; row < kByteSequenceColumnRows; ++row) column.append(Grid->item(row, 1)->text());
    return column;
}

// Reads column 1 even when the cursor is on the number beside it. The title row, or a table
// without a current cell (row -1), empties the preview.
void TByte_Dlg::setMonitor() {
    const int row = Grid->currentRow();
    const QTableWidgetItem* item = row > 0 ? Grid->item(row, 1) : nullptr;
    Preview->setPlainText(item ? ByteSequenceHex(item->text()) : QString());
}

void TByte_Dlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts with the preview of the current row.
    setMonitor();
}

void InstallByteSequencesDialog(QWidget* parent) {
    // The registered function outlives this call and perhaps the widget too; the QPointer then
    // turns null and the dialog opens without a parent instead of using a dangling pointer.
    const QPointer<QWidget> owner = parent;
    SetByteSequencesEditor([owner](const QString&, QStringList& column) {
        // The dialog keeps its own title; the row that opens it names what it edits.
        TByte_Dlg dialog(owner);
        dialog.Load(column);
        // Cancel leaves `column` untouched, because the edits were made in the dialog's grid and
        // are copied back after OK alone.
        if (dialog.exec() != QDialog::Accepted) return mrCancel;
        column = dialog.Column();
        return mrOk;
    });
}
