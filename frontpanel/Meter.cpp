/*
 * Shows a component's numeric input as the needle of an analogue meter. TBTZeiger hands a changed
 * input to TMeter::SetMWert, which clamps it to the range and turns it into an angle; tmesswerk
 * draws the needle at that angle in one of eight layouts, at once or, with inertia, step by step
 * from a timer. Scale and labels are kept in an image and the needle is XORed into it, so a move
 * restores what lay beneath without painting the face anew. This holds only while colours, layout
 * and size stay as they were when the image was made: code that changes them must call
 * InvalidateFace, and LayoutLabels first where texts, type or size change.
 */
#include "frontpanel/Meter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model/SymbolFonts.h"
#include "core/services/FloatText.h"
#include "core/services/Gradient.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/PanelGlobals.h"
#include "platform/Rounding.h"

namespace {
constexpr double kPi = std::numbers::pi;
// Angles count from straight down with y growing downwards: pi points up, 5/4 pi to the upper
// left, 3/4 pi to the upper right. The range start thus has the larger angle, and the angle falls
// as the value moves towards the range end.
constexpr double kLeftEnd = 5 * kPi / 4;
constexpr double kRightEnd = 3 * kPi / 4;
constexpr double kQuarter = kPi / 2;

// Records from this version on carry the colours, the height, the type and both laws.
constexpr int kVersionColours = 3;
constexpr int kMaxUnitLength = 255;
constexpr int kCaptionCapacity = 20;
constexpr int kMaxSetting = 100;
// A range narrower than this leaves the needle where it is; a new end this close to the other
// is refused.
constexpr double kMinRange = 1e-6;
constexpr double kSameEnd = 1e-16;
constexpr Extended kStartValue = -1e8L;
constexpr int kInertiaSubSteps = 5;
constexpr int kInertiaIntervalMs = 50;

constexpr TColor kSymbolSelected = 0x0000FF;
constexpr TColor kSymbolSilver = 0xC0C0C0;

int Round(double v) {
    return RoundToInt(v);
}
int Trunc(double v) {
    return int(std::trunc(v));
}

// Null when the component has no front element or one of another class; the callers then do
// nothing.
TMeter* MeterOf(const TIOBauteil& c) {
    return qobject_cast<TMeter*>(c.FrontElement);
}

QFont LabelFont(int height) {
    ElementFont f;
    // Integer division can bring the height of a very low meter to 0 (5 / 6), so it is held at 1
    // or more.
    f.Height = -std::max(1, height);
    f.Style = fsBold;
    return f.ToQFont();
}
}  // namespace

// ---------------------------------------------------------------- movement

tmesswerk::tmesswerk(QWidget* parent) : QWidget(parent), TargetAngle(kLeftEnd), NeedleAngle(kLeftEnd) {
    // The face image covers the whole widget, so Qt need not clear the background before each
    // paint; clearing it would flicker as the needle moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&timer_, &QTimer::timeout, this, &tmesswerk::InertiaTick);
    // The timer runs for the widget's whole life; without inertia each tick returns at once.
    timer_.start(kInertiaIntervalMs);
}

// Sets the point the needle turns about, which the other geometry methods read; it depends on type
// and size, so PaintFace calls it before drawing. At 160 x 96, type 0 gets (80, 144), half a
// height below the widget, which flattens the arc. Types 2 and 3 put it half a width to the left
// or right, types 4 to 7 near a corner: bottom left, bottom right, top left, top right.
void tmesswerk::ComputePivot() {
    const int W = width(), H = height();
    switch (MeterType) {
        case 0:
        case 1:
            Pivot = QPoint(W / 2, H + H / 2);
            break;
        case 2:
            Pivot = QPoint(-W / 2, H / 2);
            break;
        case 3:
            Pivot = QPoint(W + W / 2, H / 2);
            break;
        case 4:
            Pivot = QPoint(Round(W / 10.0), Round(H - 1.25 * H / 10));
            break;
        case 5:
            Pivot = QPoint(Round(W - W / 10.0), Round(H - 1.25 * H / 10));
            break;
        case 6:
            Pivot = QPoint(Round(W / 10.0), Round(1.25 * H / 10));
            break;
        default:
            Pivot = QPoint(Round(W - W / 10.0), Round(1.25 * H / 10));
            break;
    }
}

// Maps a radius and an angle to a pixel. Type 0 and types 4 to 7 give points of a circle; types 1
// to 3 give a straight scale, where the angle moves the point along the scale and the radius
// across it. DrawScale can therefore treat all types alike.
QPoint tmesswerk::ScalePoint(double r, double theta) const {
    const int W = width(), H = height();
    const QPoint& p = Pivot;
    const double along = (theta - kPi) / kQuarter;  // -1/2 .. +1/2 over the range
    // For the corner types the range is turned by an eighth of a circle, from pi at the left end
    // to pi / 2 at the right end, so that it fills the quadrant facing the pivot.
    const double c = theta - kPi / 4, r6 = 6 * r / 10;
    switch (MeterType) {
        case 0:
            return p + QPoint(Trunc(std::sin(theta) * r), Trunc(std::cos(theta) * r));
        case 1:
            // With H = 96 the pivot is at y = 144: a radius of 108 gives 144 - 324 + 240 = 60, a
            // radius of 116 gives 36. Larger radii lie higher, so ticks point upwards.
            return QPoint(p.x() - Round(along * 8 * W / 10), p.y() - Round(3 * r) + Round(20.0 * H / 8));
        case 2:
            return QPoint(p.x() + Round(3 * r) - Round(20.0 * W / 8), p.y() - Round(8.0 * H / 10 * along));
        case 3:
            return QPoint(p.x() - Round(3 * r) + Round(20.0 * W / 8), p.y() - Round(8.0 * H / 10 * along));
        case 4:
            return p + QPoint(Trunc(std::sin(c) * r6), Trunc(std::cos(c) * r6));
        case 5:
            return QPoint(p.x() - Trunc(std::sin(c) * r6), p.y() + Trunc(std::cos(c) * r6));
        case 6:
            return QPoint(p.x() + Trunc(std::sin(c) * r6), p.y() - Trunc(std::cos(c) * r6));
        default:
            return QPoint(p.x() - Trunc(std::sin(c) * r6), p.y() - Trunc(std::cos(c) * r6));
    }
}

