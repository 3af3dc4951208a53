/*
 * Turns a number or a text into the picture of a panel display and feeds it from the input of a
 * sheet component. Calculate compares the input with what the element holds and passes on only a
 * difference; SetNDValue then formats the number in RefreshText, which marks the changed cells,
 * and a later Paint draws them. RefreshText and Paint compute the same cell positions from cell_,
 * so a change to the layout in one needs the same change in the other. The component's symbol
 * shows the start of the element's current text, and ShownText tells it when to redraw.
 */
#include "frontpanel/NumDisplay.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Gradient.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/OperatorOutputs.h"

namespace {

// Records up to this version end after the size: no format record, no alignment.
constexpr int kVersionNoFormat = 39;
constexpr int kUnitCapacity = 255;
constexpr int kMaxDigitsField = 12;

// Sizes go into signed 16-bit fields. Clamping first stores a width of 40000 as 32767; a bare cast
// would wrap it to -25536, which the loader would hand to resize.
int16_t StoredSize(int v) {
    return int16_t(std::clamp(v, 0, 32767));
}

}  // namespace

// ---------------------------------------------------------------- element

TNumDisplay::TNumDisplay(QWidget* owner) : TFP_Element(owner) {
    resize(160, 32);
    BevelOuter = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0xC0C0C0;
    Font.Name = QStringLiteral("Arial");
    Font.Height = -20;
    Font.Style = fsBold;
    Font.Color = 0;
    Format.Flags = fmt::kFloating;
    Format.Digits = 6;
    Format.Decimals = 2;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Hint = tr3("Anzeige", "Display", "Afficheur");
    MeasureDigitCell();
}

void TNumDisplay::SetNDValue(double v) {
    value_ = v;
    RefreshText();
}

void TNumDisplay::SetNDEinheit(const QString& unit) {
    unit_ = unit.left(kUnitCapacity);
    MeasureDigitCell();
    RefreshText();
}

// Switching changes no character, so RefreshText alone could mark nothing and the old picture
// would stay. The whole element is invalidated because Paint leaves the text out while on_ is
// false.
void TNumDisplay::SetNDEingeschaltet(bool on) {
    if (on == on_) return;
    on_ = on;
    RefreshText();
    Invalidate(rect());
}

// Paint draws userText_ directly, so no formatted text has to be refreshed here. Clearing
// lastText_ makes its length differ from that of the next formatted number, which sends
// RefreshText into the branch that marks the whole inner area.
void TNumDisplay::SetNDUserText(const QString& text) {
    userText_ = text;
    lastText_.clear();
    // No unit is a line break, so the next refresh invalidates the unit area as well.
    lastUnit_ = QStringLiteral("\n");
    Invalidate(rect());
}

void TNumDisplay::SetNDFormat(uint8_t flags) {
    Format.Flags = flags;
    update();
    RefreshText();
}

void TNumDisplay::SetNDVorKomma(int n) {
    vorKomma_ = std::min(n, kMaxDigitsField);
    MeasureDigitCell();
}

void TNumDisplay::SetNDNachKomma(int n) {
    nachKomma_ = std::min(n, kMaxDigitsField);
    MeasureDigitCell();
}

// Compares the magnitude but divides the signed value, so the sign survives. For -4700 the limits
// up to 1000 hold and the last of them gives -4.7 with "k"; 0.02 gets no further than 0.001 and
// gives 20 with "m". The limits must stay in ascending order.
void TNumDisplay::ComputeAutoRange(double v, double& scaled, QString& prefix) {
    // Each later test that holds overrides the earlier result.
    const double a = std::fabs(v);
    scaled = v / 1e-12;
    prefix = QStringLiteral("p");
    const struct {
        double limit;
        const char16_t* letter;
    } steps[] = {{1e-9, u"n"}, {1e-6, u"\u00B5"}, {0.001, u"m"}, {1, u""}, {1000, u"k"}, {1e6, u"M"}, {1e9, u"G"}};
    for (const auto& s : steps) {
        if (a < s.limit) continue;
        scaled = s.limit == 1 ? v : v / s.limit;
        prefix = QString::fromUtf16(s.letter);
    }
    // Has to come last to override the "p" result: 5e-13 gives a plain 0, not 0.5 with "p".
    if (a <= 1e-12) {
        scaled = 0;
        prefix.clear();
    }
}

