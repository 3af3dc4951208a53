// The slide projector: which picture the input selects (open, fractions, beyond the tray, below
// zero, not a number), what is loaded again, the width from the picture's aspect ratio, files
// that are missing or do not decode, the record byte for byte, and the tray dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/PageFixture.h"
#include "frontpanel/Projektor.h"
#include "frontpanel/RecordBytes.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

// A project folder with slides "s1.png" ... whose widths tell them apart: slide k is
// (100 + 10 k) x 100 pixels.
class ProjektorTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The project folder is global, so the old one is kept here and put back in TearDown.
        savedProject = ProjectFolder;
        ProjectFolder = dir.path() + QLatin1Char('/');
    }
    void TearDown() override {
        // The runner is shared by all dialogs and holds a lambda with references to locals of the
        // test, so it must not outlive the test.
        TProjektor_Dlg::SetModalRunner({});
        ProjectFolder = savedProject;
        PageFixture::TearDown();
    }
    // Writes slides 1 to n and returns their names in tray order. Slide k stands at list index k -
    // 1, while the projector counts pictures from 1 and uses 0 for none.
    QStringList Slides(int n) {
        QStringList names;
        for (int k = 1; k <= n; ++k) {
            const QString name = QStringLiteral("s%1.png").arg(k);
            QImage picture(100 + 10 * k, 100, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            EXPECT_TRUE(picture.save(dir.filePath(name)));
            names << name;
        }
        return names;
    }
    // Width 96 high of slide k.
    static int WidthOf(int k) { return int(std::nearbyint((100.0 + 10 * k) / 100.0 * 96)); }

    QTemporaryDir dir;
    QString savedProject;
};

}  // namespace

TEST_F(ProjektorTest, InputSelectsThePictureAndAValueUsedAlreadyLoadsNothing) {
    ComponentBench bench(QStringLiteral("TBTProjektor"));
    EXPECT_EQ(bench.C().Inputs.size(), 1u);
    EXPECT_EQ(bench.C().Inputs[0].Name(), QString());
    EXPECT_TRUE(bench.C().Outputs.empty());
    EXPECT_EQ(bench.C().DesignatorPrefix.str(), QStringLiteral("PJ"));
    std::unique_ptr<TFP_Element> e(ElementClasses().Create(bench.C().FrontClassName.str(), nullptr));
    auto* projector = qobject_cast<TProjektor*>(e.get());
    ASSERT_NE(projector, nullptr);
    bench.C().SetFrontElement(projector);
    projector->PictureFiles = Slides(6);
    projector->resize(128, 96);

    const Extended nan = std::numeric_limits<double>::quiet_NaN();
    // The steps run in order on one projector. The fraction is cut off (2.9 shows picture 2),
    // values beyond the tray show its last picture, and zero, negative values and NaN show none.
    // An open input counts as 5. The last column says whether a file is read: 2.2 after 2.9 and
    // 1000 after 5000 select the picture already there, so nothing is loaded.
    const struct {
        bool open;
        Extended input;
        int index;
        bool loads;
    } steps[] = {
        {true, 0, 5, true},     {false, 2.9L, 2, true},  {false, 2.2L, 2, false}, {false, 2.7L, 2, false},
        {false, 5000, 6, true}, {false, 1000, 6, false}, {false, 0, 0, false},    {false, -3, 0, false},
        {false, 1, 1, true},    {false, nan, 0, false},
    };
    bench.Start();
    EXPECT_EQ(projector->PictureIndex(), 0);
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.open ? "open" : "") << double(s.input));
        if (s.open)
            bench.Level(0, ComponentBench::Open);
        else
            bench.Set(0, s.input);
        // The counter runs on over all steps, so only the difference across this one step is
        // compared.
        const int loads = projector->Loads();
        bench.Step();
        EXPECT_EQ(projector->PictureIndex(), s.index);
        // The projector is never shown here, so isVisible would be false throughout. isVisibleTo
        // tells whether the image itself is hidden.
        EXPECT_EQ(projector->Image().isVisibleTo(projector), s.index > 0);
        if (s.index > 0) {
            EXPECT_EQ(projector->width(), WidthOf(s.index));
        }
        EXPECT_EQ(projector->Loads() - loads, s.loads ? 1 : 0);
    }
    EXPECT_EQ(projector->height(), 96) << "the height stays";

    // A start puts the projector out and forgets the value used last.
    bench.Set(0, 3);
    bench.Step();
    bench.Start();
    EXPECT_EQ(projector->PictureIndex(), 0);
    // The input is still 3. Had the start kept the value used last, this step would find nothing
    // new and the picture would stay out.
    bench.Step();
    EXPECT_EQ(projector->PictureIndex(), 3);

    // A shorter tray: an open input shows its last picture.
    projector->PictureFiles = projector->PictureFiles.mid(0, 3);
    bench.Level(0, ComponentBench::Open);
    bench.Start();
    bench.Step();
    EXPECT_EQ(projector->PictureIndex(), 3);
}

