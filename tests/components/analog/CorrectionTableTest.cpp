// The correction table: interpolation and extrapolation through its points, points with equal
// inputs from a foreign record, the record byte for byte, and the editor played offscreen:
// which buttons it offers, what they do to the working list, and what OK and Cancel take over.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <cmath>

#include "components/analog/CorrectionTable.h"
#include "components/analog/CorrectionTableDlg.h"
#include "core/services/FloatText.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

QByteArray Float(Extended v) {
    ValueWriter w(StreamKind::Memory);
    w.WriteFloat(v);
    return w.Data();
}

QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

// A table read from a record holding these points in this order.
std::unique_ptr<TIOBauteil> FromRecord(const std::vector<std::pair<Extended, Extended>>& points) {
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTKorrekturtabelle"));
    ValueWriter w(StreamKind::Memory);
    c->TIOBauteil::SaveToStream(w);
    w.WriteInteger(int32_t(points.size()));
    for (const auto& [in, out] : points) {
        w.WriteFloat(in);
        w.WriteFloat(out);
    }
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    return c;
}

TKorrekturwerte& PointsOf(TIOBauteil& c) {
    return dynamic_cast<TBTKorrekturtabelle&>(c).Points;
}

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString Cell(const TKorrekturtabelleDlg& d, int row, int column) {
    return d.Grid->item(row, column)->text();
}

}  // namespace

