#include "frontpanel/FP_Element.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/model/GrundBT.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "frontpanel/Design.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/NeighbourServices.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/PanelGlobals.h"
#include "platform/Rounding.h"

namespace {
// The cascade of new elements: from 32 in steps of 32, wrapping once a coordinate passes 160.
constexpr int kCascadeStart = 32;
constexpr int kCascadeStep = 32;
constexpr int kCascadeWrap = 161;

// The page field is stored minus this, so that a negative value marks the form with a size.
constexpr int kPageOffset = 10000;
// The highest page a record may place an element on.
constexpr int kLastPage = 999;

// Format versions that added fields to the record.
constexpr int kVersionPageSizeHint = 3;
constexpr int kVersionFrame = 40;

// One bevel ring of `width` pixels: top and left in `top`, bottom and right in `bottom`, the
// bottom-right lines drawn last, as a panel does. Answers the rectangle inside it.
QRect PaintBevel(QPainter& p, QRect r, int width, const QColor& top, const QColor& bottom) {
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), top);
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), top);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

QRect PaintBevelCut(QPainter& p, QRect r, TBevelCut cut, int width) {
    if (cut == bvNone) return r;
    const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
    return cut == bvLowered ? PaintBevel(p, r, width, dark, light) : PaintBevel(p, r, width, light, dark);
}

QString ReadElementHint(const TFP_Element* element) {
    return element->Hint;
}

// A component's element, or a macro block's nested design, is selected in the design it was
// placed in while its object is selected on the sheet, so that its frame shows on the panel.
void FollowSheetSelection(TFP_Element* element, bool selected) {
    TDesign* design = element->OwnerDesign;
    if (!design) return;
    if (!selected) {
        design->DeselectElement(element);
        return;
    }
    // A nested design the panel window shows in the main design's place stands outside the
    // design it belongs to: a frame there would pull it back in.
    if (element->parentWidget() != design) return;
    design->SelectElement(design->IndexOfElement(element));
}
}  // namespace

QRect PaintPanelFrame(QPainter& p, QRect rect, TBevelCut outer, TBevelCut inner, int bevelWidth,
                      int borderWidth, TColor fill) {
    const QColor fillColour = ToQColor(fill);
    rect = PaintBevelCut(p, rect, outer, bevelWidth);
    // The border is a ring in the frame colour; whatever is left inside gets the same fill.
    const int border = std::min(borderWidth, std::max(0, std::min(rect.width(), rect.height())));
    if (border > 0) p.fillRect(rect, fillColour);
    rect.adjust(border, border, -border, -border);
    rect = PaintBevelCut(p, rect, inner, bevelWidth);
    if (rect.width() > 0 && rect.height() > 0) p.fillRect(rect, fillColour);
    return rect;
}

TFP_Element::TFP_Element(QWidget* owner) : QWidget(owner) {
    // A new panel's size; element classes set their own.
    resize(185, 41);
    HintergrundFarbe = PanelColor;

    QPoint& next = NextElementPos;
    next.setX(std::max(next.x(), kCascadeStart));
    next.setY(std::max(next.y(), kCascadeStart));
    move(next);
    next.rx() += kCascadeStep;
    if (next.x() >= kCascadeWrap) {
        next.setX(kCascadeStart);
        next.ry() += kCascadeStep;
        if (next.y() >= kCascadeWrap) next = QPoint(kCascadeStart, kCascadeStart);
    }

    // A click gives the focus (in run mode); the tab key never does.
    setFocusPolicy(Qt::ClickFocus);
}

TFP_Element::~TFP_Element() = default;

void TFP_Element::SetUserEdit(bool on) {
    userEdit_ = on;
    // Disabling would grey Qt's child controls; letting the mouse through gives the designer
    // the clicks while the element keeps its look.
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    setFocusPolicy(on ? Qt::NoFocus : Qt::ClickFocus);
    if (on && hasFocus()) clearFocus();
}

