// The example projects the program folder ships, opened as the editor opens them: every wire is
// horizontal or vertical, as the editor draws it, every pin lies on the grid where a wire can
// reach it, no label lies on a component, a wire or another label, and the nets they have once
// opened are the nets they keep through later edits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "AppFixture.h"
#include "core/model/Bauteil.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/stream/ValueStream.h"
#include "support/PanelExamples.h"
#include "support/SheetNets.h"

namespace {

QString ShippedExampleFolder() {
    return QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA "/../../resources/Beispiele"));
}

using sheet_nets::CollectSheets;
using sheet_nets::ComponentsOf;
using sheet_nets::Nets;
using sheet_nets::NetsOf;
using sheet_nets::PinNames;

// Corner-valued rectangles that share some area.
bool Overlap(const QRect& a, const QRect& b) {
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right()) &&
           std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

// `nets` without the pins of `gone`.
Nets Without(const Nets& nets, const PinNames& names, const TIOBauteil& gone) {
    std::set<std::string> left;
    for (const auto* pins : {&gone.Inputs, &gone.Outputs})
        for (const TBauteilPin& pin : *pins) left.insert(names.at(&pin));
    Nets out;
    for (const auto& net : nets) {
        std::set<std::string> rest;
        std::set_difference(net.begin(), net.end(), left.begin(), left.end(),
                            std::inserter(rest, rest.end()));
        if (!rest.empty()) out.insert(std::move(rest));
    }
    return out;
}

// The wires of every sheet, ends and dots, in object order.
using WireRow = std::tuple<int, int, int, int, bool, bool>;
std::vector<WireRow> WireRows(TPlatine& top) {
    std::vector<TPlatine*> sheets;
    CollectSheets(top, sheets);
    std::vector<WireRow> rows;
    for (TPlatine* sheet : sheets)
        for (const auto& o : sheet->Objects())
            if (auto* s = dynamic_cast<const TSegment*>(o.get()); s && !s->IsStub())
                rows.emplace_back(s->StartPoint.x(), s->StartPoint.y(), s->EndPoint.x(), s->EndPoint.y(),
                                  s->StartDot, s->EndDot);
    return rows;
}

template <class T>
std::vector<T> Sorted(std::vector<T> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The wire records of a project file, of every sheet, read where their class name stands: the
// record's version, the ends and the dots.
std::vector<WireRow> StoredWires(const QByteArray& file) {
    const QByteArray name = QByteArray("\x06\x08") + "TSegment";
    std::vector<WireRow> rows;
    for (qsizetype at = file.indexOf(name); at >= 0; at = file.indexOf(name, at + 1)) {
        ValueReader r(file, StreamKind::File, kFormatVersion);
        r.Seek(at + name.size());
        r.ReadInteger();
        const int sx = r.ReadInteger(), sy = r.ReadInteger(), ex = r.ReadInteger(), ey = r.ReadInteger();
        const bool startDot = r.ReadBoolean();
        rows.emplace_back(sx, sy, ex, ey, startDot, r.ReadBoolean());
    }
    return Sorted(std::move(rows));
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 .. %3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.right())
        .arg(r.bottom())
        .toStdString();
}

// The editor with its front panel, and the shipped examples' names.
class ShippedExamplesTest : public PanelExampleTest {
protected:
    const QDir shipped{ShippedExampleFolder()};
    const QStringList files = shipped.entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name);
};

}  // namespace

