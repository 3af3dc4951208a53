/*
 * Shows a property page as a modal dialog with one editor widget per row, and carries values both
 * ways between the rows and Qt controls. Open builds the editors and hooks the page's callbacks,
 * FitToRows lays them out from the page's own measurements, and Clear undoes both. A user's change
 * goes from the control through UserChanged into the row, after which all rows are refreshed,
 * because one row may affect others. Edits therefore reach the rows at once; closing with OK adds
 * the page's Accept. Rows that need a further dialog go through EditRow, which hands the page this
 * dialog.
 */
#include "app/dialogs/DefaultDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QWhatsThis>

#include "app/dialogs/ByteSequenceDialogs.h"
#include "app/dialogs/ColourDialogWidget.h"
#include "app/dialogs/FormatDialog.h"
#include "app/dialogs/ScrollBoxEx.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/Headings.h"

using namespace rowgeom;

namespace {

// Height in pixels that place() in Build gives a control when the caller passes none.
constexpr int kControlHeight = 20;

// The heading in the lines the page's fit made room for: wrapped to the label's width in the
// dialog's font, as the fit measured it.
void ShowHeading(QLabel& label, const TCaptionProp& row, const QFont& font) {
    // Before the first fit the label has no width yet.
    if (label.width() <= 2 * headings::kMargin) {
        label.setText(row.Heading());
        return;
    }
    const FontMeasurer measure(font);
    // The breaks are put in as newlines, so the label needs no word wrap of its own, which might
    // break the lines elsewhere.
    label.setText(headings::Wrap(row.Heading(), measure, label.width() - 2 * headings::kMargin).join(u'\n'));
}

// A raised square button filled with its colour.
class ColourButton final : public QAbstractButton {
public:
    explicit ColourButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::StrongFocus); }
    void SetColour(TColor c) {
        colour_ = c;
        update();
    }

protected:
    // The edges swap colours while the button is held down, which makes it look pressed in. The
    // bottom and right lines are drawn last, so their pen also colours the corners they share with
    // the top and left lines.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ToQColor(colour_));
        const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
        p.setPen(isDown() ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(isDown() ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            // The focus frame lies two pixels inside the edges: on the 16 by 16 button that Build
            // places it measures 12 by 12.
            option.rect = r.adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
        }
    }

private:
    TColor colour_ = 0;
};

// "Description|*.a;*.b|..." as the file dialog's filter list.
QString QtFilter(const QString& filter) {
    // Descriptions and patterns alternate in the split list. "Text|*.txt;*.log|All (*.*)|*.*"
    // becomes "Text (*.txt *.log);;All (*.*)": the first description gets its patterns appended,
    // the second already ends with them and is taken as it is.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Stepping by pairs drops a last description that has no patterns. An empty filter splits into
    // one part, so the loop does not run and the result is empty.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        const QString& description = parts[i];
        if (description.endsWith(u'(' + parts[i + 1] + u')', Qt::CaseInsensitive) ||
            description.endsWith(u'(' + patterns + u')', Qt::CaseInsensitive))
            out << description;
        else
            out << description + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

// Setting a line edit's text moves its cursor to the end. As each keystroke leads back to Refresh,
// writing an equal text again would throw the cursor out of the middle of a word. A null edit is
// ignored.
template <class T>
void SetIfDifferent(QLineEdit* edit, const T& text) {
    if (edit && edit->text() != text) edit->setText(text);
}

QPixmap PinGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(QColor(80, 80, 80));
    p.drawRect(4, 2, 7, 11);
    // The legs are drawn at y 4, 7 and 10, three on either side of the body.
    for (int y = 4; y <= 11; y += 3) {
        p.drawLine(1, y, 3, y);
        p.drawLine(12, y, 14, y);
    }
    return pixmap;
}

}  // namespace

// --- row panels ---

