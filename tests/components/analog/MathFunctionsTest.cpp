// The maths function, the polynomial and the fixed value through the bench: a table of
// functions with their results or a kept output on an arithmetic error, the two-output
// functions, the pins as the page changes the function, the polynomial's degrees and overflow,
// and the fixed value's page, hint, symbol text and record against bytes written by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "components/analog/MathFunctions.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;
constexpr Extended kPi = std::numbers::pi_v<long double>;
constexpr Extended kKept = -77;  // the output before the step

// Joins the pin names in pin order with single spaces, such as "x y", so a whole pin set can be
// compared as one string. No pins give an empty string.
QString Names(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names.join(u' ');
}

// Looks the function up by name, so the tables do not depend on the order of the list. An unknown
// name gives -1.
int Index(const char* name) {
    return int(TBTMath::FunctionNames().indexOf(QString::fromLatin1(name)));
}

// Opens the component's page with a scripted host, sets one row to the value and closes the page
// with the given answer. Row picks the row type. The script captures by reference, which holds
// because it runs inside ShowProperties while the arguments still exist.
template <class Row>
void RunPage(TIOBauteil& c, const QString& label, int value, int answer = mrOk) {
    LanguageScope german(0);
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.HelpContext, c.HelpContext);
        EXPECT_EQ(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
        // The two row types have different setters, so the choice must be made at compile time:
        // the branch not taken is never instantiated.
        if constexpr (std::is_same_v<Row, TComboProp>)
            page.Get<TComboProp>(label).SetItemIndex(value);
        else
            page.Get<TSpinProp>(label).SetValue(value);
        return answer;
    };
    c.ShowProperties();
    // The host ends with this function, so the shared pointer must not keep its address.
    SetSharedPropertyDialog(nullptr);
}

}  // namespace

