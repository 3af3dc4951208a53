#pragma once
// The numeric input of the panel and its sheet component: the operator types a number and
// accepts it with Return, with the accept button or by leaving the field. Every accepted entry
// fires OnSetWert; the component, which hooks it at the start, writes its output inside that
// handler, between two steps, so the value is on the pin before the next step runs.
#include <QString>
#include <functional>
#include <memory>

#include "core/model/GrundBT.h"
#include "frontpanel/EntryField.h"

class ElementRegistry;

class TNumEingabe : public TEntryElement {
    Q_OBJECT

public:
    explicit TNumEingabe(QWidget* owner = nullptr);

    enum Action { actNone, actZero, actReset };

    double DefaultValue = 0.0;
    double Value() const { return value_; }
    bool FreshEntry() const { return fresh_; }

    // A blank and the value with 8 significant digits.
    static QString ValueText(double v);
    // Reads the edit, shows the value read, fires OnSetWert, gives the edit its normal look.
    void Apply() override;
    void HotkeyPress(int action) override;

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    // The first key after an applied entry empties the field.
    void KeyTyped() override;

private:
    void Show(double v);

    double value_ = 0.0;
    bool fresh_ = true;
};

// The numeric input component: its one output "A" carries each accepted entry at once.
class TBTNumEingabe : public TBTFront {
public:
    TBTNumEingabe();
    const char* ClassName() const override { return "TBTNumEingabe"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    // Hooks the element and applies it, so the output carries the shown value from the first
    // step on. The hook stays after the stop.
    void SimStart() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    QString ShownText;

private:
    // Expires with the component, so that a hook left on an element that outlives it does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerNumEingabeClasses(ElementRegistry& registry);
