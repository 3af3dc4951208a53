/*
 * Turns key events into a circuit level and circuit edges into key events. Both components keep
 * one THotkey in their common base, which also edits and stores it. The receiver is driven by
 * callbacks, while the sender acts in Calculate and calls the panel's key handlers directly.
 * HotkeyReceivers holds plain pointers, so a receiver is in that list from its constructor to its
 * destructor.
 */
#include "components/analog/HotkeyComponents.h"

#include <algorithm>

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Frontplatte.h"

// ---------------------------------------------------------------- common

void TBTHotkeyBase::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 30, m.y() - 34, 40, QStringLiteral("Key"));
}

int TBTHotkeyBase::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddHotkey(Translate(QStringLiteral("Hotkey")), Hotkey, nullptr);
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

void TBTHotkeyBase::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    Hotkey.WriteToStream(writer);
}

// Reads in the order in which SaveToStream writes, the base data first; swapping either side alone
// would misread the stream.
void TBTHotkeyBase::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Hotkey.ReadFromStream(reader, reader.Version());
}

// ---------------------------------------------------------------- receive

TBTHotkey_Empfangen::TBTHotkey_Empfangen() {
    SetInputCount(0);
    SetOutputCount(1);
    DesignatorPrefix = "HKR";
    HelpContext = 18865;
    HasProperties = true;
    // The callbacks capture this and the list below keeps the member's address, so the object has
    // to stay where it was created.
    Hotkey.OnPress = [this](THotkey&) { SetOutputBit(0, true); };
    Hotkey.OnRelease = [this](THotkey&) { SetOutputBit(0, false); };
    HotkeyReceivers.push_back(&Hotkey);
}

// This body runs before the base destroys Hotkey, so the list is left with no pointer to a dead
// member.
TBTHotkey_Empfangen::~TBTHotkey_Empfangen() {
    HotkeyReceivers.erase(std::remove(HotkeyReceivers.begin(), HotkeyReceivers.end(), &Hotkey),
                          HotkeyReceivers.end());
}

QString TBTHotkey_Empfangen::GetDefaultCaption() const {
    return tr3("Hotkey empfangen", "Receive Hotkey", "Réception\rtouche raccourci");
}

void TBTHotkey_Empfangen::NameOutputs() {
    Outputs[0].SetName(QString());
}

// ---------------------------------------------------------------- send

TBTHotkey_Senden::TBTHotkey_Senden() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "HKS";
    HelpContext = 18868;
    HasProperties = true;
}

QString TBTHotkey_Senden::GetDefaultCaption() const {
    return tr3("Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci");
}

void TBTHotkey_Senden::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|SND"));
}

// The edge is noted before the panel is looked up, so a change that comes while there is no panel
// is used up and not sent later.
void TBTHotkey_Senden::Calculate() {
    const bool level = GetInputBit(0);
    if (!Previous.Changed(level)) return;
    TFrontplatte* panel = FrontplatteWindow();
    if (!panel) return;
    if (level)
        panel->FormKeyUp(Hotkey.KeyCode, Hotkey.ShiftBits);
    else
        panel->FormKeyDown(Hotkey.KeyCode, Hotkey.ShiftBits);
}

void registerHotkeyClasses(ClassRegistry& registry) {
    registry.Register<TBTHotkey_Empfangen>(QStringLiteral("TBTHotkey_Empfangen"));
    registry.Register<TBTHotkey_Senden>(QStringLiteral("TBTHotkey_Senden"));
}
