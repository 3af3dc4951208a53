/*
 * Builds a page from rows, sizes and stacks them, folds its sections and passes OK on to them. The
 * Add calls go through Append, which owns the row and puts it below the ones before. Fit then
 * measures the columns, gives headings their wrapped height and calls Relayout, so positions and
 * totalHeight_ hold only until a height or a row's visibility changes. Hosts hook in through the
 * callbacks. The text measurer and the accent-aware line height used for that layout are here too.
 */
#include "core/services/props/PropertyPage.h"

#include <QFontMetrics>
#include <algorithm>

#include "core/services/props/Headings.h"
#include "core/services/props/PageHost.h"

using namespace pagegeom;

PropertyPage::PropertyPage() = default;
PropertyPage::~PropertyPage() = default;

// Works on a copy, so Caption keeps its carriage return. Later ones stay as they are.
QString PropertyPage::ShownCaption() const {
    QString shown = Caption;
    const qsizetype cr = shown.indexOf(u'\r');
    if (cr >= 0) shown[cr] = u' ';
    return shown;
}

// The reference is taken before the pointer is moved into the list. It stays valid as the list
// grows, because the vector moves its pointers and not the rows themselves. Top takes the old
// total, so the first row starts at 0 and a row after heights 24 and 30 starts at 54.
template <class Row>
Row& PropertyPage::Append(std::unique_ptr<Row> row) {
    Row& added = *row;
    added.Top = totalHeight_;
    totalHeight_ += added.Height;
    rows_.push_back(std::move(row));
    return added;
}

TColorProp& PropertyPage::AddColor(const QString& label, TColor& colour) {
    return Append(std::make_unique<TColorProp>(label, colour));
}

TFontNameProp& PropertyPage::AddFontName(const QString& label, QFont& font) {
    return Append(std::make_unique<TFontNameProp>(label, font));
}

TFontStyleProp& PropertyPage::AddFontStyle(const QString& label, QFont& font) {
    return Append(std::make_unique<TFontStyleProp>(label, font));
}

THotkeyProp& PropertyPage::AddHotkey(const QString& label, HotkeySettings& hotkey,
                                     const QStringList* actions) {
    return Append(std::make_unique<THotkeyProp>(label, hotkey, actions));
}

TComboProp& PropertyPage::AddCombo(const QString& label, int& index, const QStringList& items, int width) {
    return Append(std::make_unique<TComboProp>(label, index, items, width));
}

TImageComboProp& PropertyPage::AddImageCombo(const QString& label, int& index, const QStringList& items,
                                             int width, const PropImageList& images) {
    return Append(std::make_unique<TImageComboProp>(label, index, items, width, images));
}

TEditComboProp& PropertyPage::AddEditCombo(const QString& label, QString& text, const QStringList& items,
                                           int width) {
    return Append(std::make_unique<TEditComboProp>(label, text, items, width));
}

TCaptionProp& PropertyPage::AddCaption(const QString& label) {
    return Append(std::make_unique<TCaptionProp>(label));
}

TEditProp& PropertyPage::AddEdit(const QString& label, QString& text, int maxLength, int width) {
    return Append(std::make_unique<TEditProp>(label, text, maxLength, width));
}

TMemoProp& PropertyPage::AddMemo(const QString& label, QStringList& lines, int width, int height) {
    return Append(std::make_unique<TMemoProp>(label, lines, width, height));
}

TCheckProp& PropertyPage::AddCheck(const QString& label, bool& flag) {
    return Append(std::make_unique<TCheckProp>(label, flag));
}

TFileProp& PropertyPage::AddFile(const QString& label, QString& fileName, int maxLength, int width,
                                 const QString& filter, const QString& defaultExt) {
    return Append(
        std::make_unique<TFileProp>(PropKind::File, label, fileName, maxLength, width, filter, defaultExt));
}

TFileProp& PropertyPage::AddSaveFile(const QString& label, QString& fileName, int maxLength, int width,
                                     const QString& filter, const QString& defaultExt) {
    return Append(std::make_unique<TFileProp>(PropKind::SaveFile, label, fileName, maxLength, width, filter,
                                              defaultExt));
}

TSpinProp& PropertyPage::AddSpin(const QString& label, int& value, int minimum, int maximum, int width) {
    return Append(std::make_unique<TSpinProp>(label, value, minimum, maximum, width));
}

TRangeProp& PropertyPage::AddRange(const QString& label, QString& low, QString& high, int) {
    return Append(std::make_unique<TRangeProp>(label, low, high));
}

TDayTimeProp& PropertyPage::AddDayTime(const QString& label, double& time) {
    return Append(std::make_unique<TDayTimeProp>(label, time));
}

TFormatProp& PropertyPage::AddFormat(const QString& label, TFormat& format) {
    return Append(std::make_unique<TFormatProp>(label, format));
}

TSyncProp& PropertyPage::AddSync(const QString& label, QString& text) {
    return Append(std::make_unique<TSyncProp>(label, text));
}

TDialogProp& PropertyPage::AddDialog(const QString& label, int& result, ModalForm* dialog) {
    return Append(std::make_unique<TDialogProp>(label, result, dialog));
}

TFrameProp& PropertyPage::AddFrame(const QString& label, QString& prefix, QString& suffix) {
    return Append(std::make_unique<TFrameProp>(label, prefix, suffix));
}

// Caption rows hand an empty caption to their base class, so they are compared by NameLabel.
// Folding changes only the heading text, so a folded section is still found by its original label.
// With duplicate captions the earlier row wins.
TProp* PropertyPage::Find(const QString& caption) const {
    for (const auto& row : rows_) {
        if (row->Caption() == caption) return row.get();
        if (row->Kind() == PropKind::Caption && row->NameLabel == caption) return row.get();
    }
    return nullptr;
}