// Gives the needle's free end for an angle. Types 2 and 3 add the offset along the scale where
// ScalePoint subtracts it, and types 4 and 5 swap sine and cosine, so there the needle runs
// against the scale's angles: the range start is at the bottom for types 2 and 3. TickAngle has to
// allow for this.
QPoint tmesswerk::NeedleTip(double theta) const {
    const int W = width(), H = height();
    const QPoint& p = Pivot;
    const double along = (theta - kPi) / kQuarter;
    const double c = theta - kPi / 4;
    const int l = Round(8.0 * H / 10);
    switch (MeterType) {
        case 0: {
            // About 113 at H = 96, which ends the needle between the scale line at 108 and the end
            // of the short ticks at 116.
            const double l0 = H + H / 5.6;
            return p + QPoint(Trunc(std::sin(theta) * l0), Trunc(std::cos(theta) * l0));
        }
        case 1:
            return QPoint(p.x() - Round(along * 8 * W / 10), Round(H / 3.0));
        case 2:
            return QPoint(Round(2.0 * W / 3), p.y() + Round(8.0 * H / 10 * along));
        case 3:
            return QPoint(Round(W - 2.0 * W / 3), p.y() + Round(8.0 * H / 10 * along));
        case 4:
            return p - QPoint(Trunc(std::cos(c) * l), Trunc(std::sin(c) * l));
        case 5:
            return QPoint(p.x() + Trunc(std::cos(c) * l), p.y() - Trunc(std::sin(c) * l));
        case 6:
            return QPoint(p.x() + Trunc(std::sin(c) * l), p.y() - Trunc(std::cos(c) * l));
        default:
            return QPoint(p.x() - Trunc(std::sin(c) * l), p.y() - Trunc(std::cos(c) * l));
    }
}

// Gives the angle of tick i, from 0 to MSkalenteile. The scale has its own law, apart from the
// needle's Characteristic, so the ticks match the values only when both are set alike.
double tmesswerk::TickAngle(int i) const {
    const int n = MSkalenteile;
    // No divisions would mean a division by zero in the logarithm below; they take the linear way,
    // where the divisor is at least 1.
    if (ScaleLaw == 0 || n == 0) return kLeftEnd - i * kQuarter / std::max(1, n);
    // q runs from 0 to 1 as i runs from 0 to n: with n = 10, tick 5 gives log10(5.5) = 0.74, so
    // the ticks crowd together towards the last one.
    const double q = std::log10(9.0 * i / n + 1);
    // Types 2 to 5 run their scale opposite to the needle: the laws swap there.
    const bool fromLeft = MeterType <= 1 || MeterType >= 6;
    const bool rising = ScaleLaw == 1;
    // The first form counts ticks from the left end, the second from the right end. They mirror
    // each other, so the wide gaps lie at the end where the counting starts.
    return rising == fromLeft ? kLeftEnd - q * kQuarter : kRightEnd + q * kQuarter;
}

// Marks the long ticks: number MGrossStart, counted from 1, and then every MGrossSchritt-th. With
// 10 divisions, start 1 and step 5, the entries 0, 5 and 10 are true. A start of 0 or less gives
// none, a step of 0 only the first. The result has one entry more than there are divisions, which
// DrawScale relies on when it indexes it.
std::vector<bool> tmesswerk::LongTicks() const {
    std::vector<bool> ticks;
    int j = 0;
    for (int i = 0; i <= MSkalenteile; ++i) {
        ++j;
        const bool isLong =
            (i + 1 == MGrossStart || (j == MGrossSchritt && i + 1 > MGrossStart)) && MGrossStart > 0;
        if (isLong) j = 0;
        ticks.push_back(isLong);
    }
    return ticks;
}

