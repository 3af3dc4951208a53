/*
 * Draws a decimal counter on the front panel and steps it from the sheet during a run. Changes of
 * the count end in Apply, which wraps it, stores it in the digit box and has the box compare its
 * new text with the remembered one, so that just the changed cells are repainted. Hotkeys, the
 * property page, saved state and the component's Calculate reach it through SetCZaehlerstand. The
 * component keeps no count of its own: it reads the element's for its output and its sheet symbol.
 */
#include "frontpanel/PanelCounter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Slider.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

// Records before this version carry no digit colour: the digits are white.
constexpr int kVersionDigitColour = 40;
constexpr int kHotkeyCount = 10;
constexpr int kMaxDigits = 8;
constexpr TColor kWhite = 0xFFFFFF;
const QString kCountKey = QStringLiteral("Count");

// 10 to the power of digits, less one: 4 digits give 9999, 8 give 99999999. Nine digits would
// still fit an int32_t, ten would overflow, so kMaxDigits may not grow past nine.
int32_t LargestCount(int digits) {
    int32_t m = 1;
    for (int i = 0; i < digits; ++i) m *= 10;
    return m - 1;
}

QFont DigitFont(int cellHeight) {
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(std::max(1, PixelSizeOfCell(face, cellHeight)));
    font.setBold(true);
    return font;
}

int16_t StoredSize(int v) {
    return int16_t(std::clamp(v, 0, 32767));
}

}  // namespace

// ---------------------------------------------------------------- digit box

TZiffern::TZiffern(TFPCounter* counter) : QWidget(counter), counter_(counter) {
    // Mouse actions belong to the element.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString TZiffern::Text() const {
    return QStringLiteral("%1").arg(Count, Digits, 10, QLatin1Char('0'));
}

// Each edge is rounded from the full width instead of adding up a rounded cell width, which keeps
// the last edge on the box's right end: 63 pixels for 4 digits give 0, 16, 32, 47 and 63.
int TZiffern::CellX(int i) const {
    return int(RoundHalfEven(double(width()) / Digits * i));
}

std::vector<QRect> TZiffern::InvalidateChanged() {
    std::vector<QRect> rects;
    const QString text = Text();
    // The remembered text is empty before the first change and shorter after digits were added;
    // then it cannot be compared cell by cell.
    if (lastText_.size() < Digits) {
        rects.push_back(rect());
    } else {
        // From 1099 to 1100 cells 1, 2 and 3 differ and cell 0 stays untouched.
        for (int i = 0; i < Digits; ++i)
            if (i >= text.size() || text[i] != lastText_[i])
                rects.push_back(QRect(QPoint(CellX(i), 0), QPoint(CellX(i + 1), height())));
    }
    for (const QRect& r : rects) update(r);
    // Remembered at invalidation, not in paintEvent; the sheet symbol reads this text through
    // PaintedText.
    lastText_ = text;
    return rects;
}

void TZiffern::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString text = Text();
    p.setFont(DigitFont(height()));
    const QColor background = ToQColor(counter_->HintergrundFarbe);
    for (int i = 0; i < Digits; ++i) {
        const int x0 = CellX(i), x1 = CellX(i + 1);
        if (!Transparent) p.fillRect(QRect(QPoint(x0, 0), QPoint(x1, height())), background);
        p.setPen(ToQColor(DigitColour));
        TextOutAt(p, x0 + 1, 0, text.mid(i, 1));
        // The cell before this one was filled up to and including x0, so the line between them can
        // be drawn only now, or that fill would cover it.
        if (!Transparent && i > 0) {
            p.setPen(ToQColor(counter_->FrameColorFollowsPanel ? PanelColor : counter_->Color));
            p.drawLine(x0 - 1, 0, x0 - 1, height());
        }
    }
}

// ---------------------------------------------------------------- element

TFPCounter::TFPCounter(QWidget* owner) : TFP_Element(owner), box_(new TZiffern(this)) {
    BevelOuter = bvLowered;
    BevelInner = bvLowered;
    HintergrundFarbe = 0;
    resize(width(), 32);
    Hint = tr3("Zähler", "Counter", "Compteur");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    // The entries stand in the order of enum Action, whose values HotkeyPress switches on: index 3
    // is "= INC" and actInc. A new action needs the same place in both.
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST"), QStringLiteral("= INC"),
                    QStringLiteral("= DEC")});
    FitWidth();
}

