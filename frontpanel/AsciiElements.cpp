/*
 * Moves characters between a simulated circuit and two text boxes on the front panel. In one
 * direction the component latches a byte from its inputs and hands it to the display, which edits
 * its document; in the other the keyboard's event filter records the last code and the key state,
 * and its component samples both in Calculate. The components reach their element through a cast
 * that may give null. Loading, saving and the look are shared by both boxes, which differ in the
 * colour their record holds.
 */
#include "frontpanel/AsciiElements.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"

namespace {

constexpr int kHotkeyCount = 5;
constexpr TColor kTeal = 0x808000;
const QString kValueKey = QStringLiteral("Value");

}  // namespace

// ---------------------------------------------------------------- the shared text box

TTextBoxElement::TTextBoxElement(QWidget* owner, const QString& hint, TColor background, TColor fontColour)
    : TFP_Element(owner), box_(new QPlainTextEdit(this)), boxColour_(background) {
    HintergrundFarbe = background;
    font_.Color = fontColour;
    box_->setFrameShape(QFrame::NoFrame);
    box_->installEventFilter(this);
    // Qt delivers mouse events to the viewport and key events to the box itself, so both need the
    // filter.
    box_->viewport()->installEventFilter(this);
    Hint = hint;
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    // The positions match Action: 0 is actNone, 1 is actClear.
    HotkeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= CLR")});
    ApplyLook();
}

QStringList TTextBoxElement::Lines() const {
    // Even an empty document has one block; without this test an empty box would report one empty
    // line.
    if (box_->document()->isEmpty() && box_->document()->blockCount() <= 1) return {};
    QStringList lines;
    for (QTextBlock b = box_->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
}

void TTextBoxElement::SetBoxFont(const ElementFont& font) {
    font_ = font;
    ApplyLook();
}

void TTextBoxElement::SetBoxColour(TColor colour) {
    boxColour_ = colour;
    ApplyLook();
}

// Rebuilds font and style sheet from the stored members, so a setter only stores its value and
// calls this. The text colour goes through the style sheet, not the font.
void TTextBoxElement::ApplyLook() {
    box_->setFont(font_.ToQFont());
    box_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: %1; color: %2; }")
                            .arg(ToQColor(boxColour_).name(), ToQColor(font_.Color).name()));
}

void TTextBoxElement::Clear() {
    box_->clear();
}

void TTextBoxElement::HotkeyPress(int action) {
    if (action == actClear) Clear();
}

void TTextBoxElement::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    SetBoxColour(colour);
}

// Returning true keeps the double click from the editor, which would otherwise select a word. An
// override must pass its events on to here.
bool TTextBoxElement::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == box_ || watched == box_->viewport()) && event->type() == QEvent::MouseButtonDblClick) {
        ElementDblClick();
        return true;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TTextBoxElement::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    // The frame is left free on both sides: 160 wide with a frame of 3 gives 154. An element
    // smaller than its frame gives 0, not a negative size.
    box_->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

// The order and width of the fields must stay the same as in LoadFromStream.
void TTextBoxElement::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteString(font_.Name);
    w.WriteInteger(int16_t(font_.Height));
    w.WriteRawUInt8(font_.Style);
    w.WriteRawInt32(int32_t(font_.Color));
    w.WriteRawInt32(int32_t(StoredColour()));
}

void TTextBoxElement::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    // Starts from the present font, so a negative colour in the record leaves the old one
    // standing.
    ElementFont font = font_;
    font.Name = r.ReadString();
    font.Height = int16_t(r.ReadInteger());
    font.Style = r.ReadRawUInt8() & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    // A colour stored as a negative number is not applied.
    const int32_t fontColour = r.ReadRawInt32();
    // Both colours are read before either is tested, so the reader stands behind them in either
    // case.
    const int32_t colour = r.ReadRawInt32();
    if (fontColour >= 0) font.Color = TColor(fontColour);
    resize(w, h);
    SetBoxFont(font);
    // Virtual: the display colours only its box here, the keyboard its background as well.
    if (colour >= 0) TakeStoredColour(TColor(colour));
    update();
}

