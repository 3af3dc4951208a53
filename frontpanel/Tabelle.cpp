/*
 * Keeps timestamped rows of formatted input values in an item model shown by a read-only grid, and
 * turns them into text for export. A sample travels from the component's Calculate or the "= ADD"
 * hotkey through AddRow, which formats the inputs, to AddSample, which adds time and date and
 * writes the row into the model. The text file, the clipboard and the hand-offs all start from
 * TableText, so they agree on content. The column count kanal_ + 2 ties together headings, cells,
 * widths, the stored record and the component's input pins. SetKanal therefore has to run before
 * anything addresses a column.
 */
#include "frontpanel/Tabelle.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/ExternalHandOff.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/FileIO.h"

namespace {

constexpr int kHotkeyCount = 10;
// Records from this version on store headings as full strings and also carry formats, widths,
// font, heading colour and templates. Older ones end after the headings.
constexpr int kVersionStringHeadings = 40;
constexpr int kVersionShortHeadings = 2;
constexpr int kOldHeadingLength = 4;
// Records below kVersionShortHeadings hold this many headings whatever their channel count, so the
// reader must consume all of them.
constexpr int kOldestHeadingCount = 4;

QString TimeWord() {
    return tr3("Zeit", "Time", "Heure");
}

QString DateWord() {
    return tr3("Datum", "Date", "Date");
}

// The system's short date format with the year in four digits, as the system's own date
// settings show it ("12.12.2026").
QString TableDateFormat() {
    QString format = CurrentSystemFormats().shortDateFormat;
    // The test for "yyyy" comes first because "yy" also matches inside it: "dd.MM.yy" becomes
    // "dd.MM.yyyy", while a format that already has four digits would grow to eight.
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

}  // namespace

// The grid's content: the headings and the rows of cells, every row as wide as the table.
class TTableModel final : public QAbstractTableModel {
public:
    // A valid parent has no children, which is how a flat table answers Qt's tree-shaped model
    // interface.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(headings_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles, such as font and colour, get an empty value, so the look comes from the
        // view's font and style sheet set in ApplyLook.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[size_t(index.row())][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headings_.size()) return {};
        return headings_[section];
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Changes headings and rows inside one model reset, so the view never sees rows whose width
    // differs from the column count. Texts keep their column index; added columns start empty and
    // surplus ones are cut off on the right.
    void SetColumns(int n) {
        beginResetModel();
        headings_.resize(n);
        for (QStringList& row : rows_) row.resize(n);
        endResetModel();
    }
    const QString& Heading(int c) const { return headings_[c]; }
    void SetHeading(int c, const QString& text) {
        headings_[c] = text;
        emit headerDataChanged(Qt::Horizontal, c, c);
    }
    const QString& Cell(int c, int r) const { return rows_[size_t(r)][c]; }
    // True only for the state Clear leaves behind: exactly one row with nothing but empty cells.
    bool Cleared() const { return rows_.size() == 1 && std::all_of(rows_[0].begin(), rows_[0].end(), [](const QString& s) {
                                       return s.isEmpty();
                                   }); }
    void Clear() {
        beginResetModel();
        // One row always remains, so row 0 can be read without a check, as AddSample does.
        rows_.assign(1, QStringList());
        rows_[0].resize(headings_.size());
        endResetModel();
    }
    void Append() {
        const int r = int(rows_.size());
        // The view must be told the new row's index before the vector grows, hence r is taken from
        // the old size: with three rows the new one is row 3.
        beginInsertRows({}, r, r);
        rows_.emplace_back();
        rows_.back().resize(headings_.size());
        endInsertRows();
    }
    void SetRow(int r, const QStringList& cells) {
        rows_[size_t(r)] = cells;
        // Pads or cuts the row to the table's width, because data() and Cell() index by column
        // without checking the row's length.
        rows_[size_t(r)].resize(headings_.size());
        emit dataChanged(index(r, 0), index(r, int(headings_.size()) - 1));
    }

private:
    QStringList headings_;
    // Starts with one row, still without cells; the first SetColumns gives it its width.
    std::vector<QStringList> rows_{QStringList()};
};

// ---------------------------------------------------------------- element

TTabelle::TTabelle(QWidget* owner) : TFP_Element(owner), grid_(new QTableView(this)) {
    // The defaults are set before ApplyLook and ApplyRowHeight further down pass them to the grid.
    BevelOuter = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0xFFFFFF;
    Hint = tr3("Tabelle", "Table", "Table");
    for (TFormat& f : Formats) {
        f.Flags = fmt::kFixed;
        f.Digits = 4;
        f.Decimals = 2;
    }
    gridFont_.Name = QStringLiteral("ARIAL");
    gridFont_.SetSize(8);
    gridFont_.Color = 0;

    auto* model = new TTableModel();
    // The grid owns the model and is itself a child of this element, so both are deleted with it.
    model->setParent(grid_);
    grid_->setModel(model);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_->verticalHeader()->hide();
    // The minimum of 1 lets ApplyRowHeight set small heights that the style's own minimum would
    // otherwise raise. The horizontal header gets the same for narrow columns.
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setShowGrid(true);
    // Both objects are watched because a scroll area receives mouse events on its viewport, while
    // keyboard events go to the view itself.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);

    CreateHotkeys(
        kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); },
        [this](THotkey& h) { HotkeyRelease(h.ActionIndex); });
    // The position in this list is the action number, so the order must match the Action enum: "=
    // ADD" is entry 1 and actAdd is 1, "= TXT" is entry 6 and actNotepad is 6.
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= ADD"), QStringLiteral("= RST"), QStringLiteral("= CPY"),
                    QStringLiteral("= XLS"), QStringLiteral("= DOC"), QStringLiteral("= TXT")});
    AskExportFileName = [this](const QString& filter) {
        QFileDialog dialog(this, QString(), ProjectFolder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("TXT"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Cancelling and an empty selection both give an empty name, which ExportTextFile takes as
        // "do not write".
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };

    // Comes first since it creates the columns: one channel plus time and date. Clear then finds
    // one row of empty cells and has nothing to reset.
    SetKanal(1);
    Clear();
    ApplyLook();
    ApplyRowHeight();
    BuildMenu();
    resize(192, 160);
}

namespace {
// The unchecked cast holds because the constructor installs a TTableModel and the class sets no
// other model on the grid. It also gives const methods access to the model, as the view's model()
// returns a non-const pointer.
TTableModel& ModelOf(const QTableView& grid) {
    return *static_cast<TTableModel*>(grid.model());
}
}  // namespace

// Called in the constructor and again before each opening, so the entries appear in the language
// set at that moment. The menu object itself is created once and only refilled.
void TTabelle::BuildMenu() {
    if (!menu_) menu_ = new QMenu(this);
    menu_->clear();
    menu_->addAction(tr3("Exportieren", "Export", "Exporter"), this, [this] { ExportTextFile(); });
    menu_->addAction(tr3("Kopieren", "Copy", "Copier"), this, [this] { CopyToClipboard(); });
    QMenu* create = menu_->addMenu(Translate(QStringLiteral("Erzeugen")) + QStringLiteral("..."));
    create->setObjectName(QStringLiteral("SubMenu1"));
    create->addAction(QStringLiteral("Excel"), this, [this] {
        // The table also goes onto the clipboard before the hand-off, for all three entries here
        // and likewise in HotkeyRelease.
        CopyToClipboard();
        SendToExcel();
    });
    create->addAction(QStringLiteral("Word"), this, [this] {
        CopyToClipboard();
        SendToWord();
    });
    create->addAction(QStringLiteral("Notepad"), this, [this] {
        CopyToClipboard();
        SendToNotepad();
    });
}

QString TTabelle::HeadingText(int column) const {
    return ModelOf(*grid_).Heading(column);
}

void TTabelle::SetHeadingText(int column, const QString& text) {
    ModelOf(*grid_).SetHeading(column, text);
}

// Values outside 1…kMaxChannels are clamped: 0 becomes 1 and 20 becomes 16. The upper limit
// matters because Formats has exactly that many entries.
void TTabelle::SetKanal(int n) {
    n = std::clamp(n, 1, kMaxChannels);
    TTableModel& model = ModelOf(*grid_);
    std::vector<int> widths;
    // On the first call kanal_ is still 0 and there are no columns to read. Later the old widths
    // are collected before the model changes, and the old time and date headings are emptied so
    // that they do not remain above channel columns.
    if (kanal_ > 0) {
        SetHeadingText(kanal_, QString());
        SetHeadingText(kanal_ + 1, QString());
        for (int c = 0; c < kanal_ + 2; ++c) widths.push_back(ColumnWidth(c));
    }
    kanal_ = n;
    model.SetColumns(n + 2);
    // Widths go back by column index. From 1 to 3 channels, columns 0 to 2 keep their old widths
    // and columns 3 and 4 get the default of 64.
    for (int c = 0; c < n + 2; ++c)
        SetColumnWidth(c, c < int(widths.size()) ? widths[size_t(c)] : kDefaultColumnWidth);
    SetHeadingText(n, TimeWord());
    SetHeadingText(n + 1, DateWord());
}

int TTabelle::RowCount() const {
    // The heading row is not part of the model's rows, hence the 1. As the model keeps at least
    // one row, the result is never below 2, even for a cleared table.
    return ModelOf(*grid_).rowCount() + 1;
}

QString TTabelle::Cell(int column, int row) const {
    // Row 0 reads the header, so sample row 1 is the model's row 0. Neither index is range-checked
    // here.
    return row == 0 ? HeadingText(column) : ModelOf(*grid_).Cell(column, row - 1);
}

void TTabelle::SetHeading(int channel, const QString& text) {
    // Channels outside the current count are ignored, which also protects the time and date
    // headings from being overwritten.
    if (channel >= 0 && channel < kanal_) SetHeadingText(channel, text);
}

int TTabelle::ColumnWidth(int column) const {
    return grid_->horizontalHeader()->sectionSize(column);
}

void TTabelle::SetColumnWidth(int column, int width) {
    grid_->horizontalHeader()->resizeSection(column, width);
}

// Does not adapt the row height. Callers that change the font size set rowHeight_ and call
// ApplyRowHeight themselves, as LoadFromStream and ShowProperties do.
void TTabelle::SetGridFont(const ElementFont& font) {
    gridFont_ = font;
    ApplyLook();
}

void TTabelle::SetGridColour(TColor colour) {
    gridColour_ = colour;
    ApplyLook();
}

void TTabelle::SetHeadingColour(TColor colour) {
    headingColour_ = colour;
    ApplyLook();
}

// Rebuilds font and style sheet completely from gridFont_, gridColour_ and headingColour_, so each
// setter just stores its value and calls this. Cells and headings share the font and the text
// colour (%2).
void TTabelle::ApplyLook() {
    const QFont font = gridFont_.ToQFont();
    grid_->setFont(font);
    grid_->horizontalHeader()->setFont(font);
    const QString text = ToQColor(gridFont_.Color).name();
    grid_->setStyleSheet(QStringLiteral("QTableView { background: %1; color: %2; gridline-color: #c0c0c0; }"
                                        "QHeaderView::section { background: %3; color: %2; border: 1px solid #a0a0a0; }")
                             .arg(ToQColor(gridColour_).name(), text, ToQColor(headingColour_).name()));
}

void TTabelle::ApplyRowHeight() {
    // Set as the default size, so rows appended later get the height too. The heading row is fixed
    // to the same height.
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight_);
    grid_->horizontalHeader()->setFixedHeight(rowHeight_);
}