TEST(MathFunction, OneOutputFunctions) {
    struct Case {
        const char* Function;
        Extended X, Y;
        std::optional<Extended> Out;  // none: the output keeps its value
        Extended Tolerance = 0;
    };
    // Some neighbouring rows differ on purpose. "int" rounds down, so -2.5 gives -3, while "frac"
    // cuts toward zero and gives -0.5. "x^y" takes a negative base with a whole exponent, (-2)^3 =
    // -8, but keeps the output for -8 to the power 1/3. exp(20000) is about 10^8686, beyond the
    // range of the 80-bit format, and so counts as an error too.
    const Case cases[] = {
        {"sin", kPi / 2, 0, 1},
        {"cos", 0, 0, 1},
        {"cotan", kPi / 4, 0, 1, 1e-18L},
        {"cotan", 0, 0, std::nullopt},
        {"pi", 0, 0, kPi},
        {"2*pi", 0, 0, 2 * kPi},
        {"pi/2", 0, 0, kPi / 2},
        {"e", 0, 0, std::exp(1.0L)},
        {"deg", kPi, 0, 180, 1e-15L},
        {"rad", 180, 0, kPi, 1e-18L},
        {"arcsin", 1, 0, kPi / 2},
        {"arcsin", 2, 0, std::nullopt},
        {"arccos", -1.5L, 0, std::nullopt},
        {"arccosh", 0.5L, 0, std::nullopt},
        {"arccosh", 1, 0, 0},
        {"arctanh", 1, 0, std::nullopt},
        {"arctanh", -1, 0, std::nullopt},
        {"ln", 0, 0, std::nullopt},
        {"ln", -1, 0, std::nullopt},
        {"ln", std::exp(2.0L), 0, 2, 1e-18L},
        {"lg10", 1000, 0, 3, 1e-18L},
        {"lg2", 8, 0, 3, 1e-18L},
        {"exp", 0, 0, 1},
        {"exp", 20000, 0, std::nullopt},
        {"exp10", 3, 0, 1000},
        {"exp10", -2, 0, 0.01L},
        {"exp2", 10, 0, 1024},
        {"x^y", -2, 3, -8},
        {"x^y", 0, 0, 1},
        {"x^y", 5, 0, 1},
        {"x^y", 2, -2, 0.25L},
        {"x^y", 0, -1, std::nullopt},
        {"x^y", 0, 0.5L, 0},
        {"x^y", -8, 1.0L / 3, std::nullopt},
        {"x^y", 4, 0.5L, 2, 1e-18L},
        {"x^y", 10, 5000, std::nullopt},
        {"1/x", 0, 0, std::nullopt},
        {"1/x", 4, 0, 0.25L},
        {"rt2", -4, 0, std::nullopt},
        {"rt2", 9, 0, 3},
        {"rt", 27, 3, 3, 1e-18L},
        {"rt", -27, 3, std::nullopt},
        {"rt", 27, 0, std::nullopt},
        {"abs", -2.5L, 0, 2.5L},
        {"int", -2.5L, 0, -3},
        {"int", -2, 0, -2},
        {"int", 2.7L, 0, 2},
        {"frac", -2.5L, 0, -0.5L},
        {"frac", 2.75L, 0, 0.75L},
        {"signum", -0.1L, 0, -1},
        {"signum", 0, 0, 0},
        {"signum", 3, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Function << "(" << double(k.X) << ", " << double(k.Y) << ")");
        B b(QStringLiteral("TBTMath"));
        ASSERT_GE(Index(k.Function), 0);
        // The function decides which pins exist, so the bench is wired again before any input is
        // set. "pi" has no input and "sin" has one, hence the two checks on the count.
        b.As<TBTMath>().SetFunktion(Index(k.Function));
        b.Rewire();
        if (b.C().InputCount > 0) b.Set(0, k.X);
        if (b.C().InputCount > 1) b.Set(1, k.Y);
        // The value is put straight into the output and does not count as a write. No row expects
        // -77, so a kept output cannot be mistaken for a result.
        b.C().Outputs[0].Value = kKept;
        b.Step();
        // Both checks are needed: the value shows that nothing changed, the counter that the step
        // did not write the old value again.
        if (!k.Out) {
            EXPECT_EQ(b.Writes(0), 0);
            EXPECT_EQ(b.Out(0), kKept);
        } else if (k.Tolerance == 0) {
            EXPECT_EQ(b.Out(0), *k.Out);
        } else {
            // The tolerance is relative above 1 and absolute below: 180 with 1e-15 allows 1.8e-13.
            // Both sides are rounded to double first, so 1e-18 in effect asks for the same double.
            EXPECT_NEAR(double(b.Out(0)), double(*k.Out),
                        double(k.Tolerance) * std::max(1.0, std::fabs(double(*k.Out))));
        }
    }
}

TEST(MathFunction, TwoOutputFunctions) {
    struct Case {
        const char* Function;
        Extended In0, In1;
        Extended Out0, Out1;
    };
    // "pol" gives the angle first and the radius second, with the angle counted from 0 up to 2 pi:
    // (1, -1) is 7/4 pi and not -1/4 pi. "cart" takes radius and angle and gives y before x.
    // "comp" sorts its inputs, the smaller one first, so 3 and 1 become 1 and 3.
    const Case cases[] = {
        {"pol", 0, 0, 0, 0},
        {"pol", -1, 0, kPi, 1},
        {"pol", 1, -1, 7 * kPi / 4, std::sqrt(2.0L)},
        {"pol", 0, -2, 3 * kPi / 2, 2},
        {"pol", 0, 3, kPi / 2, 3},
        {"pol", -1, -1, 5 * kPi / 4, std::sqrt(2.0L)},
        {"cart", 2, kPi / 2, 2, 2 * std::cos(kPi / 2)},
        {"comp", 3, 1, 1, 3},
        {"comp", -1, 4, -1, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.Function << "(" << double(k.In0) << ", " << double(k.In1) << ")");
        B b(QStringLiteral("TBTMath"));
        b.As<TBTMath>().SetFunktion(Index(k.Function));
        b.Rewire();
        b.Set(0, k.In0);
        b.Set(1, k.In1);
        b.Step();
        EXPECT_NEAR(double(b.Out(0)), double(k.Out0), 1e-15);
        EXPECT_NEAR(double(b.Out(1)), double(k.Out1), 1e-15);
        // The bounds matter for "pol" only, whose angle must lie in [0, 2 pi); the tolerance above
        // would let a tiny negative angle pass. For the others the comparison adds 1 * 10, which
        // lowers the bound to -10, and the upper limit is 1e9.
        EXPECT_GE(b.Out(0), 0.0L - (QString::fromLatin1(k.Function) != u"pol") * 10);
        EXPECT_LT(b.Out(0), QString::fromLatin1(k.Function) == u"pol" ? 2 * kPi : 1e9L);
    }
}