TPropEditor::TPropEditor(TProp& prop, TDefault_Dlg& dialog, QWidget* parent)
    : QWidget(parent), prop_(prop), dialog_(dialog) {
    // The editor keeps references to its row and dialog, so both must outlive it;
    // TDefault_Dlg::Clear deletes the editors before it lets go of the page.
    setMinimumWidth(kMinRowWidth);
    NamePanel = new QWidget(this);
    NamePanel->setObjectName(QStringLiteral("NamePanel"));
    NamePanel->setAutoFillBackground(true);
    QPalette namePalette = NamePanel->palette();
    namePalette.setColor(QPalette::Window, ToQColor(clInfoBk));
    namePalette.setColor(QPalette::WindowText, ToQColor(clInfoText));
    NamePanel->setPalette(namePalette);
    NameLabel = new QLabel(NamePanel);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setTextFormat(Qt::PlainText);
    NameLabel->move(2, 4);

    PropPanel = new QWidget(this);
    PropPanel->setObjectName(QStringLiteral("PropPanel"));
    // Presses on the free area of the panel arrive in eventFilter, which folds a section or opens
    // the row's dialog.
    PropPanel->installEventFilter(this);

    ChangeBtn = new QPushButton(QStringLiteral("..."), PropPanel);
    ChangeBtn->setObjectName(QStringLiteral("ChangeBtn"));
    // An auto-default button would become the dialog's default when focused, and Enter would then
    // press it instead of OK.
    ChangeBtn->setAutoDefault(false);
    // The button can be reached by Tab, but a click on it leaves the focus in the control being
    // edited.
    ChangeBtn->setFocusPolicy(Qt::TabFocus);
    ChangeBtn->setVisible(prop_.HasChangeButton());
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { dialog_.EditRow(prop_); });

    // Refresh uses the controls of the row's kind without null checks, so Build has to create them
    // first.
    Build();
    Refresh();
}

