/*
 * Turns the inputs of two components into what their displays on the front panel show.
 * TBTTextDisplay packs four input bits into an index and hands the chosen text to the display in
 * FrontElement. TBTLEDDisplay turns three levels into a segment colour, passes on a switch bit and
 * shows its first input. The LED segments are drawn by a child widget, TLedLabel, which fetches
 * the caption from its parent at each paint and keeps sizes and colours as plain fields. Code that
 * changes one of those fields must also update the label.
 */
#include "frontpanel/TextLedDisplays.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/OperatorOutputs.h"
#include "platform/Rounding.h"

namespace {

// Segments a to g as bits 0 to 6 (a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle); characters without a pattern stay dark.
uint8_t SegmentsOf(QChar ch) {
    // Upper and lower case share one pattern, and some characters look alike: S equals 5 and Z
    // equals 2. For example 0x5B sets bits 0, 1, 3, 4 and 6, so a 2 lights a, b, d, e and g.
    switch (ch.toUpper().unicode()) {
        case '0': return 0x3F;
        case '1': return 0x06;
        case '2': return 0x5B;
        case '3': return 0x4F;
        case '4': return 0x66;
        case '5': case 'S': return 0x6D;
        case '6': return 0x7D;
        case '7': return 0x07;
        case '8': return 0x7F;
        case '9': return 0x6F;
        case 'A': return 0x77;
        case 'B': return 0x7C;
        case 'C': return 0x39;
        case 'D': return 0x5E;
        case 'E': return 0x79;
        case 'F': return 0x71;
        case 'H': return 0x76;
        case 'K': return 0x75;
        case 'L': return 0x38;
        case 'M': case 'N': return 0x37;
        // Lights only c, d, e and g, a small o in the lower half, so that the letter differs from
        // the digit 0.
        case 'O': return 0x5C;
        case 'P': return 0x73;
        case 'U': case 'V': case 'W': return 0x3E;
        case 0xB5: return 0x1C;  // micro
        case 'Z': return 0x5B;
        case '-': return 0x40;
        case '_': return 0x08;
        case '>': return 0x70;
        default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- text display

TTDisplay::TTDisplay(QWidget* owner) : TNumDisplay(owner) {
    SetTextMode(true);
    SetNDUserText(Translate(QStringLiteral("Text")));
}

namespace {

TNumDisplay* NumDisplayOf(const TIOBauteil& component) {
    // Gives null when no element is bound or when it is not a numeric display, so callers test the
    // result first.
    return qobject_cast<TNumDisplay*>(component.FrontElement);
}

}  // namespace

TBTTextDisplay::TBTTextDisplay() {
    SetInputCount(4);
    SetOutputCount(0);
    FrontClassName = "TTDisplay";
    DesignatorPrefix = "TD";
    HelpContext = 18035;
    HasProperties = true;
}

void TBTTextDisplay::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

void TBTTextDisplay::NameInputs() {
    NamePins(Inputs, {"E0", "E1", "E2", "E3"});
}

QString TBTTextDisplay::GetDefaultCaption() const {
    return tr3("Text-Display", "Text display", "Afficheur texte");
}

void TBTTextDisplay::BindFrontElement(TFP_Element& element) {
    if (auto* d = qobject_cast<TNumDisplay*>(&element)) d->SetTextMode(true);
}

void TBTTextDisplay::SimStart() {
    // Shows the translated placeholder until Calculate puts one of the sixteen texts in its place.
    if (TNumDisplay* d = NumDisplayOf(*this)) d->SetNDUserText(Translate(QStringLiteral("Text")));
}

void TBTTextDisplay::Calculate() {
    TNumDisplay* d = NumDisplayOf(*this);
    if (!d) return;
    int index = 0;
    // Input k supplies bit k: with E0 and E2 high the index is 1 + 4 = 5. Four bits give 0 to 15,
    // which is exactly the range of Texts, so no bounds check is needed.
    for (int k = 0; k < 4; ++k)
        if (GetInputBit(k)) index |= 1 << k;
    const QString& text = Texts[size_t(index)];
    // Calculate can run often with unchanged inputs; the comparison keeps the setter from being
    // called for the same text.
    if (text != d->NDUserText()) d->SetNDUserText(text);
}

void TBTTextDisplay::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 2));
    canvas.setBrush(Selected ? QColor(Qt::red) : symbol::kGray);
    // A QRect built from two points includes both corners, so the box is 71 by 33 pixels.
    canvas.drawRect(QRect(QPoint(xc - 35, yc - 27), QPoint(xc + 35, yc + 5)));
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 32));
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kSilver);
    TextOutAt(canvas, xc - 25, yc - 27, QStringLiteral("TXT"));
    canvas.restore();
}

