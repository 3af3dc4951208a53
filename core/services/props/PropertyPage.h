#pragma once
// A property page: the rows an owner adds to edit its settings, in display order, with
// collapsible sections and the column and dialog sizes they need. A host shows it modally
// (the Qt property dialog, or a script in tests); OK writes every row back.
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/props/PropertyRows.h"

class TFormat;
class SubDialogs;

// Sizes of the property dialog around its rows.
namespace pagegeom {
constexpr int kButtonPanelHeight = 47;
constexpr int kMinDialogWidth = 200;
constexpr int kMaxDialogHeight = 400;
constexpr int kScrollBarAllowance = 18;
}  // namespace pagegeom

// The dialog's client size for a page.
struct DialogFit {
    int ClientWidth = 0;
    int ClientHeight = 0;
    bool Scrolls = false;  // the rows do not fit: they scroll vertically
};

class PropertyPage {
public:
    PropertyPage();
    ~PropertyPage();
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    // The dialog's caption (usually the object's hint or name) and help context.
    QString Caption;
    int HelpContext = 0;
    // The page offers the pins-and-ports dialog.
    bool PinButton = false;

    // The caption as the dialog shows it: the first carriage return becomes a blank.
    QString ShownCaption() const;

    // Each Add appends a row, loads the variable's current value into it and returns it.
    TColorProp& AddColor(const QString& label, TColor& colour);
    TFontNameProp& AddFontName(const QString& label, QFont& font);
    TFontStyleProp& AddFontStyle(const QString& label, QFont& font);
    THotkeyProp& AddHotkey(const QString& label, HotkeySettings& hotkey, const QStringList* actions);
    TComboProp& AddCombo(const QString& label, int& index, const QStringList& items, int width);
    TImageComboProp& AddImageCombo(const QString& label, int& index, const QStringList& items, int width,
                                   const PropImageList& images);
    TEditComboProp& AddEditCombo(const QString& label, QString& text, const QStringList& items, int width);
    TCaptionProp& AddCaption(const QString& label);
    TEditProp& AddEdit(const QString& label, QString& text, int maxLength, int width);
    TMemoProp& AddMemo(const QString& label, QStringList& lines, int width, int height);
    TCheckProp& AddCheck(const QString& label, bool& flag);
    TFileProp& AddFile(const QString& label, QString& fileName, int maxLength, int width,
                       const QString& filter, const QString& defaultExt);
    TFileProp& AddSaveFile(const QString& label, QString& fileName, int maxLength, int width,
                           const QString& filter, const QString& defaultExt);
    TSpinProp& AddSpin(const QString& label, int& value, int minimum, int maximum, int width);
    // `unused` is taken for the callers that pass it; it has no effect.
    TRangeProp& AddRange(const QString& label, QString& low, QString& high, int unused = 0);
    TDayTimeProp& AddDayTime(const QString& label, double& time);
    TFormatProp& AddFormat(const QString& label, TFormat& format);
    TSyncProp& AddSync(const QString& label, QString& text);
    TDialogProp& AddDialog(const QString& label, int& result, ModalForm* dialog);
    TFrameProp& AddFrame(const QString& label, QString& prefix, QString& suffix);

    const std::vector<std::unique_ptr<TProp>>& Rows() const { return rows_; }
    // The row added last.
    TProp& Last() { return *rows_.back(); }
    // The first row added with `caption` (a caption row by its label), or null.
    TProp* Find(const QString& caption) const;
    template <class Row>
    Row& Get(const QString& caption) const {
        return dynamic_cast<Row&>(*Find(caption));
    }

    // The sum of the heights of the visible rows; the next row goes there.
    int TotalHeight() const { return totalHeight_; }
    int NameWidth() const { return nameWidth_; }
    // The width of every row (name and value column).
    int RowWidth() const { return rowWidth_; }

    // Stacks the visible rows from the top in list order.
    void Relayout();
    // The name column: the widest label + 10, at least 100.
    void FitNameColumn(const TextMeasurer& measure);
    // The value column: the widest controls + 4, at least 100; rows are at least 180 wide.
    void FitValueColumn(const TextMeasurer& measure);
    // Lays the rows out and answers the dialog's client size. `currentWidth` is kept when there
    // are no rows.
    DialogFit Fit(const TextMeasurer& measure, int currentWidth);

    // Folds or unfolds the rows after `caption` up to the next caption row.
    void ToggleSection(TCaptionProp& caption);

    // OK: every row writes its value back, in list order. Caption rows and the rows that
    // write when their own dialog closes write nothing here.
    void Accept();
    // The row's own action ("...", the colour button, a click on its value area).
    void Edit(TProp& row, SubDialogs& dialogs);

    // Owners that show or hide rows after adding them ask the dialog to fit again.
    void FitToRows();

    std::function<void()> OnRowsChanged;   // after a section was folded or unfolded
    std::function<void()> OnScrollToTop;   // the last section was toggled
    std::function<void()> OnFitRequested;  // FitToRows

private:
    template <class Row>
    Row& Append(std::unique_ptr<Row> row);

    std::vector<std::unique_ptr<TProp>> rows_;
    int totalHeight_ = 0;
    int nameWidth_ = rowgeom::kDefaultNameWidth;
    int rowWidth_ = 0;
};

// Text widths in a font, for the renderer and for pages laid out without widgets.
class FontMeasurer final : public TextMeasurer {
public:
    explicit FontMeasurer(const QFont& font = QFont());
    int TextWidth(const QString& text, bool bold) const override;
    int LineHeight(bool bold) const override;

private:
    QFont font_;
    QFont bold_;
};
