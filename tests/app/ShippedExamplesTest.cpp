// The example projects the program folder ships, opened as the editor opens them: every wire is
// horizontal or vertical, as the editor draws it, and no label lies on a component, a wire or
// another label.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "AppFixture.h"
#include "core/model/Bauteil.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "frontpanel/PanelLink.h"

namespace {

QString ShippedExampleFolder() {
    return QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA "/../../resources/Beispiele"));
}

// The sheet and the inner sheets of its macros, nested ones too.
void CollectSheets(TPlatine& sheet, std::vector<TPlatine*>& all) {
    all.push_back(&sheet);
    for (const auto& o : sheet.Objects())
        if (auto* macro = dynamic_cast<TMakro*>(o.get()))
            if (TPlatine* inner = macro->InnerSheet()) CollectSheets(*inner, all);
}

// Corner-valued rectangles that share some area.
bool Overlap(const QRect& a, const QRect& b) {
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right()) &&
           std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 .. %3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.right())
        .arg(r.bottom())
        .toStdString();
}

}  // namespace

TEST_F(AppTest, ShippedExamplesHaveStraightWiresAndLabelsClearOfTheParts) {
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    const QDir shipped(ShippedExampleFolder());
    const QStringList files = shipped.entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name);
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