void tmesswerk::DrawScale(QPainter& p) {
    // Law 3 means no scale at all: neither line, mirror strip nor ticks.
    if (ScaleLaw == 3) return;
    // The size across the scale sets the radii; for the upright types 2 and 3 that is the width.
    const int h = MeterType == 2 || MeterType == 3 ? width() : height();
    // The divisions are whole-numbered: h = 96 gives 108 for the scale line, 116 and 121 for short
    // and long tick ends, and 98 for the mirror strip, or 105 for the straight types.
    const double r0 = h + h / 8;
    const double smallEnd = r0 + h / 12, longEnd = r0 + h / 7;
    const double mirror = r0 - (MeterType >= 1 && MeterType <= 3 ? h / 25 : h / 10);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Puts whole coordinates on pixel centres; antialiased lines one pixel wide would otherwise
    // smear over two rows.
    p.translate(0.5, 0.5);
    QPolygon line;
    for (int k = 0; k <= 100; ++k) line << ScalePoint(r0, kRightEnd + k * kQuarter / 100);
    p.setPen(QPen(ToQColor(TextColor), 1));
    p.drawPolyline(line);
    QPolygon strip;
    for (int k = 0; k <= 50; ++k) strip << ScalePoint(mirror, kRightEnd + k * kQuarter / 50);
    p.setPen(QPen(ToQColor(MirrorColor), 2));
    p.drawPolyline(strip);
    p.setPen(QPen(ToQColor(TextColor), 1));
    // The tick at the left end is drawn even without divisions. It is long when numbering starts
    // at 1, as LongTicks would have it.
    p.drawLine(ScalePoint(r0, kLeftEnd), ScalePoint(MGrossStart == 1 ? longEnd : smallEnd, kLeftEnd));
    if (MSkalenteile > 0) {
        const std::vector<bool> ticks = LongTicks();
        for (int i = 0; i <= MSkalenteile; ++i) {
            const double a = TickAngle(i);
            p.drawLine(ScalePoint(r0, a), ScalePoint(ticks[size_t(i)] ? longEnd : smallEnd, a));
        }
    }
    p.restore();
}

// Measures the four labels and places them: 0 is the unit, 1 the range start, 2 the range end, 3
// the caption. PaintFace only reads the result, so this must run again after a change of text,
// type or size.
void tmesswerk::LayoutLabels() {
    const int W = width(), H = height();
    const bool upright = MeterType == 2 || MeterType == 3;
    const QString texts[4] = {UnitText, upright ? LeftText + QLatin1Char(' ') + UnitText : LeftText,
                              upright ? RightText + QLatin1Char(' ') + UnitText : RightText, CaptionText};
    // Font heights of unit, the two values and the caption.
    int fh[4];
    switch (MeterType) {
        case 0:
            fh[0] = H / 6, fh[1] = fh[2] = H / 10, fh[3] = H / 9;
            break;
        case 1:
            fh[0] = H / 6, fh[1] = fh[2] = fh[3] = Round(H / 8.0);
            break;
        case 2:
        case 3:
            fh[0] = H / 30 + 4, fh[1] = fh[2] = fh[3] = Round(H / 30.0 + 4);
            break;
        default:
            fh[0] = H / 6, fh[1] = fh[2] = H / 12, fh[3] = H / 9;
            break;
    }
    QSize size[4];
    for (int i = 0; i < 4; ++i) {
        const QFontMetrics m(LabelFont(fh[i]));
        size[i] = QSize(m.horizontalAdvance(texts[i]), m.height());
    }
    auto w = [&](int i) { return size[i].width(); };
    auto h = [&](int i) { return size[i].height(); };
    auto centred = [&](int i) { return W / 2 - w(i) / 2; };
    QPoint at[4];
    switch (MeterType) {
        case 0:
            at[0] = {centred(0), 12 * H / 20};
            at[1] = {W / 13, 12 * H / 14};
            at[2] = {W - W / 13 - w(2), 12 * H / 14};
            at[3] = {centred(3), H / 9};
            break;
        case 1:
            at[0] = {centred(0), Round(16.0 * H / 20)};
            at[1] = {W / 13, Round(H / 20.0)};
            at[2] = {W - W / 13 - w(2), Round(H / 20.0)};
            at[3] = {centred(3), Round(H / 20.0)};
            break;
        case 2:
        case 3:
            at[0] = {Round(16.0 * W / 20), H / 2 - h(0) / 2};
            at[1] = {Round(W / 4.0), H - h(1)};
            at[2] = {Round(W / 4.0), 0};
            at[3] = {Round(W / 20.0), H / 2 - h(3) / 2};
            break;
        // In the corner types the caption takes the corner opposite the pivot, and the two range
        // ends take the corners the needle points to at either end; the pivot's own corner stays
        // free.
        case 4:
            at[0] = {Round(W / 3.0 - w(0) / 2.0), Round(2.0 * H / 3 - h(0) / 2.0)};
            at[1] = {W - w(1) - 2, H - h(1)};
            at[2] = {2, 2};
            at[3] = {W - w(3) - 2, 2};
            break;
        case 5:
            at[0] = {Round(2.0 * W / 3 - w(0) / 2.0), Round(2.0 * H / 3 - h(0) / 2.0)};
            at[1] = {2, H - h(1)};
            at[2] = {W - w(2) - 2, 2};
            at[3] = {2, 2};
            break;
        case 6:
            at[0] = {Round(W / 3.0 - w(0) / 2.0), Round(H / 3.0 - h(0) / 2.0)};
            at[1] = {2, H - h(1)};
            at[2] = {W - w(2) - 3, 2};
            at[3] = {W - w(3) - 3, H - h(3)};
            break;
        default:
            at[0] = {Round(2.0 * W / 3 - w(0) / 2.0), Round(H / 3.0 - h(0) / 2.0)};
            at[1] = {W - w(1) - 3, H - h(1)};
            at[2] = {2, 2};
            at[3] = {2, H - h(3)};
            break;
    }
    for (int i = 0; i < 4; ++i) Labels[size_t(i)] = Label{QRect(at[i], size[i]), fh[i]};
}