// A count outside the range jumps to the far end and is not reduced by a remainder: with 4 digits
// 10000 and 10005 both give 0, -1 and -7 both give 9999.
void TFPCounter::Apply(int32_t v) {
    const int32_t max = LargestCount(box_->Digits);
    if (v > max) v = 0;
    if (v < 0) v = max;
    box_->Count = v;
    lastInvalidated_ = box_->InvalidateChanged();
}

void TFPCounter::SetCZaehlerstand(int32_t v) {
    if (v == box_->Count) return;
    Apply(v);
}

void TFPCounter::SetCStellen(int n) {
    box_->Digits = std::clamp(n, 1, kMaxDigits);
    // Applied even when unchanged, so that a count too large for fewer digits becomes 0.
    Apply(box_->Count);
    FitWidth();
}

void TFPCounter::SetDigitColour(TColor c) {
    box_->DigitColour = c;
    box_->update();
}

void TFPCounter::HotkeyPress(int action) {
    switch (action) {
        case actZero:
            SetCZaehlerstand(0);
            break;
        case actReset:
            SetCZaehlerstand(box_->DefaultValue);
            break;
        case actInc:
            Increment();
            break;
        case actDec:
            Decrement();
            break;
        default:
            break;
    }
}

// With a "5" 14 pixels wide, 4 digits and a frame of 2 the element becomes 16 × 4 + 4 − 1 = 67
// pixels wide and the box 63.
void TFPCounter::FitWidth() {
    // The resize below can come back here through resizeEvent; the flag ends that round trip.
    if (fitting_) return;
    fitting_ = true;
    const int fw = FrameWidth();
    const int boxHeight = std::max(1, height() - 2 * fw);
    const QFontMetrics m(DigitFont(boxHeight));
    const int w = (m.horizontalAdvance(QLatin1Char('5')) + 2) * box_->Digits + 2 * fw - 1;
    resize(w, height());
    box_->setGeometry(fw, fw, std::max(0, w - 2 * fw), boxHeight);
    fitting_ = false;
}

void TFPCounter::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    FitWidth();
}

void TFPCounter::Paint(QPainter& p) {
    TFP_Element::Paint(p);
}

void TFPCounter::SetBisteTransparent(bool on) {
    TFP_Element::SetBisteTransparent(on);
    box_->Transparent = on;
    box_->update();
}

void TFPCounter::Reset() {
    SetCZaehlerstand(box_->DefaultValue);
}

// ---- record ----

void TFPCounter::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt16(int16_t(box_->Digits));
    w.WriteRawInt32(box_->DefaultValue);
    w.WriteRawInt16(StoredSize(height()));
    w.WriteRawInt16(StoredSize(width()));
    w.WriteInteger(int32_t(box_->DigitColour));
}

// Reads in the order SaveToStream writes. The stored width does not last: the resize leads through
// resizeEvent to FitWidth, which derives it from the height again.
void TFPCounter::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int digits = r.ReadRawInt16();
    box_->DefaultValue = r.ReadRawInt32();
    const int h = r.ReadRawInt16();
    const int w = r.ReadRawInt16();
    box_->DigitColour = version >= kVersionDigitColour ? TColor(r.ReadInteger()) : kWhite;
    // Digits first, then the default: against an old range of 4 digits a default of 12345 would
    // become 0.
    SetCStellen(digits);
    SetCZaehlerstand(box_->DefaultValue);
    resize(w, h);
}

// ---- property page and state ----

int TFPCounter::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18050;
    int digits = box_->Digits;
    QString defaultText = QString::number(box_->DefaultValue);
    TColor colour = box_->DigitColour;
    page.AddSpin(Translate(QStringLiteral("Stellen")), digits, 1, kMaxDigits, 64);
    page.AddEdit(Translate(QStringLiteral("Vorgabe")), defaultText, 8, 64);
    page.AddColor(Translate(QStringLiteral("Farbe")), colour);
    if (!BackgroundFollowsPanel) page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetDigitColour(colour);
    // A default that is no whole number is reported; the settings after it are not taken.
    bool ok = false;
    const int32_t def = defaultText.trimmed().toInt(&ok);
    if (!ok) {
        ShowConversionError(tr3("'%1' ist kein gültiger Integerwert", "'%1' is not a valid integer value",
                                "'%1' n'est pas une valeur entière correcte")
                                .arg(defaultText));
        update();
        return result;
    }
    box_->DefaultValue = def;
    // The digits come before the count so that SetCZaehlerstand wraps the default against the new
    // range.
    SetCStellen(digits);
    if (userEdit()) SetCZaehlerstand(def);
    // One step up and one down repaints the cells that change on the way.
    Increment();
    // The pair restores the count even at the top: 9999 goes to 0 and back to 9999.
    Decrement();
    update();
    return result;
}

