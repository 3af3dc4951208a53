#pragma once
// What the designer and selection-frame tests share: a test element class the designer can
// create by name, the mouse of support/TestMouse.h, and a fixture with a shown design in edit
// mode.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Sizer.h"
#include "frontpanel/TestElement.h"
#include "platform/IniFile.h"
#include "support/TestMouse.h"

// An element that belongs to a component: scalability, aspect ratio and the property dialog's
// answer are chosen by the test; its run-time state is one key that names the section.
class TDesignTestBox : public TestElement {
    Q_OBJECT

public:
    explicit TDesignTestBox(QWidget* owner = nullptr) : TestElement(0, owner) { resize(40, 30); }

    bool GetBisteHSkalierbar() const override { return HScalable; }
    bool GetBisteVSkalierbar() const override { return VScalable; }
    int ShowProperties() override {
        ++PropertyShowings;
        return PropertiesAnswer;
    }
    void Reset() override { Log->append(QStringLiteral("reset ") + ElementName); }
    void SaveState(IniFile& ini, const QString& prefix) override {
        ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, QStringLiteral("Value"), 1);
        Log->append(QStringLiteral("save ") + ElementName);
    }
    bool LoadState(IniFile&, const QString& prefix, bool) override {
        Log->append(QStringLiteral("load ") + prefix + QLatin1Char('.') + ElementName);
        return LoadAnswer;
    }
    void PanelKeyDown(uint16_t, uint8_t) override { Log->append(QStringLiteral("key ") + ElementName); }
    // The frame dialog plays the user through this when it is set.
    void ShowFrameDialog() override {
        if (FrameDialog) FrameDialog(*this);
    }
    std::function<void(TDesignTestBox&)> FrameDialog;

    bool HScalable = true, VScalable = true;
    int PropertiesAnswer = 0;
    bool LoadAnswer = true;
    // Shared by all boxes of a test, so the order of calls across elements shows.
    static inline QStringList* Log = nullptr;
};

// The page tabs of a panel window: a list of captions; selecting a tab shows its page.
class FakeTabs : public DesignPages {
public:
    explicit FakeTabs(TDesign& d, QStringList captions) : design(d), Captions(std::move(captions)) {}
    int Count() const override { return int(Captions.size()); }
    QString Caption(int page) const override { return Captions[page]; }
    void Append(const QString& caption) override { Captions.append(caption); }
    void Select(int page) override {
        Selected.push_back(page);
        design.SetAktiveFrontplatte(page);
    }
    TDesign& design;
    QStringList Captions;
    std::vector<int> Selected;
};

// A shown 400 x 300 design in edit mode on page 0, grid 1 (no snapping), and the element and
// decor classes registered.
class DesignFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTranslationTable();
        RegisterClasses();
        savedGrid = GridStep;
        savedShowGrid = ShowGrid;
        savedNext = NextElementPos;
        GridStep = 1;
        ShowGrid = false;
        TDesignTestBox::Log = &log;
        // The offscreen platform cannot grab the mouse for real; the widgets' grab still works.
        previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.contains(QLatin1String("does not support grabbing the mouse"))) return;
                previousHandler(type, context, message);
            });
        design = new TDesign;
        design->setGeometry(0, 0, 400, 300);
        design->show();
        design->AskYesNo = [this](const QString& text, const QString& caption) {
            questions.append(caption + QStringLiteral(": ") + text);
            return answerYes;
        };
    }
    void TearDown() override {
        delete design;
        qInstallMessageHandler(previousHandler);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TDesignTestBox::Log = nullptr;
        GridStep = savedGrid;
        ShowGrid = savedShowGrid;
        NextElementPos = savedNext;
    }

    static void RegisterClasses() {
        ElementRegistry& r = ElementClasses();
        if (!r.Knows(QStringLiteral("TDesignTestBox")))
            r.Register<TDesignTestBox>(QStringLiteral("TDesignTestBox"));
    }

    // A test box at (x, y), 40 x 30 unless given.
    TDesignTestBox* Box(int x, int y, int w = 40, int h = 30, const QString& name = {}) {
        auto* e = static_cast<TDesignTestBox*>(design->AddElement(QStringLiteral("TDesignTestBox")));
        e->setGeometry(x, y, w, h);
        e->ElementName = name;
        return e;
    }
    QRect Where(const TFP_Element* e) const { return design->ElementRect(e); }
    std::vector<TFP_Element*> Selected() const {
        std::vector<TFP_Element*> out;
        for (const TSizer* s : design->Selection) out.push_back(s->Element());
        return out;
    }
    // Where a render goes when ZEN_PNG_DIR names a folder; for looking at the pictures.
    static void SavePng(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("ZEN_PNG_DIR");
        if (!dir.isEmpty()) image.save(QDir(dir).filePath(name));
    }

    static inline QtMessageHandler previousHandler = nullptr;
    TDesign* design = nullptr;
    QStringList log;
    QStringList questions;
    bool answerYes = true;
    int savedGrid = 1;
    bool savedShowGrid = false;
    QPoint savedNext;
};