// The page edits local copies of font and colours, and Hint directly. The copies are applied after
// the dialog whatever its result, which is only passed on.
int TTextBoxElement::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 0;
    QFont font = font_.PageFont();
    TColor fontColour = font_.Color, background = HintergrundFarbe;
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(Translate(QStringLiteral("Text")), fontColour);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), background);
    page.AddCaption(Translate(QStringLiteral("Schriftart")));
    page.AddFontName(Translate(QStringLiteral("Schriftart")), font);
    page.AddFontStyle(Translate(QStringLiteral("Stil")), font);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    ElementFont changed = font_;
    changed.TakePageFont(font);
    changed.Color = fontColour;
    SetBoxFont(changed);
    // Only for a real change: the setter overwrites the box colour, which on a display may differ
    // from the background.
    if (background != HintergrundFarbe) SetHintergrundFarbe(background);
    update();
    return result;
}

// ---------------------------------------------------------------- ASCII display

TASCII_Display::TASCII_Display(QWidget* owner)
    : TTextBoxElement(owner, QStringLiteral("ASCII-Display"), 0x09EAB7, kTeal) {
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BevelWidth = 3;
    Box().setReadOnly(true);
    Box().setTabChangesFocus(false);
    Box().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Box().setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Box().setLineWrapMode(QPlainTextEdit::NoWrap);
    Box().setUndoRedoEnabled(false);
    resize(160, 64);
}

void TASCII_Display::AddChar(uint8_t code) {
    QPlainTextEdit& box = Box();
    // A cursor of its own on the document can write even though the box is read-only, which stops
    // only the user.
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    // An empty box stands for one empty line: the document always has its last block.
    switch (code) {
        case 7:
            QApplication::beep();
            return;
        case 8:
            // At the start of a line deletePreviousChar would join it to the line before, so an
            // empty last line is left as it is.
            if (!end.block().text().isEmpty()) end.deletePreviousChar();
            break;
        case 10:
            return;
        case 13:
            end.insertBlock();
            if (box.document()->blockCount() > kMaxLines) {
                // The selection runs from the start to the next block, line break included: the
                // 501st line pushes out the first and 500 remain. One removal is enough, as one
                // code adds one line.
                QTextCursor first(box.document());
                first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                first.removeSelectedText();
            }
            break;
        case 18:
            Clear();
            return;
        default:
            end.insertText(QString(QChar(cp1252::toUnicode(code))));
            break;
    }
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------- keyboard

TTastatur::TTastatur(QWidget* owner)
    : TTextBoxElement(owner, tr3("ASCII-Eingabefeld", "ASCII input field", "Entrée de saisie ASCII"), 0xFFFFFF,
                      0) {
    BevelInner = bvLowered;
    BevelWidth = 2;
    setFocusPolicy(Qt::TabFocus);
    resize(128, 32);
}

// Only watches the keys: the event goes on to the editor, which types the character.
bool TTastatur::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Box()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Keys that type no character (Shift, the arrows) change nothing, as do repeats.
            if (!key->text().isEmpty()) {
                // Only the first character counts; one without a Windows-1252 code gives a
                // negative result and is stored as '?'.
                const int code = cp1252::fromUnicode(key->text().front().unicode());
                LastCode = uint8_t(code < 0 ? '?' : code);
                KeyHeld = true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            // A held key can repeat as release and press pairs; without the test KeyHeld would
            // drop in between.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) KeyHeld = false;
        }
    }
    return TTextBoxElement::eventFilter(watched, event);
}

// Keeps the code alone; the typed text and KeyHeld are not stored.
void TTastatur::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, kValueKey, LastCode);
}

bool TTastatur::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // A test changes nothing and tells only whether the value is there; a real load takes a
    // missing value as 0 and succeeds.
    if (testOnly) return ini.ValueExists(section, kValueKey);
    LastCode = uint8_t(ini.ReadInteger(section, kValueKey, 0));
    return true;
}

// ---------------------------------------------------------------- components

namespace {

// Null when there is no front element or it is of another class; the callers test for it.
TASCII_Display* DisplayOf(const TIOBauteil& component) {
    return qobject_cast<TASCII_Display*>(component.FrontElement);
}

TTastatur* KeyboardOf(const TIOBauteil& component) {
    return qobject_cast<TTastatur*>(component.FrontElement);
}

void SetSymbolFont(QPainter& canvas, int cellHeight) {
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, cellHeight));
    font.setBold(true);
    canvas.setFont(font);
}

constexpr int kClk = 8, kClr = 9;

}  // namespace

TBTASCII_Display::TBTASCII_Display() {
    SetInputCount(10);
    SetOutputCount(0);
    FrontClassName = "TASCII_Display";
    DesignatorPrefix = "ASCII";
    HelpContext = 18090;
}