void TTabelle::Clear() {
    TTableModel& model = ModelOf(*grid_);
    // While "/RST" is low the component calls this in every step; the test avoids a model reset,
    // and the redraw it brings, when the table is already empty.
    if (!model.Cleared()) model.Clear();
}

void TTabelle::AddSample(const QStringList& channelCells) {
    // RowCount includes the heading, so the last accepted sample brings the count from 29,999 to
    // 30,000; further samples are dropped and the oldest rows stay.
    if (RowCount() >= kMaxRows) return;
    TTableModel& model = ModelOf(*grid_);
    // The first sample after a clear fills the empty row.
    if (!model.Cell(0, 0).isEmpty()) model.Append();
    // Brings the cells to exactly kanal_ entries so that time and date land in the last two
    // columns. With 2 channels and the single cell "1.00" the row becomes "1.00", "", time, date.
    QStringList cells = channelCells.mid(0, kanal_);
    cells.resize(kanal_);
    const QDateTime now = CurrentClock().Now();
    const SystemFormats& system = CurrentSystemFormats();
    cells << system.locale.toString(now.time(), system.longTimeFormat)
          << system.locale.toString(now.date(), TableDateFormat());
    model.SetRow(model.rowCount() - 1, cells);
    // Scrolled once when the window messages are handled: a row added in every step must not
    // lay the grid out in every step.
    if (!scrollPending_) {
        // The flag lets the first of several samples queue the scroll and the others rely on it.
        // It is cleared in the queued call, before scrolling, so the next sample can queue again.
        // Qt drops the call if this element is destroyed first.
        scrollPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scrollPending_ = false;
                grid_->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

QString TTabelle::TableText(QChar separator) const {
    const QString eol = QStringLiteral("\r\n");
    const QChar decimal = CurrentSystemFormats().decimalSeparator;
    QString text;
    for (int c = 0; c < kanal_; ++c) text += Cell(c, 0) + separator;
    // Takes the two words in the language set now, not the headings stored in the grid when
    // SetKanal last ran.
    text += TimeWord() + separator + DateWord() + eol;
    // A cleared table still yields one line here, made of separators between empty cells. Cells
    // are written without quoting.
    for (int r = 1; r < RowCount(); ++r) {
        QString line;
        for (int c = 0; c < kanal_; ++c) line += Cell(c, r) + separator;
        line += Cell(kanal_, r) + separator;
        // Numbers in the cells and the time take the system's separator; the date keeps its dots.
        if (decimal != u'.') line.replace(u'.', decimal);
        text += line + Cell(kanal_ + 1, r) + eol;
    }
    return text;
}

void TTabelle::ExportTextFile() {
    const QString filter =
        tr3("Textdateien (*.txt)", "Text files (*.txt)", "Fichier texte (*.txt)") + QStringLiteral(";;*.TXT");
    // An unset callback counts as cancelled, just like an empty name.
    const QString name = AskExportFileName ? AskExportFileName(filter) : QString();
    if (name.isEmpty()) return;
    // Written in the Windows-1252 code page, unlike the hand-off files, which are UTF-8.
    SaveFileBytes(name, cp1252::encode(TableText(u';')));
}

void TTabelle::CopyToClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(TableText(u'\t'));
}

void TTabelle::SendToExcel() {
    const QString file = WriteHandOffFile(QStringLiteral("csv"), TableText(u'\t').toUtf8());
    // Without a file name there is nothing to pass on, so no program is started; the other two
    // hand-offs stop in the same way.
    if (file.isEmpty()) return;
    // Tab-separated, double quotes around texts, UTF-8.
    HandOffFile(QStringLiteral("soffice"),
                {QStringLiteral("--calc"), QStringLiteral("--infilter=CSV:9,34,76")}, file);
}

// Builds the HTML from the same text as the clipboard by splitting it into lines and cells again.
// The heading line therefore becomes an ordinary first table row.
void TTabelle::SendToWord() {
    const QFont font = gridFont_.PageFont();
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n"
                       "<table border=\"1\" style=\"border-collapse: collapse; font-family: '%1'; font-size: %2pt\">\n")
                       .arg(font.family().toHtmlEscaped())
                       .arg(font.pointSize());
    QStringList lines = TableText(u'\t').split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so split() returns an empty last piece, which would show up as an
    // extra row.
    lines.removeLast();  // after the last line end
    for (const QString& line : lines) {
        html += QStringLiteral("<tr>");
        // Escaping keeps characters such as "<" or "&" in headings and cells visible as text
        // instead of being read as markup.
        for (const QString& cell : line.split(u'\t')) html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    const QString file = WriteHandOffFile(QStringLiteral("html"), html.toUtf8());
    if (file.isEmpty()) return;
    HandOffFile(QStringLiteral("soffice"), {QStringLiteral("--writer")}, file);
}

void TTabelle::SendToNotepad() {
    // A file of its own: the text never lands in a document the user already has open.
    const QString file = WriteHandOffFile(QStringLiteral("txt"), TableText(u'\t').toUtf8());
    if (file.isEmpty()) return;
    HandOffFile(QString(), {}, file);
}

// Adding, resetting and copying act on the press. The actions that start another program fall to
// the default branch here and run in HotkeyRelease.
void TTabelle::HotkeyPress(int action) {
    switch (action) {
        case actAdd:
            if (OnAddRow) OnAddRow();
            break;
        case actReset:
            Clear();
            break;
        case actCopy:
            CopyToClipboard();
            break;
        default:
            break;
    }
}

void TTabelle::HotkeyRelease(int action) {
    // Relies on actExcel, actWord and actNotepad being adjacent in the enum. The return also keeps
    // actions already done on the press from touching the clipboard again.
    if (action < actExcel || action > actNotepad) return;
    CopyToClipboard();
    if (action == actExcel) SendToExcel();
    if (action == actWord) SendToWord();
    if (action == actNotepad) SendToNotepad();
}

// The grid covers the element inside its frame, so its colour has to change along with the
// element's own background.
void TTabelle::SetHintergrundFarbe(TColor colour) {
    SetGridColour(colour);
    TFP_Element::SetHintergrundFarbe(colour);
}

// Handles events of the grid and its viewport before they do. Returning true ends their
// processing, so a double click reaches the element and not the grid; everything else goes to the
// base class.
bool TTabelle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ || watched == grid_->viewport()) {
        if (event->type() == QEvent::ContextMenu) {
            BuildMenu();
            menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            ElementDblClick();
            return true;
        }
    }
    return TFP_Element::eventFilter(watched, event);
}

