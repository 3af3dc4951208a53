/*
 * Draws a digit of seven segments on the panel and drives it from seven sheet inputs. TLcdDisplay
 * keeps finished digit pictures that BuildDigits renders from size, colours and segment states,
 * and its paintEvent merely copies them. T7Segment wraps that display as a panel element and
 * derives the digit's measures from its own size. TBT7Segment packs its inputs into a bit pattern
 * and touches the display only when the pattern differs from LastState. Bit 0 is segment a and bit
 * 6 is g throughout, in the inputs, the Segments array and the decimal table.
 */
#include "frontpanel/SevenSegment.h"

#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"

namespace {
constexpr TColor kSymbolSelected = 0x0000FF;
constexpr TColor kSymbolLit = 0x00FF00;
constexpr TColor kSymbolDark = 0x808080;

// The segment (0 = a .. 6 = g) drawn in each slot of a digit picture.
constexpr int kSlotSegment[7] = {0, 5, 1, 6, 4, 2, 3};

// The lit segments of the decimal digits, bit 0 = a .. bit 6 = g.
constexpr uint8_t kDecimal[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The polygon of each slot in a digit of W × H with line width L.
QPolygon SlotPolygon(int slot, int W, int H, int L) {
    // m is the middle row, m1 and m2 the upper and lower edge of the middle bar. With H = 60 and L
    // = 8 they are 30, 26 and 34. Neighbouring polygons share their slanted corners, so a changed
    // point must be changed in both.
    const int m = H / 2, m1 = m - L / 2, m2 = m + L / 2;
    switch (slot) {
        case 0:  // a
            return QPolygon({QPoint(0, 0), QPoint(W - 1, 0), QPoint(W - L, L - 1), QPoint(L - 1, L - 1)});
        case 1:  // f
            return QPolygon({QPoint(0, 0), QPoint(L - 1, L - 1), QPoint(L - 1, m1), QPoint(0, m)});
        case 2:  // b
            return QPolygon({QPoint(W - 1, 0), QPoint(W - 1, m), QPoint(W - L, m1), QPoint(W - L, L - 1)});
        case 3:  // g
            return QPolygon({QPoint(0, m), QPoint(L - 1, m1), QPoint(W - L, m1), QPoint(W - 1, m),
                             QPoint(W - L, m2), QPoint(L - 1, m2)});
        case 4:  // e
            return QPolygon({QPoint(0, m), QPoint(L - 1, m2), QPoint(L - 1, H - L), QPoint(0, H - 1)});
        case 5:  // c
            return QPolygon(
                {QPoint(W - 1, m), QPoint(W - 1, H - 1), QPoint(W - L, H - L), QPoint(W - L, m2)});
        default:  // 6: d
            return QPolygon(
                {QPoint(0, H - 1), QPoint(L - 1, H - L), QPoint(W - L, H - L), QPoint(W - 1, H - 1)});
    }
}

// Null when the component has no element or one of another class; the callers test for it.
T7Segment* DigitOf(const TIOBauteil& component) {
    return qobject_cast<T7Segment*>(component.FrontElement);
}
}  // namespace

// ---------------------------------------------------------------- LCD painter

TLcdDisplay::TLcdDisplay(QWidget* parent) : QWidget(parent) {
    resize(168, 36);
    // Every digit in number mode first, then segment mode.
    BisteSeg7 = false;
    // The first build fills all ten pictures with decimal digits. In segment mode BuildDigits
    // renews picture 0 alone, so the segment states appear where the shown value has the digit 0.
    BuildDigits();
    BisteSeg7 = true;
    // paintEvent covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLcdDisplay::SetNumDigits(int n) {
    numDigits_ = n;
    update();
}

// The pictures do not depend on the value or the number of digits, so a repaint is enough.
void TLcdDisplay::SetValue(int v) {
    value_ = v;
    update();
}

void TLcdDisplay::SetDigitHeight(int h) {
    digitHeight_ = h;
    BuildDigits();
    update();
}

void TLcdDisplay::SetDigitWidth(int w) {
    digitWidth_ = w;
    BuildDigits();
    update();
}

void TLcdDisplay::SetDigitLineWidth(int l) {
    digitLineWidth_ = l;
    BuildDigits();
    update();
}

void TLcdDisplay::SetLightOnColor(TColor c) {
    lightOn_ = c;
    BuildDigits();
    update();
}

void TLcdDisplay::SetLightOffColor(TColor c) {
    lightOff_ = c;
    BuildDigits();
    update();
}

// Rebuilds the pictures but requests no repaint, unlike the other colour setters.
void TLcdDisplay::SetBackgroundColor(TColor c) {
    background_ = c;
    BuildDigits();
}

// Takes an index from 0 to 6, unchecked. Each real change costs a full rebuild, and the repaint is
// left to the caller.
void TLcdDisplay::SetSeg(int index, bool on) {
    if (Segments[size_t(index)] == on) return;
    Segments[size_t(index)] = on;
    BuildDigits();
}

void TLcdDisplay::BuildDigits() {
    ++BuildCount;
    const int digits = BisteSeg7 ? 1 : 10;
    for (int d = 0; d < digits; ++d) {
        for (int slot = 0; slot < 7; ++slot) {
            const int segment = kSlotSegment[slot];
            // In number mode digit 1 has the mask 0x06, bits 1 and 2, so segments b and c are lit,
            // which are slots 2 and 5.
            const bool on = BisteSeg7 ? Segments[size_t(segment)] : (kDecimal[d] >> segment) & 1;
            colours_[size_t(d)][size_t(slot)] = on ? lightOn_ : lightOff_;
        }
        QImage& picture = pictures_[size_t(d)];
        // No painter can work on an image without area; the null picture left here is skipped by
        // paintEvent.
        if (digitWidth_ <= 0 || digitHeight_ <= 0) {
            picture = QImage();
            continue;
        }
        picture = QImage(digitWidth_, digitHeight_, QImage::Format_RGB32);
        picture.fill(ToQColor(background_));
        QPainter p(&picture);
        // The outline in the background colour leaves thin gaps between the segments.
        p.setPen(QPen(ToQColor(background_), 1));
        for (int slot = 0; slot < 7; ++slot) {
            p.setBrush(ToQColor(colours_[size_t(d)][size_t(slot)]));
            WinPolygon(p, SlotPolygon(slot, digitWidth_, digitHeight_, digitLineWidth_));
        }
    }
}

void TLcdDisplay::paintEvent(QPaintEvent*) {
    // Painted off screen first and shown in one piece, so the digit never flickers.
    if (offscreen_.size() != size()) offscreen_ = QImage(size(), QImage::Format_RGB32);
    offscreen_.fill(ToQColor(background_));
    // Also guards the division by numDigits_ below.
    if (numDigits_ > 0) {
        // Value 7 in three digits becomes "007", and -5 becomes "0-5", whose middle place stays
        // empty.
        const QString text = QString::number(value_).rightJustified(numDigits_, QLatin1Char('0'));
        const int slotWidth = width() / numDigits_;
        QPainter p(&offscreen_);
        for (int i = 0; i < numDigits_ && i < text.size(); ++i) {
            const int d = text[i].digitValue();
            if (d < 0) continue;  // a sign has no picture
            const QImage& picture = pictures_[size_t(d)];
            if (picture.isNull()) continue;
            // Centres the picture in its slot: a slot 32 wide and a digit 28 wide leave 2 pixels
            // on either side.
            p.drawImage(i * slotWidth + (slotWidth - digitWidth_) / 2, (height() - digitHeight_) / 2,
                        picture);
        }
    }
    QPainter(this).drawImage(0, 0, offscreen_);
}

// ---------------------------------------------------------------- element

T7Segment::T7Segment(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvNone;
    BevelWidth = 1;
    display_ = new TLcdDisplay(this);
    display_->SetNumDigits(1);
    display_->SetBackgroundColor(0x000000);
    // Clicks go to the element.
    display_->setAttribute(Qt::WA_TransparentForMouseEvents);
    BackgroundFollowsPanel = false;
    // The display is black already, so this only sets the element's own colour and causes no
    // rebuild.
    SetHintergrundFarbe(0x000000);
    setMinimumSize(10, 16);
    resize(32, 64);
    Hint = tr3("7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments");
}

// Keeps the display inside the frame and the digit 2 pixels inside the display. For a 32 × 64
// element with a frame of 0, the digit is 28 × 60 with a line width of 64 / 10 + 2 = 8.
void T7Segment::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int f = FrameWidth();
    display_->setGeometry(f, f, width() - 2 * f, height() - 2 * f);
    display_->SetDigitHeight(height() - 2 * f - 4);
    display_->SetDigitWidth(width() - 2 * f - 4);
    display_->SetDigitLineWidth((height() - 2 * f) / 10 + 2);
}

