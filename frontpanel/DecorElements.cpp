/*
 * Implements the passive elements of the front panel: a tick scale, a text label, a bevelled frame
 * or line, a picture and a filled shape. Each class hands painting, saving and loading to
 * TFP_Element first and then adds its own part inside the frame that FrameWidth() describes. The
 * records are purely positional, so a LoadFromStream must read the same fields in the same widths
 * and order as the matching SaveToStream writes, even those it then ignores. The property dialogs
 * mix two ways of editing: some fields are bound to a page row directly, others go through locals
 * that are copied back after ShowModal returns. registerDecorClasses makes the classes known to
 * the element registry.
 */
#include "frontpanel/DecorElements.h"

#include "frontpanel/ElementRegistry.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"

namespace {
// The version from which the scale record carries its line colour.
constexpr int kVersionScaleColour = 40;
// Label records up to this version hold no usable alignment.
constexpr int kVersionLabelAlignment = 2;

// Sizes are stored as 16-bit values; larger ones are kept at the largest the record can hold.
int16_t StoredSize(int v) {
    // The clamp comes before the narrowing: a width of 40000 is stored as 32767, where a bare cast
    // would wrap it to -25536. Negative values become 0.
    return int16_t(std::clamp(v, 0, 32767));
}

// The row every decor page ends with; shown only while the design is edited.
void AddRuntimeRow(PropertyPage& page, TFP_Element& element) {
    // The row is bound to the element's own flag, so the callers have nothing to copy back after
    // the dialog.
    if (element.userEdit())
        page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), element.RuntimeAdjustable);
}

// The "Hintergrund" row, for elements that paint their own inner colour.
void AddBackgroundRow(PropertyPage& page, TFP_Element& element) {
    // An element that is transparent or takes over the panel's background has no inner colour of
    // its own to choose, so the row is left out.
    if (!element.GetBisteTransparent() && !element.BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), element.HintergrundFarbe);
}

// The element's inner area: inside its frame.
QRect InnerArea(const TFP_Element& e) {
    // A 200 x 30 element with a frame of 3 gives (3, 3, 194, 24). An element narrower or lower
    // than twice its frame gives a zero or negative size; the bevel, picture and shape painting
    // test for that before they draw.
    const int f = e.FrameWidth();
    return QRect(f, f, e.width() - 2 * f, e.height() - 2 * f);
}

// True when the scale runs vertically, with its ticks lying one above the other as horizontal
// lines. The names tell the side the ticks point to, not the direction of the scale.
bool Upright(TOrientierung o) {
    return o == TOrientierung::rechts || o == TOrientierung::links;
}
}  // namespace

// ---------------------------------------------------------------- scale

TSkale::TSkale(QWidget* owner) : TFP_Element(owner) {
    resize(200, 30);
}

void TSkale::SetSKTeile(int n) {
    // Paint divides by this count, so it must never be 0.
    teile_ = std::clamp(n, 1, 100);
    update();
}

void TSkale::SetSKGrossSchritt(int n) {
    // Paint takes the remainder by this step, so it must be at least 1 as well.
    grossSchritt_ = std::clamp(n, 1, 100);
    update();
}

void TSkale::SetSKGrossStart(int n) {
    // Number of the first long tick, counted from 1. A start beyond the last tick (divisions + 1)
    // is allowed and simply gives no long ticks.
    grossStart_ = std::clamp(n, 1, 100);
    update();
}

void TSkale::SetSKOrientierung(TOrientierung o) {
    // Leaves the size alone; turning the element when the scale changes between upright and level
    // is done by ShowProperties.
    orientierung_ = o;
    update();
}