void TTabelle::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    // The grid leaves the bevel free on all sides. The lower bound of 0 covers an element smaller
    // than its frame: width 3 with a frame of 2 would give −1.
    grid_->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

// The order and width of the fields must match what LoadFromStream reads for versions from
// kVersionStringHeadings on. The channel count precedes the lists because their lengths depend on
// it. The row height is not stored; loading derives it from the font.
void TTabelle::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    w.WriteRawInt32(int32_t(gridFont_.Color));
    w.WriteRawInt32(int32_t(gridColour_));
    w.WriteRawInt16(int16_t(kanal_));
    for (int c = 0; c < kanal_; ++c) w.WriteString(HeadingText(c));
    for (int c = 0; c < kanal_; ++c) Formats[size_t(c)].WriteFormat(w);
    for (int c = 0; c < kanal_ + 2; ++c) w.WriteInteger(ColumnWidth(c));
    w.WriteString(gridFont_.Name);
    w.WriteInteger(gridFont_.Height);
    w.WriteInteger(int32_t(headingColour_));
    w.WriteString(WordTemplate);
    w.WriteString(ExcelTemplate);
}

void TTabelle::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    resize(width(), r.ReadRawInt16());
    const int32_t fontColour = r.ReadRawInt32();
    const int32_t gridColour = r.ReadRawInt32();
    const int kanal = r.ReadRawInt16();
    // The count sizes the following lists and indexes Formats, so it is checked before either
    // happens.
    if (kanal < 1 || kanal > kMaxChannels) r.Fail(QStringLiteral("table channel count out of range"));
    // A negative value leaves the present colour in place; the same holds for the grid colour
    // below.
    if (fontColour >= 0) {
        ElementFont font = gridFont_;
        font.Color = TColor(fontColour);
        SetGridFont(font);
    }
    if (gridColour >= 0) SetGridColour(TColor(gridColour));
    // Creates the columns before headings and widths are assigned to them.
    SetKanal(kanal);
    QStringList headings;
    if (version >= kVersionStringHeadings) {
        for (int c = 0; c < kanal; ++c) headings << r.ReadString();
    } else if (version >= kVersionShortHeadings) {
        for (int c = 0; c < kanal; ++c) headings << r.ReadRawShortString(kOldHeadingLength);
    } else {
        for (int c = 0; c < kOldestHeadingCount; ++c) headings << r.ReadRawShortString(kOldHeadingLength);
    }
    // The list and the channel count can differ in the oldest records, which always hold four
    // headings: with 2 channels the last two are read but not used, with 6 channels columns 4 and
    // 5 keep the headings they have.
    for (int c = 0; c < kanal && c < headings.size(); ++c) SetHeadingText(c, headings[c]);
    if (version < kVersionStringHeadings) return;

    for (int c = 0; c < kanal; ++c) Formats[size_t(c)].ReadFormat(r);
    // Covers the time and date columns as well, hence kanal + 2.
    for (int c = 0; c < kanal + 2; ++c) SetColumnWidth(c, std::clamp(r.ReadInteger(), 0, 32767));
    // Starts from the current font so that the colour read further up survives; only name and
    // height are replaced.
    ElementFont font = gridFont_;
    font.Name = r.ReadString();
    font.Height = r.ReadInteger();
    SetGridFont(font);
    // The text height plus 4 pixels: a font 14 pixels high gives rows of 18.
    rowHeight_ = QFontMetrics(font.ToQFont()).height() + 4;
    ApplyRowHeight();
    SetHeadingColour(TColor(r.ReadInteger()));
    WordTemplate = r.ReadString();
    ExcelTemplate = r.ReadString();
}