// Formats first, then compares with the text of the previous refresh to find what to repaint. At
// equal length, a step from 1,23 to 1,24 marks one cell; at a different length the characters may
// stand in other cells, so the whole inner area is marked.
void TNumDisplay::RefreshText() {
    if (AutoRange) {
        QString prefix;
        ComputeAutoRange(value_, scaledValue_, prefix);
        unitInUse_ = prefix + unit_;
        currentText_ = Format.FormatValue(scaledValue_);
    } else {
        scaledValue_ = value_;
        unitInUse_ = unit_;
        currentText_ = Format.FormatValue(value_);
    }
    const int inset = FrameWidth(), c = cell_;
    const int top = inset, bottom = height() - inset - 1;
    // Starts half a cell left of the frame's inner edge, so that adding c once puts the first
    // character half a cell inside it. With inset 4 and c 12, x runs -2, 10, 22. Both branches
    // leave x at the last character, from which the unit's position is counted.
    int x = inset - c / 2;
    if (currentText_.size() == lastText_.size()) {
        for (qsizetype i = 0; i < currentText_.size(); ++i) {
            x += c;
            if (currentText_[i] != lastText_[i]) Invalidate(QRect(QPoint(x, top), QPoint(x + c, bottom)));
        }
    } else {
        x += c * int(currentText_.size());
        Invalidate(QRect(QPoint(inset, top), QPoint(width() - inset - 1, bottom)));
    }
    if (unitInUse_ != lastUnit_) Invalidate(QRect(QPoint(x + 2 * c, top), QPoint(width() - inset - 1, bottom)));
    lastText_ = currentText_;
    lastUnit_ = unitInUse_;
}

// One width for all characters keeps each in its place while the value changes. The widest digit
// counts with a tenth added and the fraction cut, so 11 pixels give 12; the hexadecimal letters
// can widen the cell but get no tenth. The result depends on Font, so a font change needs a new
// measurement.
void TNumDisplay::MeasureDigitCell() {
    const QFontMetrics m(Font.ToQFont());
    int c = 0;
    for (char16_t ch = u'0'; ch <= u'9'; ++ch) c = std::max(c, int(m.horizontalAdvance(QChar(ch)) * 1.1));
    if (Format.Flags & fmt::kHexadecimal)
        for (char16_t ch = u'A'; ch <= u'F'; ++ch) c = std::max(c, m.horizontalAdvance(QChar(ch)));
    cell_ = c;
}

void TNumDisplay::Invalidate(const QRect& rect) {
    update(rect);
}

void TNumDisplay::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    MeasureDigitCell();
}

void TNumDisplay::SetHintergrundFarbe(TColor colour) {
    if (colour == HintergrundFarbe) return;
    TFP_Element::SetHintergrundFarbe(colour);
    update();
}