// Draws n + 1 ticks for n divisions. Every tick reaches from one edge to the middle, and the long
// ones also get a line across the whole inner area, so a long tick is the short one with a longer
// line under it.
void TSkale::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int F = FrameWidth(), n = teile_, W = width(), H = height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen in Qt: one pixel wide whatever the scaling of the painter.
    p.setPen(QPen(ToQColor(LineColor), 0));
    for (int i = 1; i <= n + 1; ++i) {
        // Start 1 and step 5 make ticks 1, 6 and 11 long. The first test is needed because the
        // remainder of a negative multiple is 0 too: with start 6 and step 5, tick 1 would
        // otherwise be long.
        const bool isLong = i >= grossStart_ && (i - grossStart_) % grossSchritt_ == 0;
        if (Upright(orientierung_)) {
            // Multiplying before dividing spreads the rounding over the scale and puts the last
            // tick exactly on the last inner pixel. With H = 200, no frame and 10 divisions the
            // positions are 0, 19, 39 and so on up to 199.
            const int y = F + (H - 2 * F - 1) * (i - 1) / n;
            if (isLong) WinLine(p, QPoint(F, y), QPoint(W - F, y));
            // The short tick starts at the edge opposite to the side it points to: at the left
            // edge for rechts, at the right edge for links.
            if (orientierung_ == TOrientierung::rechts)
                WinLine(p, QPoint(F, y), QPoint(W / 2, y));
            else
                WinLine(p, QPoint(W - F, y), QPoint(W / 2, y));
        } else {
            const int x = F + (W - 2 * F - 1) * (i - 1) / n;
            if (isLong) WinLine(p, QPoint(x, F), QPoint(x, H - F));
            // The same rule for the level scale: oben starts at the bottom edge and goes up to the
            // middle, unten starts at the top.
            if (orientierung_ == TOrientierung::oben)
                WinLine(p, QPoint(x, H - F), QPoint(x, H / 2));
            else
                WinLine(p, QPoint(x, F), QPoint(x, H / 2));
        }
    }
    p.restore();
}

// The start goes before the step here, unlike in the dialog. The narrowing casts lose nothing
// because the setters keep the three counts within 1 to 100. The line colour must stay last, since
// older records end before it.
void TSkale::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt16(int16_t(teile_));
    w.WriteRawInt16(int16_t(grossStart_));
    w.WriteRawInt16(int16_t(grossSchritt_));
    w.WriteRawUInt8(uint8_t(orientierung_));
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
    w.WriteInteger(int32_t(LineColor));
}

void TSkale::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    // Through the setters: a damaged count must not reach the painting as a zero divisor.
    SetSKTeile(r.ReadRawInt16());
    SetSKGrossStart(r.ReadRawInt16());
    SetSKGrossSchritt(r.ReadRawInt16());
    const uint8_t orientation = r.ReadRawUInt8();
    // An unknown code keeps the present orientation instead of producing an enumerator that does
    // not exist.
    if (orientation <= uint8_t(TOrientierung::unten)) SetSKOrientierung(TOrientierung(orientation));
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    // Older records have no such field. Reading it anyway would consume bytes of whatever follows
    // in the stream, so the present colour is kept.
    if (version >= kVersionScaleColour) LineColor = TColor(r.ReadInteger());
    resize(w, h);
}

int TSkale::ShowProperties() {
    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Skale"));
    const TOrientierung old = orientierung_;
    int orientation = int(old);
    int teile = teile_, schritt = grossSchritt_, start = grossStart_;
    // The item index is cast straight to TOrientierung below, so the items must stay in the order
    // of the enumerators.
    page.AddCombo(Translate(QStringLiteral("Orientierung")), orientation,
                  {Translate(QStringLiteral("Rechts")), Translate(QStringLiteral("Links")),
                   Translate(QStringLiteral("Auf")), Translate(QStringLiteral("Ab"))},
                  120);
    page.AddSpin(Translate(QStringLiteral("Teilungen")), teile, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Abstand")), schritt, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Start")), start, 1, 100, 64);
    page.AddColor(Translate(QStringLiteral("Farbe")), LineColor);
    AddBackgroundRow(page, *this);
    AddRuntimeRow(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);

    // Going through the setters applies the same limits to the dialog's values as to those from a
    // record.
    SetSKTeile(teile);
    SetSKGrossSchritt(schritt);
    SetSKGrossStart(start);
    if (orientation >= 0 && orientation <= int(TOrientierung::unten)) {
        const TOrientierung now = TOrientierung(orientation);
        // Turning a level scale upright swaps its sides, so 200 x 30 becomes 30 x 200. A change
        // from rechts to links keeps the size, because both are upright.
        if (Upright(now) != Upright(old)) resize(height(), width());
        SetSKOrientierung(now);
    }
    update();
    return result;
}