// Creates the controls for the row's kind and leaves their values to Refresh. Items and ranges are
// set before the change signal is connected: adding the first item to a combo box selects it, and
// a connected signal would write that index 0 into the row before the row's own value was ever
// shown.
void TPropEditor::Build() {
    auto place = [](QWidget* w, int x, int y, int width, int height = kControlHeight) {
        w->setGeometry(x, y, width, height);
        return w;
    };
    auto changed = [this] { UserChanged(); };
    switch (prop_.Kind()) {
        case PropKind::Caption: {
            // A heading has no name part and takes the whole row; ApplyGeometry gives the name
            // panel a width of 0 to match.
            NamePanel->hide();
            PropPanel->setAutoFillBackground(true);
            QPalette pal = PropPanel->palette();
            pal.setColor(QPalette::Window, ToQColor(clBtnShadow));
            pal.setColor(QPalette::WindowText, Qt::white);
            PropPanel->setPalette(pal);
            CaptionLabel = new QLabel(PropPanel);
            CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
            CaptionLabel->setTextFormat(Qt::PlainText);
            CaptionLabel->setAlignment(Qt::AlignCenter);
            QFont bold = CaptionLabel->font();
            bold.setBold(true);
            CaptionLabel->setFont(bold);
            // The label covers the whole panel, so it has to let mouse presses through to
            // PropPanel, where eventFilter folds or unfolds the section.
            CaptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        }
        case PropKind::Colour: {
            auto* button = new ColourButton(PropPanel);
            ColorBtn = button;
            place(button, kControlLeft, 3, 16, 16);
            // The button handles its own clicks; a press beside it on the panel reaches EditRow
            // through eventFilter instead.
            connect(button, &QAbstractButton::clicked, this, [this] { dialog_.EditRow(prop_); });
            break;
        }
        case PropKind::FontName: {
            FontCombo = new QFontComboBox(PropPanel);
            place(FontCombo, kControlLeft, 1, kFontComboWidth);
            SizeCombo = new QComboBox(PropPanel);
            // Sizes missing from the standard list can be typed. A text that is not a number
            // reaches SetFont as 0, since toInt returns 0 for it.
            SizeCombo->setEditable(true);
            place(SizeCombo, kControlLeft + kFontComboWidth + kFontSizeGap, 1, kFontSizeWidth);
            for (int size : QFontDatabase::standardSizes()) SizeCombo->addItem(QString::number(size));
            connect(FontCombo, &QFontComboBox::currentFontChanged, this, changed);
            connect(SizeCombo, &QComboBox::currentTextChanged, this, changed);
            break;
        }
        case PropKind::FontStyle: {
            // The order has to match TFontStyleProp::Style and the Down array, because Refresh and
            // UserChanged use the button's index for both.
            const char* texts[4] = {"BOLD", "ITALIC", "UNDER", "STRIKE"};
            for (int i = 0; i < 4; ++i) {
                auto* b = new QToolButton(PropPanel);
                b->setText(QString::fromLatin1(texts[i]));
                b->setCheckable(true);
                b->setAutoRaise(true);
                QFont f = b->font();
                f.setBold(i == 0);
                f.setItalic(i == 1);
                f.setUnderline(i == 2);
                f.setStrikeOut(i == 3);
                b->setFont(f);
                // Each button starts one pixel after the end of the one before it.
                place(b, kControlLeft + i * (kStyleButtonWidth + 1), 2, kStyleButtonWidth);
                connect(b, &QToolButton::toggled, this, changed);
                StyleBtns[i] = b;
            }
            break;
        }
        case PropKind::Hotkey: {
            auto& hotkey = static_cast<THotkeyProp&>(prop_);
            KeyCombo = new QComboBox(PropPanel);
            KeyCombo->addItems(HotkeyKeyNames());
            place(KeyCombo, kControlLeft, 2, kKeyComboWidth);
            connect(KeyCombo, &QComboBox::currentIndexChanged, this, changed);
            // Refresh and UserChanged list their modifier bits in this same order; changing it
            // here alone would tie a button to the wrong bit.
            const char* texts[3] = {"Ctrl", "Alt", "Shift"};
            int x = kControlLeft + kKeyComboWidth + 1;
            for (int i = 0; i < 3; ++i) {
                auto* b = new QToolButton(PropPanel);
                b->setText(QString::fromLatin1(texts[i]));
                b->setCheckable(true);
                b->setAutoRaise(true);
                place(b, x, 2, kModifierWidth);
                x += kModifierWidth + 1;
                connect(b, &QToolButton::toggled, this, changed);
                ModifierBtns[i] = b;
            }
            ActionCombo = new QComboBox(PropPanel);
            ActionCombo->addItems(hotkey.ActionNames);
            place(ActionCombo, x, 2, kActionComboWidth);
            // The combo box exists even when the row has no actions, as Refresh sets its index in
            // either case. It is then hidden, and UserChanged does not write it back.
            ActionCombo->setVisible(hotkey.HasActions());
            connect(ActionCombo, &QComboBox::currentIndexChanged, this, changed);
            break;
        }
        case PropKind::Combo:
        case PropKind::ImageCombo:
        case PropKind::EditCombo: {
            Combo = new QComboBox(PropPanel);
            Combo->setMaxVisibleItems(20);
            if (prop_.Kind() == PropKind::EditCombo) {
                auto& row = static_cast<TEditComboProp&>(prop_);
                Combo->setEditable(true);
                // Enter must not add the typed text to the list; the text belongs to the row, not
                // to its choices.
                Combo->setInsertPolicy(QComboBox::NoInsert);
                Combo->addItems(row.Items);
                place(Combo, kControlLeft, 1, row.Width);
                connect(Combo, &QComboBox::currentTextChanged, this, changed);
            } else {
                auto& row = static_cast<TComboProp&>(prop_);
                if (prop_.Kind() == PropKind::ImageCombo) {
                    auto& images = static_cast<TImageComboProp&>(prop_).Images;
                    Combo->setIconSize(QSize(images.Width, images.Height));
                    for (int i = 0; i < row.Items.size(); ++i) {
                        // An item without an image still gets its entry, with an empty icon, so
                        // that combo indexes stay equal to the indexes in row.Items.
                        const QImage image = i < images.Images.size() ? images.Images[i] : QImage();
                        Combo->addItem(QIcon(QPixmap::fromImage(image)), row.Items[i]);
                    }
                    // The box grows with its images: a height of 16 gives a control 22 pixels
                    // high.
                    place(Combo, kControlLeft, 1, row.Width, images.Height + 6);
                } else {
                    Combo->addItems(row.Items);
                    place(Combo, kControlLeft, 1, row.Width);
                }
                connect(Combo, &QComboBox::currentIndexChanged, this, changed);
            }
            break;
        }
        case PropKind::Edit: {
            auto& row = static_cast<TEditProp&>(prop_);
            TextEdit = new QLineEdit(PropPanel);
            place(TextEdit, kControlLeft, 1, row.Width);
            // A longer stored text is shown whole; the limit holds for typing.
            if (row.MaxLength > 0) TextEdit->setMaxLength(std::max<int>(row.MaxLength, row.Text.size()));
            if (!row.PasswordChar.isNull()) TextEdit->setEchoMode(QLineEdit::Password);
            // The textEdited signal comes from the user's editing and not from setText, so Refresh
            // does not set it off.
            connect(TextEdit, &QLineEdit::textEdited, this, changed);
            break;
        }
        case PropKind::Memo: {
            auto& row = static_cast<TMemoProp&>(prop_);
            Memo = new QPlainTextEdit(PropPanel);
            Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Tab moves on to the next control instead of entering a tab character, so the
            // keyboard can leave the memo.
            Memo->setTabChangesFocus(true);
            place(Memo, kControlLeft, 1, row.Width, row.MemoHeight);
            // Unlike textEdited, this signal also fires when Refresh sets the text; the
            // refreshing_ flag keeps that from being taken for typing.
            connect(Memo, &QPlainTextEdit::textChanged, this, changed);
            break;
        }
        case PropKind::Check: {
            Check = new QCheckBox(QStringLiteral(" "), PropPanel);
            place(Check, kControlLeft, 2, kCheckWidth);
            connect(Check, &QCheckBox::toggled, this, changed);
            break;
        }
        case PropKind::File:
        case PropKind::SaveFile: {
            auto& row = static_cast<TFileProp&>(prop_);
            FileEdit = new QLineEdit(PropPanel);
            place(FileEdit, kControlLeft, 1, row.Width);
            // Setting a text cuts it to the limit, so the limit is raised to fit the stored name:
            // with a MaxLength of 12 and a name of 20 characters it becomes 20. A MaxLength of 0
            // leaves Qt's own limit in place.
            if (row.MaxLength > 0) FileEdit->setMaxLength(std::max<int>(row.MaxLength, row.FileName.size()));
            QAction* browse = FileEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                  QLineEdit::TrailingPosition);
            connect(browse, &QAction::triggered, this, [this] { Browse(); });
            connect(FileEdit, &QLineEdit::textEdited, this, changed);
            break;
        }
        case PropKind::Spin: {
            auto& row = static_cast<TSpinProp&>(prop_);
            Spin = new QSpinBox(PropPanel);
            // A Maximum below Minimum leaves Minimum as the single value: 5 and 3 give the range 5
            // to 5.
            Spin->setRange(row.Minimum, std::max(row.Minimum, row.Maximum));
            place(Spin, kControlLeft, 1, row.Width);
            connect(Spin, &QSpinBox::valueChanged, this, changed);
            break;
        }
        case PropKind::Range: {
            LowEdit = new QLineEdit(PropPanel);
            place(LowEdit, kControlLeft, 1, kRangeEditWidth);
            HighEdit = new QLineEdit(PropPanel);
            place(HighEdit, kRangeHighLeft, 1, kRangeEditWidth);
            connect(LowEdit, &QLineEdit::textEdited, this, changed);
            connect(HighEdit, &QLineEdit::textEdited, this, changed);
            break;
        }
        case PropKind::DayTime: {
            // Pointers to the members, so that one loop can create the three spin boxes and store
            // each in its own field.
            QSpinBox** spins[3] = {&HourSpin, &MinuteSpin, &SecondSpin};
            const int maxima[3] = {23, 59, 59};
            const char* hints[3] = {"H", "M", "S"};
            for (int i = 0; i < 3; ++i) {
                auto* spin = new QSpinBox(PropPanel);
                spin->setRange(0, maxima[i]);
                spin->setToolTip(QString::fromLatin1(hints[i]));
                place(spin, kControlLeft + i * kTimeSpinWidth, 1, kTimeSpinWidth);
                connect(spin, &QSpinBox::valueChanged, this, changed);
                *spins[i] = spin;
            }
            break;
        }
        case PropKind::Format:
        case PropKind::Sync:
        case PropKind::Dialog:
        case PropKind::Frame: {
            InfoLabel = new QLabel(PropPanel);
            InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
            InfoLabel->setTextFormat(Qt::PlainText);
            place(InfoLabel, kControlLeft, 4, kInfoWidth, 16);
            // Presses on the text open the row's dialog just as presses on the panel around it do.
            InfoLabel->installEventFilter(this);
            break;
        }
    }
}

