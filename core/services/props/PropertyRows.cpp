/*
 * Implements the rows of a property page and the wrapping of its headings. A value row copies its
 * owner's variable when it is built and keeps a reference to it, so that variable must outlive the
 * row. Setters change only the copy, ignore a value that is already set and otherwise report
 * through Changed; WriteBack moves the copy to the owner. Rows with a dialog of their own write
 * through the reference in Edit instead. ControlsRight tells the page how far the controls reach,
 * which sets the width of the value column.
 */
#include "core/services/props/PropertyRows.h"

#include <algorithm>
#include <cmath>

#include "core/services/Language.h"
#include "core/services/props/Format.h"
#include "core/services/props/FormatDialogModel.h"
#include "core/services/props/Headings.h"
#include "core/services/props/PageHost.h"
#include "platform/Rounding.h"

using namespace rowgeom;

TProp::TProp(PropKind kind, const QString& caption) : NameLabel(caption), kind_(kind), caption_(caption) {}

TProp::~TProp() = default;

// These are the TInfoProp kinds, whose Edit writes to the owner at once. A colour row has an Edit
// too, but it changes only the row's copy.
bool TProp::HasChangeButton() const {
    return kind_ == PropKind::Format || kind_ == PropKind::Sync || kind_ == PropKind::Dialog ||
           kind_ == PropKind::Frame;
}

// Does nothing by default, so the page can forward an edit request to a row of any kind.
void TProp::Edit(SubDialogs&) {}

// Setters call this after storing, so the handler reads the new value. A handler that sets the
// same value again causes no further call, because the setter returns early.
void TProp::Changed() {
    if (OnChange) OnChange(*this);
}

// --- caption ---

TCaptionProp::TCaptionProp(const QString& label) : TProp(PropKind::Caption, QString()), heading_(label) {
    // The base class got an empty caption, which keeps a long heading from widening the name
    // column. The label is set here so that Find can still match it.
    NameLabel = label;
    Height = kCaptionHeight;
}

// Lines of 120 and 180 pixels ask for 180. A line of 650 asks for only 400 and is wrapped when the
// page is fitted, so one heading cannot stretch the dialog.
int TCaptionProp::ControlsRight(const TextMeasurer& measure) const {
    int widest = 0;
    for (const QString& line : headings::HardLines(heading_)) widest = std::max(widest, measure.TextWidth(line, true));
    return std::min(widest, headings::kWrapWidth);
}

// The pair must be replaced first, or each CR LF would count as two breaks and leave an empty line
// between. An empty heading gives one empty line, not an empty list.
QStringList headings::HardLines(const QString& heading) {
    QString lines = heading;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines.split(u'\n');
}

// Fills each line with as many words as fit. At 10 pixels a character and a width of 100,
// "Grenzwerte oben" breaks after the tenth character, because the whole needs 150. Runs of blanks
// shrink to one, as empty parts are skipped and words are joined with a single blank.
QStringList headings::Wrap(const QString& heading, const TextMeasurer& measure, int width) {
    QStringList lines;
    auto fits = [&](const QString& text) { return measure.TextWidth(text, true) <= width; };
    for (const QString& hard : HardLines(heading)) {
        QString line;
        for (const QString& word : hard.split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            if (fits(longer)) {
                line = longer;
                continue;
            }
            if (!line.isEmpty()) lines.append(line);
            // A word wider than the row on its own goes on in the next line.
            line = word;
            // A word of 25 characters, where 10 fit, becomes pieces of 10, 10 and 5. At least one
            // character is cut off each time, so the loop ends even if the width is too small for
            // a single one.
            while (line.size() > 1 && !fits(line)) {
                qsizetype cut = line.size() - 1;
                while (cut > 1 && !fits(line.left(cut))) --cut;
                lines.append(line.left(cut));
                line = line.mid(cut);
            }
        }
        // Also runs for a hard line without words, so an empty line in the heading stays visible.
        lines.append(line);
    }
    return lines;
}

// Three lines need 3 * 18 = 54 when the font height is unknown, and 63 for a font that needs 21.
int headings::RowHeight(qsizetype lines, int fontLineHeight) {
    // Never lower than the font needs: a fixed height cut the dots of "Ü" off in a larger font.
    if (lines <= 1) return std::max(kCaptionHeight, fontLineHeight);
    return int(lines) * std::max(kLineHeight, fontLineHeight);
}

// --- colour ---