// ---------------------------------------------------------------- label

TBeschriftung::TBeschriftung(QWidget* owner) : TFP_Element(owner) {
    resize(60, 20);
    // The label starts in the panel's colour and follows it, so its dialog has no background row
    // unless that flag is cleared.
    Color = PanelColor;
    BackgroundFollowsPanel = true;
}

void TBeschriftung::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int F = FrameWidth(), W = width(), H = height();
    p.save();
    // Keeps text that is too long or too high from running over the frame.
    p.setClipRect(InnerArea(*this));
    const QFont font = Font.ToQFont();
    p.setFont(font);
    p.setPen(ToQColor(Font.Color));
    const QFontMetrics m(font);
    const QString& text = LabelString;
    const int tw = m.horizontalAdvance(text);
    // Centres the height of the font, not that of the letters present, so labels with the same
    // font and size share one base line whatever their text.
    const int y = (H - m.height()) / 2;
    int x = F;
    // With text wider than the element x becomes negative: W = 60 and a text of 100 give -20, so
    // both ends are cut alike. Right alignment would cut the beginning only, left alignment the
    // end only.
    if (Alignment == TAlignment::taCenter) x = (W - tw) / 2;
    if (Alignment == TAlignment::taRightJustify) x = W - F - tw;
    TextOutAt(p, x, y, text);
    p.restore();
}

void TBeschriftung::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteRawFont(w, Font);
    w.WriteRawInt32(int32_t(Alignment));
    // The same length limit is used for reading and for the edit field of the dialog.
    w.WriteRawShortString(LabelString, kMaxLength);
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
}

void TBeschriftung::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    ReadRawFont(r, Font);
    // The field is read for every version, because the text follows it in the stream; only its use
    // depends on the version and on a valid code.
    const int32_t alignment = r.ReadRawInt32();
    if (version > kVersionLabelAlignment && alignment >= 0 && alignment <= int32_t(TAlignment::taCenter))
        Alignment = TAlignment(alignment);
    LabelString = r.ReadRawShortString(kMaxLength);
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    resize(w, h);
}

int TBeschriftung::ShowProperties() {
    // The combo lists left, centre, right; the record codes are left 0, right 1, centre 2.
    static constexpr std::array<TAlignment, 3> kAlignmentOfItem = {
        TAlignment::taLeftJustify, TAlignment::taCenter, TAlignment::taRightJustify};
    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Text"));
    QString text = LabelString;
    QFont font = Font.PageFont();
    // Turns the alignment into its item: taCenter has code 2 but is item 1. A value that is not in
    // the table gives 3, which the range test after the dialog rejects.
    int alignment = int(std::find(kAlignmentOfItem.begin(), kAlignmentOfItem.end(), Alignment) -
                        kAlignmentOfItem.begin());
    page.AddEdit(Translate(QStringLiteral("Text")), text, kMaxLength, 190);
    page.AddFontName(Translate(QStringLiteral("Schriftart")), font);
    page.AddFontStyle(Translate(QStringLiteral("Stil")), font);
    page.AddColor(Translate(QStringLiteral("Farbe")), Font.Color);
    AddBackgroundRow(page, *this);
    page.AddCombo(Translate(QStringLiteral("Ausrichtung")), alignment,
                  {Translate(QStringLiteral("Links")), Translate(QStringLiteral("Mitte")),
                   Translate(QStringLiteral("Rechts"))},
                  80);
    AddRuntimeRow(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);

    // The dialog edits a QFont copy, which is taken back here. The colour needs no such step, as
    // its row is bound to Font.Color itself.
    Font.TakePageFont(font);
    LabelString = text;
    if (alignment >= 0 && alignment < int(kAlignmentOfItem.size())) Alignment = kAlignmentOfItem[alignment];
    update();
    return result;
}