void TBTASCII_Display::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

void TBTASCII_Display::NameInputs() {
    NamePins(Inputs, {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "CLK", "/CLR"});
}

QString TBTASCII_Display::GetDefaultCaption() const {
    return tr3("ASCII-Display", "ASCII display", "Afficheur ASCII");
}

// With the remembered clock low, a CLK that is high in the first step counts as a rising edge and
// latches.
void TBTASCII_Display::SimStart() {
    if (TASCII_Display* d = DisplayOf(*this)) d->Clear();
    Latched = 0;
    Clock.Previous = false;
}

// The byte is taken on the rising edge and shown on the falling one, so the data may change while
// CLK is high. For 'A', 65, D0 and D6 are high: 1 + 64.
void TBTASCII_Display::Calculate() {
    const bool clk = GetInputBit(kClk), run = GetInputBit(kClr);
    TASCII_Display* display = DisplayOf(*this);
    if (!run) {
        if (display) display->Clear();
        Latched = 0;
        // The clock is followed during a clear, so ending it is not taken for an edge. With CLK
        // still high, the next fall finds Latched at 0 and shows nothing.
        Clock.Previous = clk;
        return;
    }
    if (!Clock.Changed(clk)) return;
    if (clk) {
        int byte = 0;
        for (int k = 0; k < 8; ++k)
            if (GetInputBit(k)) byte |= 1 << k;
        Latched = uint8_t(byte);
    } else if (Latched != 0 && display) {
        display->AddChar(Latched);
    }
}

void TBTASCII_Display::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    const QColor colour = OperatorSymbolColour(*this);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(Selected ? colour : symbol::kGray);
    canvas.drawRect(QRect(QPoint(xc - 35, yc - 27), QPoint(xc + 35, yc + 5)));
    SetSymbolFont(canvas, 32);
    canvas.setPen(symbol::kSilver);
    TextOutAt(canvas, xc - 25, yc - 27, QStringLiteral("TXT"));
    canvas.restore();
}

TBTTastatur::TBTTastatur() {
    SetInputCount(1);
    SetOutputCount(9);
    FrontClassName = "TTastatur";
    DesignatorPrefix = "KB";
    HelpContext = 18130;
}

void TBTTastatur::AfterConstruction() {
    NameInputs();
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTTastatur::NameInputs() {
    NamePins(Inputs, {"/CLR"});
}

// D7 comes first, so bit k belongs to output 8 - k; Calculate relies on this order.
void TBTTastatur::NameOutputs() {
    NamePins(Outputs, {"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"});
}

QString TBTTastatur::GetDefaultCaption() const {
    return tr3("ASCII\rEingabe", "ASCII\rInput", "Entrée\rASCII");
}

// With the memory high, a /CLR that is low in the first step counts as a fall and empties the box.
void TBTTastatur::SimStart() {
    ClearInput.Previous = true;
}

void TBTTastatur::Calculate() {
    TTastatur* keyboard = KeyboardOf(*this);
    if (!keyboard) return;
    // Code 65 sets outputs 8 and 2, the pins D0 and D6.
    for (int k = 0; k < 8; ++k) SetOutputBit(8 - k, (keyboard->LastCode >> k) & 1);
    SetOutputBit(0, keyboard->KeyHeld);
    // The typed text goes; the code on the outputs stays.
    if (ClearInput.Falling(GetInputBit(0))) keyboard->Clear();
}

void TBTTastatur::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    const QColor colour = OperatorSymbolColour(*this);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(Selected ? colour : QColor(Qt::white));
    canvas.drawRect(QRect(QPoint(xc - 50, yc - 50), QPoint(xc + 50, yc - 10)));
    SetSymbolFont(canvas, 32);
    canvas.setPen(symbol::kGray);
    TextOutAt(canvas, xc - 35, yc - 45, QStringLiteral("ASCII"));
    canvas.restore();
}

// ---------------------------------------------------------------- registration

void registerAsciiClasses(ElementRegistry& registry) {
    // The names are those the components give in FrontClassName and ClassName.
    registry.Register(ElementKind::Of<TASCII_Display>(QStringLiteral("TASCII_Display"))
                          .OwnedBy<TBTASCII_Display>(QStringLiteral("TBTASCII_Display")));
    registry.Register(
        ElementKind::Of<TTastatur>(QStringLiteral("TTastatur")).OwnedBy<TBTTastatur>(QStringLiteral("TBTTastatur")));
}