TEST_F(ProjektorTest, WidthFollowsTheAspectRatioAndUnreadableFilesHideThePicture) {
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(dir.filePath(QStringLiteral("wide.bmp"))));
    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The content begins like a JPEG file, so the fault only appears when it is decoded. The
    // length of 24 includes the closing zero byte of the literal.
    broken.write(QByteArray("\xFF\xD8\xFF\xE0 this is no picture", 24));
    broken.close();
    TProjektor p;
    // Stored with a Windows folder: looked for by its file part.
    p.PictureFiles = {QStringLiteral("C:\\Dias\\WIDE.BMP"), QStringLiteral("broken.jpg"),
                      QStringLiteral("gone.gif")};
    // Starts with a width that fits none of the pictures. The 400 x 200 picture at a height of 96
    // then gives 192.
    p.resize(50, 96);
    p.SetPictureIndex(1);
    EXPECT_EQ(p.width(), 192);
    EXPECT_TRUE(p.Image().isVisibleTo(&p));
    EXPECT_EQ(p.Image().geometry(), QRect(0, 0, 192, 96)) << "the image fills the inner area";
    // Picture 2 does not decode and picture 3 does not exist. Both become the current index
    // without an exception, but show no image and leave the width of picture 1.
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        EXPECT_NO_THROW(p.SetPictureIndex(n));
        EXPECT_EQ(p.PictureIndex(), n);
        EXPECT_FALSE(p.Image().isVisibleTo(&p));
        EXPECT_EQ(p.width(), 192) << "the width stays";
    }
}

TEST_F(ProjektorTest, RecordHoldsTheCountLessOneAndTheNamesAsStored) {
    TProjektor a;
    a.resize(150, 100);
    a.PictureFiles = {QStringLiteral("a.bmp"), QStringLiteral("b.jpg"), QStringLiteral("c.gif")};
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // A name is stored as the tag 0x06, one byte with its length, and the characters.
    auto str = [](const char* s) { return Bytes({0x06, int(qstrlen(s))}) + QByteArray(s); };
    // The width 150 is above 127 and needs the two-byte form with tag 0x03, while 100 fits into
    // one byte after 0x02. The last number is the count less one, 2 for three names.
    const QByteArray own =
        Bytes({0x03, 150, 0x00, 0x02, 100, 0x02, 0x02}) + str("a.bmp") + str("b.jpg") + str("c.gif");
    ASSERT_EQ(w.Data(), base.Data() + own);
    TProjektor b;
    b.SetPictureIndex(0);
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.PictureFiles, a.PictureFiles);
    EXPECT_EQ(b.size(), QSize(150, 100));
    EXPECT_EQ(b.PictureIndex(), 0);

    // An empty tray: -1 and no names.
    TProjektor empty;
    ValueWriter e(StreamKind::File);
    empty.SaveToStream(e);
    // A new projector is 128 x 96, and 128 is already too large for the one-byte form. The count
    // less one is -1, stored as 0xFF.
    EXPECT_TRUE(e.Data().endsWith(Bytes({0x03, 128, 0x00, 0x02, 96, 0x02, 0xFF})));
    // A count beyond the bytes left is a read error.
    ValueReader bad(V2Base() + Bytes({0x02, 50, 0x02, 50, 0x02, 40}), StreamKind::File, 2);
    EXPECT_THROW(b.LoadFromStream(bad, 2), StreamError);
}