// ---------------------------------------------------------------- frame or line

namespace {
// The frame or line in `r`: an etched look, the dark line on the side light falls from for a
// sunk bevel and the light line there for a raised one.
void DrawBevel(QPainter& p, const QRect& r, TBevelShape shape, TBevelStyle style) {
    if (r.width() <= 0 || r.height() <= 0) return;
    const QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
    const QColor first = style == TBevelStyle::bsLowered ? shadow : light;
    const QColor second = style == TBevelStyle::bsLowered ? light : shadow;
    const int L = r.left(), T = r.top(), W = r.width(), H = r.height();
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(). For a rectangle at
    // 0 with height 50, B is 50 and the last row is B - 1 = 49.
    const int R = L + W, B = T + H;
    auto row = [&](int y, const QColor& c) { p.fillRect(QRect(L, y, W, 1), c); };
    auto column = [&](int x, const QColor& c) { p.fillRect(QRect(x, T, 1, H), c); };
    // Draws the four sides one pixel wide, with the corners included. box.bottom() and box.right()
    // are already the last pixel, so nothing is subtracted here.
    auto outline = [&](const QRect& box, const QColor& c) {
        p.fillRect(QRect(box.left(), box.top(), box.width(), 1), c);
        p.fillRect(QRect(box.left(), box.top(), 1, box.height()), c);
        p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), c);
        p.fillRect(QRect(box.right(), box.top(), 1, box.height()), c);
    };
    switch (shape) {
        case TBevelShape::bsBox:
            // The order decides the corners: the second colour is drawn last and so owns the
            // bottom left and the top right pixel.
            row(T, first);
            column(L, first);
            row(B - 1, second);
            column(R - 1, second);
            break;
        case TBevelShape::bsFrame:
            // Two outlines shifted by one pixel make the groove or ridge. With W = 50 the first
            // covers columns 0 to 48 and the second 1 to 49; the second must come later, as it
            // lies on top where they cross.
            outline(QRect(L, T, W - 1, H - 1), first);
            outline(QRect(L + 1, T + 1, W - 1, H - 1), second);
            break;
        case TBevelShape::bsTopLine:
            row(T, first);
            row(T + 1, second);
            break;
        case TBevelShape::bsBottomLine:
            // The pair is counted back from the edge so that both lines stay inside the rectangle,
            // still with the first colour on top.
            row(B - 2, first);
            row(B - 1, second);
            break;
        case TBevelShape::bsLeftLine:
            column(L, first);
            column(L + 1, second);
            break;
        case TBevelShape::bsRightLine:
            column(R - 2, first);
            column(R - 1, second);
            break;
    }
}
}  // namespace

TRahmen::TRahmen(QWidget* owner) : TFP_Element(owner) {
    BackgroundFollowsPanel = true;
}

void TRahmen::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    p.save();
    DrawBevel(p, InnerArea(*this), Shape, Style);
    p.restore();
}

void TRahmen::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // In this record the size comes before the shape and style; in those of the scale, label and
    // filled shape it comes after the element's own leading fields.
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
    w.WriteRawUInt8(uint8_t(Shape));
    w.WriteRawUInt8(uint8_t(Style));
}

void TRahmen::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    resize(w, h);
    const uint8_t shape = r.ReadRawUInt8();
    const uint8_t style = r.ReadRawUInt8();
    // Codes outside the enumerations leave the present shape or style unchanged.
    if (shape <= uint8_t(TBevelShape::bsRightLine)) Shape = TBevelShape(shape);
    if (style <= uint8_t(TBevelStyle::bsRaised)) Style = TBevelStyle(style);
    update();
}

