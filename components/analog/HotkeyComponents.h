#pragma once
// Components that join the circuit to the front panel's keyboard shortcuts. The receive
// component is high while its key combination is held on the panel window in run mode; the
// send component presses its combination on the panel window when its input falls and
// releases it when the input rises, so the key reaches the elements and every receiver.
#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "frontpanel/Hotkey.h"

class TBTHotkeyBase : public TGrundBT {
public:
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    THotkey Hotkey;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTHotkey_Empfangen : public TBTHotkeyBase {
public:
    TBTHotkey_Empfangen();
    ~TBTHotkey_Empfangen() override;
    const char* ClassName() const override { return "TBTHotkey_Empfangen"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    PinCountRange InputCountRange() const override { return {0, 0}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
    // Neither the output nor the hotkey's pressed mark is reset at start or stop: a key still
    // held when a run stops fires no new press until it has come up in a later run.
};

class TBTHotkey_Senden : public TBTHotkeyBase {
public:
    TBTHotkey_Senden();
    const char* ClassName() const override { return "TBTHotkey_Senden"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }
    // A falling "|SND" presses the key on the panel window, a rising one releases it; the
    // receivers change within this step.
    void Calculate() override;

    // Never reset: an open input gives one rising edge in the first step after creation.
    EdgeMemory Previous;
};

class ClassRegistry;
void registerHotkeyClasses(ClassRegistry& registry);