QColor tmesswerk::BackgroundShown() const {
    return ToQColor(NoBackground ? PanelColor : BackColor);
}

// Paints everything but the needle. DrawScale needs the pivot, so that is computed first.
void tmesswerk::PaintFace(QPainter& p) {
    ComputePivot();
    const QRect all = rect();
    if (NoBackground)
        p.fillRect(all, BackgroundShown());
    else
        FillGradient(p, all, BackColor, ScaleColor(BackColor, 1.08), true, true);
    DrawScale(p);
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(ToQColor(TextColor));
    const bool upright = MeterType == 2 || MeterType == 3;
    // These must be the very texts LayoutLabels measured, or they no longer fit their places;
    // change both together.
    const QString texts[4] = {UnitText, upright ? LeftText + QLatin1Char(' ') + UnitText : LeftText,
                              upright ? RightText + QLatin1Char(' ') + UnitText : RightText, CaptionText};
    // The upright types are too narrow for unit and caption: only the two range ends are drawn,
    // each with the unit appended.
    for (int i = upright ? 1 : 0; i < (upright ? 3 : 4); ++i) {
        const Label& l = Labels[size_t(i)];
        p.setFont(LabelFont(l.FontHeight));
        TextOutAt(p, l.Rect.left(), l.Rect.top(), texts[i]);
    }
    p.restore();
}

void tmesswerk::InvalidateFace() {
    faceValid_ = false;
    update();
}

// Returns the cached image, rebuilding it with its needle when it was dropped or the size changed.
// Inertia steps are kept out meanwhile, by disconnecting the timer and by Busy, since they would
// XOR into a half-painted face.
const QImage& tmesswerk::Face() {
    if (!faceValid_ || face_.size() != size()) {
        timer_.disconnect(this);
        Busy = true;
        // An empty widget still gets an image of one pixel, because a painter cannot work on a
        // null image.
        if (face_.size() != size()) face_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        {
            QPainter p(&face_);
            PaintFace(p);
        }
        // This has to come before the needle is drawn: DrawNeedle draws nothing while the face
        // counts as invalid.
        faceValid_ = true;
        // The repaint removed the needle.
        NeedleShown = false;
        // Keeps DrawNeedle from calling repaint, since this usually runs inside paintEvent
        // already.
        building_ = true;
        // With inertia the needle reappears where its movement had got to, otherwise at its
        // target.
        DrawNeedleAt(MTraegheit != 0 ? NeedleAngle : TargetAngle);
        building_ = false;
        Busy = false;
        connect(&timer_, &QTimer::timeout, this, &tmesswerk::InertiaTick, Qt::UniqueConnection);
    }
    return face_;
}

void tmesswerk::paintEvent(QPaintEvent*) {
    // An ordinary paint builds the face anew, so settings written straight into the fields show
    // too. Only the repaint from DrawNeedle uses the image as it stands.
    if (!blitOnly_) faceValid_ = false;
    const QImage& face = Face();
    QPainter(this).drawImage(0, 0, face);
}

void tmesswerk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutLabels();
    faceValid_ = false;
}

// Draws or removes the needle, two parallel lines, with the same call. The pen is background XOR
// needle colour: FFFFFF and FF0000 give 00FFFF, which turns a white pixel red and, the second
// time, white again. Both calls must see the same colours, so a colour change has to drop the face
// in between. Over text or ticks the needle takes other colours, but removal still restores them
// exactly.
void tmesswerk::XorNeedle(const QLine& line, QPoint offset) {
    QPainter p(&face_);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QRgb bg = BackgroundShown().rgb(), needle = ToQColor(NeedleColor).rgb();
    p.setPen(QPen(QColor::fromRgb((bg ^ needle) & 0xFFFFFF), 1));
    WinLine(p, line.p1(), line.p2());
    WinLine(p, line.p1() + offset, line.p2() + offset);
}

void tmesswerk::DrawNeedle(QPoint tip) {
    // An unmoved needle costs nothing; many small inertia steps end on the same pixel.
    if (tip == lastTip_ && NeedleShown) return;
    if (!faceValid_ || face_.size() != size()) {
        // Not shown yet: the next paint draws the needle where it then stands.
        update();
        return;
    }
    const bool wasBusy = Busy;
    Busy = true;
    QRect changed;
    if (NeedleShown) {
        // Removes the old needle with the line and offset it was drawn with, not with values
        // computed anew.
        XorNeedle(lastLine_, lastOffset_);
        // The margin takes in the second line, which lies up to one pixel to the side in either
        // direction.
        changed = QRect(lastLine_.p1(), lastLine_.p2()).normalized().adjusted(-1, -1, 2, 2);
    }
    const int W = width(), H = height();
    QLine line;
    QPoint offset;
    // The offset of the second line runs across the needle's main direction, so that the two lie
    // side by side. If they shared pixels, XOR would cancel them there. Types 4 and 7 lean like a
    // slash and use (1, 1), types 5 and 6 lean the other way and use (1, -1).
    switch (MeterType) {
        case 1:
            line = QLine(QPoint(tip.x(), H - 1), tip), offset = {1, 0};
            break;
        case 2:
            line = QLine(QPoint(1, tip.y()), tip), offset = {0, 1};
            break;
        case 3:
            line = QLine(QPoint(W, tip.y()), tip), offset = {0, 1};
            break;
        case 4:
        case 7:
            line = QLine(Pivot, tip), offset = {1, 1};
            break;
        case 5:
        case 6:
            line = QLine(Pivot, tip), offset = {1, -1};
            break;
        default:
            line = QLine(Pivot, tip), offset = {1, 0};
            break;
    }
    XorNeedle(line, offset);
    lastLine_ = line;
    lastOffset_ = offset;
    lastTip_ = tip;
    NeedleShown = true;
    changed = changed.united(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 2, 2));
    // Only the needle's pixels changed: show them without painting the face anew.
    if (!building_) {
        // repaint runs paintEvent before it returns, while the flag is set. With update the paint
        // would come later, find the flag cleared and rebuild the whole face for each step.
        blitOnly_ = true;
        repaint(changed.intersected(rect()));
        blitOnly_ = false;
    }
    // Restored rather than cleared, because Face may have set it and still be at work.
    Busy = wasBusy;
}

