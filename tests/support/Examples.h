#pragma once
// The example projects of the program folder ("resources/Beispiele"), built by the tests with
// the program's own writer: wires drawn as the editor leaves them, the project bytes, the check
// against the shipped file (ZEN_WRITE_EXAMPLES=1 writes it again), and loading it as the
// editor opens a project.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/ProjectFiles.h"
#include "core/model/Text.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "support/ComponentBench.h"
#include "support/SheetNets.h"

inline QString ExampleFolder() {
    return QDir(QStringLiteral(ZEN_TEST_DATA)).absoluteFilePath(QStringLiteral("../../resources/Beispiele"));
}

// The projects of the whole-program cases that are not shipped (tests/e2e/fixtures).
inline QString E2eFixtureFolder() {
    return QDir(QStringLiteral(ZEN_TEST_DATA)).absoluteFilePath(QStringLiteral("../e2e/fixtures"));
}

inline QPoint At(const TBauteilPin& pin) {
    return {pin.X, pin.Y};
}

// Wires as the editor leaves them: straight horizontal or vertical pieces between corner
// points, each from its left or upper end to the other, each ending where the next begins. The
// editor draws no slanted wire, so a piece between points that differ in both coordinates fails.
inline void Route(TPlatine& sheet, std::initializer_list<QPoint> points) {
    const QPoint* previous = nullptr;
    for (const QPoint& p : points) {
        if (previous) {
            EXPECT_TRUE(previous->x() == p.x() || previous->y() == p.y())
                << "a slanted wire from " << previous->x() << "," << previous->y() << " to " << p.x() << ","
                << p.y();
            const bool forward = previous->x() < p.x() || previous->y() < p.y();
            CircuitBuilder::Wire(sheet, forward ? *previous : p, forward ? p : *previous);
        }
        previous = &p;
    }
}

// Distance of the lines of a wrapped label, in sheet units (its font is 20 units high).
inline constexpr int kLabelLineStep = 30;

// A text label at x, y. A text longer than a label holds is wrapped at its blanks onto further
// labels, one line below the other, so that every word stays whole. Gives the y below the last
// line.
inline int Label(TPlatine& sheet, int x, int y, const char* text) {
    const QStringList words = QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
    QStringList lines;
    for (const QString& word : words) {
        EXPECT_LE(word.size(), TText::kMaxTextLength) << "a word longer than a label: " << word.toStdString();
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= TText::kMaxTextLength)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    for (const QString& line : lines) {
        auto label = MakeObject<TText>();
        label->X = x;
        label->Y = y;
        label->LabelText = line;
        sheet.AppendObject(std::move(label));
        y += kLabelLineStep;
    }
    return y;
}

// The project file of a sheet built by `build`, with an empty front panel.
inline QByteArray ExampleProjectBytes(const std::function<void(TPlatine&)>& build) {
    LanguageScope german(0);
    TPlatine sheet;
    build(sheet);
    // As the editor leaves wires it has drawn, and as opening tidies every sheet: merged,
    // split and with their junction dots, so that opening and saving an example gives the same
    // bytes. Tidying joins no nets the drawing kept apart: no wire runs along or ends on a wire
    // of another net, or runs over a pin it does not end at.
    const sheet_nets::Nets drawn = sheet_nets::NetsOf(sheet);
    std::vector<TPlatine*> sheets;
    sheet_nets::CollectSheets(sheet, sheets);
    for (TPlatine* s : sheets) s->NormalizeReadSheet();
    EXPECT_EQ(sheet_nets::NetsOf(sheet), drawn) << "tidying the drawn wires joined nets";
    ValueWriter w(StreamKind::File);
    WriteProjectHeader(w, false);
    sheet.WriteSheet(w, false);
    // An empty front panel: its design and window record complete the project file. The files
    // keep "Letzte Einstellung merken" off, as they have always held it, although a new project
    // in the editor starts with it on.
    const std::unique_ptr<FrontPanelLink> panel = CreateFrontPanelLink();
    static_cast<PanelLink&>(*panel).Window().Options.AutoSave = false;
    panel->WriteProjectParts(w);
    return w.Data();
}

// The shipped file holds `bytes`; with ZEN_WRITE_EXAMPLES=1 it is written instead.
inline void ExpectShippedExample(const char* file, const QByteArray& bytes, const QString& folder = ExampleFolder()) {
    QFile f(QDir(folder).absoluteFilePath(QString::fromUtf8(file)));
    if (qEnvironmentVariableIntValue("ZEN_WRITE_EXAMPLES") == 1) {
        QDir().mkpath(folder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "run with ZEN_WRITE_EXAMPLES=1 to write it";
    EXPECT_EQ(f.readAll(), bytes);
}

// The shipped file read the way the editor opens a project.
inline void LoadExample(const QString& file, TPlatine& sheet, const QString& folder = ExampleFolder()) {
    QFile f(QDir(folder).absoluteFilePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray data = f.readAll();
    ValueReader header(data, StreamKind::File, kFormatVersion);
    const uint8_t version = ReadProjectHeader(header, false);
    ASSERT_EQ(version, 42);
    ValueReader reader(data, StreamKind::File, version);
    reader.Seek(header.Position());
    sheet.Registry = &ProgramRegistry();
    sheet.ReadSheet(reader);
    CreateFrontPanelLink()->ReadProjectParts(reader);  // the (empty) front panel
    EXPECT_TRUE(reader.AtEnd());
    sheet.NormalizeReadSheet();
    // Opening tells of a wire the editor would not draw, which stops a run started with the file.
    EXPECT_EQ(sheet.SlantedWireCount(), 0) << file.toStdString() << " holds slanted wires";
}

template <class T>
std::vector<T*> All(const TPlatine& sheet) {
    std::vector<T*> found;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<T*>(o.get())) found.push_back(c);
    return found;
}
