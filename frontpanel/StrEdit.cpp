/*
 * Keeps two copies of the operator's text: the line in the edit field and the accepted value text,
 * which is what the state file stores. Typing changes the field alone; an apply copies the field
 * to the value and fires the event. A hotkey, a reset and a state load go the other way first,
 * writing both copies and firing, then run the same apply. The element's own stream holds the
 * default text, not the value.
 */
#include "frontpanel/StrEdit.h"

#include <QLineEdit>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "platform/IniFile.h"

namespace {

const QString kValueKey = QStringLiteral("Value");

}  // namespace

TFP_Str_Edit::TFP_Str_Edit(QWidget* owner)
    : TEntryElement(owner, tr3("Texteingabe", "Text input", "Entrée texte"),
                    {QStringLiteral(" ---"), QStringLiteral("= CLR"), QStringLiteral("= RST")}) {
    NormalLook();
    resize(160, 21);
}

// Sets both copies without firing, so the callers fire themselves once value and field agree.
void TFP_Str_Edit::Show(const QString& text) {
    valueText_ = text;
    edit_->setText(text);
}

void TFP_Str_Edit::Apply() {
    // Taken as typed: no trimming, no conversion.
    valueText_ = edit_->text();
    Fire();
    NormalLook();
    update();
}

// Each action ends in Show, so text typed but not yet accepted is overwritten. An action that is
// neither clear nor reset brings back the last accepted text.
void TFP_Str_Edit::HotkeyPress(int action) {
    if (action == actClear) valueText_.clear();
    if (action == actReset) valueText_ = DefaultText;
    Show(valueText_);
    Fire();
    Apply();
}

void TFP_Str_Edit::Reset() {
    Show(DefaultText);
    Fire();
    Apply();
}

void TFP_Str_Edit::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteSize(w);
    w.WriteString(DefaultText);
    WriteColours(w);
}

void TFP_Str_Edit::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    // The reads follow the order of SaveToStream: base data, size, default text, colours. A field
    // added to one must be added at the same place in the other.
    const QSize size = ReadSize(r);
    DefaultText = r.ReadString();
    ReadColours(r);
    resize(size);
    // The value itself is set by the reset or the state restore at the start.
    edit_->setText(DefaultText);
    NormalLook();
    update();
}

int TFP_Str_Edit::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18180;
    page.AddColor(Translate(QStringLiteral("Farbe")), TextColour);
    // The background colour is offered just when the element paints one of its own.
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Vorgabe")), DefaultText, 0, 190);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    // Changed colours reach the edit at the next apply, reset or load.
    return SharedPropertyDialog().ShowModal(page);
}

void TFP_Str_Edit::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteString(prefix + QLatin1Char('.') + ElementName, kValueKey, valueText_);
}

// With testOnly the result tells whether the key exists and the stored text is not read. Without
// it the result is true even for a missing key.
bool TFP_Str_Edit::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    bool result = true;
    if (testOnly) {
        result = ini.ValueExists(section, kValueKey);
    } else {
        // A missing key gives an empty text, not the default.
        Show(ini.ReadString(section, kValueKey, QString()));
        Fire();
    }
    Apply();
    return result;
}

void registerStrEditClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TFP_Str_Edit>(QStringLiteral("TFP_Str_Edit")));
}