TEST(CorrectionTable, InterpolatesAndExtrapolates) {
    struct Case {
        const char* Title;
        std::vector<std::pair<Extended, Extended>> Points;
        std::vector<std::pair<Extended, Extended>> XY;
    };
    const Case cases[] = {
        {"the default table is the identity", {}, {{-3, -3}, {0.25L, 0.25L}, {10, 10}}},
        {"three points",
         {{0, 0}, {10, 100}, {20, 150}},
         {{5, 50}, {15, 125}, {25, 175}, {-5, -50}, {10, 100}, {0, 0}, {20, 150}}},
        {"read out of order: sorted on reading", {{20, 150}, {0, 0}, {10, 100}}, {{5, 50}, {15, 125}}},
        // Equal inputs from a foreign record: the zero-width segment is stepped over.
        {"equal inputs in the middle", {{0, 0}, {5, 10}, {5, 20}, {10, 30}}, {{5, 10}, {7, 24}, {2.5L, 5}}},
        {"equal inputs at the top", {{0, 0}, {1, 1}, {1, 3}}, {{2, 6}}},
        {"equal inputs at the bottom", {{1, 3}, {1, 1}, {2, 5}}, {{0, 1}}},
        {"only equal inputs", {{4, 1}, {4, 7}}, {{3, 7}, {4, 7}, {5, 7}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        std::unique_ptr<TIOBauteil> table = k.Points.empty() ? CreateComponent(QStringLiteral("TBTKorrekturtabelle"))
                                                             : FromRecord(k.Points);
        ComponentBench b(QStringLiteral("TBTKorrekturtabelle"));
        PointsOf(b.C()).Assign(PointsOf(*table));
        b.C().Outputs[0].Value = 9;
        b.Start();
        EXPECT_EQ(b.Out(QStringLiteral("A")), 0.0L);
        for (const auto& [x, y] : k.XY) {
            b.Set(0, x);
            b.Step();
            EXPECT_EQ(b.Out(0), y) << "x = " << double(x);
        }
        EXPECT_EQ(b.Writes(0), int(k.XY.size()));
    }
}

TEST(CorrectionTable, RecordByteForByte) {
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTKorrekturtabelle"));
    // Integer 2, then input and output of (0, 0) and (1, 1) as Floats.
    const QByteArray zero = QByteArray::fromHex("05 00000000000000 00 0000");
    const QByteArray one = QByteArray::fromHex("05 00000000000000 80 FF3F");
    EXPECT_EQ(OwnRecord(*c), QByteArray::fromHex("0202") + zero + zero + one + one);
    // 80-bit values and the order survive a save and a read.
    const Extended third = 1.0L / 3.0L;
    std::unique_ptr<TIOBauteil> t = FromRecord({{third, -third}, {-2, 7}, {1e300L * 1e300L, 0}});
    const QByteArray expected =
        QByteArray::fromHex("0203") + Float(-2) + Float(7) + Float(third) + Float(-third) + Float(1e600L) + Float(0);
    EXPECT_EQ(OwnRecord(*t), expected);
    EXPECT_EQ(PointsOf(*t)[1].Input, third);
    // Fewer than two points is a damaged record.
    for (int n : {0, 1}) {
        std::unique_ptr<TIOBauteil> d = CreateComponent(QStringLiteral("TBTKorrekturtabelle"));
        ValueWriter w(StreamKind::Memory);
        d->TIOBauteil::SaveToStream(w);
        w.WriteInteger(n);
        for (int i = 0; i < n; ++i) {
            w.WriteFloat(1);
            w.WriteFloat(2);
        }
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(d->ReadRecord(r), StreamError) << n;
    }
}

TEST(CorrectionTable, ListOperations) {
    TKorrekturwerte w;
    w.AddPoint(5, 50);
    w.AddPoint(-1, -10);
    ASSERT_EQ(w.Count(), 4);
    EXPECT_EQ(w[0].Input, -1.0L);
    EXPECT_EQ(w[3].Input, 5.0L);
    // FindIndex: the first input at or above x, else the last.
    EXPECT_EQ(w.FindIndex(-5), 0);
    EXPECT_EQ(w.FindIndex(0.5L), 2);
    EXPECT_EQ(w.FindIndex(1), 2);
    EXPECT_EQ(w.FindIndex(99), 3);
    // Out-of-range indices change nothing.
    w.SetPoint(4, 1, 1);
    w.DeletePoint(-1);
    w.DeletePoint(4);
    EXPECT_EQ(w.Count(), 4);
    w.ResetToDefault();
    ASSERT_EQ(w.Count(), 2);
    EXPECT_EQ(w[1].Output, 1.0L);
}

TEST(CorrectionTableEditor, ButtonsFollowTheEditsAndTheList) {
    LanguageScope german(0);
    ComponentBench b(QStringLiteral("TBTKorrekturtabelle"));
    b.C().SetUserName(QStringLiteral("Sensor"));
    PointsOf(b.C()).Assign(PointsOf(*FromRecord({{0, 0}, {10, 100}, {20, 150}})));
    QStringList asked;
    bool answer = false;
    TBTKorrekturtabelle::ExecEditor = [&](TKorrekturtabelleDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sensor"));
        d.Confirm = [&](const QString& text) {
            asked << text;
            return answer;
        };
        d.FillGrid();
        // "0" selects the first point and copies it: nothing to add or change.
        EXPECT_EQ(d.SelectedPoint(), 0);
        EXPECT_FALSE(d.AddBtn->isEnabled());
        EXPECT_FALSE(d.ChangeBtn->isEnabled());
        EXPECT_TRUE(d.DeleteBtn->isEnabled());
        // Typing an existing input selects its row without copying: "Add" off, "Change" on
        // because the output edit still holds 0.
        Type(d.E_Edit, QStringLiteral("10"));
        EXPECT_EQ(d.SelectedPoint(), 1);
        EXPECT_EQ(d.A_Edit->text(), QStringLiteral("0"));
        EXPECT_FALSE(d.AddBtn->isEnabled());
        EXPECT_TRUE(d.ChangeBtn->isEnabled());
        Type(d.A_Edit, QStringLiteral("100"));
        EXPECT_FALSE(d.ChangeBtn->isEnabled());
        Type(d.A_Edit, QStringLiteral("90,5"));
        EXPECT_TRUE(d.ChangeBtn->isEnabled());
        d.ChangeBtn->click();
        EXPECT_EQ(d.Werte[1].Output, 90.5L);
        EXPECT_EQ(Cell(d, 1, 1), FloatToStr(90.5L));  // the system separator
        // A new input below all others goes first.
        Type(d.E_Edit, QStringLiteral("-5"));
        Type(d.A_Edit, QStringLiteral("-50"));
        EXPECT_TRUE(d.AddBtn->isEnabled());
        d.AddBtn->click();
        EXPECT_EQ(d.Grid->rowCount(), 4);
        EXPECT_EQ(Cell(d, 0, 0), QStringLiteral("-5"));
        EXPECT_EQ(d.SelectedPoint(), 0);
        // Delete removes the selected point.
        d.DeleteBtn->click();
        EXPECT_EQ(d.Werte.Count(), 3);
        EXPECT_EQ(d.Werte[0].Input, 0.0L);
        // Clear asks first; No keeps the list.
        d.DeleteAllBtn->click();
        EXPECT_EQ(d.Werte.Count(), 3);
        answer = true;
        d.DeleteAllBtn->click();
        EXPECT_EQ(d.Werte.Count(), 2);
        EXPECT_EQ(d.Werte[1].Input, 1.0L);
        // At two points neither delete button acts.
        EXPECT_FALSE(d.DeleteBtn->isEnabled());
        EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
        d.DeleteBtnClick();
        EXPECT_EQ(d.Werte.Count(), 2);
        d.cb_RuntimeEdit->setChecked(true);
        return 2;
    };
    // Cancel: the component keeps its points and its run-time flag.
    EXPECT_EQ(b.C().ShowProperties(), 2);
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("Liste mit Korrekturwerten komplett löschen?")));
    EXPECT_EQ(PointsOf(b.C()).Count(), 3);
    EXPECT_EQ(PointsOf(b.C())[1].Output, 100.0L);
    EXPECT_FALSE(b.C().RuntimeAdjustable);
    // OK takes the working list and the flag over.
    TBTKorrekturtabelle::ExecEditor = [&](TKorrekturtabelleDlg& d) {
        d.FillGrid();
        Type(d.E_Edit, QStringLiteral("30"));
        Type(d.A_Edit, QStringLiteral("160"));
        d.AddBtn->click();
        d.cb_RuntimeEdit->setChecked(true);
        return 1;
    };
    EXPECT_EQ(b.C().ShowProperties(), 1);
    EXPECT_EQ(PointsOf(b.C()).Count(), 4);
    EXPECT_TRUE(b.C().RuntimeAdjustable);
    b.Set(0, 25);
    b.Start();
    b.Step();
    EXPECT_EQ(b.Out(0), 155.0L);
    TBTKorrekturtabelle::ExecEditor = [](TKorrekturtabelleDlg& d) { return d.exec(); };
}