int TFP_Element::FrameWidth() const {
    int w = BorderWidth;
    if (BevelOuter != bvNone) w += BevelWidth;
    if (BevelInner != bvNone) w += BevelWidth;
    return w;
}

void TFP_Element::Paint(QPainter& p) {
    // Qt composes the element over its parent: painting nothing shows what lies under it.
    if (GetBisteTransparent()) return;
    if (FrameColorFollowsPanel) Color = PanelColor;
    PaintPanelFrame(p, rect(), BevelOuter, BevelInner, BevelWidth, BorderWidth, Color);

    const int fw = FrameWidth();
    const TColor inner = BackgroundFollowsPanel ? PanelColor : HintergrundFarbe;
    const QRect area(fw, fw, width() - 2 * fw, height() - 2 * fw);
    if (area.width() > 0 && area.height() > 0) p.fillRect(area, ToQColor(inner));
    SetHintergrundFarbe(inner);
}

void TFP_Element::SaveToStream(ValueWriter& w) {
    w.WriteInteger(ZOrderNr);
    w.WriteBoolean(GetBisteTransparent());
    w.WriteInteger(FrontplattenNR - kPageOffset);
    // The record has 16 bits per size; larger sizes are kept at the largest it can hold rather
    // than wrapped into a negative size.
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    w.WriteString(Hint);
    w.WriteBoolean(RuntimeAdjustable);
    w.WriteInteger(BorderWidth);
    w.WriteInteger(BevelWidth);
    w.WriteInteger(BevelInner);
    w.WriteInteger(BevelOuter);
    w.WriteInteger(int32_t(HintergrundFarbe));
    w.WriteInteger(int32_t(Color));
    w.WriteBoolean(FrameColorFollowsPanel);
    w.WriteBoolean(BackgroundFollowsPanel);
    for (const auto& hotkey : HotkeyList) hotkey->WriteToStream(w);
}

void TFP_Element::LoadFromStream(ValueReader& r, int version) {
    ZOrderNr = r.ReadInteger();
    SetBisteTransparent(r.ReadBoolean());
    if (version >= kVersionPageSizeHint) {
        const int32_t stored = r.ReadInteger();
        // Every page up to an element's gets a tab when the element is placed: a damaged number
        // would add tabs by the million.
        const int64_t page = stored < 0 ? int64_t(stored) + kPageOffset : stored;
        if (page < 0 || page > kLastPage)
            r.Fail(QStringLiteral("page %1 out of range (allowed 0 to %2)").arg(page).arg(kLastPage));
        if (stored < 0) {
            const int w = r.ReadRawInt16();
            const int h = r.ReadRawInt16();
            resize(w, h);
        }
        SetFrontplattenNR(int(page));
        Hint = r.ReadString();
        RuntimeAdjustable = r.ReadBoolean();
    }
    if (version >= kVersionFrame) {
        BorderWidth = r.ReadCount(0, kMaxFrameWidth, "border width");
        BevelWidth = r.ReadCount(0, kMaxFrameWidth, "bevel width");
        BevelInner = TBevelCut(r.ReadCount(bvNone, bvRaised, "inner bevel"));
        BevelOuter = TBevelCut(r.ReadCount(bvNone, bvRaised, "outer bevel"));
        HintergrundFarbe = TColor(r.ReadInteger());
        Color = TColor(r.ReadInteger());
        FrameColorFollowsPanel = r.ReadBoolean();
        BackgroundFollowsPanel = r.ReadBoolean();
        // As many as the class created: the count is not stored.
        for (const auto& hotkey : HotkeyList) hotkey->ReadFromStream(r, version);
    }
    update();
}

int TFP_Element::ShowProperties() {
    return 0;
}