void TNumDisplay::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int inset = FrameWidth(), W = width(), H = height();
    const QRect inner(inset, inset, W - 2 * inset, H - 2 * inset);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        FillGradient(p, inner, HintergrundFarbe, ScaleColor(HintergrundFarbe, 0.92), true, true);
    if (!on_ || noOwnText_) return;
    p.save();
    p.setClipRect(inner);
    const QFont font = Font.ToQFont();
    p.setFont(font);
    p.setPen(ToQColor(Font.Color));
    const QFontMetrics m(font);
    const int top = inset + H / 10 - 2;
    if (textMode_ || (Format.Flags & fmt::kUnformatted)) {
        const QString text = (Format.Flags & fmt::kUnformatted) ? Format.FormatText(userText_) : userText_;
        const int tw = m.horizontalAdvance(text), iw = m.horizontalAdvance(QLatin1Char('I'));
        int x = W / 2 - tw / 2;
        if (Alignment == TAlignment::taLeftJustify) x = inset + iw;
        if (Alignment == TAlignment::taRightJustify) x = W - inset - tw - iw;
        TextOutAt(p, x, top, text);
    } else {
        const int c = cell_;
        int x = inset - c / 2;
        for (const QChar ch : currentText_) {
            x += c;
            // The comma is set a quarter cell further right, 3 pixels for a cell of 12, and still
            // starts inside the cell that RefreshText marks for it.
            TextOutAt(p, ch == QLatin1Char(',') ? x + c / 4 : x, top, QString(ch));
        }
        TextOutAt(p, x + 2 * c, top, unitInUse_);
    }
    p.restore();
}

// ---- record ----

void TNumDisplay::SaveToStream(ValueWriter& w) {
    // The order and width of the fields are the record's format: LoadFromStream reads them in the
    // same sequence, so both methods have to change together.
    TFP_Element::SaveToStream(w);
    WriteRawFont(w, Font);
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteRawUInt8(AutoRange ? 1 : 0);
    w.WriteRawShortString(unit_, kUnitCapacity);
    w.WriteRawUInt8(Format.Flags);
    w.WriteRawInt16(int16_t(vorKomma_));
    w.WriteRawInt16(int16_t(nachKomma_));
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
    Format.WriteFormat(w);
    w.WriteInteger(int32_t(Alignment));
}

void TNumDisplay::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    ElementFont stored;
    ReadRawFont(r, stored);
    Font.Name = stored.Name;
    Font.Height = stored.Height;
    Font.Style = stored.Style;
    // A colour stored as a negative number keeps the current one.
    if (int32_t(stored.Color) >= 0) Font.Color = stored.Color;
    const int32_t background = r.ReadRawInt32();
    if (background >= 0) HintergrundFarbe = TColor(background);
    AutoRange = r.ReadRawUInt8() != 0;
    unit_ = r.ReadRawShortString(kUnitCapacity);
    Format.Flags = r.ReadRawUInt8();
    vorKomma_ = r.ReadRawInt16();
    nachKomma_ = r.ReadRawInt16();
    // A record up to version 39 has no format record, so these two counts are what Format gets its
    // digits from. They are set before ReadFormat so that a newer record's own format comes last.
    Format.Digits = vorKomma_;
    Format.Decimals = nachKomma_;
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    if (version > kVersionNoFormat) {
        Format.ReadFormat(r);
        const int32_t alignment = r.ReadInteger();
        if (alignment >= 0 && alignment <= int32_t(TAlignment::taCenter)) Alignment = TAlignment(alignment);
    }
    MeasureDigitCell();
    SetNDEinheit(unit_);
    resize(w, h);
}

// ---- property page ----

int TNumDisplay::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = PageHelpContext();
    // Font, unit and alignment are edited as local copies and carried over after the dialog,
    // because each needs a conversion or its setter; colours, format, AutoRange and hint are
    // handed to the page as the members themselves.
    QFont font = Font.PageFont();
    QString unit = unit_;
    int alignment = Alignment == TAlignment::taLeftJustify ? 0 : Alignment == TAlignment::taCenter ? 1 : 2;
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(Translate(QStringLiteral("Text")), Font.Color);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddCaption(Translate(QStringLiteral("Schriftart")));
    page.AddFontName(Translate(QStringLiteral("Schriftart")), font);
    page.AddFontStyle(Translate(QStringLiteral("Stil")), font);
    if (textMode_) {
        page.AddCombo(Translate(QStringLiteral("Ausrichtung")), alignment,
                      {Translate(QStringLiteral("Links")), Translate(QStringLiteral("Mitte")),
                       Translate(QStringLiteral("Rechts"))},
                      80);
    } else {
        page.AddCaption(Translate(QStringLiteral("Anzeige")));
        page.AddFormat(Translate(QStringLiteral("Format")), Format);
        page.AddEdit(Translate(QStringLiteral("Einheit")), unit, 10, 64);
        page.AddCheck(QStringLiteral("AutoRange"), AutoRange);
    }
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    Font.TakePageFont(font);
    // Comes after TakePageFont, since the setter measures the cell with the new font. Its refresh
    // also brings a changed format or AutoRange into the text.
    SetNDEinheit(unit);
    Alignment = alignment == 0 ? TAlignment::taLeftJustify
                : alignment == 2 ? TAlignment::taRightJustify
                                 : TAlignment::taCenter;
    update();
    return result;
}