int TRahmen::ShowProperties() {
    // The combo lists frame, box, then the lines left, right, top, bottom.
    static constexpr std::array<TBevelShape, 6> kShapeOfItem = {
        TBevelShape::bsFrame,     TBevelShape::bsBox,     TBevelShape::bsLeftLine,
        TBevelShape::bsRightLine, TBevelShape::bsTopLine, TBevelShape::bsBottomLine};
    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Rahmen"));
    // The combo order is not that of the enumerators, so the table translates both ways: here from
    // shape to item, after the dialog from item to shape.
    int shape = int(std::find(kShapeOfItem.begin(), kShapeOfItem.end(), Shape) - kShapeOfItem.begin());
    int style = Style == TBevelStyle::bsRaised ? 0 : 1;
    const QString line = Translate(QStringLiteral("Linie")) + QLatin1Char(' ');
    page.AddCombo(Translate(QStringLiteral("Stil")), shape,
                  {Translate(QStringLiteral("Rahmen")), Translate(QStringLiteral("Panel")),
                   line + Translate(QStringLiteral("Links")), line + Translate(QStringLiteral("Rechts")),
                   line + Translate(QStringLiteral("Oben")), line + Translate(QStringLiteral("Unten"))},
                  130);
    page.AddCombo(Translate(QStringLiteral("Linie")), style,
                  {Translate(QStringLiteral("Erhöhung")), Translate(QStringLiteral("Vertiefung"))}, 130);
    AddRuntimeRow(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Shape and style were edited as locals, so any other result leaves them as they were.
    if (result == mrOk) {
        if (shape >= 0 && shape < int(kShapeOfItem.size())) Shape = kShapeOfItem[shape];
        if (style == 0 || style == 1) Style = style == 0 ? TBevelStyle::bsRaised : TBevelStyle::bsLowered;
        update();
    }
    return result;
}

// ---------------------------------------------------------------- picture

TLogo::TLogo(QWidget* owner) : TFP_Element(owner) {
    // Also serves as the caption of the property page.
    Hint = QStringLiteral("Bitmap");
    ShowPlaceholder();
}

// Replaces PictureFile by what FindDataFile returns, so this resolved name is what the dialog
// shows and the record stores afterwards. A file that is found changes the picture but not the
// element's size; a missing one brings the placeholder, which does resize the element.
void TLogo::LoadPicture() {
    PictureFile = FindDataFile(PictureFile);
    const QString path = PictureFile;
    if (QFileInfo(path).isFile()) {
        QString error;
        Picture = LoadPictureFile(path, &error);
        // The frame stays empty; the message says why, once for this file (nothing when a close
        // cut the reading short).
        if (Picture.isNull() && !error.isEmpty()) ReportUnreadablePicture(path, error);
    } else {
        ShowPlaceholder();
    }
    update();
}

// Builds a white 40 x 40 image with a black border and both diagonals, and fits the element to it.
void TLogo::ShowPlaceholder() {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    WinRectangle(p, WinRect{0, 0, 40, 40});
    // The end points of both diagonals lie one step outside the image, so the lines run through to
    // the corner pixels.
    WinLine(p, QPoint(0, 0), QPoint(40, 40));
    WinLine(p, QPoint(39, 0), QPoint(-1, 40));
    // Ended before the assignment so that Picture can share the pixels; Qt makes a deep copy of an
    // image that is still being painted on.
    p.end();
    Picture = image;
    FitToPicture();
}

void TLogo::FitToPicture() {
    // Without a picture there is no size to take over, so the element keeps its own. Otherwise the
    // frame is added on both sides: 40 x 40 with a frame of 3 gives 46 x 46.
    if (Picture.isNull()) return;
    const int f = FrameWidth();
    resize(Picture.width() + 2 * f, Picture.height() + 2 * f);
}

void TLogo::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const QRect area = InnerArea(*this);
    // The picture is stretched to the inner area without regard to its proportions. It appears 1:1
    // only while the element has the size FitToPicture gives it.
    if (!Picture.isNull() && area.width() > 0 && area.height() > 0) p.drawImage(area, Picture);
}