TEST(MathFunction, PageChangesPinsAndRecordKeepsTheFunction) {
    LanguageScope german(0);
    struct Case {
        const char* Function;
        const char* Inputs;
        const char* Outputs;  // output 0 first
    };
    // One component goes through all rows, so pins must both appear and vanish: "pi" drops both
    // inputs and "x^y" brings them back. "sin" has to stay last, because the checks after the loop
    // expect it.
    const Case cases[] = {
        {"pol", "x y", "w r"}, {"cart", "r w", "y x"}, {"comp", "x y", "L H"},
        {"pi", "", "y"},       {"x^y", "x y", "y"},    {"sin", "x", "y"},
    };
    B b(QStringLiteral("TBTMath"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Function);
        RunPage<TComboProp>(b.C(), Translate(QStringLiteral("Funktion")), Index(k.Function));
        EXPECT_EQ(Names(b.C().Inputs), QString::fromLatin1(k.Inputs));
        EXPECT_EQ(Names(b.C().Outputs), QString::fromLatin1(k.Outputs));
        EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\r") + QString::fromLatin1(k.Function)));
        ValueWriter w(StreamKind::Memory);
        b.C().SaveToStream(w);
        // The new component has not been set to the function, so its pins can match only if
        // reading the record sets them up.
        std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTMath"));
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(dynamic_cast<TBTMath&>(*back).Funktion, Index(k.Function));
        EXPECT_EQ(Names(back->Inputs), QString::fromLatin1(k.Inputs));
        EXPECT_EQ(Names(back->Outputs), QString::fromLatin1(k.Outputs));
    }
    // Cancel keeps the function.
    RunPage<TComboProp>(b.C(), Translate(QStringLiteral("Funktion")), Index("pol"), mrCancel);
    EXPECT_EQ(b.As<TBTMath>().Funktion, Index("sin"));
    // The function index is an Integer after the base record; one that does not fit the pins is
    // refused.
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    // The component is still on "sin", whose index is 0. The full record minus the base part
    // leaves just the function index.
    b.C().SaveToStream(own);
    b.C().TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray("02 00"));
    QByteArray bad = own.Data();
    // Only the index is changed. The record still holds the one input and one output of "sin",
    // while "pol" needs two of each.
    bad[bad.size() - 1] = char(Index("pol"));
    ValueReader r(bad, StreamKind::Memory, kFormatVersion);
    EXPECT_ANY_THROW(CreateComponent(QStringLiteral("TBTMath"))->ReadRecord(r));
}

