#pragma once
// Example projects with a front panel: built in a main window with the real panel, their
// elements placed and dressed, saved by the program and checked against the shipped file, and
// opened again from a copy so that a run writes its side file beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <stdexcept>

#include "core/app/AppFixture.h"
#include "core/app/EditorSettings.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "support/Examples.h"

// Gives the panel window of an example its title, and places it below the editor's default
// window area, in line with its sheet, so that it covers neither the menu bar nor the toolbar
// and fits a 1280 x 1024 screen as it is (a window moved onto the screen would be saved back
// elsewhere). With `autoSave` the elements are where they were left when the example is opened
// again.
inline void NamePanelWindow(MainWindow& w, const QString& title, QSize size, bool autoSave) {
    TFrontplatte& window = static_cast<PanelLink&>(w.FrontPanel()).Window();
    window.Title = title;
    window.MainDesign()->ElementName = title;
    window.setWindowTitle(title);
    window.setGeometry(QRect(QPoint(185, kMainWindowDesignBounds.bottom() + 11), size));
    window.Options.AutoSave = autoSave;
}

template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.empty()) throw std::runtime_error("component missing");
    return *found.front();
}

template <class E>
E& ElementOf(TIOBauteil& component) {
    auto* e = qobject_cast<E*>(component.FrontElement);
    if (!e) throw std::runtime_error("element missing");
    return *e;
}

inline void PanelLabel(TDesign& design, const QRect& where, const char* text) {
    auto* label = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
    label->LabelString = QString::fromUtf8(text);
    label->setGeometry(where);
}

// A wire from an output to an input: straight when they are level, else with its vertical
// piece at `cornerX`.
inline void Connect(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
    const QPoint a = At(from), b = At(to);
    if (a.y() == b.y())
        Route(sheet, {a, b});
    else
        Route(sheet, {a, QPoint(cornerX, a.y()), QPoint(cornerX, b.y()), b});
}

class PanelExampleFixture : public AppTest {
protected:
    MainWindow& StartWithPanel() {
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        return Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    }

    // Opens a copy of the shipped example `file`: stopping writes the side file beside the
    // project, and the shipped file must stay as it is.
    void OpenShippedCopy(MainWindow& w, const char* file) {
        const QString copy = Path(QString::fromUtf8(file));
        ASSERT_TRUE(QFile::copy(QDir(ExampleFolder()).absoluteFilePath(QString::fromUtf8(file)), copy));
        ASSERT_TRUE(w.OpenProject(copy));
    }

    // Builds the example `file` in a main window with the real front panel, dresses its panel,
    // saves it and checks the bytes against the shipped file.
    void ExpectShippedAsGenerated(const char* file, const std::function<void(TPlatine&)>& build,
                                  const std::function<void(MainWindow&)>& dress) {
        LanguageScope german(0);
        MainWindow& w = StartWithPanel();
        TPlatine part;
        build(part);
        ValueWriter sheetPart(StreamKind::Memory);
        part.WriteSheet(sheetPart, false);
        ValueReader reader(sheetPart.Data(), StreamKind::Memory, kFormatVersion);
        w.MainSheet().ReadSheet(reader);
        w.MainSheet().NormalizeAllWires();
        dress(w);
        const QString written = Path(QStringLiteral("example.prj"));
        ASSERT_TRUE(w.SaveProject(written, true));
        QFile fresh(written);
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
        ExpectShippedExample(file, fresh.readAll());
    }
};