TColorProp::TColorProp(const QString& label, TColor& colour)
    : TProp(PropKind::Colour, label), Colour(colour), ref_(colour) {}

int TColorProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + 16;
}

// A cancelled dialog returns the colour passed in, which SetColour then drops as unchanged.
void TColorProp::Edit(SubDialogs& dialogs) {
    SetColour(dialogs.PickColour(Colour));
}

void TColorProp::SetColour(TColor c) {
    if (c == Colour) return;
    Colour = c;
    Changed();
}

// --- fonts ---

TFontNameProp::TFontNameProp(const QString& label, QFont& font)
    : TProp(PropKind::FontName, label), FontName(font.family()), FontSize(font.pointSize()), ref_(font) {}

int TFontNameProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + kFontComboWidth + kFontSizeGap + kFontSizeWidth;
}

// Qt reports a point size of -1 for a font sized in pixels. The check leaves such a font's size
// alone and changes only its family.
void TFontNameProp::WriteBack() {
    ref_.setFamily(FontName);
    if (FontSize > 0) ref_.setPointSize(FontSize);
}

void TFontNameProp::SetFont(const QString& name, int size) {
    if (name == FontName && size == FontSize) return;
    FontName = name;
    FontSize = size;
    Changed();
}

// The four values must stand in the order of the Style constants, which index Down in WriteBack
// and SetStyle.
TFontStyleProp::TFontStyleProp(const QString& label, QFont& font)
    : TProp(PropKind::FontStyle, label),
      Down{font.bold(), font.italic(), font.underline(), font.strikeOut()},
      ref_(font) {}

int TFontStyleProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + 4 * kStyleButtonWidth + 3;
}

// Touches only the four style attributes, so a font name row can edit the same font without either
// undoing the other.
void TFontStyleProp::WriteBack() {
    ref_.setBold(Down[Bold]);
    ref_.setItalic(Down[Italic]);
    ref_.setUnderline(Down[Underline]);
    ref_.setStrikeOut(Down[StrikeOut]);
}

void TFontStyleProp::SetStyle(Style style, bool down) {
    if (Down[style] == down) return;
    Down[style] = down;
    Changed();
}

// --- hotkey ---

THotkeyProp::THotkeyProp(const QString& label, HotkeySettings& hotkey, const QStringList* actions)
    : TProp(PropKind::Hotkey, label),
      ActionNames(actions ? *actions : QStringList()),
      KeyIndex(HotkeyKeyToIndex(hotkey.KeyCode)),
      ShiftBits(uint8_t(hotkey.ShiftBits & (kHotkeyShift | kHotkeyAlt | kHotkeyCtrl))),
      ActionIndex(hotkey.ActionIndex >= 0 && hotkey.ActionIndex < ActionNames.size() ? hotkey.ActionIndex
                                                                                     : -1),
      ref_(hotkey),
      hasActions_(actions != nullptr) {}

// Each of the three modifier buttons has a gap of one pixel before it, and so has the action combo
// when there is one.
int THotkeyProp::ControlsRight(const TextMeasurer&) const {
    const int modifiersRight = kControlLeft + kKeyComboWidth + 3 * (1 + kModifierWidth);
    return hasActions_ ? modifiersRight + 1 + kActionComboWidth : modifiersRight;
}

void THotkeyProp::WriteBack() {
    // Without an action list the row shows no action choice and leaves the action alone.
    if (hasActions_) ref_.ActionIndex = ActionIndex;
    ref_.KeyCode = uint16_t(HotkeyIndexToKey(KeyIndex));
    ref_.ShiftBits = ShiftBits;
}

// An index out of range falls back to 0, the "no key" choice, so KeyIndex stays a position that
// exists in the list.
void THotkeyProp::SetKeyIndex(int index) {
    if (index < 0 || index >= HotkeyKeyNames().size()) index = 0;
    if (index == KeyIndex) return;
    KeyIndex = index;
    Changed();
}

// With Shift and Ctrl set (5), releasing Ctrl (4) leaves 1. The casts bring the result back to a
// byte, since bit operations on bytes are done in int.
void THotkeyProp::SetModifier(uint8_t bit, bool down) {
    const uint8_t bits = down ? uint8_t(ShiftBits | bit) : uint8_t(ShiftBits & ~bit);
    if (bits == ShiftBits) return;
    ShiftBits = bits;
    Changed();
}

