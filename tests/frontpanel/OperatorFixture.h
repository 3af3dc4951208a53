#pragma once
// What the tests of the operator elements share: German texts and a scripted property dialog,
// and the mouse wheel turned over an element.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    void TearDown() override { SetSharedPropertyDialog(nullptr); }

    // One notch over `w` (120 up, -120 down); answers whether the element took the event.
    static bool Wheel(QWidget& w, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent e(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &e);
        return e.isAccepted();
    }

    ScriptedHost host;
};