int TBTTextDisplay::ShowProperties() {
    PropertyPage page;
    page.Caption = UserName;
    page.HelpContext = HelpContext;
    // The page edits a copy, so a Calculate during the dialog still reads the old texts. The
    // properties can be opened while the simulation runs; only the name and the runtime option are
    // left out then.
    std::array<QString, kTexts> texts = Texts;
    page.AddCaption(Translate(QStringLiteral("Text")));
    for (int i = 0; i < kTexts; ++i)
        page.AddEdit(QStringLiteral("E = %1").arg(i), texts[size_t(i)], kTextCapacity, 180);
    if (!SimRunning && !RuntimeMode) {
        page.AddCaption(Translate(QStringLiteral("Optionen")));
        page.AddEdit(Translate(QStringLiteral("Name")), UserName, 0, 120);
        page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    }
    const int result = SharedPropertyDialog().ShowModal(page);
    // Copied back whatever result the dialog returned, cut to the 50 characters that SaveToStream
    // writes per text.
    for (int i = 0; i < kTexts; ++i) Texts[size_t(i)] = texts[size_t(i)].left(kTextCapacity);
    return result;
}

void TBTTextDisplay::SaveToStream(ValueWriter& writer) const {
    TBTFront::SaveToStream(writer);
    // The texts follow the base data in index order without a count, so changing kTexts or
    // kTextCapacity changes the stored layout. LoadFromStream must read in the same order.
    for (const QString& text : Texts) writer.WriteRawShortString(text, kTextCapacity);
}

void TBTTextDisplay::LoadFromStream(ValueReader& reader) {
    TBTFront::LoadFromStream(reader);
    for (QString& text : Texts) text = reader.ReadRawShortString(kTextCapacity);
}

// ---------------------------------------------------------------- LED display

TLedLabel::TLedLabel(TLEDDisplay* display) : QWidget(display), display_(display) {
    // Mouse actions belong to the element.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString caption = display_->LedCaption();
    const int t = std::max(1, Thickness), hs = std::max(1, HorizontalSize), vs = std::max(1, VerticalSize);
    // With the default sizes t = 2, hs = 8 and vs = 5 a cell is 16 pixels wide, of which the
    // segments take 12, and 16 pixels high.
    const int cellW = hs + 2 * t + t + 2;  // segment, two verticals, a gap
    const int cellH = 2 * vs + 3 * t;
    // The border inside the label is 3 pixels wide; the text is centred within it.
    const int inner = 3;
    const int total = cellW * int(caption.size());
    // Text too wide for the label starts at the left border and is cut off on the right.
    int x = std::max(inner, (width() - total) / 2);
    const int y = std::max(inner, (height() - cellH) / 2);
    const QColor on = ToQColor(ActiveColour), off = ToQColor(InactiveColour);
    for (const QChar ch : caption) {
        if (ch == QLatin1Char('.')) {
            // A point gets no cell of its own: it sits at the foot of the gap before x, one pixel
            // clear of both neighbours, and x stays where it is.
            p.fillRect(QRect(x - t - 1, y + cellH - t, t, t), on);
            continue;
        }
        const uint8_t bits = SegmentsOf(ch);
        const QRect seg[7] = {
            {x + t, y, hs, t},                      // a
            {x + t + hs, y + t, t, vs},             // b
            {x + t + hs, y + 2 * t + vs, t, vs},    // c
            {x + t, y + 2 * t + 2 * vs, hs, t},     // d
            {x, y + 2 * t + vs, t, vs},             // e
            {x, y + t, t, vs},                      // f
            {x + t, y + t + vs, hs, t},             // g
        };
        // Unlit segments are painted too, in the inactive colour, so a blank appears as a complete
        // dim figure.
        for (int i = 0; i < 7; ++i) p.fillRect(seg[i], (bits >> i) & 1 ? on : off);
        x += cellW;
    }
}

// The label is created in the initialiser list because the setters below may reach Invalidate,
// which uses label_. As a child widget it is deleted by Qt together with the display.
TLEDDisplay::TLEDDisplay(QWidget* owner) : TNumDisplay(owner), label_(new TLedLabel(this)) {
    noOwnText_ = true;
    SetTextMode(true);
    Format.Digits = 4;
    SetNDVorKomma(4);
    SetNDValue(0);
    label_->setGeometry(rect());
}

QString TLEDDisplay::LedCaption() const {
    QString text = (Format.Flags & fmt::kUnformatted) ? Format.FormatText(NDUserText()) : CurrentText();
    if (AutoRange) {
        text += QLatin1Char(' ') + UnitInUse();
        // Pads the plain unit by one blank. If the unit is V and the range in use is mV, the
        // endings " mV" and " V " both take three characters, so the centred figures do not jump.
        if (UnitInUse() == NDEinheit()) text += QLatin1Char(' ');
    } else {
        text += QLatin1Char(' ') + NDEinheit();
    }
    // Done after the unit is joined on, because the painter treats only "." as a point; a comma
    // would take a whole dark cell.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // Overwrites the characters but keeps the length, so a display that is switched off still
    // shows its inactive segments.
    if (!NDEingeschaltet()) text.fill(QLatin1Char(' '));
    return text;
}

void TLEDDisplay::SetActiveColour(TColor colour) {
    if (colour == label_->ActiveColour) return;
    label_->ActiveColour = colour;
    label_->update();
}