void TFP_Element::ShowFrameDialog() {
    TPanelDlg& dlg = PanelDlg();
    const QString oldCaption = dlg.windowTitle();
    dlg.setWindowTitle(oldCaption + QStringLiteral(" - ") + Hint + QStringLiteral(" ") + ElementName);

    PanelDlgValues v;
    v.Transparent = GetBisteTransparent();
    v.BevelInner = BevelInner;
    v.BevelOuter = BevelOuter;
    v.BorderWidth = BorderWidth;
    v.BevelWidth = BevelWidth;
    v.FrameColour = Color;
    v.BackgroundColour = HintergrundFarbe;
    v.FrameFollowsPanel = FrameColorFollowsPanel;
    v.BackgroundFollowsPanel = BackgroundFollowsPanel;
    dlg.Load(v);

    if (dlg.ShowModal() == mrOk) {
        DesignChanged();
        v = dlg.Values();
        SetBisteTransparent(v.Transparent);
        BevelInner = v.BevelInner;
        BevelOuter = v.BevelOuter;
        BorderWidth = v.BorderWidth;
        BevelWidth = v.BevelWidth;
        BackgroundFollowsPanel = v.BackgroundFollowsPanel;
        SetHintergrundFarbe(v.BackgroundColour);
        FrameColorFollowsPanel = v.FrameFollowsPanel;
        Color = v.FrameColour;
    }
    update();
    dlg.setWindowTitle(oldCaption);
}

void TFP_Element::GrabBackground() {
    // Rendering sends pending resize events first, and a resize of the panel window takes the
    // snapshots again: that nested call must not replace the picture being painted.
    if (grabbing_) return;
    // Rendered from the parent's own painting, never copied from the screen, so it works without
    // a display and never picks up other windows. Our own painting is left out.
    BackgroundSnapshot = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    BackgroundSnapshot.fill(Qt::transparent);
    QWidget* parent = parentWidget();
    if (!parent) return;
    grabbing_ = true;
    parent->render(&BackgroundSnapshot, QPoint(), QRegion(geometry()));
    grabbing_ = false;
}

void TFP_Element::SetBisteTransparent(bool on) {
    transparent_ = on;
}

bool TFP_Element::GetBisteTransparent() const {
    return transparent_;
}

void TFP_Element::Reset() {}

void TFP_Element::SimStop() {}

bool TFP_Element::GetBisteHSkalierbar() const {
    return true;
}

bool TFP_Element::GetBisteVSkalierbar() const {
    return true;
}

void TFP_Element::SetFrontplattenNR(int page) {
    FrontplattenNR = page;
}

void TFP_Element::SaveState(IniFile&, const QString&) {}

bool TFP_Element::LoadState(IniFile&, const QString&, bool) {
    return true;
}

bool TFP_Element::OwnsSection(const QString& prefix, const QString& section) const {
    return prefix + QLatin1Char('.') + ElementName == section;
}

Extended TFP_Element::GetAspectRatio() const {
    return 0;
}

void TFP_Element::SetHintergrundFarbe(TColor colour) {
    if (colour == HintergrundFarbe) return;
    HintergrundFarbe = colour;
    update();
}

void TFP_Element::PanelKeyDown(uint16_t key, uint8_t shift) {
    for (const auto& hotkey : HotkeyList) hotkey->HandleKeyDown(key, shift);
}

void TFP_Element::PanelKeyUp(uint16_t key, uint8_t shift) {
    for (const auto& hotkey : HotkeyList) hotkey->HandleKeyUp(key, shift);
}

void TFP_Element::PanelKeysReleased() {
    for (const auto& hotkey : HotkeyList) hotkey->Release();
}

QString TFP_Element::FloatToEditText(Extended value) {
    // The shared general format gives "," and four exponent digits with a sign ("E+0010"); edit
    // rows show "." and the shortest exponent ("1E10", "1E-10").
    QString s = FloatToText(value);
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) s[comma] = QLatin1Char('.');
    const int e = s.indexOf(QLatin1Char('E'));
    if (e >= 0 && e + 1 < s.size()) {
        const int exponent = s.mid(e + 1).toInt();
        s = s.left(e + 1) + QString::number(exponent);
    }
    return s;
}