void T7Segment::SetHintergrundFarbe(TColor colour) {
    // The comparison saves a rebuild when the colour stays the same.
    if (display_ && colour != display_->BackgroundColor()) display_->SetBackgroundColor(colour);
    TFP_Element::SetHintergrundFarbe(colour);
}

void T7Segment::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // Width precedes height, and the colours are raw 32-bit values while the size is not;
    // LoadFromStream must mirror both the order and the kinds.
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteRawInt32(int32_t(display_->LightOnColor()));
    w.WriteRawInt32(int32_t(display_->LightOffColor()));
}

void T7Segment::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    resize(w, h);
    display_->SetLightOnColor(TColor(r.ReadRawInt32()));
    display_->SetLightOffColor(TColor(r.ReadRawInt32()));
    update();
}

int T7Segment::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18045;
    // The dialog works on copies because a new colour has to go through the setters, which rebuild
    // the pictures. They run whatever the result is and take what the dialog left in the copies.
    TColor on = display_->LightOnColor(), off = display_->LightOffColor();
    page.AddColor(QStringLiteral("Segment [H]"), on);
    page.AddColor(QStringLiteral("Segment [L]"), off);
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    display_->SetLightOnColor(on);
    display_->SetLightOffColor(off);
    return result;
}

// ---------------------------------------------------------------- component