void TLEDDisplay::Invalidate(const QRect& rect) {
    TNumDisplay::Invalidate(rect);
    // The label lies over the whole display with the same origin, so the rectangle is valid for it
    // without conversion. resizeEvent keeps this true.
    label_->update(rect);
}

void TLEDDisplay::resizeEvent(QResizeEvent* event) {
    TNumDisplay::resizeEvent(event);
    label_->setGeometry(rect());
}

void TLEDDisplay::Paint(QPainter& p) {
    TNumDisplay::Paint(p);
}

void TLEDDisplay::SetBisteTransparent(bool on) {
    TNumDisplay::SetBisteTransparent(on);
    label_->update();
}

void TLEDDisplay::SetHintergrundFarbe(TColor colour) {
    TNumDisplay::SetHintergrundFarbe(colour);
    label_->update();
}

void TLEDDisplay::SaveToStream(ValueWriter& w) {
    TNumDisplay::SaveToStream(w);
    // The active colour is not stored, since Calculate derives it from the inputs again. The order
    // thickness, height, width, colour must match LoadFromStream, which accepts sizes from 1 to
    // 255, the same limits as the property page.
    w.WriteInteger(label_->Thickness);
    w.WriteInteger(label_->VerticalSize);
    w.WriteInteger(label_->HorizontalSize);
    w.WriteInteger(int32_t(label_->InactiveColour));
}

void TLEDDisplay::LoadFromStream(ValueReader& r, int version) {
    TNumDisplay::LoadFromStream(r, version);
    label_->Thickness = r.ReadCount(1, 255, "segment thickness");
    label_->VerticalSize = r.ReadCount(1, 255, "segment height");
    label_->HorizontalSize = r.ReadCount(1, 255, "segment width");
    label_->InactiveColour = TColor(r.ReadInteger());
    label_->update();
}

int TLEDDisplay::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18044;
    // The unit and the label's values are edited in local copies and written back after the dialog
    // closes, the unit through its setter. The label's fields have no setters, hence the explicit
    // update at the end.
    QString unit = NDEinheit();
    TColor inactive = label_->InactiveColour;
    int height = label_->VerticalSize, width = label_->HorizontalSize, thickness = label_->Thickness;
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(Translate(QStringLiteral("Inaktive Segmente")), inactive);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddCaption(QStringLiteral("LED"));
    page.AddSpin(Translate(QStringLiteral("Höhe")), height, 1, 255, 64);
    page.AddSpin(Translate(QStringLiteral("Breite")), width, 1, 255, 64);
    page.AddSpin(Translate(QStringLiteral("Dicke")), thickness, 1, 255, 64);
    page.AddCaption(Translate(QStringLiteral("Anzeige")));
    page.AddFormat(Translate(QStringLiteral("Format")), Format);
    page.AddEdit(Translate(QStringLiteral("Einheit")), unit, 10, 64);
    page.AddCheck(QStringLiteral("AutoRange"), AutoRange);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    label_->InactiveColour = inactive;
    label_->VerticalSize = height;
    label_->HorizontalSize = width;
    label_->Thickness = thickness;
    SetNDEinheit(unit);
    label_->update();
    return result;
}

TBTLEDDisplay::TBTLEDDisplay() {
    SetInputCount(5);
    FrontClassName = "TLEDDisplay";
    DesignatorPrefix = "LD";
    HelpContext = 18044;
}

void TBTLEDDisplay::NameInputs() {
    // The order fixes the pin numbers that Calculate uses: 0 for the value, 1 to 3 for the colour,
    // 4 for the switch.
    NamePins(Inputs, {"IN", "R", "G", "B", "EN"});
}

QString TBTLEDDisplay::GetDefaultCaption() const {
    return tr3("LED-Display", "LED display", "Afficheur\rnumérique LED");
}

void TBTLEDDisplay::Calculate() {
    auto* d = qobject_cast<TLEDDisplay*>(FrontElement);
    if (!d) return;
    TColor colour = 0;
    for (int k = 0; k < 3; ++k) {
        // Maps 0 to 5 V onto 0 to 255 and clamps levels outside. For example 1 V gives 51, and 2.5
        // V gives 127.5, which rounds to the even 128.
        const double level = std::clamp(double(GetInputLevel(1 + k)) / 5 * 255, 0.0, 255.0);
        // Red goes into the lowest byte, green into the next and blue into the third, the byte
        // order of TColor.
        colour |= TColor(RoundHalfEven(level)) << (8 * k);
    }
    d->SetActiveColour(colour);
    d->SetNDEingeschaltet(GetInputBit(4));
    ShowInput(*d, 0);
}

// ---------------------------------------------------------------- registration

void registerTextLedDisplayClasses(ElementRegistry& registry) {
    // The element names repeat the FrontClassName set in the component constructors; change both
    // together.
    registry.Register(
        ElementKind::Of<TTDisplay>(QStringLiteral("TTDisplay")).OwnedBy<TBTTextDisplay>(QStringLiteral("TBTTextDisplay")));
    registry.Register(ElementKind::Of<TLEDDisplay>(QStringLiteral("TLEDDisplay"))
                          .OwnedBy<TBTLEDDisplay>(QStringLiteral("TBTLEDDisplay")));
}
