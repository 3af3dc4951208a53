// The four arithmetic components through the bench: left-to-right results over 2 to 16 inputs,
// the divider's 1e12 at the first zero divisor, unconnected and inverted inputs, the output at
// start and stop, the input-count page and the record that the base alone carries.
#include <gtest/gtest.h>

#include <optional>

#include "components/analog/Arithmetic.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

// An input: a value, unconnected (nullopt), or a value read through an inverted input.
struct In {
    std::optional<Extended> Value;
    bool Inverted = false;
};
const In kOpen{std::nullopt};
In V(Extended v) {
    return {v};
}
In Inv(Extended v) {
    return {v, true};
}

struct Case {
    const char* Title;
    const char* Class;
    std::vector<In> Inputs;
    Extended A;
};

// clang-format off
const Case kCases[] = {
    {"divider stops at the first zero divisor", "TBTDiv", {V(6), V(0), V(2)}, 1e12L},
    {"divider left to right", "TBTDiv", {V(6), V(3), V(2)}, 1.0L},
    {"zero divisor gives +1e12 for a negative dividend", "TBTDiv", {V(-5), V(0)}, 1e12L},
    {"an unconnected divisor is 0", "TBTDiv", {V(7), kOpen}, 1e12L},
    {"a negative zero divisor is zero too", "TBTDiv", {V(7), V(-0.0L)}, 1e12L},
    {"an unconnected addend counts 0", "TBTAdd", {V(2.5), kOpen}, 2.5L},
    {"sixteen addends", "TBTAdd", std::vector<In>(16, V(0.25)), 4.0L},
    {"an unconnected factor gives 0", "TBTMul", {kOpen, V(3)}, 0.0L},
    {"product left to right", "TBTMul", {V(-2), V(3), V(0.5)}, -3.0L},
    {"an inverted subtrahend is added", "TBTSub", {V(4), Inv(3)}, 7.0L},
    {"n inputs all 1 give 2 - n", "TBTSub", std::vector<In>(5, V(1)), -3.0L},
    {"extended precision: 1 + 2^-60 - 1", "TBTSub", {V(1.0L + 0x1p-60L), V(1)}, 0x1p-60L},
};
// clang-format on

}  // namespace

TEST(Arithmetic, ResultsOverTheInputs) {
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QString::fromLatin1(k.Class));
        b.C().SetInputCount(int(k.Inputs.size()));
        b.Rewire();
        for (size_t i = 0; i < k.Inputs.size(); ++i) {
            if (k.Inputs[i].Value) b.Set(int(i), *k.Inputs[i].Value);
            b.Invert(int(i), k.Inputs[i].Inverted);
        }
        b.Start();
        EXPECT_EQ(b.Out(QStringLiteral("A")), 0.0L);
        b.Step(3);
        EXPECT_EQ(b.Out(QStringLiteral("A")), k.A);
        // Written in every step, changed or not.
        EXPECT_EQ(b.Writes(0), 3);
        b.Stop();
        EXPECT_EQ(b.Out(QStringLiteral("A")), 0.0L);
    }
}

TEST(Arithmetic, InputCountPageAndRecord) {
    struct PageCase {
        const char* Class;
        int Before, Choice, Result, After;
    };
    const PageCase cases[] = {
        {"TBTAdd", 5, 0, mrOk, 2},
        {"TBTSub", 2, 14, mrOk, 16},
        {"TBTMul", 4, 0, mrCancel, 4},
        {"TBTDiv", 2, 1, mrOk, 3},
    };
    BuildTranslationTable();
    for (const PageCase& k : cases) {
        SCOPED_TRACE(k.Class);
        LanguageScope english(1);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QString::fromLatin1(k.Class));
        b.C().SetInputCount(k.Before);
        QStringList labels;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows()) labels << row->Caption();
            auto& combo = page.Get<TComboProp>(QStringLiteral("Inputs"));
            EXPECT_EQ(combo.Items.size(), 15);
            EXPECT_EQ(combo.ItemIndex, k.Before - 2);
            EXPECT_EQ(page.Caption, b.C().GetDefaultCaption());
            EXPECT_EQ(page.HelpContext, b.C().HelpContext);
            combo.SetItemIndex(k.Choice);
            return k.Result;
        };
        SimRunning = true;  // the row is offered while running too
        EXPECT_EQ(b.C().ShowProperties(), k.Result);
        SimRunning = false;
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(labels, QStringList{QStringLiteral("Inputs")});
        ASSERT_EQ(b.C().InputCount, k.After);
        EXPECT_EQ(b.C().Inputs.back().Name(), QStringLiteral("E%1").arg(k.After - 1));

        // The base's record is the whole record: read back, it gives the same pins and ends.
        ValueWriter w(StreamKind::Memory);
        b.C().SaveToStream(w);
        std::unique_ptr<TIOBauteil> copy = CreateComponent(QString::fromLatin1(k.Class));
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        copy->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(copy->InputCount, k.After);
    }
}