Extended TFP_Element::EditTextToFloat(const QString& text) {
    QString s = text.trimmed();
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) s[comma] = QLatin1Char('.');
    // Only a decimal number is a number here: "nan", "inf" and hexadecimal numbers are text
    // that does not start with one. The fields keep doubles, so one beyond their range is none
    // either: no field ever takes a value that is not finite.
    const Extended v = LeadingDecimal(s);
    return std::fabs(v) <= Extended(std::numeric_limits<double>::max()) ? v : 0;
}

std::function<void(const QString&)> TFP_Element::ShowConversionError = [](const QString& message) {
    ShowMessageBox(nullptr, QMessageBox::Critical, QString(), message);
};

namespace {
template <class T>
T Finite(ValueReader& r, T v, const char* what) {
    if (!std::isfinite(double(v)))
        r.Fail(QStringLiteral("%1 is not a finite number").arg(QLatin1String(what)));
    return v;
}
}  // namespace

double ReadFiniteRawDouble(ValueReader& r, const char* what) {
    return Finite(r, r.ReadRawDouble(), what);
}

Extended ReadFiniteFloat(ValueReader& r, const char* what) {
    return Finite(r, r.ReadFloat(), what);
}

void TFP_Element::DrawFocusMark(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::red);
    p.setBrush(Qt::red);
    p.drawPolygon(QPolygon({QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)}));
    p.restore();
}

void TFP_Element::AddHotkeyRows(PropertyPage& page) {
    if (HotkeyList.empty()) return;
    page.AddCaption(Translate(QStringLiteral("Hotkeys")));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        page.AddHotkey(Translate(QStringLiteral("Hotkey")) + QLatin1Char(' ') + QString::number(i + 1),
                       *HotkeyList[i], HotkeyActions.get());
}

void TFP_Element::ElementDblClick() {
    if (!userEdit() && !RuntimeAdjustable) return;
    // What the operator adjusts while the circuit runs is the run's, not an edit.
    if (ShowProperties() == mrOk && userEdit()) DesignChanged();
    update();
}

void TFP_Element::CreateHotkeys(int count, const std::function<void(THotkey&)>& onPress,
                                const std::function<void(THotkey&)>& onRelease) {
    for (int i = 0; i < count; ++i) {
        auto hotkey = std::make_unique<THotkey>();
        hotkey->OnPress = onPress;
        hotkey->OnRelease = onRelease;
        HotkeyList.push_back(std::move(hotkey));
    }
}

void TFP_Element::paintEvent(QPaintEvent*) {
    if (grabbing_) return;
    QPainter p(this);
    Paint(p);
}

void TFP_Element::mousePressEvent(QMouseEvent* event) {
    if (isEnabled() && isVisible() && !userEdit()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TFP_Element::mouseDoubleClickEvent(QMouseEvent* event) {
    // In edit mode the mouse goes to the designer; this only runs in run mode.
    ElementDblClick();
    QWidget::mouseDoubleClickEvent(event);
}

void TFP_Element::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void TFP_Element::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ApplyAspectRatio(TFP_Element& element) {
    const Extended ratio = element.GetAspectRatio();
    if (ratio > 0) {
        const int fw = element.FrameWidth();
        element.resize(RoundToInt((element.height() - 2 * fw) * ratio) + 2 * fw, element.height());
    }
    element.update();
}

void InitFrontPanelBase() {
    ReadFrontElementHint = &ReadElementHint;
    // Renumbering a component names its element again.
    FrontPanel.NameElement = [](TFP_Element* element, const QString& name) { element->ElementName = name; };
    // A nested design shows its macro's name while it is edited.
    FrontPanel.NameDesign = [](TDesign* design, const QString& name) {
        static_cast<TFP_Element*>(design)->ElementName = name;
    };
    // A selection on the sheet shows as the elements' frames on the panel.
    FrontPanel.SelectElement = &FollowSheetSelection;
    FrontPanel.SelectDesign = [](TDesign* design, bool selected) { FollowSheetSelection(design, selected); };
}