// Colours, headings and widths are edited in local copies and written back through the setters, so
// the grid follows them. Formats, templates and the hint are bound to the page directly.
int TTabelle::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18060;
    TColor text = gridFont_.Color, background = HintergrundFarbe, heading = headingColour_;
    // Both vectors are filled completely before any row is bound to their elements; adding an
    // element later could move the storage under the bound rows.
    std::vector<QString> headings;
    std::vector<int> widths;
    for (int c = 0; c < kanal_; ++c) {
        headings.push_back(HeadingText(c));
        widths.push_back(ColumnWidth(c));
    }
    auto column = [](int c) { return Translate(QStringLiteral("Spalte")) + QLatin1Char(' ') + QString::number(c + 1); };
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(Translate(QStringLiteral("Text")), text);
    page.AddColor(Translate(QStringLiteral("Hintergrund")), background);
    page.AddColor(Translate(QStringLiteral("Titel")), heading);
    page.AddCaption(Translate(QStringLiteral("Überschrift")));
    for (int c = 0; c < kanal_; ++c) page.AddEdit(column(c), headings[size_t(c)], 0, 140);
    page.AddCaption(Translate(QStringLiteral("Breite")));
    for (int c = 0; c < kanal_; ++c) page.AddSpin(column(c), widths[size_t(c)], 10, 400, 64);
    page.AddCaption(Translate(QStringLiteral("Format")));
    for (int c = 0; c < kanal_; ++c) page.AddFormat(column(c), Formats[size_t(c)]);
    page.AddCaption(Translate(QStringLiteral("Schriftart")));
    QFont font = gridFont_.PageFont();
    page.AddFontName(Translate(QStringLiteral("Schriftart")), font);
    page.AddCaption(Translate(QStringLiteral("Vorlagen")));
    page.AddFile(QStringLiteral("MS-Word"), WordTemplate, 0, 180, QStringLiteral("*.DOT|*.DOT"), QStringLiteral("DOT"));
    page.AddFile(QStringLiteral("MS-Excel"), ExcelTemplate, 0, 180, QStringLiteral("*.XLT|*.XLT"),
                 QStringLiteral("XLT"));
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 140);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);

    ElementFont changed = gridFont_;
    changed.TakePageFont(font);
    // The font row supplies no text colour for the grid; it comes from its own colour row.
    changed.Color = text;
    SetGridFont(changed);
    SetHeadingColour(heading);
    if (background != HintergrundFarbe) SetHintergrundFarbe(background);
    // The font may have changed size, so the row height is derived again with the same formula as
    // in LoadFromStream.
    rowHeight_ = QFontMetrics(changed.ToQFont()).height() + 4;
    ApplyRowHeight();
    // Headings and widths are taken from their rows whatever the result (after Cancel the rows
    // still hold the old values); the time and date columns keep their widths.
    for (int c = 0; c < kanal_; ++c) {
        SetHeadingText(c, headings[size_t(c)]);
        SetColumnWidth(c, widths[size_t(c)]);
    }
    return result;
}

