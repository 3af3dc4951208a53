#pragma once
// Example projects with a front panel, built in a main window with the real panel: the sheet
// from a builder, the panel dressed by the test, saved by the program and checked against the
// shipped file; then opened and saved again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <stdexcept>

#include "app/AppFixture.h"
#include "app/EditorSettings.h"
#include "app/RunProbe.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "platform/Clock.h"
#include "support/Examples.h"
#include "support/SheetNets.h"

// The front-panel element of `component`, of class E.
template <class E>
E& ElementOf(TIOBauteil& component) {
    auto* e = qobject_cast<E*>(component.FrontElement);
    if (!e) throw std::runtime_error("element missing");
    return *e;
}

// Gives the panel window its title and places it below the editor's default window area, in
// line with its sheet, clear of the menu bar and the toolbar on a 1280 x 1024 screen.
inline void PlacePanelWindow(MainWindow& w, const QString& title, QSize size) {
    TFrontplatte& window = static_cast<PanelLink&>(w.FrontPanel()).Window();
    window.Title = title;
    window.MainDesign()->ElementName = title;
    window.setWindowTitle(title);
    window.setGeometry(QRect(QPoint(185, kMainWindowDesignBounds.bottom() + 11), size));
}

// While it lives, time goes by the steps of `sheet`, a millisecond each, however busy the
// machine: a circuit runs with the steps an idle machine takes, and a sine or a second-order
// lag is integrated as finely.
class StepTime {
public:
    explicit StepTime(TPlatine& sheet) {
        SetCurrentClock(&clock_);
        AddRunProbe(sheet).InStep = [this] { clock_.AdvanceMs(1); };
    }
    ~StepTime() { SetCurrentClock(nullptr); }
    StepTime(const StepTime&) = delete;
    StepTime& operator=(const StepTime&) = delete;

private:
    FakeClock clock_;
};

class PanelExampleTest : public AppTest {
protected:
    MainWindow& StartWithPanel() {
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        return Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    }

    // The project the program saves after `build` filled its sheet and `dress` its panel, in
    // `written`; checked against the file `file` of `folder` (the shipped examples by default).
    QByteArray ExpectShippedAsGenerated(MainWindow& w, const char* file,
                                        const std::function<void(TPlatine&)>& build,
                                        const std::function<void(MainWindow&)>& dress,
                                        const QString& written, const QString& folder = ExampleFolder()) {
        TPlatine part;
        build(part);
        ValueWriter sheetPart(StreamKind::Memory);
        part.WriteSheet(sheetPart, false);
        ValueReader reader(sheetPart.Data(), StreamKind::Memory, kFormatVersion);
        w.MainSheet().ReadSheet(reader);
        // Tidied as opening tidies it, which joins no nets the drawing kept apart.
        w.MainSheet().NormalizeReadSheet();
        EXPECT_EQ(sheet_nets::NetsOf(w.MainSheet()), sheet_nets::NetsOf(part))
            << "tidying the drawn wires joined nets";
        // Opening tells of a wire the editor would not draw, which stops a run started with the file.
        EXPECT_EQ(w.MainSheet().SlantedWireCount(), 0) << "the file holds slanted wires";
        // "Letzte Einstellung merken" stays off, as the files have always held it, unless `dress`
        // turns it on; a new project in the editor starts with it on.
        static_cast<PanelLink&>(w.FrontPanel()).Window().Options.AutoSave = false;
        dress(w);
        // A save or read that failed compares nothing: written out for a new shipped file, the
        // empty bytes would replace it.
        QFile fresh(written);
        if (!w.SaveProject(written, true) || !fresh.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "the example was not saved: " << written.toStdString();
            return {};
        }
        const QByteArray bytes = fresh.readAll();
        ExpectShippedExample(file, bytes, folder);
        return bytes;
    }

    // `written` opened and saved again gives `bytes`. Without a window system the panel window
    // does not go back where the file put it: its left, top, width and height (raw 16-bit each,
    // just before the title) are left out.
    void ExpectSavesBackUnchanged(MainWindow& w, const QString& written, const QByteArray& bytes,
                                  const QString& title) {
        ASSERT_TRUE(w.OpenProject(written));
        const QString again = Path(QStringLiteral("again.prj"));
        ASSERT_TRUE(w.SaveProject(again, true));
        QFile second(again);
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        QByteArray saved = second.readAll();
        ASSERT_EQ(saved.size(), bytes.size());
        const QByteArray latin = title.toLatin1();
        const qsizetype at = bytes.lastIndexOf(char(latin.size()) + latin);
        ASSERT_GT(at, 8);
        saved.replace(at - 8, 8, bytes.mid(at - 8, 8));
        for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
    }

    // A copy of the shipped example `file` in the test's folder, opened.
    void OpenShippedCopy(MainWindow& w, const char* file) {
        const QString copy = Path(QString::fromUtf8(file));
        ASSERT_TRUE(QFile::copy(QDir(ExampleFolder()).absoluteFilePath(QString::fromUtf8(file)), copy));
        ASSERT_TRUE(w.OpenProject(copy));
    }
};