// Moves the needle a part of the way to its target, in five small steps per tick that are drawn
// one by one.
void tmesswerk::InertiaTick() {
    if (Busy || MTraegheit == 0) return;
    // The distance is taken once per tick, so the five steps are equal. With inertia 10 and a
    // distance of 0.3, each is 0.3 / 5 / 6 = 0.01, and the tick covers 0.05.
    const double d = TargetAngle - NeedleAngle;
    const double T = MTraegheit;
    for (int i = 0; i < kInertiaSubSteps; ++i) {
        // Within 0.6 of the target the steps are twice as large for their distance, which shortens
        // the slow end of the approach. At inertia 1 they add up to 5/3 of the distance, so the
        // needle swings past and comes back; the clamp after the step keeps that swing on the
        // scale.
        if (std::fabs(d) < 0.6) {
            NeedleAngle += d / (T / 2) / 6;
            NeedleAngle = std::clamp(NeedleAngle, kRightEnd, kLeftEnd);
        } else {
            NeedleAngle = std::clamp(NeedleAngle, kRightEnd, kLeftEnd);
            NeedleAngle += d / T / 6;
        }
        DrawNeedleAt(NeedleAngle);
    }
}

// ---------------------------------------------------------------- element

TMeter::TMeter(QWidget* owner) : TFP_Element(owner) {
    BevelInner = bvLowered;
    BevelOuter = bvRaised;
    BevelWidth = 1;
    BorderWidth = 0;
    // The movement does not exist yet, so this reaches only the element; the colour style set at
    // the end gives the movement its colours.
    SetHintergrundFarbe(0xFFFFFF);
    setMinimumSize(20, 20);
    Hint = tr3("Zeigerinstrument", "Meter", "Vumètre");
    movement_ = new tmesswerk(this);
    // Clicks go to the element.
    movement_->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(160, 96);
    const int f = FrameWidth();
    // Qt sends a hidden widget its resize event only when it is shown, so the movement gets its
    // place here as well.
    movement_->setGeometry(f, f, width() - 2 * f, height() - 2 * f);
    UpdateLabelTexts();
    SetFarbStil(TFarbStil::weiss);
}

void TMeter::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int f = FrameWidth();
    movement_->setGeometry(f, f, width() - 2 * f, height() - 2 * f);
    UpdateLabelTexts();
}

// The face shows the panel's colour when the element is transparent or its background follows the
// panel.
void TMeter::UpdateNoBackground() {
    movement_->NoBackground = GetBisteTransparent() || BackgroundFollowsPanel;
}

// Turns a value into a needle angle and clamps x itself to the range. A value that is not a number
// passes the comparisons and gives an angle that is not a number. The ends must differ, which
// SetMWert checks first.
double TMeter::ValueToAngle(double& x) const {
    const double L = mLinks_, R = mRechts_;
    if (L < R) {
        if (x <= L) x = L;
        if (x >= R) x = R;
        // In a range of 0 to 10 the value 5 gives pi for law 0, the middle. Law 1 puts it
        // log10(5.5) = 0.74 of the way from the left end, law 2 the same distance from the right
        // end.
        switch (Characteristic) {
            case 0:
                return kLeftEnd - (x - L) * kQuarter / (R - L);
            case 1:
                return kLeftEnd - std::log10((x - L) * 9 / (R - L) + 1) * kQuarter;
            case 2:
                return kRightEnd + std::log10((R - x) * 9 / (R - L) + 1) * kQuarter;
            default:
                return 0;
        }
    }
    // A reversed range is always linear.
    if (x >= L) x = L;
    if (x <= R) x = R;
    return kRightEnd + (x - R) / (L - R) * kQuarter;
}

// Stores a value and moves the needle's target. The stored value ends up clamped: 12 in a range of
// 0 to 10 becomes 10, and widening the range to 20 later leaves the needle at 10.
void TMeter::SetMWert(double x) {
    UpdateNoBackground();
    mWert_ = x;
    // A range end that is not finite (a damaged record) counts as a zero range: no angle
    // follows from it.
    if (!std::isfinite(mLinks_) || !std::isfinite(mRechts_) || std::fabs(mLinks_ - mRechts_) < kMinRange)
        return;
    const double theta = ValueToAngle(mWert_);
    // A value that is not a number has no place on the scale; the needle stays where it is.
    if (std::isnan(theta)) return;
    // With inertia this is all that happens here; the timer brings the needle to the target.
    movement_->TargetAngle = theta;
    // Without inertia the needle jumps there now, inside the caller's step.
    if (movement_->MTraegheit == 0) movement_->DrawNeedleAt(theta);
}

