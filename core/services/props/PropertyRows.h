#pragma once
// The rows of a property page. Each row remembers its label and a reference to one variable
// of its owner, and holds what its controls show while the page is open; OK writes that back
// into the variable. No row knows the object being edited: the binding is by reference only.
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/services/Colors.h"
#include "core/services/props/HotkeyKeys.h"

class TFormat;
class SubDialogs;

enum class PropKind {
    Colour,
    FontName,
    FontStyle,
    Hotkey,
    Combo,
    ImageCombo,
    EditCombo,
    Caption,
    Edit,
    Memo,
    Check,
    File,
    SaveFile,
    Spin,
    Range,
    DayTime,
    Format,
    Sync,
    Dialog,
    Frame
};

// Widths of texts as the page draws them; the renderer measures its fonts, tests use a fake.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int TextWidth(const QString& text, bool bold) const = 0;
    // The height one line of text needs with the accents above capitals fully drawn; 0 where
    // the measurer knows no font.
    virtual int LineHeight(bool bold) const {
        (void)bold;
        return 0;
    }
};

// A form that a dialog row shows; it belongs to the owner of the page.
class ModalForm {
public:
    virtual ~ModalForm() = default;
    virtual void SetCaption(const QString& caption) = 0;
    // The modal result: 1 for OK, 2 for Cancel.
    virtual int ShowModal() = 0;
};

// Pictures of an image-combo row, all of one size.
struct PropImageList {
    int Width = 16;
    int Height = 16;
    QList<QImage> Images;
};

// Row geometry that the layout rules need (pixels inside the row).
namespace rowgeom {
constexpr int kRowHeight = 25;
constexpr int kCaptionHeight = 16;
constexpr int kControlLeft = 4;
constexpr int kDefaultNameWidth = 150;
constexpr int kMinRowWidth = 180;
constexpr int kChangeButtonWidth = 20;
constexpr int kFontComboWidth = 145;
constexpr int kFontSizeGap = 5, kFontSizeWidth = 40;
constexpr int kStyleButtonWidth = 47;
constexpr int kKeyComboWidth = 60, kModifierWidth = 25, kActionComboWidth = 60;
constexpr int kCheckWidth = 20;
constexpr int kRangeHighLeft = 80, kRangeEditWidth = 64;
constexpr int kTimeSpinWidth = 40;
constexpr int kInfoWidth = 64;
}  // namespace rowgeom

// One row: its label, its place on the page and the hooks an owner may set.
class TProp {
public:
    TProp(PropKind kind, const QString& caption);
    virtual ~TProp();
    TProp(const TProp&) = delete;
    TProp& operator=(const TProp&) = delete;

    PropKind Kind() const { return kind_; }
    // The label the row was added with; empty for caption rows.
    const QString& Caption() const { return caption_; }

    // The owner's choice; a row inside a collapsed section is hidden as well.
    void SetVisible(bool visible) { shown_ = visible; }
    bool Visible() const { return shown_ && !folded_; }

    // The "..." button: shown by the kinds that edit their value in a dialog of their own.
    bool HasChangeButton() const;
    // The right edge of the visible value controls, from the left of the value column.
    virtual int ControlsRight(const TextMeasurer& measure) const = 0;

    // OK of the page: the shown value goes into the bound variable.
    virtual void WriteBack() {}
    // The row's own action ("...", the colour button); the dialog-backed kinds write their
    // variable here when their dialog closes with OK.
    virtual void Edit(SubDialogs& dialogs);

    // The text in the name column; owners may change it after adding.
    QString NameLabel;
    bool Enabled = true;
    int Top = 0;
    int Height = rowgeom::kRowHeight;
    // Fired when the user changes the value; owners show or hide dependent rows here.
    std::function<void(TProp&)> OnChange;

protected:
    void Changed();

private:
    friend class PropertyPage;
    PropKind kind_;
    QString caption_;
    bool shown_ = true;
    bool folded_ = false;
};

// A section heading; clicking it folds the rows up to the next heading.
class TCaptionProp final : public TProp {
public:
    explicit TCaptionProp(const QString& label);
    int ControlsRight(const TextMeasurer& measure) const override;
    bool Collapsed() const { return collapsed_; }
    // The heading as shown: the label, with "..." while collapsed.
    const QString& Heading() const { return heading_; }

private:
    friend class PropertyPage;
    bool collapsed_ = false;
    QString heading_;
};

class TColorProp final : public TProp {
public:
    TColorProp(const QString& label, TColor& colour);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Colour; }
    void Edit(SubDialogs& dialogs) override;  // pickColour; the variable is written only by OK
    void SetColour(TColor c);
    TColor Colour;

private:
    TColor& ref_;
};

class TFontNameProp final : public TProp {
public:
    TFontNameProp(const QString& label, QFont& font);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override;
    void SetFont(const QString& name, int size);
    QString FontName;
    int FontSize;

private:
    QFont& ref_;
};

class TFontStyleProp final : public TProp {
public:
    TFontStyleProp(const QString& label, QFont& font);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override;
    enum Style { Bold, Italic, Underline, StrikeOut };
    void SetStyle(Style style, bool down);
    bool Down[4];  // "BOLD", "ITALIC", "UNDER", "STRIKE"

private:
    QFont& ref_;
};