// ---------------------------------------------------------------- component

namespace {

// Gives null when the component has no front element or one of another class, so callers test the
// result before using it.
TTabelle* TableOf(const TIOBauteil& component) {
    return qobject_cast<TTabelle*>(component.FrontElement);
}

}  // namespace

TBTTabelle::TBTTabelle() {
    // The smallest layout: one channel, "|Add" and "/RST". It matches a new table, which also
    // starts with one channel.
    SetInputCount(3);
    SetOutputCount(0);
    FrontClassName = "TTabelle";
    DesignatorPrefix = "TAB";
    HelpContext = 18060;
    HasProperties = true;
}

void TBTTabelle::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

void TBTTabelle::NameInputs() {
    // The last two pins are the controls, whatever the channel count. With 5 inputs, pins 0 to 2
    // become "E1" to "E3", pin 3 "|Add" and pin 4 "/RST".
    const int n = InputCount - 2;
    for (int c = 0; c < n; ++c) Inputs[size_t(c)].SetName(QStringLiteral("E%1").arg(c + 1));
    if (n >= 0) {
        Inputs[size_t(n)].SetName(QStringLiteral("|Add"));
        Inputs[size_t(n + 1)].SetName(QStringLiteral("/RST"));
    }
}

QString TBTTabelle::GetDefaultCaption() const {
    return tr3("Tabelle", "Table", "Table");
}