void TMeter::SetMLinks(double x) {
    if (std::fabs(x - mRechts_) < kSameEnd) return;
    mLinks_ = x;
    // This drops the face first, so that the needle is not XORed into an image with the old scale;
    // the next paint draws both.
    UpdateLabelTexts();
    SetMWert(mWert_);
    movement_->InvalidateFace();
}

void TMeter::SetMRechts(double x) {
    if (std::fabs(x - mLinks_) < kSameEnd) return;
    mRechts_ = x;
    UpdateLabelTexts();
    SetMWert(mWert_);
    movement_->InvalidateFace();
}

void TMeter::SetMEinheit(const QString& unit) {
    mEinheit_ = unit.left(kMaxUnitLength);
    UpdateLabelTexts();
    movement_->InvalidateFace();
}

QString TMeter::Caption() const {
    return movement_->CaptionText;
}

void TMeter::SetCaption(const QString& caption) {
    movement_->CaptionText = caption;
    movement_->LayoutLabels();
    movement_->InvalidateFace();
}

void TMeter::SetMSkalenteile(int n) {
    // Only the upper side is bounded here. With 0 or less, DrawScale draws no ticks beyond the one
    // at the left end.
    movement_->MSkalenteile = int16_t(std::min(n, kMaxSetting));
    movement_->InvalidateFace();
}

void TMeter::SetMGrossStart(int n) {
    movement_->MGrossStart = int16_t(std::min(n, kMaxSetting));
    movement_->InvalidateFace();
}

void TMeter::SetMGrossSchritt(int n) {
    movement_->MGrossSchritt = int16_t(std::min(n, kMaxSetting));
    movement_->InvalidateFace();
}

void TMeter::SetMTraegheit(int n) {
    movement_->MTraegheit = int16_t(std::min(n, kMaxSetting));
    // Applies the value again, so that a needle still on its way jumps to its target when inertia
    // becomes 0.
    SetMWert(mWert_);
}

// Sets the colours of one of three styles; the mirror's colour is left as it is.
void TMeter::SetFarbStil(TFarbStil style) {
    farbStil_ = style;
    tmesswerk& m = *movement_;
    switch (style) {
        case TFarbStil::schwarz:
            m.NeedleColor = 0x808000, m.TextColor = 0xFFFFFF, m.BackColor = 0x000000;
            break;
        case TFarbStil::weiss:
            m.BackColor = 0xFFFFFF, m.NeedleColor = 0x0000FF, m.TextColor = 0x000000;
            break;
        case TFarbStil::gelb:
            m.NeedleColor = 0x0000FF, m.TextColor = 0x808000, m.BackColor = clInfoBk;
            break;
    }
    m.InvalidateFace();
}

void TMeter::UpdateLabelTexts() {
    movement_->UnitText = mEinheit_;
    movement_->LeftText = FloatToStr(mLinks_);
    movement_->RightText = FloatToStr(mRechts_);
    movement_->LayoutLabels();
    movement_->InvalidateFace();
}

void TMeter::SetBisteTransparent(bool on) {
    // The base class goes first, because UpdateNoBackground reads the new setting back from it.
    TFP_Element::SetBisteTransparent(on);
    if (movement_) {
        UpdateNoBackground();
        movement_->InvalidateFace();
    }
}

void TMeter::SetHintergrundFarbe(TColor colour) {
    // The constructor calls this before the movement exists.
    if (movement_) {
        const bool noBackground = GetBisteTransparent() || BackgroundFollowsPanel;
        // Every paint of the element passes its background here: the face is painted anew
        // only when that changes what it shows.
        if (noBackground != movement_->NoBackground || colour != movement_->BackColor) {
            movement_->NoBackground = noBackground;
            movement_->BackColor = colour;
            movement_->InvalidateFace();
        }
    }
    TFP_Element::SetHintergrundFarbe(colour);
}

// Width to height: 5 to 3 for the arc, 1 for the corner types, and -1 for the straight types,
// which may have any shape.
Extended TMeter::GetAspectRatio() const {
    const uint8_t type = movement_->MeterType;
    if (type == 0) return 5.0L / 3.0L;
    if (type <= 3) return -1;
    return 1;
}

// Resizes to the type's ratio, with one side as the guide. A 160 x 96 meter of type 4 becomes 160
// x 160 from its width; otherwise the smaller side leads and it becomes 96 x 96.
void TMeter::KeepAspect(bool fromWidth) {
    const double ratio = double(GetAspectRatio());
    if (ratio <= 0) return;
    if (!fromWidth && height() < width())
        resize(Round(ratio * height()), height());
    else
        resize(width(), Round(width() / ratio));
}

