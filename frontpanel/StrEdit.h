#pragma once
// The text input of the panel: the operator types a line of text and accepts it with Return,
// with the accept button or by leaving the field. Each accepted entry becomes the value text and
// fires OnSetWert; the string input component hooks that event at the start and writes the text
// to its output inside the handler, so the text is on the pin before the next step runs.
#include <QString>

#include "frontpanel/EntryField.h"

class ElementRegistry;

class TFP_Str_Edit : public TEntryElement {
    Q_OBJECT

public:
    explicit TFP_Str_Edit(QWidget* owner = nullptr);

    enum Action { actNone, actClear, actReset };

    // OnSetWert (of the base) is fired each time a text is applied, twice for a hotkey, a reset
    // or a state load: once when the value is shown, once by the apply that follows. The
    // component reads ValueText() inside its handler.
    // "Vorgabe": the text of a reset and of "= RST".
    QString DefaultText;
    const QString& ValueText() const { return valueText_; }

    // The edit's text as it stands becomes the value text; fires OnSetWert; the edit gets its
    // normal look.
    void Apply() override;
    void HotkeyPress(int action) override;

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

private:
    void Show(const QString& text);

    QString valueText_;
};

// The element kind alone: the string input component that owns it lives in the string library.
void registerStrEditClasses(ElementRegistry& registry);