// Copies the row's state into its controls. It runs for all rows after any change, so text
// controls are written only where they differ, to leave the cursor of the one being typed in
// alone.
void TPropEditor::Refresh() {
    // Setting the controls fires the signals a user's change would. Without this flag a row of
    // 10:30:00 shown in fresh spin boxes would go wrong at the first step: setting the hour to 10
    // would report 10:00:00 to the row, and the 30 would be lost before it was copied.
    refreshing_ = true;
    NameLabel->setText(prop_.NameLabel);
    // No layout manages the label, so it has to be resized to its new text here.
    NameLabel->adjustSize();
    // A row its owner disabled has a grey label; an enabled one takes the dialog's colours.
    if (prop_.Enabled) {
        // An empty palette sets no colours of its own, so the label inherits those of NamePanel
        // again.
        NameLabel->setPalette(QPalette());
    } else {
        QPalette grey = NameLabel->palette();
        grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        NameLabel->setPalette(grey);
    }
    // The change button is left out and so stays usable on a disabled row. The heading label is
    // left out too and keeps its white text.
    for (QObject* child : PropPanel->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != ChangeBtn && w != CaptionLabel)
            w->setEnabled(prop_.Enabled);
    switch (prop_.Kind()) {
        case PropKind::Caption:
            ShowHeading(*CaptionLabel, static_cast<TCaptionProp&>(prop_), dialog_.font());
            break;
        case PropKind::Colour:
            static_cast<ColourButton*>(ColorBtn)->SetColour(static_cast<TColorProp&>(prop_).Colour);
            break;
        case PropKind::FontName: {
            auto& row = static_cast<TFontNameProp&>(prop_);
            if (FontCombo->currentFont().family() != row.FontName)
                FontCombo->setCurrentFont(QFont(row.FontName));
            // The texts are compared, not the numbers, and an equal one is left alone so that
            // typing a size is not disturbed.
            if (SizeCombo->currentText() != QString::number(row.FontSize))
                SizeCombo->setCurrentText(QString::number(row.FontSize));
            break;
        }
        case PropKind::FontStyle:
            for (int i = 0; i < 4; ++i) StyleBtns[i]->setChecked(static_cast<TFontStyleProp&>(prop_).Down[i]);
            break;
        case PropKind::Hotkey: {
            auto& row = static_cast<THotkeyProp&>(prop_);
            KeyCombo->setCurrentIndex(row.KeyIndex);
            // Same order as the Ctrl, Alt and Shift buttons made in Build.
            const uint8_t bits[3] = {kHotkeyCtrl, kHotkeyAlt, kHotkeyShift};
            for (int i = 0; i < 3; ++i) ModifierBtns[i]->setChecked(row.ShiftBits & bits[i]);
            ActionCombo->setCurrentIndex(row.ActionIndex);
            break;
        }
        case PropKind::Combo:
        case PropKind::ImageCombo:
            // An index of -1 means no selection and leaves the box blank.
            Combo->setCurrentIndex(static_cast<TComboProp&>(prop_).ItemIndex);
            break;
        case PropKind::EditCombo:
            if (Combo->currentText() != static_cast<TEditComboProp&>(prop_).Text)
                Combo->setCurrentText(static_cast<TEditComboProp&>(prop_).Text);
            break;
        case PropKind::Edit:
            SetIfDifferent(TextEdit, static_cast<TEditProp&>(prop_).Text);
            break;
        case PropKind::Memo: {
            const QString text = static_cast<TMemoProp&>(prop_).Lines.join(u'\n');
            // Replacing the whole text would reset the cursor and the undo history, so it is done
            // only when the row's lines really differ.
            if (Memo->toPlainText() != text) Memo->setPlainText(text);
            break;
        }
        case PropKind::Check:
            Check->setChecked(static_cast<TCheckProp&>(prop_).Checked);
            break;
        case PropKind::File:
        case PropKind::SaveFile:
            SetIfDifferent(FileEdit, static_cast<TFileProp&>(prop_).FileName);
            break;
        case PropKind::Spin:
            // A Value outside the range is shown as the nearest limit, but the row is not
            // overwritten, because UserChanged returns early during a refresh.
            Spin->setValue(static_cast<TSpinProp&>(prop_).Value);
            break;
        case PropKind::Range:
            SetIfDifferent(LowEdit, static_cast<TRangeProp&>(prop_).Low);
            SetIfDifferent(HighEdit, static_cast<TRangeProp&>(prop_).High);
            break;
        case PropKind::DayTime: {
            auto& row = static_cast<TDayTimeProp&>(prop_);
            HourSpin->setValue(row.Hour);
            MinuteSpin->setValue(row.Minute);
            SecondSpin->setValue(row.Second);
            break;
        }
        case PropKind::Format:
        case PropKind::Sync:
        case PropKind::Dialog:
        case PropKind::Frame:
            InfoLabel->setText(static_cast<TInfoProp&>(prop_).InfoText);
            break;
    }
    refreshing_ = false;
}