// Builds the pictures for the type list once, at first use, by letting a meter of each type that
// is never shown draw its own face with the needle in the middle.
const PropImageList& TMeter::TypePictures() {
    static PropImageList list = [] {
        PropImageList l;
        l.Width = 32;
        l.Height = 32;
        const QSize sizes[tmesswerk::kTypes] = {{32, 19}, {32, 24}, {20, 32}, {20, 32},
                                                {32, 32}, {32, 32}, {32, 32}, {32, 32}};
        for (int type = 0; type < tmesswerk::kTypes; ++type) {
            tmesswerk m;
            m.MeterType = uint8_t(type);
            m.MTraegheit = 0;
            m.TargetAngle = m.NeedleAngle = kPi;
            m.MSkalenteile = 10;
            m.MGrossSchritt = 5;
            m.resize(sizes[type]);
            // A widget that is never shown gets no resize event, so the labels have to be laid out
            // by hand.
            m.LayoutLabels();
            QImage picture(32, 32, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter p(&picture);
            p.drawImage((32 - sizes[type].width()) / 2, (32 - sizes[type].height()) / 2, m.Face());
            l.Images.push_back(picture);
        }
        return l;
    }();
    return list;
}

// Writes the fields in the order LoadFromStream reads them; nothing marks them in the record, so a
// change of order or width here must be matched there.
void TMeter::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    const tmesswerk& m = *movement_;
    w.WriteRawDouble(mLinks_);
    w.WriteRawDouble(mRechts_);
    w.WriteRawShortString(mEinheit_, kMaxUnitLength);
    w.WriteRawShortString(m.CaptionText, kCaptionCapacity);
    for (int16_t v : {m.MTraegheit, m.MSkalenteile, m.MGrossStart, m.MGrossSchritt}) w.WriteRawInt16(v);
    w.WriteRawUInt8(uint8_t(farbStil_));
    // The width has only 16 bits in the record, hence the clamp; the height follows further down
    // as an integer.
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    for (TColor c : {m.TextColor, m.NeedleColor, m.MirrorColor, m.BackColor}) w.WriteRawInt32(int32_t(c));
    w.WriteInteger(height());
    w.WriteInteger(m.MeterType);
    w.WriteInteger(Characteristic);
    w.WriteInteger(m.ScaleLaw);
}

// Reads the record in stored order into variables first and applies most of it through the setters
// at the end, which clamp the numbers and bring labels and needle up to date.
void TMeter::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    tmesswerk& m = *movement_;
    mLinks_ = ReadFiniteRawDouble(r, "meter range start");
    mRechts_ = ReadFiniteRawDouble(r, "meter range end");
    mEinheit_ = r.ReadRawShortString(kMaxUnitLength);
    const QString caption = r.ReadRawShortString(kCaptionCapacity);
    const int traegheit = r.ReadRawInt16();
    const int teile = r.ReadRawInt16();
    const int grossStart = r.ReadRawInt16();
    const int grossSchritt = r.ReadRawInt16();
    const uint8_t style = r.ReadRawUInt8();
    if (style > uint8_t(TFarbStil::gelb))
        r.Fail(QStringLiteral("Meter colour style %1 out of range").arg(style));
    // The style comes before the stored colours, which replace it in newer records; older records
    // keep the style's colours.
    SetFarbStil(TFarbStil(style));
    const int w = r.ReadRawInt16();
    if (version >= kVersionColours) {
        for (TColor* c : {&m.TextColor, &m.NeedleColor, &m.MirrorColor, &m.BackColor})
            *c = TColor(r.ReadRawInt32());
        const int h = r.ReadInteger();
        const int type = r.ReadInteger();
        const int characteristic = r.ReadInteger();
        const int law = r.ReadInteger();
        if (type < 0 || type >= tmesswerk::kTypes)
            r.Fail(QStringLiteral("Meter type %1 out of range").arg(type));
        if (characteristic < 0 || characteristic > 255)
            r.Fail(QStringLiteral("Meter characteristic %1 out of range").arg(characteristic));
        if (law < 0 || law > 3) r.Fail(QStringLiteral("Meter scale %1 out of range").arg(law));
        // The height counts only for the straight types: for the others KeepAspect below derives
        // it again from the width.
        resize(width(), h);
        m.MeterType = uint8_t(type);
        Characteristic = uint8_t(characteristic);
        m.ScaleLaw = uint8_t(law);
    }
    // The stored ends are in place, so that each end's writer compares with the other's.
    SetMLinks(mLinks_);
    SetMRechts(mRechts_);
    SetMEinheit(mEinheit_);
    SetCaption(caption);
    SetMTraegheit(traegheit);
    SetMSkalenteile(teile);
    SetMGrossSchritt(grossSchritt);
    SetMGrossStart(grossStart);
    resize(w, height());
    KeepAspect(true);
    movement_->InvalidateFace();
}