TEST_F(ProjektorTest, TrayDialogAddsDeletesAndMovesAndOkTakesTheTray) {
    TProjektor p;
    p.SetUserEdit(true);
    p.PictureFiles = Slides(3);
    p.resize(128, 96);
    p.SetPictureIndex(2);
    // The runner takes the place of the modal loop: it works the dialog through its buttons, and
    // its result becomes that of ShowProperties.
    TProjektor_Dlg::SetModalRunner([&](TProjektor_Dlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Projektor"));
        // Row 0 is the heading, so three pictures make four rows and a row number equals the
        // picture number.
        EXPECT_EQ(d.Grid->rowCount(), 4);
        EXPECT_EQ(d.Grid->item(0, 1)->text(), QStringLiteral("Datei"));
        EXPECT_EQ(d.CurrentRow(), 1);
        EXPECT_FALSE(d.UpBtn->isEnabled());
        EXPECT_TRUE(d.DownBtn->isEnabled());
        EXPECT_FALSE(d.Image1->Picture().isNull()) << "slide 1 in the preview";
        // Replaces the file selection, so no system dialog opens.
        d.ChooseFile = [] { return QStringLiteral("C:\\Bilder\\NEU.BMP"); };
        d.AddBtnClick();
        EXPECT_EQ(d.CurrentRow(), 4);
        // The grid shows only the file part in lower case. The tray keeps the full name as chosen,
        // as the check after OK shows.
        EXPECT_EQ(d.Grid->item(4, 1)->text(), QStringLiteral("neu.bmp"));
        EXPECT_FALSE(d.DownBtn->isEnabled());
        EXPECT_TRUE(d.Image1->Picture().isNull()) << "a missing file previews nothing";
        // The tray goes from s1, s2, s3, NEU to s1, s2, NEU, s3. Deleting row 1 leaves s2, NEU,
        // s3, and moving the new first row down gives NEU, s2, s3. The selection follows the moved
        // entry each time.
        d.UpBtnClick();
        EXPECT_EQ(d.CurrentRow(), 3);
        d.SelectRow(1);
        d.DelBtnClick();
        d.SelectRow(1);
        d.DownBtnClick();
        EXPECT_EQ(d.CurrentRow(), 2);
        return mrOk;
    });
    EXPECT_EQ(p.ShowProperties(), mrOk);
    EXPECT_EQ(p.PictureFiles, QStringList({"C:\\Bilder\\NEU.BMP", "s2.png", "s3.png"}));
    // The index survives the edit, but the picture is looked up in the new tray, where number 2 is
    // s2.png.
    EXPECT_EQ(p.PictureIndex(), 2);
    EXPECT_TRUE(p.Image().isVisibleTo(&p)) << "picture 2 loaded again";
    EXPECT_EQ(p.width(), WidthOf(2));

    TProjektor_Dlg::SetModalRunner([&](TProjektor_Dlg& d) {
        d.SelectRow(1);
        while (!d.Files.isEmpty()) d.DelBtnClick();
        // An emptied tray still has one row below the heading, which holds the notice instead of a
        // file.
        EXPECT_EQ(d.Grid->rowCount(), 2);
        EXPECT_EQ(d.Grid->item(1, 1)->text(), QStringLiteral("keine Bilder geladen"));
        EXPECT_FALSE(d.DelBtn->isEnabled());
        EXPECT_FALSE(d.Image1->isVisibleTo(&d));
        return mrCancel;
    });
    EXPECT_EQ(p.ShowProperties(), mrCancel);
    // The dialog deleted from its own list, so after Cancel the projector still has its three
    // pictures.
    EXPECT_EQ(p.PictureFiles.size(), 3);
}