// -1 stands for no selection. Without an action list every index ends there, so the call changes
// nothing.
void THotkeyProp::SetActionIndex(int index) {
    if (index < 0 || index >= ActionNames.size()) index = -1;
    if (index == ActionIndex) return;
    ActionIndex = index;
    Changed();
}

// --- combos ---

TComboProp::TComboProp(const QString& label, int& index, const QStringList& items, int width, PropKind kind)
    : TProp(kind, label), Items(items), Width(width), ItemIndex(-1), ref_(index) {
    // An index outside the list is shown as no selection. Loading does not call Changed, so
    // OnChange reports only later edits.
    ItemIndex = index >= 0 && index < Items.size() ? index : -1;
}

int TComboProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

void TComboProp::SetItemIndex(int index) {
    if (index < 0 || index >= Items.size()) index = -1;
    if (index == ItemIndex) return;
    ItemIndex = index;
    Changed();
}

TImageComboProp::TImageComboProp(const QString& label, int& index, const QStringList& items, int width,
                                 const PropImageList& images)
    : TComboProp(label, index, items, width, PropKind::ImageCombo), Images(images) {
    // The row grows with its pictures: images 16 pixels high give a row of 24.
    Height = images.Height + 8;
}

TEditComboProp::TEditComboProp(const QString& label, QString& text, const QStringList& items, int width)
    : TProp(PropKind::EditCombo, label), Items(items), Width(width), Text(text), ref_(text) {}

int TEditComboProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

void TEditComboProp::SetText(const QString& text) {
    if (text == Text) return;
    Text = text;
    Changed();
}

// --- texts ---

TEditProp::TEditProp(const QString& label, QString& text, int maxLength, int width)
    : TProp(PropKind::Edit, label), MaxLength(maxLength), Width(width), Text(text), ref_(text) {}

int TEditProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

void TEditProp::SetText(const QString& text) {
    if (text == Text) return;
    Text = text;
    Changed();
}

TMemoProp::TMemoProp(const QString& label, QStringList& lines, int width, int height)
    : TProp(PropKind::Memo, label), Width(width), MemoHeight(height), Lines(lines), ref_(lines) {
    // Leaves five pixels beyond the memo itself, so a memo of 60 takes a row of 65.
    Height = height + 5;
}

int TMemoProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

void TMemoProp::SetLines(const QStringList& lines) {
    if (lines == Lines) return;
    Lines = lines;
    Changed();
}

TCheckProp::TCheckProp(const QString& label, bool& flag)
    : TProp(PropKind::Check, label), Checked(flag), ref_(flag) {}

int TCheckProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + kCheckWidth;
}

void TCheckProp::SetChecked(bool checked) {
    if (checked == Checked) return;
    Checked = checked;
    Changed();
}

TFileProp::TFileProp(PropKind kind, const QString& label, QString& fileName, int maxLength, int width,
                     const QString& filter, const QString& defaultExt)
    : TProp(kind, label),
      MaxLength(maxLength),
      Width(width),
      Filter(filter),
      DefaultExt(defaultExt),
      FileName(fileName),
      ref_(fileName) {}

int TFileProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

void TFileProp::SetFileName(const QString& name) {
    if (name == FileName) return;
    FileName = name;
    Changed();
}

// --- numbers ---

TSpinProp::TSpinProp(const QString& label, int& value, int minimum, int maximum, int width)
    : TProp(PropKind::Spin, label), Minimum(minimum), Maximum(maximum), Width(width), Value(0), ref_(value) {
    // The limits are set first, then the value, which they keep inside.
    Value = std::clamp(value, Minimum, std::max(Minimum, Maximum));
}

int TSpinProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + Width;
}

// std::clamp needs its lower limit not to exceed the upper one. If Maximum is below Minimum, the
// inner max makes both limits Minimum, which is then the only value possible.
void TSpinProp::SetValue(int value) {
    value = std::clamp(value, Minimum, std::max(Minimum, Maximum));
    if (value == Value) return;
    Value = value;
    Changed();
}

TRangeProp::TRangeProp(const QString& label, QString& low, QString& high)
    : TProp(PropKind::Range, label), Low(low), High(high), low_(low), high_(high) {}

int TRangeProp::ControlsRight(const TextMeasurer&) const {
    return kRangeHighLeft + kRangeEditWidth;
}

void TRangeProp::WriteBack() {
    low_ = Low;
    high_ = High;
}