// Edits copies of most settings in the shared dialog and writes them back afterwards, whatever
// result it returns. The hint and the runtime option are handed to the page directly.
int TMeter::ShowProperties() {
    tmesswerk& m = *movement_;
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18055;
    TColor text = m.TextColor, needle = m.NeedleColor, mirror = m.MirrorColor, background = HintergrundFarbe;
    QString low = FloatToEditText(mLinks_), high = FloatToEditText(mRechts_), unit = mEinheit_;
    int characteristic = Characteristic, inertia = m.MTraegheit, type = m.MeterType, law = m.ScaleLaw;
    int teile = m.MSkalenteile, schritt = m.MGrossSchritt, start = m.MGrossStart;
    const QString skale = Translate(QStringLiteral("Skale"));
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(skale, text);
    page.AddColor(Translate(QStringLiteral("Zeiger")), needle);
    page.AddColor(Translate(QStringLiteral("Spiegel")), mirror);
    // A background colour is offered only while the meter shows one of its own.
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), background);
    page.AddCaption(Translate(QStringLiteral("Messwerk")));
    page.AddRange(Translate(QStringLiteral("Bereich")), low, high);
    page.AddEdit(Translate(QStringLiteral("Einheit")), unit, kMaxUnitLength, 64);
    const QString log = Translate(QStringLiteral("Logarithmisch")) + QLatin1Char(' ');
    const QStringList laws = {Translate(QStringLiteral("Linear")), log + Translate(QStringLiteral("Auf")),
                              log + Translate(QStringLiteral("Ab"))};
    page.AddCombo(Translate(QStringLiteral("Charakteristik")), characteristic, laws, 120);
    page.AddSpin(Translate(QStringLiteral("Trägheit")), inertia, 0, 10, 64);
    page.AddImageCombo(Translate(QStringLiteral("Typ")), type, QStringList(tmesswerk::kTypes, QString()), 50,
                       TypePictures());
    page.AddCaption(skale);
    // The added fourth entry has index 3, the law for which DrawScale draws nothing.
    page.AddCombo(skale, law, laws + QStringList{Translate(QStringLiteral("Keine"))}, 120);
    page.AddSpin(Translate(QStringLiteral("Teilungen")), teile, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Abstand")), schritt, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Start")), start, 1, 100, 64);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);

    m.TextColor = text;
    m.NeedleColor = needle;
    m.MirrorColor = mirror;
    if (background != HintergrundFarbe) SetHintergrundFarbe(background);
    SetMSkalenteile(teile);
    SetMGrossSchritt(schritt);
    SetMGrossStart(start);
    // An index outside the list, such as -1 for no selection, keeps the old setting.
    if (law >= 0 && law <= 3) m.ScaleLaw = uint8_t(law);
    if (type >= 0 && type < tmesswerk::kTypes) m.MeterType = uint8_t(type);
    if (characteristic >= 0 && characteristic <= 2) Characteristic = uint8_t(characteristic);
    SetMLinks(EditTextToFloat(low));
    SetMRechts(EditTextToFloat(high));
    SetMEinheit(unit);
    SetMTraegheit(inertia);
    // The type may have changed, and with it the ratio the element has to keep.
    KeepAspect(false);
    m.LayoutLabels();
    // A new characteristic moves the needle for the same value, even where the range setters above
    // refused their ends.
    SetMWert(mWert_);
    m.InvalidateFace();
    update();
    return result;
}

// ---------------------------------------------------------------- component

TBTZeiger::TBTZeiger() : TBTValueDisplay("M", "TMeter", 18055) {}

QString TBTZeiger::GetDefaultCaption() const {
    return tr3("Zeigerinstrument", "Meter", "Afficheur\ranalogique");
}

// Moves the needle only when the input has changed, so steps with a steady input cost no drawing.
void TBTZeiger::Calculate() {
    Extended v;
    if (!InputChanged(v)) return;
    if (TMeter* meter = MeterOf(*this)) meter->SetMWert(double(v));
}

void TBTZeiger::SimStart() {
    // LastValue takes the start value as it is, while the meter clamps its own copy to the range.
    LastValue.Set(kStartValue);
    // Far below any range: the needle goes to the low end.
    if (TMeter* meter = MeterOf(*this)) meter->SetMWert(double(kStartValue));
}

// Draws the symbol on top of the base class's body: a 64 x 40 box, 14 pixels above the middle,
// with a silver arc and needle.
void TBTZeiger::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2 - 14;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const QColor frame = ToQColor(Selected ? kSymbolSelected : TColor(0));
    canvas.setPen(symbol::SymbolPen(frame, 2));
    canvas.setBrush(Selected ? frame : QColor(Qt::white));
    WinRectangle(canvas, WinRect{cx - 32, cy - 20, cx + 32, cy + 20});
    const QPen silver = symbol::SymbolPen(ToQColor(kSymbolSilver), 2);
    canvas.setPen(silver);
    canvas.setBrush(Qt::NoBrush);
    // The arc of the ellipse (cx - 25, cy - 8)-(cx + 25, cy + 30) between its points towards
    // (cx ± 25, cy + 4), counter-clockwise over the top.
    const QRectF ellipse(cx - 25, cy - 8, 50, 38);
    const QPointF centre = ellipse.center();
    // The ellipse's centre is at cy + 11, so the point lies 7 above it: atan2(7, 25) is about 15.6
    // degrees and the end about 164.4. drawArc counts in sixteenths of a degree, hence the factor
    // 16 for start and span.
    const double start = std::atan2(-(cy + 4 - centre.y()) * 1.0, 25.0) * 180 / kPi;
    const double end = std::atan2(-(cy + 4 - centre.y()) * 1.0, -25.0) * 180 / kPi;
    canvas.drawArc(ellipse, int(start * 16), int((end - start) * 16));
    canvas.drawLine(QPoint(cx, cy + 16), QPoint(cx - 18, cy - 6));
    canvas.restore();
}

// Ties the element to its component under their class names; "TMeter" is also the name the
// component's constructor passes on, so the two must stay the same.
void registerMeterClasses(ElementRegistry& registry) {
    registry.Register(
        ElementKind::Of<TMeter>(QStringLiteral("TMeter")).OwnedBy<TBTZeiger>(QStringLiteral("TBTZeiger")));
}
