/*
 * Lets an operator type a number on the panel and puts it on a component's output. The text of the
 * edit is what counts: Apply parses it into value_, writes it back in normal form and fires
 * OnSetWert, whose handler, hooked in SimStart, sets the output. Reset, a hotkey and a restored
 * state therefore put their number into the edit with Show before they call Apply. The component's
 * symbol on the sheet shows the start of the same text.
 */
#include "frontpanel/NumEingabe.h"

#include <QLineEdit>
#include <QPainter>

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

// ---------------------------------------------------------------- element

TNumEingabe::TNumEingabe(QWidget* owner)
    : TEntryElement(owner, tr3("Numerische Eingabe", "Numeric input", "Entrée numérique"),
                    {QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST")}) {
    edit_->setText(ValueText(0));
    NormalLook();
    resize(96, 21);
}

QString TNumEingabe::ValueText(double v) {
    return QLatin1Char(' ') + FloatToEditText(v);
}

// Keeps v exact in value_ while the edit gets its 8 digits, so a following Apply narrows it: 1/3
// becomes 0.33333333.
void TNumEingabe::Show(double v) {
    value_ = v;
    edit_->setText(ValueText(v));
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
    // For an action other than the two above, value_ is unchanged and the text goes back to it.
    // Without this, Apply would parse a half-typed entry.
    Show(value_);
    Fire();
    Apply();
}

void TNumEingabe::Reset() {
    Show(DefaultValue);
    Fire();
    Apply();
}

void TNumEingabe::KeyTyped() {
    // The first key replaces the old number instead of extending it. Later keys find fresh_ false
    // and add to the text until Apply sets it again.
    if (fresh_) edit_->clear();
    fresh_ = false;
}

void TNumEingabe::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteSize(w);
    // The default is stored as a raw double, without the rounding of the edit text. The current
    // value is not part of this record; SaveState keeps it.
    w.WriteRawDouble(DefaultValue);
    WriteColours(w);
}

void TNumEingabe::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = ReadSize(r);
    DefaultValue = ReadFiniteRawDouble(r, "numeric input default value");
    ReadColours(r);
    resize(size);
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
    // Changes just the default: the value shown stays until a reset brings the new default into
    // the edit.
    DefaultValue = double(EditTextToFloat(defaultText));
    return result;
}

void TNumEingabe::SaveState(IniFile& ini, const QString& prefix) {
    WriteValueState(ini, prefix + QLatin1Char('.') + ElementName, value_);
}

bool TNumEingabe::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    bool result = true;
    // A test reports whether the section exists and does not read the value; a real load returns
    // true.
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
    // The handler tests alive first, since FrontElement is a member of this component and must not
    // be read once the component is gone; the && skips it then. A new start replaces the hook.
    entry->OnSetWert = [this, entry, alive = std::weak_ptr<int>(alive_)] {
        // The element may outlive the component or its pairing: write only while it is still
        // this living component's element.
        if (!alive.expired() && FrontElement == entry) SetOutputValue(0, entry->Value());
    };
    // Follows the hooking, so that the Fire inside Apply already writes the output.
    entry->Apply();
}

void TBTNumEingabe::Paint(QPainter& canvas) {
    const TNumEingabe* entry = EntryOf(*this);
    const bool live = StateDisplay && entry;
    // Before the standard box: its state display then finds the text drawn, not changed.
    if (live) ShownText = entry->Edit().text();
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 1));
    canvas.setBrush(Qt::black);
    canvas.drawRect(QRect(QPoint(xc - 36, yc - 30), QPoint(xc + 36, yc + 2)));
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 30));
    canvas.setFont(font);
    canvas.setPen(live ? symbol::kLime : symbol::kSilver);
    // Five characters are shown, the leading blank among them: " 3.14159" appears as a blank and
    // 3.14.
    TextOutAt(canvas, xc - 32, yc - 30, live ? ShownText.left(5) : QStringLiteral("1.234"));
    canvas.restore();
}

void TBTNumEingabe::ShowState(QPainter& canvas) {
    // Compares the edit's text, not value_, so digits being typed can reach the symbol before they
    // are accepted.
    if (const TNumEingabe* e = EntryOf(*this); e && e->Edit().text() != ShownText) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

// ---------------------------------------------------------------- registration

void registerNumEingabeClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TNumEingabe>(QStringLiteral("TNumEingabe"))
                          .OwnedBy<TBTNumEingabe>(QStringLiteral("TBTNumEingabe")));
}