TEST(Polynomial, SumOfCoefficientsTimesPowers) {
    struct Case {
        const char* Title;
        int Degree;
        std::optional<Extended> X;
        std::vector<Extended> C;
        Extended Y;
    };
    // C[i] belongs to X to the power i: {1, 0, 1} at 3 is 1 + 0 + 9 = 10. With degree 15 at -1 the
    // sixteen ones alternate in sign and cancel to 0. 1e4000 squared would be 1e8000, too large
    // for the format, so the fixed value 1e99 comes out.
    const Case cases[] = {
        {"degree 0 ignores X", 0, 123, {4}, 4},
        {"x^2 + 1 at 3", 2, 3, {1, 0, 1}, 10},
        {"X = 0 gives C0", 2, 0, {5, 7, 9}, 5},
        {"X open reads 0", 1, std::nullopt, {2, 3}, 2},
        {"degree 15 at -1", 15, -1, std::vector<Extended>(16, 1), 0},
        {"overflow gives 1e99", 2, 1e4000L, {1, 1, 1}, 1e99L},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        B b(QStringLiteral("TBTPolynom"));
        // The degree is set through the page and changes the pins, so wiring follows it. Degree n
        // needs X and n + 1 coefficients, n + 2 inputs in all.
        RunPage<TSpinProp>(b.C(), QStringLiteral("n-Polynom"), k.Degree);
        b.Rewire();
        ASSERT_EQ(b.C().InputCount, k.Degree + 2);
        EXPECT_EQ(b.C().Inputs.back().Name(), QStringLiteral("C%1").arg(k.Degree));
        // Without a value the input is left unconnected, which is the case of the open X.
        if (k.X) b.Set(0, *k.X);
        // Input 0 is X, so coefficient i sits on input i + 1.
        for (size_t i = 0; i < k.C.size(); ++i) b.Set(int(i) + 1, k.C[i]);
        b.Step();
        EXPECT_EQ(b.Out(QStringLiteral("Y")), k.Y);
    }
    // The degree page is offered while running too; Cancel keeps the degree.
    B b(QStringLiteral("TBTPolynom"));
    // The flag is global and is cleared right after the page, so that later tests do not see a
    // running simulation. The component still has the 3 inputs of degree 1 it was created with.
    SimRunning = true;
    RunPage<TSpinProp>(b.C(), QStringLiteral("n-Polynom"), 5, mrCancel);
    SimRunning = false;
    EXPECT_EQ(b.C().InputCount, 3);
}

TEST(FixedValue, DrivesAtStartAndStopOnly) {
    B b(QStringLiteral("TBTFest"));
    b.Start();
    EXPECT_EQ(b.Out(0), 1.0L);
    // The field is changed behind the running simulation. Three steps must write nothing, and Stop
    // then drives the output from the field again, which brings up 2.5.
    b.As<TBTFest>().Value = 2.5L;
    b.Step(3);
    EXPECT_EQ(b.Writes(0), 0);
    EXPECT_EQ(b.Out(0), 1.0L) << "a value changed while running reaches the output at the next start";
    b.Stop();
    EXPECT_EQ(b.Out(0), 2.5L);
}

TEST(FixedValue, PageHintSymbolAndRecord) {
    struct Case {
        const char* Text;
        int Answer;
        Extended Value;
        const char* Record;
        const char* Hint;
    };
    // Text that is no number gives 0 and does not keep the old 1, and "True" gives 5. The last row
    // cancels, so its 7 is dropped and the initial 1 stays.
    const Case cases[] = {
        {"2,5", mrOk, 2.5L, "00 00 00 00 00 00 00 a0 00 40", "\r= 2,5"},
        {"abc", mrOk, 0, "00 00 00 00 00 00 00 00 00 00", "\r= 0"},
        {"True", mrOk, 5, "00 00 00 00 00 00 00 a0 01 40", "\r= 5"},
        {"7", mrCancel, 1, "00 00 00 00 00 00 00 80 ff 3f", "\r= 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        // The decimal comma in "2,5" and in the hint belongs to language 0, so the language is
        // fixed before the page opens.
        LanguageScope german(0);
        // Each row needs a new component, because the cancel row relies on the initial value of 1.
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTFest"));
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 18440);
            EXPECT_NE(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
            page.Get<TEditProp>(Translate(QStringLiteral("Wert"))).SetText(QString::fromLatin1(k.Text));
            return k.Answer;
        };
        c->ShowProperties();
        SetSharedPropertyDialog(nullptr);
        auto& f = dynamic_cast<TBTFest&>(*c);
        EXPECT_EQ(f.Value, k.Value);
        EXPECT_TRUE(c->GetHint().endsWith(QString::fromLatin1(k.Hint))) << c->GetHint().toStdString();
        // As with the other records, the base part is written separately and cut off by its
        // length. What remains is the value alone, ten bytes in each row.
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        c->SaveToStream(own);
        c->TIOBauteil::SaveToStream(base);
        EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray(k.Record));
        ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTFest"));
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(dynamic_cast<TBTFest&>(*back).Value, k.Value);
    }
}