class THotkeyProp final : public TProp {
public:
    // `actions` may be null: then the row offers no action choice.
    THotkeyProp(const QString& label, HotkeySettings& hotkey, const QStringList* actions);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override;
    bool HasActions() const { return hasActions_; }
    void SetKeyIndex(int index);
    void SetModifier(uint8_t bit, bool down);
    void SetActionIndex(int index);
    QStringList ActionNames;
    int KeyIndex;       // into HotkeyKeyNames
    uint8_t ShiftBits;  // Ctrl, Alt and Shift toggles
    int ActionIndex;    // -1: nothing selected

private:
    HotkeySettings& ref_;
    bool hasActions_;
};

// Drop-down list; also the base of the image combo.
class TComboProp : public TProp {
public:
    TComboProp(const QString& label, int& index, const QStringList& items, int width,
               PropKind kind = PropKind::Combo);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = ItemIndex; }
    // An index outside the items selects nothing (-1).
    void SetItemIndex(int index);
    QStringList Items;
    int Width;
    int ItemIndex;

private:
    int& ref_;
};

class TImageComboProp final : public TComboProp {
public:
    TImageComboProp(const QString& label, int& index, const QStringList& items, int width,
                    const PropImageList& images);
    PropImageList Images;
};

class TEditComboProp final : public TProp {
public:
    TEditComboProp(const QString& label, QString& text, const QStringList& items, int width);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Text; }
    void SetText(const QString& text);
    QStringList Items;
    int Width;
    QString Text;

private:
    QString& ref_;
};

class TEditProp final : public TProp {
public:
    TEditProp(const QString& label, QString& text, int maxLength, int width);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Text; }
    // As typed: the edit refuses characters beyond MaxLength (0: no limit).
    void SetText(const QString& text);
    int MaxLength;
    int Width;
    QString Text;
    QChar PasswordChar;  // shown instead of each character when set

private:
    QString& ref_;
};

class TMemoProp final : public TProp {
public:
    TMemoProp(const QString& label, QStringList& lines, int width, int height);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Lines; }
    void SetLines(const QStringList& lines);
    int Width;
    int MemoHeight;
    QStringList Lines;

private:
    QStringList& ref_;
};

class TCheckProp final : public TProp {
public:
    TCheckProp(const QString& label, bool& flag);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Checked; }
    void SetChecked(bool checked);
    bool Checked;

private:
    bool& ref_;
};

// File name with a browse button; PropKind::SaveFile browses with a save dialog.
class TFileProp final : public TProp {
public:
    TFileProp(PropKind kind, const QString& label, QString& fileName, int maxLength, int width,
              const QString& filter, const QString& defaultExt);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = FileName; }
    void SetFileName(const QString& name);
    int MaxLength;
    int Width;
    QString Filter;  // "Description|*.ext|..." pairs
    QString DefaultExt;
    QString FileName;

private:
    QString& ref_;
};

class TSpinProp final : public TProp {
public:
    TSpinProp(const QString& label, int& value, int minimum, int maximum, int width);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override { ref_ = Value; }
    // Kept within the limits.
    void SetValue(int value);
    int Minimum, Maximum;
    int Width;
    int Value;

private:
    int& ref_;
};

// Two texts, low and high; callers convert them to numbers.
class TRangeProp final : public TProp {
public:
    TRangeProp(const QString& label, QString& low, QString& high);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override;
    void SetTexts(const QString& low, const QString& high);
    QString Low, High;

private:
    QString& low_;
    QString& high_;
};

// A time of day in hours, minutes and whole seconds. The bound variable is a date-time value
// in days (the fraction is the time of day); written back it keeps no date and no milliseconds.
class TDayTimeProp final : public TProp {
public:
    TDayTimeProp(const QString& label, double& time);
    int ControlsRight(const TextMeasurer&) const override;
    void WriteBack() override;
    // Each part kept within its spin's range.
    void SetTime(int hour, int minute, int second);
    int Hour, Minute, Second;

private:
    double& ref_;
};

// The rows whose value is edited in a dialog of their own show a short text in the row.
class TInfoProp : public TProp {
public:
    using TProp::TProp;
    int ControlsRight(const TextMeasurer&) const override;
    QString InfoText;
};

class TFormatProp final : public TInfoProp {
public:
    TFormatProp(const QString& label, TFormat& format);
    void Edit(SubDialogs& dialogs) override;

private:
    TFormat& ref_;
};

class TSyncProp final : public TInfoProp {
public:
    TSyncProp(const QString& label, QString& text);
    void Edit(SubDialogs& dialogs) override;

private:
    QString& ref_;
};

class TDialogProp final : public TInfoProp {
public:
    TDialogProp(const QString& label, int& result, ModalForm* dialog);
    void Edit(SubDialogs& dialogs) override;
    ModalForm* Dialog;

private:
    int& ref_;
};

class TFrameProp final : public TInfoProp {
public:
    TFrameProp(const QString& label, QString& prefix, QString& suffix);
    void Edit(SubDialogs& dialogs) override;

private:
    QString& prefix_;
    QString& suffix_;
};