void TFPCounter::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, kCountKey, box_->Count);
}

// With testOnly the count stays as it is and the answer tells whether a stored one exists;
// otherwise a missing key falls back to the default and the answer is true.
bool TFPCounter::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    bool result = true;
    if (testOnly)
        result = ini.ValueExists(section, kCountKey);
    else
        SetCZaehlerstand(ini.ReadInteger(section, kCountKey, box_->DefaultValue));
    update();
    box_->update();
    return result;
}

// ---------------------------------------------------------------- component

namespace {

// Null when no element is attached or it is of another class; callers test for that before use.
TFPCounter* CounterOf(const TIOBauteil& component) {
    return qobject_cast<TFPCounter*>(component.FrontElement);
}

}  // namespace

TBTCounter::TBTCounter() {
    SetInputCount(3);
    TIOBauteil::SetOutputCount(1);
    FrontClassName = "TCounter";
    DesignatorPrefix = "CO";
    HelpContext = 18050;
}

void TBTCounter::AfterConstruction() {
    NameInputs();
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTCounter::NameInputs() {
    NamePins(Inputs, {"|UP", "|DN", "/RST"});
}

void TBTCounter::NameOutputs() {
    NamePins(Outputs, {"Z"});
}

void TBTCounter::SetOutputCount(int32_t) {
    TIOBauteil::SetOutputCount(1);
}

QString TBTCounter::GetDefaultCaption() const {
    return tr3("Zähler", "Counter", "Compteur");
}

// Both inputs start as low, so a line that is high from the start counts at its first drop.
void TBTCounter::SimStart() {
    LastUp = false;
    LastDown = false;
    FirstStep = true;
    if (const TFPCounter* c = CounterOf(*this)) SetOutputValue(0, c->CZaehlerstand());
}

// An input reading 0, 1, 1, 0 over four steps counts once, in the fourth, where the kept level is
// high and the new one low.
void TBTCounter::Calculate() {
    TFPCounter* counter = CounterOf(*this);
    if (!counter) return;
    const bool up = GetInputBit(0), down = GetInputBit(1), run = GetInputBit(2);
    if (FirstStep) {
        SetOutputValue(0, counter->CZaehlerstand());
        FirstStep = false;
    }
    if (run) {
        if (LastUp && !up) counter->Increment();
        if (LastDown && !down) counter->Decrement();
    } else {
        // While "/RST" is low edges do not count, yet LastUp and LastDown are still updated below,
        // so a drop during the reset is not made up for afterwards.
        counter->SetCZaehlerstand(counter->DefaultValue());
    }
    SetOutputValue(0, counter->CZaehlerstand());
    LastUp = up;
    LastDown = down;
}

void TBTCounter::Paint(QPainter& canvas) {
    const TFPCounter* counter = CounterOf(*this);
    const bool live = StateDisplay && counter;
    // Before the standard box: its state display then finds the text drawn, not changed.
    if (live) ShownText = counter->PaintedText();
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    const QColor colour = OperatorSymbolColour(*this);
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(colour);
    canvas.drawRect(QRect(QPoint(xc - 40, yc - 31), QPoint(xc + 40, yc + 1)));
    // The last four digits are shown and shorter texts filled up: "12345" gives "2345", "7" gives
    // "0007", and the empty text before the first change "0000".
    const QString text =
        live ? ShownText.right(4).rightJustified(4, QLatin1Char('0')) : QStringLiteral("0001");
    canvas.setPen(symbol::SymbolPen(symbol::kSilver, 1));
    for (int x : {xc - 20, xc, xc + 20}) canvas.drawLine(x, yc - 31, x, yc + 1);
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 30));
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(live ? symbol::kLime : QColor(Qt::white));
    const int xs[] = {xc - 37, xc - 17, xc + 3, xc + 23};
    for (int i = 0; i < 4; ++i) TextOutAt(canvas, xs[i], yc - 30, text.mid(i, 1));
    canvas.restore();
}

// Redraws the symbol when the element's text has moved on since Paint stored it in ShownText.
void TBTCounter::ShowState(QPainter& canvas) {
    if (TFPCounter* counter = CounterOf(*this); counter && counter->PaintedText() != ShownText) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

// ---------------------------------------------------------------- registration

void registerCounterClasses(ElementRegistry& registry) {
    registry.Register(
        ElementKind::Of<TFPCounter>(QStringLiteral("TCounter")).OwnedBy<TBTCounter>(QStringLiteral("TBTCounter")));
}