void TLogo::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // Only the file name is stored, not the pixels, so loading a design reads the picture from
    // disk again.
    w.WriteRawShortString(PictureFile, kMaxFileName);
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
}

void TLogo::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    PictureFile = r.ReadRawShortString(kMaxFileName);
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    if (w != 0 && h != 0) LoadPicture();
}

int TLogo::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    QString file = PictureFile;
    // A one-time command rather than a setting: it starts unticked on each call and is not stored.
    bool oneToOne = false;
    page.AddFile(QStringLiteral("Bitmap"), file, kMaxFileName, 300,
                 QStringLiteral("Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg"),
                 QStringLiteral("BMP"));
    page.AddCheck(Translate(QStringLiteral("Grösse")) + QStringLiteral(" 1:1"), oneToOne);
    AddRuntimeRow(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result == mrOk) {
        PictureFile = file;
        // The picture must be loaded before the fit, which would otherwise use the size of the
        // previous one.
        LoadPicture();
        if (oneToOne) FitToPicture();
        update();
    }
    return result;
}

void TLogo::ShowFrameDialog() {
    TFP_Element::ShowFrameDialog();
    // A new frame width changes the inner area, so the element is resized to show the picture 1:1
    // again. A size to which the picture had been stretched is given up by this.
    FitToPicture();
    update();
}

// ---------------------------------------------------------------- shape

TFlaeche::TFlaeche(QWidget* owner) : TFP_Element(owner) {}

void TFlaeche::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    QRect area = InnerArea(*this);
    if (area.width() <= 0 || area.height() <= 0) return;
    const TShapeType shape = theShape.Shape;
    const bool even =
        shape == TShapeType::stSquare || shape == TShapeType::stRoundSquare || shape == TShapeType::stCircle;
    // The three even shapes use the largest centred square: an area of 100 x 60 gives a side of
    // 60, moved 20 to the right. For the other shapes the side only determines the corner radius.
    const int side = std::min(area.width(), area.height());
    if (even)
        area = QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side,
                     side);

    // The outline lies inside the area: the shape is filled in the pen colour and its inside,
    // smaller by the pen width, in the brush colour. A pen of width 0 still draws one pixel.
    const int pen = std::max(1, theShape.PenWidth);
    // An eighth of the shorter side, so a side of 60 gives a radius of 7.5.
    const qreal corner = side / 8.0;
    // Used for the outer and the inner outline, so that both have the same form. Shapes without a
    // case of their own are rectangles; the radius matters for the rounded ones only.
    auto path = [&](const QRectF& box, qreal radius) {
        QPainterPath path;
        switch (shape) {
            case TShapeType::stEllipse:
            case TShapeType::stCircle:
                path.addEllipse(box);
                break;
            case TShapeType::stRoundRect:
            case TShapeType::stRoundSquare:
                path.addRoundedRect(box, radius, radius);
                break;
            default:
                path.addRect(box);
                break;
        }
        return path;
    };
    const QRectF outer(area);
    const QRectF inner = outer.adjusted(pen, pen, -pen, -pen);
    p.save();
    // Round outlines smooth; the edges of a plain rectangle fall on pixel edges either way.
    p.setRenderHint(QPainter::Antialiasing, true);
    // No pen, because the outline is what remains visible of the outer fill around the inner one.
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(theShape.PenColor));
    p.drawPath(path(outer, corner));
    // A pen of half the side or more leaves no inside: with a side of 60 and a pen of 30 the whole
    // shape stays in the pen colour.
    if (inner.width() > 0 && inner.height() > 0) {
        p.setBrush(ToQColor(theShape.BrushColor));
        // Reducing the radius by the pen width keeps the outline equally thick around the corners:
        // 7.5 with a pen of 3 gives 4.5. A pen wider than the radius gives square inner corners.
        p.drawPath(path(inner, std::max<qreal>(0, corner - pen)));
    }
    p.restore();
}