void TBTTabelle::SimStart() {
    // With the memory at false, an "|Add" input that is low in the first step does not count as a
    // falling edge, even if it was high when the last run ended.
    AddInput.Previous = false;
    TTabelle* table = TableOf(*this);
    if (!table) return;
    table->Clear();
    // The table keeps this callback after the stop and could outlive the component. The weak
    // pointer expires with alive_, and only then is FrontElement compared, so a destroyed
    // component is never accessed and a table no longer linked to it adds nothing.
    table->OnAddRow = [this, table, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired() && FrontElement == table) AddRow();
    };
}

void TBTTabelle::Calculate() {
    const int n = InputCount - 2;
    // Evaluated in every step, before the table and the reset are looked at, so the edge memory
    // stays current. A fall during a reset is used up and adds no row once "/RST" goes high again.
    const bool fell = AddInput.Falling(GetInputBit(n));
    TTabelle* table = TableOf(*this);
    if (!table) return;
    // The reset is a level and has priority: as long as it is low the table stays empty.
    if (!GetInputBit(n + 1))
        table->Clear();
    else if (fell)
        AddRow();
}

void TBTTabelle::AddRow() {
    TTabelle* table = TableOf(*this);
    // AddSample checks the limit too; testing it here saves formatting the inputs for a full
    // table.
    if (!table || table->RowCount() >= TTabelle::kMaxRows) return;
    // Pins and table columns are counted separately, so the smaller number bounds the access to
    // both.
    const int n = std::min(InputCount - 2, table->Kanal());
    QStringList cells;
    for (int c = 0; c < n; ++c) {
        const TFormat& format = table->Formats[size_t(c)];
        // An unformatted column takes the input's text, the other kinds its numeric value.
        cells << (DecisiveKind(format.Flags) == fmt::kUnformatted ? format.FormatText(GetInputText(c))
                                                                  : format.FormatValue(GetInputValue(c)));
    }
    table->AddSample(cells);
}