// Writes the controls of the row back through the row's setter, then refreshes the whole dialog.
// Composite rows such as font, hotkey or time hand over all their parts, whichever one the user
// touched.
void TPropEditor::UserChanged() {
    if (refreshing_) return;
    switch (prop_.Kind()) {
        case PropKind::FontName:
            static_cast<TFontNameProp&>(prop_).SetFont(FontCombo->currentFont().family(),
                                                       SizeCombo->currentText().toInt());
            break;
        case PropKind::FontStyle:
            for (int i = 0; i < 4; ++i)
                static_cast<TFontStyleProp&>(prop_).SetStyle(TFontStyleProp::Style(i),
                                                             StyleBtns[i]->isChecked());
            break;
        case PropKind::Hotkey: {
            auto& row = static_cast<THotkeyProp&>(prop_);
            row.SetKeyIndex(KeyCombo->currentIndex());
            const uint8_t bits[3] = {kHotkeyCtrl, kHotkeyAlt, kHotkeyShift};
            for (int i = 0; i < 3; ++i) row.SetModifier(bits[i], ModifierBtns[i]->isChecked());
            // A row without actions keeps its ActionIndex, as the hidden combo box says nothing
            // about it.
            if (row.HasActions()) row.SetActionIndex(ActionCombo->currentIndex());
            break;
        }
        case PropKind::Combo:
        case PropKind::ImageCombo:
            static_cast<TComboProp&>(prop_).SetItemIndex(Combo->currentIndex());
            break;
        case PropKind::EditCombo:
            static_cast<TEditComboProp&>(prop_).SetText(Combo->currentText());
            break;
        case PropKind::Edit:
            static_cast<TEditProp&>(prop_).SetText(TextEdit->text());
            break;
        case PropKind::Memo:
            // Splitting keeps empty parts, so an emptied memo gives a list of one empty line, not
            // an empty list.
            static_cast<TMemoProp&>(prop_).SetLines(Memo->toPlainText().split(u'\n'));
            break;
        case PropKind::Check:
            static_cast<TCheckProp&>(prop_).SetChecked(Check->isChecked());
            break;
        case PropKind::File:
        case PropKind::SaveFile:
            static_cast<TFileProp&>(prop_).SetFileName(FileEdit->text());
            break;
        case PropKind::Spin:
            static_cast<TSpinProp&>(prop_).SetValue(Spin->value());
            break;
        case PropKind::Range:
            static_cast<TRangeProp&>(prop_).SetTexts(LowEdit->text(), HighEdit->text());
            break;
        case PropKind::DayTime:
            static_cast<TDayTimeProp&>(prop_).SetTime(HourSpin->value(), MinuteSpin->value(),
                                                      SecondSpin->value());
            break;
        // Headings, colours and the rows with an info text have no control connected to this
        // method; they change through eventFilter and EditRow.
        default:
            return;
    }
    // A change handler of the owner may have changed other rows.
    dialog_.RefreshRows();
}