void TFlaeche::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawUInt8(uint8_t(theShape.Shape));
    w.WriteRawInt32(int32_t(theShape.BrushColor));
    w.WriteRawInt32(int32_t(theShape.PenColor));
    // Clamped to the 16-bit field rather than wrapped. Zero and negative widths survive saving and
    // are drawn as one pixel by Paint.
    w.WriteRawInt16(int16_t(std::clamp(theShape.PenWidth, -32768, 32767)));
    w.WriteRawInt16(StoredSize(width()));
    w.WriteRawInt16(StoredSize(height()));
}

void TFlaeche::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const uint8_t shape = r.ReadRawUInt8();
    // An unknown code keeps the present shape; the fields after it are read in any case, so the
    // stream stays in step.
    if (shape <= uint8_t(TShapeType::stCircle)) theShape.Shape = TShapeType(shape);
    theShape.BrushColor = TColor(r.ReadRawInt32());
    theShape.PenColor = TColor(r.ReadRawInt32());
    theShape.PenWidth = r.ReadRawInt16();
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    resize(w, h);
}

int TFlaeche::ShowProperties() {
    // The combo order differs from the record's codes.
    static constexpr std::array<TShapeType, 6> kShapeOfItem = {
        TShapeType::stCircle,    TShapeType::stEllipse, TShapeType::stRectangle,
        TShapeType::stRoundRect, TShapeType::stSquare,  TShapeType::stRoundSquare};
    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Fläche"));
    // Item number of the present shape, for example 2 for stRectangle. The table is used in the
    // opposite direction after the dialog.
    int shape =
        int(std::find(kShapeOfItem.begin(), kShapeOfItem.end(), theShape.Shape) - kShapeOfItem.begin());
    int penWidth = theShape.PenWidth;
    TColor penColour = theShape.PenColor, brushColour = theShape.BrushColor;
    page.AddCombo(Translate(QStringLiteral("Stil")), shape,
                  {Translate(QStringLiteral("Kreis")), Translate(QStringLiteral("Ellipse")),
                   Translate(QStringLiteral("Rechteck")), Translate(QStringLiteral("Rechteck, abgerundet")),
                   Translate(QStringLiteral("Quadrat")), Translate(QStringLiteral("Quadrat, abgerundet"))},
                  130);
    page.AddSpin(Translate(QStringLiteral("Stiftbreite")), penWidth, 0, 20, 64);
    page.AddColor(Translate(QStringLiteral("Stiftfarbe")), penColour);
    page.AddColor(Translate(QStringLiteral("Füllfarbe")), brushColour);
    AddRuntimeRow(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);

    theShape.PenWidth = penWidth;
    theShape.PenColor = penColour;
    theShape.BrushColor = brushColour;
    // The test rejects an index outside the table, such as the 6 that results when the search
    // finds no match.
    if (shape >= 0 && shape < int(kShapeOfItem.size())) theShape.Shape = kShapeOfItem[shape];
    update();
    return result;
}

// The registry passed in learns of these classes through this call, so it must run before elements
// are created by name from it. The strings repeat the class names exactly.
void registerDecorClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TSkale>(QStringLiteral("TSkale")).AsDecor());
    registry.Register(ElementKind::Of<TBeschriftung>(QStringLiteral("TBeschriftung")).AsDecor());
    registry.Register(ElementKind::Of<TRahmen>(QStringLiteral("TRahmen")).AsDecor());
    registry.Register(ElementKind::Of<TLogo>(QStringLiteral("TLogo")).AsDecor());
    registry.Register(ElementKind::Of<TFlaeche>(QStringLiteral("TFlaeche")).AsDecor());
}