TBT7Segment::TBT7Segment() {
    SetInputCount(7);
    SetOutputCount(0);
    DesignatorPrefix = "7Seg";
    // Must equal the name given in register7SegmentClasses.
    FrontClassName = "T7Segment";
    HelpContext = 18045;
}

QString TBT7Segment::GetDefaultCaption() const {
    return tr3("7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments");
}

void TBT7Segment::NameInputs() {
    // The order fixes the bit numbers: input 0 is a, input 6 is g.
    NamePins(Inputs, {"a", "b", "c", "d", "e", "f", "g"});
}

void TBT7Segment::NameOutputs() {}

void TBT7Segment::Calculate() {
    // Inputs a and c high give bits 0 and 2, pattern 0x05. An unchanged pattern ends the step
    // before anything is drawn.
    uint8_t pattern = 0;
    for (int i = 0; i < 7; ++i)
        if (GetInputBit(i)) pattern |= uint8_t(1 << i);
    if (pattern == LastState) return;
    if (T7Segment* digit = DigitOf(*this)) {
        // All segments first, then one rebuild and one repaint, whatever number changed.
        TLcdDisplay& display = *digit->Display();
        // Written directly, because SetSeg would rebuild the picture for each segment that
        // changes.
        for (int i = 0; i < 7; ++i) display.Segments[size_t(i)] = (pattern >> i) & 1;
        display.BuildDigits();
        display.repaint();
    }
    // Kept even without an element, since Paint lights the sheet symbol from it.
    LastState = pattern;
}

void TBT7Segment::SimStart() {
    // The pattern and the digit have to be cleared together: if the inputs are all low after the
    // start, Calculate returns early and would leave old segments lit.
    LastState = 0;
    if (T7Segment* digit = DigitOf(*this)) {
        TLcdDisplay& display = *digit->Display();
        for (int i = 0; i < 7; ++i) display.SetSeg(i, false);
        display.repaint();
    }
}

void TBT7Segment::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2;
    // The points are offsets from the body's centre. With the centre at (100, 100), segment a runs
    // from (75, 22) to (125, 22).
    static const struct {
        QPoint from, to, letter;
        const char* name;
    } kSegments[7] = {
        {{-25, -78}, {25, -78}, {-6, -110}, "a"}, {{31, -72}, {31, -12}, {39, -48}, "b"},
        {{31, 0}, {31, 60}, {39, 12}, "c"},       {{-25, 66}, {25, 66}, {-6, 68}, "d"},
        {{-31, 0}, {-31, 60}, {-51, 12}, "e"},    {{-31, -72}, {-31, -12}, {-51, -48}, "f"},
        {{-25, -6}, {25, -6}, {-6, -44}, "g"},
    };
    const QPoint c(cx, cy);
    // The painter belongs to the caller, so its font, pen and render hint are restored at the end.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setFont(ArialOfCellHeight(30));
    for (int i = 0; i < 7; ++i) {
        // The bars show the state, and only while StateDisplay is on; the letters show whether the
        // component is selected.
        const bool lit = StateDisplay && ((LastState >> i) & 1);
        canvas.setPen(symbol::SymbolPen(ToQColor(lit ? kSymbolLit : kSymbolDark), 6));
        canvas.drawLine(c + kSegments[i].from, c + kSegments[i].to);
        canvas.setPen(ToQColor(Selected ? kSymbolSelected : kSymbolDark));
        symbol::DrawTextAtTop(canvas, cx + kSegments[i].letter.x(), cy + kSegments[i].letter.y(),
                              QString::fromLatin1(kSegments[i].name));
    }
    canvas.restore();
}

void TBT7Segment::ShowState(QPainter& canvas) {
    // The symbol is being painted from the pattern; remember which one it shows.
    if (const T7Segment* digit = DigitOf(*this)) {
        // Read back from the display and not taken from LastState, so ShownState records what the
        // element really holds. Without an element it keeps its value.
        uint8_t pattern = 0;
        for (int i = 0; i < 7; ++i)
            if (digit->Display()->Seg(i)) pattern |= uint8_t(1 << i);
        ShownState = pattern;
    }
    TGrundBT::ShowState(canvas);
}

void register7SegmentClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<T7Segment>(QStringLiteral("T7Segment"))
                          .OwnedBy<TBT7Segment>(QStringLiteral("TBT7Segment")));
}
