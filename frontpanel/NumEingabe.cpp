#include "frontpanel/NumEingabe.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/KnobScale.h"
#include "frontpanel/OperatorOutputs.h"
#include "platform/IniFile.h"

namespace {

constexpr int kHotkeyCount = 5;
constexpr int kButtonWidth = 17;

// The accept glyph: a return arrow, drawn here rather than taken from a picture.
QIcon ReturnGlyph() {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath stem;
    stem.moveTo(10, 1.5);
    stem.lineTo(10, 7.5);
    stem.lineTo(2.5, 7.5);
    p.drawPath(stem);
    p.setBrush(Qt::black);
    const QPointF head[] = {{1, 7.5}, {5, 4.5}, {5, 10.5}};
    p.drawPolygon(head, 3);
    return QIcon(pm);
}

QString StyleOf(TColor background, TColor text) {
    return QStringLiteral("QLineEdit { border: none; background: %1; color: %2; }")
        .arg(ToQColor(background).name(), ToQColor(text).name());
}

}  // namespace

// ---------------------------------------------------------------- element

TNumEingabe::TNumEingabe(QWidget* owner)
    : TFP_Element(owner), edit_(new QLineEdit(this)), accept_(new QToolButton(this)) {
    BevelOuter = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0;
    QFont font(DrawingFamily(QStringLiteral("Arial")));
    edit_->setFont(font);
    edit_->setFrame(false);
    edit_->installEventFilter(this);
    accept_->setIcon(ReturnGlyph());
    accept_->setFocusPolicy(Qt::NoFocus);
    accept_->setAutoRaise(false);
    connect(accept_, &QToolButton::clicked, this, [this] { Apply(); });
    connect(edit_, &QLineEdit::textEdited, this, [this] { EditingLook(); });
    Hint = tr3("Numerische Eingabe", "Numeric input", "Entrée numérique");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST")});
    edit_->setText(ValueText(0));
    NormalLook();
    resize(96, 21);
}

QString TNumEingabe::ValueText(double v) {
    return QLatin1Char(' ') + FloatToEditText(v);
}

void TNumEingabe::Show(double v) {
    value_ = v;
    edit_->setText(ValueText(v));
}

void TNumEingabe::Fire() {
    if (OnSetWert) OnSetWert();
}

void TNumEingabe::NormalLook() {
    edit_->setStyleSheet(StyleOf(HintergrundFarbe, TextColour));
}

void TNumEingabe::EditingLook() {
    edit_->setStyleSheet(StyleOf(0xFFFFFF, 0));
}

void TNumEingabe::Apply() {
    value_ = double(EditTextToFloat(edit_->text()));
    edit_->setText(ValueText(value_));
    Fire();
    NormalLook();
    fresh_ = true;
    update();
}

void TNumEingabe::HotkeyPress(int action) {
    if (action == actZero) value_ = 0;
    if (action == actReset) value_ = DefaultValue;
    Show(value_);
    Fire();
    Apply();
}

void TNumEingabe::Reset() {
    Show(DefaultValue);
    Fire();
    Apply();
}

bool TNumEingabe::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return TFP_Element::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Apply();
                return true;
            }
            if (fresh_) edit_->clear();
            fresh_ = false;
            break;
        }
        case QEvent::FocusIn:
            edit_->deselect();
            break;
        case QEvent::FocusOut:
            Apply();
            break;
        case QEvent::MouseButtonDblClick:
            ElementDblClick();
            return true;
        default:
            break;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TNumEingabe::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    const int h = std::max(0, height() - 2 * fw);
    const int bw = std::min(kButtonWidth, std::max(0, width() - 2 * fw));
    accept_->setGeometry(width() - fw - bw, fw, bw, h);
    edit_->setGeometry(fw, fw, std::max(0, width() - 2 * fw - bw), h);
    QFont font = edit_->font();
    font.setPixelSize(std::max(1, h - 1));
    edit_->setFont(font);
}

void TNumEingabe::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    NormalLook();
}

void TNumEingabe::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteRawDouble(DefaultValue);
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteRawInt32(int32_t(TextColour));
}

void TNumEingabe::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    DefaultValue = r.ReadRawDouble();
    HintergrundFarbe = TColor(r.ReadRawInt32());
    TextColour = TColor(r.ReadRawInt32());
    resize(w, h);
    // The value itself is set by the reset or the state restore at the start.
    edit_->setText(ValueText(DefaultValue));
    NormalLook();
    update();
}

int TNumEingabe::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18160;
    QString defaultText = FloatToEditText(DefaultValue);
    page.AddColor(Translate(QStringLiteral("Farbe")), TextColour);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Vorgabe")), defaultText, 255, 64);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result == mrOk) NormalLook();
    DefaultValue = double(EditTextToFloat(defaultText));
    return result;
}

void TNumEingabe::SaveState(IniFile& ini, const QString& prefix) {
    WriteValueState(ini, prefix + QLatin1Char('.') + ElementName, value_);
}

bool TNumEingabe::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    bool result = true;
    if (testOnly) {
        result = ValueStateExists(ini, section);
    } else {
        Show(double(ReadValueState(ini, section, 0)));
        Fire();
    }
    Apply();
    return result;
}

// ---------------------------------------------------------------- component

namespace {

TNumEingabe* EntryOf(const TIOBauteil& component) {
    return qobject_cast<TNumEingabe*>(component.FrontElement);
}

}  // namespace

TBTNumEingabe::TBTNumEingabe() {
    SetInputCount(0);
    SetOutputCount(1);
    FrontClassName = "TNumEingabe";
    const char* prefixes[] = {"NE", "NI", "EN"};
    DesignatorPrefix = prefixes[LanguageIndex < 3 ? LanguageIndex : 0];
    HelpContext = 18160;
}

void TBTNumEingabe::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTNumEingabe::NameOutputs() {
    NamePins(Outputs, {"A"});
}

QString TBTNumEingabe::GetDefaultCaption() const {
    return tr3("Numerisches\rEingabefeld", "Numeric\rinput", "Entrée\rnumérique");
}

void TBTNumEingabe::SimStart() {
    TNumEingabe* entry = EntryOf(*this);
    if (!entry) return;
    entry->OnSetWert = [this, entry, alive = std::weak_ptr<int>(alive_)] {
        // The element may outlive the component or its pairing: write only while it is still
        // this living component's element.
        if (!alive.expired() && FrontElement == entry) SetOutputValue(0, entry->Value());
    };
    entry->Apply();
}

void TBTNumEingabe::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 1));
    canvas.setBrush(Qt::black);
    canvas.drawRect(QRect(QPoint(xc - 36, yc - 30), QPoint(xc + 36, yc + 2)));
    const TNumEingabe* entry = EntryOf(*this);
    const bool live = StateDisplay && entry;
    if (live) ShownText = entry->Edit().text();
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 30));
    canvas.setFont(font);
    canvas.setPen(live ? symbol::kLime : symbol::kSilver);
    TextOutAt(canvas, xc - 32, yc - 30, live ? ShownText.left(5) : QStringLiteral("1.234"));
    canvas.restore();
}

void TBTNumEingabe::ShowState(QPainter& canvas) {
    if (const TNumEingabe* e = EntryOf(*this); e && e->Edit().text() != ShownText) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

// ---------------------------------------------------------------- registration

void registerNumEingabeClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TNumEingabe>(QStringLiteral("TNumEingabe"))
                          .OwnedBy<TBTNumEingabe>(QStringLiteral("TBTNumEingabe")));
}
