#pragma once
// A minimal element for the base-class tests: a chosen number of hotkeys that count their
// presses and releases, an optional aspect ratio, and a property dialog that counts showings.
#include <QStringList>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "frontpanel/Hotkey.h"

class TestElement : public TFP_Element {
public:
    explicit TestElement(int hotkeys = 0, QWidget* owner = nullptr) : TFP_Element(owner) {
        CreateHotkeys(
            hotkeys, [this](THotkey& h) { Events.push_back(EventOf(h, 'P')); },
            [this](THotkey& h) { Events.push_back(EventOf(h, 'R')); });
        HotkeyActions =
            std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= INC")});
    }

    int ShowProperties() override {
        ++PropertyShowings;
        return 0;
    }
    Extended GetAspectRatio() const override { return Ratio; }

    THotkey& Hotkey(int i) { return *HotkeyList[size_t(i)]; }
    // "P3": hotkey 3 pressed, "R3": released.
    QString EventOf(THotkey& h, char kind) const {
        for (size_t i = 0; i < HotkeyList.size(); ++i)
            if (HotkeyList[i].get() == &h) return QString(QLatin1Char(kind)) + QString::number(i);
        return QStringLiteral("?");
    }

    QStringList Events;
    int PropertyShowings = 0;
    Extended Ratio = 0;
};