// Hidden rows take no space and keep their old Top, so Top has a meaning only while a row is
// visible.
void PropertyPage::Relayout() {
    totalHeight_ = 0;
    for (const auto& row : rows_) {
        if (!row->Visible()) continue;
        row->Top = totalHeight_;
        totalHeight_ += row->Height;
    }
}

// Hidden rows are measured too, so the column does not jump when a section folds. A widest label
// of 89 gives 100, one of 90 gives 100 and one of 130 gives 140.
void PropertyPage::FitNameColumn(const TextMeasurer& measure) {
    int widest = 0;
    for (const auto& row : rows_) widest = std::max(widest, measure.TextWidth(row->Caption(), false));
    nameWidth_ = widest >= 90 ? widest + 10 : 100;
}

// Must run after FitNameColumn, because the row width is the sum of both columns. Widest controls
// of 95 or 96 give a value column of 100, and 200 gives 204.
void PropertyPage::FitValueColumn(const TextMeasurer& measure) {
    int widest = 0;
    for (const auto& row : rows_) widest = std::max(widest, row->ControlsRight(measure));
    const int valueWidth = widest >= 96 ? widest + 4 : 100;
    if (valueWidth + nameWidth_ < rowgeom::kMinRowWidth) nameWidth_ = rowgeom::kMinRowWidth - valueWidth;
    rowWidth_ = valueWidth + nameWidth_;
}

// The order matters: the column widths give the row width, the row width decides how headings
// wrap, and the wrapped heights decide where rows go. Rows totalling 353 pixels give 353 + 47 =
// 400 and just fit. At 360 the height is capped at 400, which leaves 353 for the rows, so they
// scroll.
DialogFit PropertyPage::Fit(const TextMeasurer& measure, int currentWidth) {
    FitNameColumn(measure);
    FitValueColumn(measure);
    // Headings span the whole row; the rows below move down by the lines they wrap into.
    for (const auto& row : rows_)
        if (row->Kind() == PropKind::Caption)
            row->Height = headings::RowHeight(headings::Wrap(static_cast<TCaptionProp&>(*row).Heading(),
                                                             measure, rowWidth_ - 2 * headings::kMargin)
                                                  .size(),
                                              measure.LineHeight(true));
    // Without this the rows would keep the positions they had before the headings got their new
    // heights, and the total used below would be stale.
    Relayout();
    DialogFit fit;
    fit.ClientWidth = std::max(rows_.empty() ? currentWidth : rowWidth_, kMinDialogWidth);
    fit.ClientHeight = std::min(totalHeight_ + kButtonPanelHeight, kMaxDialogHeight);
    fit.Scrolls = totalHeight_ > fit.ClientHeight - kButtonPanelHeight;
    // Added after the minimum width is applied, so the scroll bar takes no room from the rows: a
    // row width of 190 becomes 200, then 218.
    if (fit.Scrolls) fit.ClientWidth += kScrollBarAllowance;
    return fit;
}

// The three dots mark a folded heading and are the three characters chopped on unfolding, so
// heading_ and collapsed_ must change together. Rows from the next caption on belong to another
// section and are left alone.
void PropertyPage::ToggleSection(TCaptionProp& caption) {
    caption.collapsed_ = !caption.collapsed_;
    if (caption.collapsed_)
        caption.heading_ += QStringLiteral("...");
    else
        caption.heading_.chop(3);
    auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.get() == &caption; });
    if (it == rows_.end()) return;
    // Rows the owner hid stay hidden when the section opens again.
    for (++it; it != rows_.end() && (*it)->Kind() != PropKind::Caption; ++it)
        (*it)->folded_ = caption.collapsed_;
    // Reaching the end means that no caption follows, so this was the last section. OnRowsChanged
    // comes after Relayout so that its listener sees the new positions.
    if (it == rows_.end() && OnScrollToTop) OnScrollToTop();
    Relayout();
    if (OnRowsChanged) OnRowsChanged();
}

// Folded and hidden rows write back as well. If two rows edit the same variable, the later one
// wins.
void PropertyPage::Accept() {
    for (const auto& row : rows_) row->WriteBack();
}

void PropertyPage::Edit(TProp& row, SubDialogs& dialogs) {
    row.Edit(dialogs);
}

// With a hook installed, the host decides how to fit again. Without one the rows are only
// restacked, and column widths and heading heights stay.
void PropertyPage::FitToRows() {
    if (OnFitRequested)
        OnFitRequested();
    else
        Relayout();
}

// The bold variant is prepared once, as headings are measured many times while they wrap.
FontMeasurer::FontMeasurer(const QFont& font) : font_(font), bold_(font) {
    bold_.setBold(true);
}

int FontMeasurer::TextWidth(const QString& text, bool bold) const {
    return QFontMetrics(bold ? bold_ : font_).horizontalAdvance(text);
}

int FontMeasurer::LineHeight(bool bold) const {
    return AccentedLineHeight(bold ? bold_ : font_);
}

// Glyph tops are negative above the baseline. With an ascent of 12, a height of 15 and accents at
// -14, above is 2 and the result is 15 + 4 + 2 = 21. Accents that stay within the ascent give 0,
// hence 17.
int AccentedLineHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    // What the accents reach above the ascent, at the top and, as the line is centred, the
    // same at the bottom; then a pixel of room on either side.
    const int above = std::max(0, -metrics.boundingRect(QStringLiteral("ÜÄÖÉÈÂ")).top() - metrics.ascent());
    return metrics.height() + 2 * above + 2;
}