TEST_F(ShippedExamplesTest, StraightWiresPinsOnTheGridAndLabelsClearOfTheParts) {
    MainWindow& w = StartWithPanel();
    ASSERT_GE(files.size(), 30) << shipped.path().toStdString();
    QImage canvas(8, 8, QImage::Format_RGB32);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = Path(file);
        ASSERT_TRUE(QFile::copy(shipped.filePath(file), copy));
        ASSERT_TRUE(w.OpenProject(copy));
        std::vector<TPlatine*> sheets;
        CollectSheets(w.MainSheet(), sheets);
        for (TPlatine* sheet : sheets) {
            SCOPED_TRACE(sheet->SheetName.toStdString());
            std::vector<TText*> labels;
            std::vector<TBauteil*> parts;
            for (const auto& o : sheet->Objects()) {
                if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) {
                    EXPECT_TRUE(s->StartPoint.x() == s->EndPoint.x() || s->StartPoint.y() == s->EndPoint.y())
                        << "a slanted wire from " << s->StartPoint.x() << "," << s->StartPoint.y() << " to "
                        << s->EndPoint.x() << "," << s->EndPoint.y();
                    parts.push_back(s);
                } else if (auto* label = dynamic_cast<TText*>(o.get())) {
                    // A label's extent follows its text as it is painted.
                    QPainter painter(&canvas);
                    label->Paint(painter);
                    labels.push_back(label);
                } else if (auto* part = dynamic_cast<TIOBauteil*>(o.get())) {
                    parts.push_back(part);
                    // The editor snaps a wire's ends to the grid: a pin off it cannot be wired.
                    for (const auto* pins : {&part->Inputs, &part->Outputs})
                        for (const TBauteilPin& pin : *pins)
                            EXPECT_TRUE(pin.X % sheet->SheetGrid == 0 && pin.Y % sheet->SheetGrid == 0)
                                << part->ClassName() << " at " << part->X << "," << part->Y << ": pin "
                                << pin.Name().toStdString() << " at " << pin.X << "," << pin.Y;
                }
            }
            for (size_t i = 0; i < labels.size(); ++i) {
                const QRect b = labels[i]->GetBounds();
                const std::string text = labels[i]->LabelText.str().toStdString();
                for (const TBauteil* part : parts)
                    EXPECT_FALSE(Overlap(b, part->GetBounds()))
                        << "\"" << text << "\" at " << Text(b) << " lies on " << part->ClassName() << " at "
                        << Text(part->GetBounds());
                for (size_t k = i + 1; k < labels.size(); ++k)
                    EXPECT_FALSE(Overlap(b, labels[k]->GetBounds()))
                        << "\"" << text << "\" at " << Text(b) << " lies on \""
                        << labels[k]->LabelText.str().toStdString() << "\"";
            }
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// What a project's wiring means is settled when it is opened: tidying it again, or deleting a
// component elsewhere, leaves every other pin on the net it had.
TEST_F(ShippedExamplesTest, NetsKeptThroughTidyingAndDeletingAComponent) {
    MainWindow& w = StartWithPanel();
    ASSERT_GE(files.size(), 30) << shipped.path().toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = Path(file);
        ASSERT_TRUE(QFile::copy(shipped.filePath(file), copy));
        ASSERT_TRUE(w.OpenProject(copy));
        const PinNames names = sheet_nets::NamePins(w.MainSheet());
        const Nets opened = NetsOf(w.MainSheet(), names);
        const auto wires = WireRows(w.MainSheet());
        // The file holds its wires as opening leaves them: tidying changed none, so the nets its
        // stored wires meant are the nets it has.
        QFile stored(copy);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(StoredWires(stored.readAll()), Sorted(wires)) << "opening changed the wiring";

        std::vector<TPlatine*> sheets;
        CollectSheets(w.MainSheet(), sheets);
        for (TPlatine* sheet : sheets) sheet->NormalizeAllWires();
        EXPECT_EQ(NetsOf(w.MainSheet(), names), opened) << "tidied again";
        EXPECT_EQ(WireRows(w.MainSheet()), wires) << "tidied again";

        // Every component of the main sheet deleted in turn, in the project as opened; a macro
        // block takes the nets that run through it with it.
        const size_t count = ComponentsOf(w.MainSheet()).size();
        for (size_t k = 0; k < count; ++k) {
            ASSERT_TRUE(w.OpenProject(copy));
            const PinNames before = sheet_nets::NamePins(w.MainSheet());
            TIOBauteil* gone = ComponentsOf(w.MainSheet()).at(k);
            if (dynamic_cast<TMakro*>(gone) || dynamic_cast<TBTPin*>(gone)) continue;
            SCOPED_TRACE(testing::Message() << "deleting " << gone->ClassName() << " #" << k);
            const Nets expected = Without(opened, before, *gone);
            w.MainSheet().SelectAll(false);
            w.MainSheet().SelectObject(gone, true);
            w.MainSheet().DeleteSelected();
            EXPECT_EQ(NetsOf(w.MainSheet(), before), expected) << "after deleting it";
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
