// The formula evaluator rewrites text rather than parsing it, and stored projects rely on the
// results that gives: exact result texts for the rewriting's own cases, its operand and bracket
// finders, and the formula component's substitution, evaluation on change only, page and record.
#include <gtest/gtest.h>

#include "components/analog/Formula.h"
#include "components/analog/FormulaEvaluator.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

const char* const kError = "#";

QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

TBTFormel& Formula(B& b) {
    return b.As<TBTFormel>();
}

}  // namespace

TEST(FormulaEvaluator, ResultTexts) {
    struct Case {
        const char* Formula;
        const char* Result;
    };
    const Case cases[] = {
        {"2+3*4", " 1.40000000000000E+0001"},
        {"(1+2)*3", " 9.00000000000000E+0000"},
        {"2^3^2", " 5.12000000000000E+0002"},  // from the right
        {"-2^2", "-4.00000000000000E+0000"},   // the sign stays outside the power
        {"8/2/2", " 2.00000000000000E+0000"},
        {"10-2*3^2", "-8.00000000000000E+0000"},
        {"2^-1", " 5.00000000000000E-0001"},
        {"(-2)^3", "-8.00000000000000E+0000"},
        {"(-2)^0", " 1.00000000000000E+0000"},
        {"(-8)^(1/3)", kError},
        {"0^0", " 0.00000000000000E+0000"},
        {"0^-1", " 0.00000000000000E+0000"},
        {"1/0", kError},
        {"LN(0)", kError},
        {"LOG(1000)", " 3.00000000000000E+0000"},
        {"INT(-2.5)", "-2.00000000000000E+0000"},
        {"ABS(-3)-ABS(2)", " 1.00000000000000E+0000"},
        {"SIN(0)+COS(0)", " 1.00000000000000E+0000"},
        {"SIN(COS(0))", " 8.41470984807897E-0001"},
        {"1/3*3", " 9.99999999999999E-0001"},  // every "/" before any "*", 15 digits between
        {"5-3-1", " 1.00000000000000E+0000"},
        {"-(-4)", " 4.00000000000000E+0000"},
        {"(3", kError},
        {"2(3)", " 2.30000000000000E+0001"},  // the bracket's value written after the 2
        {"PI", " 0.00000000000000E+0000"},
        // Beyond the table: a sign after an operator, exponents in literals, LOG and LN of
        // negative values, sums after differences, a closing bracket without its opening one.
        {"2*-3", "-6.00000000000000E+0000"},
        {"1.5E-3*2", " 3.00000000000000E-0003"},
        {"2E+3-1E-1", " 1.99990000000000E+0003"},
        {"LOG(-1)", kError},
        {"LN(-1)", kError},
        {"-5+2-3", "-6.00000000000000E+0000"},
        {"2)*3", kError},
        {"", " 0.00000000000000E+0000"},
        {"INT(-0.5)", " 0.00000000000000E+0000"},  // no "-0"
        // Where the rewriting leaves the range of a double, and a whole exponent too large to
        // multiply out factor by factor.
        {"1E200*1E200", kError},
        {"1E999", kError},
        {"(-1)^1E15", " 1.00000000000000E+0000"},
        {"(-2)^-2", " 2.50000000000000E-0001"},
        {"#", kError},
        // A bracket's negative value after an "E" leaves an exponent sign that no operand
        // finder sees; the rewriting cannot go on.
        {"2E(-3)", kError},
        {"2E(3)", " 2.00000000000000E+0003"},
        // An operand whose number text lies beyond the range reads as infinite: no rule of the
        // levels has a value for it (the power would halve the infinite exponent for ever).
        {"(-2)^1.7976931348623157E308", kError},
        {"2^1.7976931348623157E308", kError},
        {"SIN(1.7976931348623157E308)", kError},
        {"1.7976931348623157E308-1", kError},
        // Only the difference level marks a leading sign with "M"; in the sum level a leading
        // "M" is a letter and its operand reads as 0.
        {"+MEM6.+3", " 3.00000000000000E+0000"},
        {"+MAX+5", " 5.00000000000000E+0000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Formula);
        EXPECT_EQ(FormelBerechnen(QString::fromLatin1(k.Formula)).toStdString(), k.Result);
    }
}

TEST(FormulaEvaluator, NestingIsBoundedAndADeepFormulaIsAnErrorAtOnce) {
    const auto nested = [](int depth, const QString& inner) {
        return QString(depth, u'(') + inner + QString(depth, u')');
    };
    // As deep as a formula may nest: its value.
    EXPECT_EQ(FormelBerechnen(nested(100, QStringLiteral("1+2"))).toStdString(), " 3.00000000000000E+0000");
    EXPECT_EQ(FormelBerechnen(QStringLiteral("2^") + nested(100, QStringLiteral("3"))).toStdString(),
              " 8.00000000000000E+0000");
    // Deeper: "#", without first working through the levels or running out of stack.
    for (const int depth : {101, 3000, 20000}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(FormelBerechnen(nested(depth, QStringLiteral("1"))).toStdString(), kError);
        EXPECT_EQ(FormelBerechnen(QStringLiteral("SIN(").repeated(depth) + QStringLiteral("0") +
                                  QString(depth, u')'))
                      .toStdString(),
                  kError);
    }
    // A chain of powers nests its operands without brackets.
    EXPECT_EQ(FormelBerechnen(QStringLiteral("1^").repeated(20000) + QStringLiteral("1")).toStdString(),
              kError);
    EXPECT_EQ(FormelBerechnen(QStringLiteral("1^").repeated(50) + QStringLiteral("1")).toStdString(),
              " 1.00000000000000E+0000");
}

TEST(FormulaEvaluator, TextHelpers) {
    struct Normalised {
        const char* Text;
        const char* Result;
    };
    // Each pass once, in order: three minus signs leave "+-".
    for (const Normalised& k :
         {Normalised{"1 + - 2", "1-2"}, Normalised{"1+++2", "1+2"}, Normalised{"1-+2", "1-2"},
          Normalised{"1--2", "1+2"}, Normalised{"---", "+-"}}) {
        QString t = QString::fromLatin1(k.Text);
        FormelNormieren(t);
        EXPECT_EQ(t, QString::fromLatin1(k.Result)) << k.Text;
    }

    QString t = QStringLiteral("1E+2*3E-4");
    ExponentSchuetzen(t);
    EXPECT_EQ(t, QStringLiteral("1EP2*3EM4"));
    ExponentFreigeben(t);
    EXPECT_EQ(t, QStringLiteral("1E+2*3E-4"));
    ErstesErsetzen(t, QStringLiteral("E"), QStringLiteral("x"));
    EXPECT_EQ(t, QStringLiteral("1x+2*3E-4"));
    ErstesErsetzen(t, QStringLiteral("Q"), QStringLiteral("x"));
    EXPECT_EQ(t, QStringLiteral("1x+2*3E-4"));

    EXPECT_EQ(KlammerInhalt(QStringLiteral("SIN("), QStringLiteral("1+SIN(COS(0)*2)+SIN(3)")),
              QStringLiteral("COS(0)*2"));
    EXPECT_EQ(KlammerInhalt(QStringLiteral("("), QStringLiteral("(1EP2)")), QStringLiteral("1E+2"));
    EXPECT_EQ(KlammerInhalt(QStringLiteral("("), QStringLiteral("((3)")), QStringLiteral("#"));

    struct Operands {
        char Op;
        const char* Formula;
        const char* Left;
        const char* Right;
    };
    const Operands operands[] = {
        {'*', "10-2*3+1", "2", "3"},
        {'*', "-2*-3", "2", "-3"},               // a leading sign stays outside a product
        {'+', "-2+3", "-2", "3"},                // and belongs to the operand of a sum
        {'*', "1.5EM3*2EP1", "1.5E-3", "2E+1"},  // exponent signs shown for products
        {'-', "1.5EM3-2EP1", "1.5EM3", "2EP1"},  // and kept hidden for differences
        {'^', "2^3^2*4", "2", "3^2"},
        {'*', "(1+2)*(3-4)/5", "(1+2)", "(3-4)"},
        {'*', "(2*3)", "2", "3"},
        {'*', "2)*(3", "#", "#"},
        {'/', "/", "", ""},
    };
    for (const Operands& k : operands) {
        SCOPED_TRACE(k.Formula);
        const QString f = QString::fromLatin1(k.Formula);
        EXPECT_EQ(LinkerOperand(QLatin1Char(k.Op), f).toStdString(), k.Left);
        EXPECT_EQ(RechterOperand(QLatin1Char(k.Op), f).toStdString(), k.Right);
    }

    EXPECT_EQ(FormelZahlText(14), QStringLiteral(" 1.40000000000000E+0001"));
    EXPECT_EQ(FormelZahlText(-0.0L), QStringLiteral(" 0.00000000000000E+0000"));
    EXPECT_EQ(FormelZahlText(1e309L), QStringLiteral("#"));
    EXPECT_EQ(FormelZahl(QStringLiteral("  -1.5e2)")), -150.0);
    EXPECT_EQ(FormelZahl(QStringLiteral("3E")), 3.0);
    EXPECT_EQ(FormelZahl(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(FormelZahl(QStringLiteral("A3")), 0.0);
    EXPECT_EQ(FormelZahl(QStringLiteral("")), 0.0);
}

TEST(Formula, Outputs) {
    struct Case {
        const char* Formula;
        int Inputs;
        std::vector<std::pair<int, Extended>> Values;  // the others open, reading 0
        Extended Out;
    };
    const Case cases[] = {
        {"E0 * 2+E1", 2, {{0, 1.5L}, {1, -1}}, 2},
        // "- -2…" normalises to a leading "+", which is a sign.
        {"-E0+E1", 2, {{0, -2}, {1, 3}}, 5},
        // The highest index first: "E1" is not taken out of "E10".
        {"E1+E10", 11, {{1, 1}, {10, 10}}, 11},
        {"E0/E1", 2, {{0, 4}, {1, 0}}, 0},
        {"SIN(E0)*2+E1", 2, {{0, 0}, {1, 0.25L}}, 0.25L},
        // An input name beyond the count stays and reads 0; a literal exponent is a literal
        // only while there is no input of its index; a number before an input name joins it.
        {"E5", 2, {{0, 3}}, 0},
        {"1E3", 3, {}, 1000},
        {"1E3", 4, {{3, 7}}, 17},
        {"2E0", 1, {{0, 1}}, 21},
        {"E0", 1, {{0, 0.1L}}, 0.1L},
        {"", 1, {{0, 3}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Formula);
        B b(QStringLiteral("TBTFormel"));
        b.C().SetInputCount(k.Inputs);
        b.Rewire();
        Formula(b).Formel = QString::fromLatin1(k.Formula);
        for (const auto& [i, v] : k.Values) b.Set(i, v);
        b.Start();
        b.Step();
        EXPECT_EQ(b.Out(0), k.Out);
    }
}

TEST(Formula, EvaluatesOnlyWhenItsTextChanges) {
    B b(QStringLiteral("TBTFormel"));
    Formula(b).Formel = QStringLiteral("E0*2");
    b.Set(0, 3);
    b.Start();
    b.Step(20);
    EXPECT_EQ(b.Out(0), 6);
    EXPECT_EQ(b.Writes(0), 1);
    // A change beyond the 15th significant digit leaves the text as it was.
    b.Set(0, 3.0000000000000004L);
    b.Step();
    EXPECT_EQ(b.Writes(0), 1);
    b.Set(0, 4);
    b.Step(5);
    EXPECT_EQ(b.Out(0), 8);
    EXPECT_EQ(b.Writes(0), 2);
    // Edited while running: evaluated again.
    Formula(b).Formel = QStringLiteral("E0*3");
    b.Step(5);
    EXPECT_EQ(b.Out(0), 12);
    EXPECT_EQ(b.Writes(0), 3);
    // An error is evaluated once too, and gives 0.
    Formula(b).Formel = QStringLiteral("E0/0");
    b.Step(5);
    EXPECT_EQ(b.Out(0), 0);
    EXPECT_EQ(b.Writes(0), 4);
    // Stop drives 0; the next run evaluates again in its first step.
    Formula(b).Formel = QStringLiteral("E0*3");
    b.Stop();
    EXPECT_EQ(b.Out(0), 0);
    b.Start();
    b.Step(5);
    EXPECT_EQ(b.Out(0), 12);
    EXPECT_EQ(b.Writes(0), 1);
    // Emptied while running: "A" stays.
    Formula(b).Formel.clear();
    b.Step(5);
    EXPECT_EQ(b.Out(0), 12);
    EXPECT_EQ(b.Writes(0), 1);
}

TEST(Formula, Page) {
    struct Case {
        const char* Typed;
        int Inputs;
        int Answer;
        bool Running;
        const char* Stored;
        int InputsAfter;
    };
    const Case cases[] = {
        {"sin(e0)", 2, mrOk, false, "SIN(E0)", 2},
        {"1,5 * e0", 1, mrOk, false, "1.5 * E0", 1},
        {"E0+E15", 16, mrOk, false, "E0+E15", 16},
        {"E0*5", 3, mrCancel, false, "", 1},
        // While running: no input row and no tail, the formula row only.
        {"e0-1", 0, mrOk, true, "E0-1", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Typed);
        LanguageScope german(0);
        B b(QStringLiteral("TBTFormel"));
        SimRunning = k.Running;
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.Caption, QStringLiteral("Formel universell"));
            EXPECT_EQ(page.HelpContext, 18500);
            EXPECT_EQ(page.Find(Translate(QStringLiteral("Optionen"))) != nullptr, !k.Running);
            EXPECT_EQ(page.Find(Translate(QStringLiteral("Eingänge"))) != nullptr, !k.Running);
            if (!k.Running) page.Get<TSpinProp>(Translate(QStringLiteral("Eingänge"))).SetValue(k.Inputs);
            page.Get<TEditProp>(Translate(QStringLiteral("Formel"))).SetText(QString::fromLatin1(k.Typed));
            return k.Answer;
        };
        EXPECT_EQ(b.C().ShowProperties(), k.Answer);
        SetSharedPropertyDialog(nullptr);
        SimRunning = false;
        EXPECT_EQ(Formula(b).Formel, QString::fromLatin1(k.Stored));
        EXPECT_EQ(b.C().InputCount, k.InputsAfter);
        EXPECT_EQ(b.C().Inputs.back().Name(), QStringLiteral("E%1").arg(k.InputsAfter - 1));
    }
    // The decimal comma typed becomes a point that the evaluator reads.
    B b(QStringLiteral("TBTFormel"));
    Formula(b).Formel = QStringLiteral("1.5 * E0");
    b.Set(0, 2);
    b.Start();
    b.Step();
    EXPECT_EQ(b.Out(0), 3);
}

TEST(Formula, RecordAndHint) {
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTFormel"));
    EXPECT_EQ(OwnRecord(*c).toHex(' '), QByteArray("06 00"));
    EXPECT_EQ(c->GetHint(), c->TIOBauteil::GetHint());
    auto& f = dynamic_cast<TBTFormel&>(*c);
    f.Formel = QStringLiteral("SIN(E0)");
    c->SetInputCount(3);
    EXPECT_EQ(OwnRecord(*c).toHex(' '), QByteArray("06 07 53 49 4e 28 45 30 29"));
    EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rSIN(E0)")));

    ValueWriter w(StreamKind::Memory);
    c->SaveToStream(w);
    std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTFormel"));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    back->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTFormel&>(*back).Formel, QStringLiteral("SIN(E0)"));
    EXPECT_EQ(back->InputCount, 3);
}