// Both ends are stored before Changed is called, so a handler never sees a new low end beside the
// old high one.
void TRangeProp::SetTexts(const QString& low, const QString& high) {
    if (low == Low && high == High) return;
    Low = low;
    High = high;
    Changed();
}

TDayTimeProp::TDayTimeProp(const QString& label, double& time) : TProp(PropKind::DayTime, label), ref_(time) {
    // The time of day to the nearest millisecond, as the date-time decoding takes it.
    const double day = std::isfinite(time) ? std::fabs(time - std::trunc(time)) : 0.0;
    // Only the fraction of the day counts: 0.75 gives 64800000 ms, which is 18:00:00. The sign is
    // dropped, so -1.25 reads as 06:00:00.
    int64_t ms = RoundToInt64(day * 86400000.0);
    // A fraction just below 1 can round up to a whole day. It becomes midnight, as hour 24 would
    // lie outside the range SetTime keeps.
    if (ms >= 86400000) ms = 0;
    Hour = int(ms / 3600000);
    Minute = int(ms / 60000 % 60);
    Second = int(ms / 1000 % 60);
}

int TDayTimeProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + 80 + kTimeSpinWidth;
}

// Stores a fraction of a day from 0 to below 1, without a date part: 18:30:00 is 66600 / 86400,
// about 0.7708.
void TDayTimeProp::WriteBack() {
    ref_ = (Hour * 3600 + Minute * 60 + Second) / 86400.0;
}

// Each part is limited on its own, without carrying over: 10:75:00 becomes 10:59:00, not 11:15:00.
void TDayTimeProp::SetTime(int hour, int minute, int second) {
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    second = std::clamp(second, 0, 59);
    if (hour == Hour && minute == Minute && second == Second) return;
    Hour = hour;
    Minute = minute;
    Second = second;
    Changed();
}

// --- rows with a dialog of their own ---

int TInfoProp::ControlsRight(const TextMeasurer&) const {
    return kControlLeft + kInfoWidth;
}

TFormatProp::TFormatProp(const QString& label, TFormat& format)
    : TInfoProp(PropKind::Format, label), ref_(format) {
    InfoText = FormatKindName(format.Flags);
}

// The dialog edits a separate state, so cancelling leaves the owner's format untouched. After OK
// the kind may have changed, so the text shown is derived again from the stored flags.
void TFormatProp::Edit(SubDialogs& dialogs) {
    TFormatDlgState state;
    state.Load(ref_);
    if (!dialogs.EditFormat(Caption(), state)) return;
    state.Store(ref_);
    InfoText = FormatKindName(ref_.Flags);
    Changed();
}

TSyncProp::TSyncProp(const QString& label, QString& text) : TInfoProp(PropKind::Sync, label), ref_(text) {
    InfoText = text;
}

// Reads the owner's text afresh each time, so the dialog starts from the current value even if it
// changed after the row was built.
void TSyncProp::Edit(SubDialogs& dialogs) {
    QString text = ref_;
    if (!dialogs.EditSync(Caption(), text)) return;
    ref_ = text;
    InfoText = text;
    Changed();
}

TDialogProp::TDialogProp(const QString& label, int& result, ModalForm* dialog)
    : TInfoProp(PropKind::Dialog, label), Dialog(dialog), ref_(result) {
    InfoText = Translate(QStringLiteral("Bearbeiten")) + QStringLiteral("...");
}

// Without a dialog the click has no effect. Otherwise the modal result is stored whatever it is,
// cancel included, and Changed is called each time, so a handler has to look at the result.
void TDialogProp::Edit(SubDialogs&) {
    if (!Dialog) return;
    Dialog->SetCaption(Caption());
    ref_ = Dialog->ShowModal();
    Changed();
}

TFrameProp::TFrameProp(const QString& label, QString& prefix, QString& suffix)
    : TInfoProp(PropKind::Frame, label), prefix_(prefix), suffix_(suffix) {
    InfoText = prefix + QStringLiteral(" // ") + suffix;
}

// Both texts are edited as copies and assigned together after OK. The row then shows them joined,
// for example "<" and ">" as "< // >".
void TFrameProp::Edit(SubDialogs& dialogs) {
    QString prefix = prefix_, suffix = suffix_;
    if (!dialogs.EditFrame(Caption(), prefix, suffix)) return;
    prefix_ = prefix;
    suffix_ = suffix;
    InfoText = prefix + QStringLiteral(" // ") + suffix;
    Changed();
}