// Lets the user pick the file name of a File or SaveFile row. Cancelling leaves the row as it was.
void TPropEditor::Browse() {
    auto& row = static_cast<TFileProp&>(prop_);
    QFileDialog dialog(this);
    dialog.setNameFilter(QtFilter(row.Filter));
    // Added by the file dialog to a typed name that has no extension.
    dialog.setDefaultSuffix(row.DefaultExt);
    if (prop_.Kind() == PropKind::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Opening accepts one existing file; saving keeps the default mode, which allows a name
        // that does not exist yet.
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!row.FileName.isEmpty()) dialog.selectFile(row.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The name goes into the row first and reaches the line edit through RefreshRows, so the row's
    // setter sees it just like a typed one.
    row.SetFileName(dialog.selectedFiles().first());
    dialog_.RefreshRows();
}

// Divides the row between name and controls. With a name width of 120 and a row width of 400 the
// controls' panel starts at 120 and is 280 wide, and the change button sits at its right end. A
// heading gets all 400.
void TPropEditor::ApplyGeometry(int nameWidth, int rowWidth) {
    const int h = prop_.Height;
    const int nameW = prop_.Kind() == PropKind::Caption ? 0 : nameWidth;
    NamePanel->setGeometry(0, 0, nameW, h);
    PropPanel->setGeometry(nameW, 0, rowWidth - nameW, h);
    ChangeBtn->setGeometry(PropPanel->width() - kChangeButtonWidth, 0, kChangeButtonWidth, h);
    if (CaptionLabel) {
        CaptionLabel->setGeometry(0, 0, PropPanel->width(), h);
        // The heading is wrapped again after the label has its new width, since ShowHeading takes
        // the line length from it.
        ShowHeading(*CaptionLabel, static_cast<TCaptionProp&>(prop_), dialog_.font());
    }
}

// Returns the first control in order of creation that Tab can reach, or null if the row has none,
// as with a heading. ChangeBtn is created before the others and so comes first when it is shown.
QWidget* TPropEditor::FirstFocusable() const {
    for (QObject* child : PropPanel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Open asks before the dialog is on screen, when isVisible would be false for every
        // control; isHidden tells only whether the control itself was hidden.
        if (w && !w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    return nullptr;
}

// Handles left presses on the panel and on the info label. Returning true ends the event there;
// rows of other kinds pass it on.
bool TPropEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        switch (prop_.Kind()) {
            case PropKind::Caption:
                if (watched == PropPanel) {
                    // The page changes which rows are visible; the dialog follows through the
                    // callbacks set in Open.
                    dialog_.Page()->ToggleSection(static_cast<TCaptionProp&>(prop_));
                    return true;
                }
                break;
            case PropKind::Colour:
            case PropKind::Format:
            case PropKind::Sync:
            case PropKind::Dialog:
            case PropKind::Frame:
                dialog_.EditRow(prop_);
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the dialog ---

TDefault_Dlg::TDefault_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TDefault_Dlg"));
    setModal(true);
    // The row geometry is laid out in pixels for an 8-point dialog font; a larger desktop
    // font would not fit the 20-pixel controls.
    QFont dialogFont(QStringLiteral("Liberation Sans"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    Props = new TScrollBoxEx(this);
    Props->setObjectName(QStringLiteral("Props"));
    // FitToRows sizes the content itself; a resizable widget would be stretched to the viewport
    // instead.
    Props->setWidgetResizable(false);
    content_ = new QWidget;
    // The scroll area takes ownership of the content widget, so it needs no delete in the
    // destructor.
    Props->setWidget(content_);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PinBtn = new QToolButton(Panel1);
    PinBtn->setObjectName(QStringLiteral("PinBtn"));
    PinBtn->setGeometry(5, 19, 24, 24);
    PinBtn->setIcon(QIcon(PinGlyph()));
    PinBtn->setToolTip(tr3("Anschlüsse...", "Pins connections...", "Raccordements..."));
    PinBtn->hide();
    OKBtn = new QPushButton(QStringLiteral("&OK"), Panel1);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    Button1 = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Keeps OK as the default button even while Cancel has the focus.
    Button1->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &TDefault_Dlg::OKBtnClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // The title is read at the time of the click, so it is the caption of the page open then.
    connect(PinBtn, &QToolButton::clicked, this, [this] { OpenPinPortDialog(windowTitle()); });
    // A starting size until the first page is open; FitToRows passes the current width to the
    // page.
    resize(pagegeom::kMinDialogWidth, pagegeom::kButtonPanelHeight);
}

TDefault_Dlg::~TDefault_Dlg() {
    // The page may outlive the dialog, so its callbacks, which hold this pointer, have to be
    // removed.
    Clear();
}

// Binds the dialog to a page, which must stay alive until Clear. Any page still open is released
// first, so that its callbacks no longer lead to editors of another page.
void TDefault_Dlg::Open(PropertyPage& page) {
    Clear();
    page_ = &page;
    setWindowTitle(page.ShownCaption());
    PinBtn->setVisible(page.PinButton);
    // The help button appears only outside RuntimeMode and for a page with a help topic. Changing
    // a window flag hides a window that is showing, so this belongs before exec.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode && page.HelpContext != 0);
    // Rows that are hidden now get an editor too; FitToRows shows it when the row becomes visible.
    for (const auto& row : page.Rows()) editors_.push_back(new TPropEditor(*row, *this, content_));
    page.OnRowsChanged = [this] {
        RefreshRows();
        // Twice, as the scroll bar that the first fit adds or removes changes the sizes.
        FitToRows();
        FitToRows();
    };
    page.OnScrollToTop = [this] { Props->verticalScrollBar()->setValue(0); };
    page.OnFitRequested = [this] { FitToRows(); };
    // The editors have no geometry until this first fit, which also sets the size of the dialog.
    FitToRows();
    for (TPropEditor* editor : editors_) {
        if (QWidget* w = editor->FirstFocusable()) {
            // Focus set before the dialog is shown takes effect once it appears.
            w->setFocus();
            break;
        }
    }
}

// Opens the page, blocks until the user closes the dialog, and returns mrOk or mrCancel. Escape
// and the window's close button count as cancel, since exec then does not return Accepted.
int TDefault_Dlg::ShowModal(PropertyPage& page) {
    Open(page);
    const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
    Close(result);
    return result;
}

// Only ends exec; the page's Accept follows in Close, after the dialog has gone from the screen.
void TDefault_Dlg::OKBtnClick() {
    accept();
}

void TDefault_Dlg::Close(int result) {
    // Accept has to come before Clear, which sets page_ to null.
    if (result == mrOk && page_) page_->Accept();
    Clear();
}

// Releases the page: callbacks first, then the editors, then the pointer. It also runs with no
// page open, as at the first Open and again in the destructor.
void TDefault_Dlg::Clear() {
    if (page_) {
        page_->OnRowsChanged = nullptr;
        page_->OnScrollToTop = nullptr;
        page_->OnFitRequested = nullptr;
    }
    // Deleted at once and not by deleteLater, because the editors refer to rows that may disappear
    // with the page right after this call.
    for (TPropEditor* editor : editors_) delete editor;
    editors_.clear();
    content_->resize(0, 0);
    PinBtn->hide();
    page_ = nullptr;
}

void TDefault_Dlg::FitToRows() {
    // A fit asked for while one is running is dropped, so the page's callbacks cannot make this
    // method call itself without end.
    if (!page_ || refitting_) return;
    refitting_ = true;
    // The page works out the layout first; the loop below then reads the rows' positions and
    // widths from it.
    const DialogFit fit = page_->Fit(FontMeasurer(font()), width());
    for (TPropEditor* editor : editors_) {
        const TProp& row = editor->Prop();
        editor->setVisible(row.Visible());
        editor->setGeometry(0, row.Top, page_->RowWidth(), row.Height);
        editor->ApplyGeometry(page_->NameWidth(), page_->RowWidth());
    }
    content_->resize(page_->RowWidth(), page_->TotalHeight());
    // A fixed size keeps the user from resizing the dialog; the next fit replaces it when the rows
    // change.
    setFixedSize(fit.ClientWidth, fit.ClientHeight);
    // Called directly because Qt sends no resize event when the size stays the same, and holds it
    // back while the dialog is hidden.
    PlaceChildren();
    refitting_ = false;
}

void TDefault_Dlg::RefreshRows() {
    for (TPropEditor* editor : editors_) editor->Refresh();
}

// The page decides how the row is edited and gets this dialog for it, whose PickColour,
// EditFormat, EditSync and EditFrame can ask the user. The refresh afterwards shows the new value,
// and runs after a cancelled edit as well.
void TDefault_Dlg::EditRow(TProp& row) {
    if (!page_) return;
    page_->Edit(row, *this);
    RefreshRows();
}

// Finds the editor by the row's address, not its contents, so two rows with equal values stay
// distinct. The result is null for a row that is not on the open page.
TPropEditor* TDefault_Dlg::EditorOf(const TProp& row) const {
    for (TPropEditor* editor : editors_)
        if (&editor->Prop() == &row) return editor;
    return nullptr;
}

void TDefault_Dlg::PlaceChildren() {
    const int w = width(), h = height();
    const int panel = pagegeom::kButtonPanelHeight;
    // The rows get what the button panel leaves; a dialog lower than that panel gives them a
    // height of 0, not a negative one.
    Props->setGeometry(0, 0, w, std::max(h - panel, 0));
    Panel1->setGeometry(0, std::max(h - panel, 0), w, panel);
    // The buttons stay at the right edge. In a dialog 400 wide Cancel covers 317 to 392 and OK 234
    // to 309, which leaves 8 pixels between them and 8 at the edge.
    Button1->setGeometry(w - 83, 11, 75, 25);
    OKBtn->setGeometry(w - 166, 11, 75, 25);
}

void TDefault_Dlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    PlaceChildren();
}

bool TDefault_Dlg::event(QEvent* e) {
    // The title bar's help button starts the What's This mode. It is left again at once, and the
    // help topic of the whole page is shown instead of waiting for a click on a control.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        if (page_) ShowHelpTopic(page_->HelpContext);
        return true;
    }
    return QDialog::event(e);
}

TColor TDefault_Dlg::PickColour(TColor colour) {
    // The name with the small p is a different function, so this is no recursion.
    return pickColour(colour);
}

bool TDefault_Dlg::EditFormat(const QString& caption, TFormatDlgState& state) {
    TFormatDlg dialog(this);
    dialog.setWindowTitle(caption);
    dialog.Load(state);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The caller's state is replaced only here, after OK; a cancelled dialog leaves it untouched
    // and returns false.
    state = dialog.State();
    return true;
}

bool TDefault_Dlg::EditSync(const QString& caption, QString& text) {
    TSync_Dlg dialog(this);
    dialog.setWindowTitle(caption);
    // The text is filled in before exec and read back after OK only, so cancelling keeps the
    // caller's string.
    dialog.SynchronEdit->setText(text);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.SynchronEdit->text();
    return true;
}

bool TDefault_Dlg::EditFrame(const QString& caption, QString& prefix, QString& suffix) {
    TFrame_Dlg dialog(this);
    dialog.setWindowTitle(caption);
    dialog.PrefixEdit->setText(prefix);
    dialog.SuffixEdit->setText(suffix);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Prefix and suffix are taken over together, so the caller never gets one without the other.
    prefix = dialog.PrefixEdit->text();
    suffix = dialog.SuffixEdit->text();
    return true;
}

void InstallPropertyDialogs(QWidget* mainWindow) {
    // Static, because the pointer handed to SetColourChooser stays in use after this function
    // returns.
    static QtColourChooser chooser;
    SetColourChooser(&chooser);
    auto* shared = new TDefault_Dlg(mainWindow);  // lives as long as the main window
    SetSharedPropertyDialog(shared);
    // When the main window deletes the shared dialog, the registered pointer is cleared with it
    // and cannot be left dangling.
    QObject::connect(shared, &QObject::destroyed, [] { SetSharedPropertyDialog(nullptr); });
    // Dialogs from the factory have no parent and belong to the caller through the unique_ptr,
    // independent of the shared one.
    SetPropertyDialogFactory([] { return std::make_unique<TDefault_Dlg>(); });
    InstallByteSequencesDialog(mainWindow);
}