int TBTTabelle::ShowProperties() {
    TTabelle* table = TableOf(*this);
    PropertyPage page;
    page.Caption = GetDefaultCaption();
    page.HelpContext = HelpContext;
    // The combo box counts from 0: three channels are entry 2, and adding 1 afterwards gives 3
    // again. The clamp turns a selection of −1 into one channel.
    int selection = (table ? table->Kanal() : InputCount - 2) - 1;
    QStringList items;
    for (int c = 1; c <= TTabelle::kMaxChannels; ++c) items << QString::number(c);
    page.AddCombo(Translate(QStringLiteral("Kanäle")), selection, items, 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    const int kanal = std::clamp(selection + 1, 1, TTabelle::kMaxChannels);
    if (table) table->SetKanal(kanal);
    // The same count keeps the pins (and what they carry, such as an inversion) as they are.
    if (kanal + 2 != InputCount) SetInputCount(kanal + 2);
    return result;
}

void TBTTabelle::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    const QColor colour = OperatorSymbolColour(*this);
    // QRect includes both corner points, so the sheet is 61 by 51 pixels. With the centre at (100,
    // 100) it spans x 70 to 130 and y 60 to 110.
    const QRect sheet(QPoint(xc - 30, yc - 40), QPoint(xc + 30, yc + 10));
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(Qt::white);
    canvas.drawRect(sheet);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    canvas.drawRect(QRect(sheet.left(), sheet.top(), sheet.width(), 10));
    canvas.setPen(symbol::SymbolPen(symbol::kSilver, 1));
    // Row lines start 10 pixels below the filled title band and stop short of the lower edge: for
    // a sheet from 60 to 110 they lie at 80, 90 and 100.
    for (int y = sheet.top() + 20; y < sheet.bottom(); y += 10) canvas.drawLine(sheet.left(), y, sheet.right(), y);
    canvas.drawLine(xc - 9, sheet.top() + 10, xc - 9, sheet.bottom());
    canvas.setPen(symbol::SymbolPen(symbol::kBlack, 2));
    canvas.setBrush(Qt::NoBrush);
    // The outline comes last so that it covers the ends of the grid lines and the edge of the
    // title band.
    canvas.drawRect(sheet);
    canvas.restore();
}

// ---------------------------------------------------------------- registration

void registerTableClasses(ElementRegistry& registry) {
    // Both class names are registered as a pair. "TTabelle" must equal the FrontClassName set in
    // the component's constructor.
    registry.Register(
        ElementKind::Of<TTabelle>(QStringLiteral("TTabelle")).OwnedBy<TBTTabelle>(QStringLiteral("TBTTabelle")));
}