// ---------------------------------------------------------------- component

namespace {

// Null when no element is paired or it is of another class, so the callers test the result. A
// class derived from TNumDisplay passes.
TNumDisplay* DisplayOf(const TIOBauteil& component) {
    return qobject_cast<TNumDisplay*>(component.FrontElement);
}

}  // namespace

TBTNumDisplay::TBTNumDisplay() {
    SetInputCount(1);
    SetOutputCount(0);
    FrontClassName = "TNumDisplay";
    DesignatorPrefix = "ND";
    HelpContext = 18030;
}

void TBTNumDisplay::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

void TBTNumDisplay::NameInputs() {
    NamePins(Inputs, {""});
}

QString TBTNumDisplay::GetDefaultCaption() const {
    return tr3("Numerisches\rDisplay", "Numeric display", "Afficheur\rnumérique");
}

void TBTNumDisplay::SimStart() {
    if (TNumDisplay* d = DisplayOf(*this)) d->SetNDValue(0);
}

void TBTNumDisplay::ShowInput(TNumDisplay& display, int input) {
    if (display.NDFormat() & fmt::kUnformatted) {
        const QString text = GetInputText(input);
        if (text != display.NDUserText()) display.SetNDUserText(text);
    } else {
        // Narrowed to double before the comparison because the display holds a double: a wider 0.1
        // would differ from its stored copy at every step and defeat the test.
        const double v = double(GetInputValue(input));
        if (v != display.NDValue()) display.SetNDValue(v);
    }
}

void TBTNumDisplay::Calculate() {
    if (TNumDisplay* d = DisplayOf(*this)) ShowInput(*d, 0);
}

void TBTNumDisplay::Paint(QPainter& canvas) {
    const TNumDisplay* d = DisplayOf(*this);
    const bool live = StateDisplay && d;
    // Remembered before the standard box, whose state display would otherwise find the text
    // changed and paint the symbol again from inside this paint.
    if (live) ShownText = d->CurrentText();
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 2));
    canvas.setBrush(Selected ? QColor(Qt::red) : symbol::kGray);
    canvas.drawRect(QRect(QPoint(xc - 35, yc - 32), QPoint(xc + 35, yc + 6)));
    QString text = QStringLiteral("1,23");
    if (live) {
        text = d->CurrentText();
        qsizetype lead = 0;
        while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
        // Four characters are shown: " 12,345" appears as 12,3 once the leading blank is skipped.
        text = text.mid(lead, 4);
    }
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 25));
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(live ? symbol::kLime : symbol::kSilver);
    TextOutAt(canvas, xc - QFontMetrics(font).horizontalAdvance(text) / 2, yc - 26, text);
    canvas.restore();
}

void TBTNumDisplay::ShowState(QPainter& canvas) {
    // While the state display is on, Paint records the new text in ShownText, so the next call
    // with the same text does not repaint the symbol here.
    if (const TNumDisplay* d = DisplayOf(*this); d && d->CurrentText() != ShownText) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

// ---------------------------------------------------------------- registration

void registerNumDisplayClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TNumDisplay>(QStringLiteral("TNumDisplay"))
                          .OwnedBy<TBTNumDisplay>(QStringLiteral("TBTNumDisplay")));
}