TEST(CorrectionTableEditor, TextsInEachLanguageAndTheCheckBoxWhileRunning) {
    const char* const kQuestion[] = {"Liste mit Korrekturwerten komplett löschen?", "Clear list of correction values?",
                                     "Effacer la liste des valeurs de correction ?"};
    const char* const kClear[] = {"All&es löschen", "C&lear", "En&lever"};
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        TKorrekturtabelleDlg d;
        QString asked;
        d.Confirm = [&](const QString& text) {
            asked = text;
            return false;
        };
        d.Werte.AddPoint(2, 2);
        d.FillGrid();
        d.DeleteAllBtn->click();
        EXPECT_EQ(asked, QString::fromUtf8(kQuestion[language]));
        EXPECT_EQ(d.DeleteAllBtn->text(), QString::fromUtf8(kClear[language]));
    }
    // While a simulation runs the run-time check box is hidden.
    ComponentBench b(QStringLiteral("TBTKorrekturtabelle"));
    for (bool running : {false, true}) {
        SimRunning = running;
        bool shown = true;
        TBTKorrekturtabelle::ExecEditor = [&](TKorrekturtabelleDlg& d) {
            shown = !d.cb_RuntimeEdit->isHidden();
            return 2;
        };
        b.C().ShowProperties();
        EXPECT_EQ(shown, !running);
    }
    SimRunning = false;
    TBTKorrekturtabelle::ExecEditor = [](TKorrekturtabelleDlg& d) { return d.exec(); };
}
