// Gates and ground through the bench: truth tables with unconnected, inverted, threshold and
// text inputs; the input-count dialog; the ground's start and stop; the symbols' own marks.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

#include "support/ComponentBench.h"
#include "components/digital/Gates.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"

namespace {

// One input in a table: "H" 5 V, "L" 0 V, "-" unconnected, a number (volts), "$text" a text
// source; a leading "!" inverts the input pin.
void Drive(ComponentBench& b, int i, QString token) {
    if (token.startsWith(u'!')) {
        b.Invert(i);
        token.remove(0, 1);
    }
    if (token == u"H")
        b.Level(i, ComponentBench::H);
    else if (token == u"L")
        b.Level(i, ComponentBench::L);
    else if (token == u"-")
        b.Level(i, ComponentBench::Open);
    else if (token.startsWith(u'$'))
        b.Text(i, token.mid(1));
    else
        b.Set(i, token.toDouble());
}

struct GateRow {
    const char* Class;
    const char* Inputs;  // blank-separated, one token per input; the count sets the gate's
    bool Out;
};

// clang-format off
const GateRow kTruth[] = {
    {"TBTInverter", "H", false}, {"TBTInverter", "L", true}, {"TBTInverter", "-", false},
    {"TBTInverter", "!-", true},
    {"TBTAnd", "H H", true}, {"TBTAnd", "H L", false}, {"TBTAnd", "- -", true},
    {"TBTAnd", "2.5 2.5", true}, {"TBTAnd", "2.5 2.4999", false}, {"TBTAnd", "!L H", true},
    {"TBTAnd", "!- H", false}, {"TBTAnd", "$True H", true}, {"TBTAnd", "$3,5 H", true},
    {"TBTAnd", "$aus H", false},
    {"TBTAnd", "- - - - - - - - - - - - - - - -", true},
    {"TBTAnd", "- - - - - - - - - - - - - - - L", false},
    {"TBTNand", "H H", false}, {"TBTNand", "L H", true}, {"TBTNand", "- -", false},
    {"TBTOr", "L L", false}, {"TBTOr", "- L", true}, {"TBTOr", "- -", true}, {"TBTOr", "L !H", false},
    {"TBTNor", "- -", false}, {"TBTNor", "L L", true}, {"TBTNor", "L L L H", false},
    {"TBTExor", "H L", true}, {"TBTExor", "H H", false}, {"TBTExor", "H H H", true},
    {"TBTExor", "H H L L", false}, {"TBTExor", "H H H H", false}, {"TBTExor", "- L", true},
    {"TBTExor", "- - -", true},
};
// clang-format on

}  // namespace

TEST(Gates, TruthTables) {
    for (const GateRow& row : kTruth) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.Class, row.Inputs).toStdString());
        ComponentBench b(QString::fromLatin1(row.Class));
        const QStringList tokens = QString::fromLatin1(row.Inputs).split(u' ');
        if (b.C().InputCount != tokens.size()) {
            b.C().SetInputCount(int(tokens.size()));
            b.Rewire();
        }
        for (int i = 0; i < tokens.size(); ++i) Drive(b, i, tokens[i]);
        b.Start();
        b.Step();
        EXPECT_EQ(b.Out(0), row.Out ? 5.0L : 0.0L);
        // An inverted output drives the opposite level.
        b.C().Outputs[0].Inverted = true;
        b.Step();
        EXPECT_EQ(b.Out(0), row.Out ? 0.0L : 5.0L);
        EXPECT_EQ(b.Writes(0), 2);
    }
}

// The same table on a prepared sheet, where the gate's reads take the sheet's level bytes: probes
// drive the levels, texts and volts, an open input has no wire, and the inversions are set
// before the run starts.
TEST(Gates, TruthTablesOnARunningSheet) {
    using CB = CircuitBuilder;
    for (const GateRow& row : kTruth) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.Class, row.Inputs).toStdString());
        TPlatine top;
        std::unique_ptr<TIOBauteil> made = CreateComponent(QString::fromLatin1(row.Class));
        TIOBauteil& gate = *made;
        const QStringList tokens = QString::fromLatin1(row.Inputs).split(u' ');
        gate.SetInputCount(int(tokens.size()));
        gate.MoveBy(QPoint(2000, 0) - QPoint(gate.X, gate.Y));
        top.AppendObject(std::move(made));
        top.AddPinStubs(gate);
        top.HookComponent(gate);
        for (int i = 0; i < tokens.size(); ++i) {
            QString token = tokens[i];
            gate.Inputs[size_t(i)].Inverted = token.startsWith(u'!');
            if (gate.Inputs[size_t(i)].Inverted) token.remove(0, 1);
            if (token == u"-") continue;
            Probe& p = CB::AddProbe(top, QStringLiteral("P%1").arg(i), QPoint(0, 1000 * i), 0, 1);
            if (token.startsWith(u'$')) {
                p.Drive = Probe::Mode::Nothing;
                p.Outputs[0].SetName(QStringLiteral("$A0"));
                p.Outputs[0].SetPinText(token.mid(1));
            } else {
                p.Drive = Probe::Mode::Value;
                p.DriveValue = token == u"H" ? 5.0L : token == u"L" ? 0.0L : Extended(token.toDouble());
            }
            CB::Wire(top, p.Outputs[0], gate.Inputs[size_t(i)]);
        }
        top.SelectAll(false);
        top.PrepareSimulation();
        // The probes come after the gate in the list: it reads their values one step late.
        top.SimStep();
        top.SimStep();
        EXPECT_EQ(gate.Outputs[0].Value, row.Out ? 5.0L : 0.0L);
    }
}

namespace {

// An AND gate whose rule a test can change while it runs.
class SwitchableAnd : public TBTAnd {
public:
    void BecomeOr() { SetRule(kAny, false); }
};

// What a step leaves that a reader can see: the gate's output value, the pair of bytes its
// readers read, and the output of the inverter that reads it.
struct Seen {
    Extended Out, Reader;
    int Byte, Inverse;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "output " << double(s.Out) << ", bytes " << s.Byte << "/" << s.Inverse << ", reader " << double(s.Reader);
}

}  // namespace

// A two-input gate changed while its sheet runs (its inputs H and L, read by an inverter after
// it): each step leaves what the gate's own Calculate leaves, whatever the change.
TEST(Gates, ChangedOnARunningSheetTheStepGivesWhatCalculateGives) {
    using CB = CircuitBuilder;
    struct Row {
        const char* Change;
        // A probe driving low shares the gate's output net.
        bool SecondDriver;
        std::function<void(SwitchableAnd& gate, Probe& spare)> Apply;
        // The output's value afterwards; none where only the agreement with Calculate counts.
        std::optional<bool> High;
    };
    const Row rows[] = {
        {"nothing", false, [](SwitchableAnd&, Probe&) {}, false},
        {"output inverted", false, [](SwitchableAnd& g, Probe&) { g.Outputs[0].Inverted = true; }, true},
        {"input inverted", false, [](SwitchableAnd& g, Probe&) { g.Inputs[1].Inverted = true; }, std::nullopt},
        {"rule changed", false, [](SwitchableAnd& g, Probe&) { g.BecomeOr(); }, true},
        {"source given anew", false, [](SwitchableAnd& g, Probe& spare) { g.Inputs[1].Source = &spare.Outputs[0]; },
         true},
        {"source taken away", false, [](SwitchableAnd& g, Probe&) { g.Inputs[1].Source = nullptr; }, true},
        {"input count changed, links kept", false, [](SwitchableAnd& g, Probe&) { g.SetInputCount(3); }, false},
        {"input count changed without the sheet's hooks", false,
         [](SwitchableAnd& g, Probe&) {
             g.OnBeforePinChange = g.OnAfterPinChange = nullptr;
             g.SetInputCount(3);
         },
         true},
        {"output renamed to a text", false, [](SwitchableAnd& g, Probe&) { g.Outputs[0].SetName(QStringLiteral("$Q")); },
         false},
        {"output's value written as a number", false, [](SwitchableAnd& g, Probe&) { g.Outputs[0].Value = 3.0L; },
         false},
        {"wired with a driver of low", true, [](SwitchableAnd&, Probe&) {}, false},
        {"wired, output inverted", true, [](SwitchableAnd& g, Probe&) { g.Outputs[0].Inverted = true; }, true},
        // The spare, driving high, joins the output's net by hand: the wired OR decides.
        {"made wired while running", false,
         [](SwitchableAnd& g, Probe& spare) {
             const auto both = std::make_shared<DriverList>(DriverList{&spare.Outputs[0], &g.Outputs[0]});
             g.Outputs[0].Drivers = both;
             spare.Outputs[0].Drivers = both;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Change);
        TPlatine top;
        Probe& a = CB::AddProbe(top, QStringLiteral("A"), QPoint(0, 0), 0, 1);
        Probe& b = CB::AddProbe(top, QStringLiteral("B"), QPoint(0, 1000), 0, 1);
        Probe& spare = CB::AddProbe(top, QStringLiteral("S"), QPoint(0, 2000), 0, 1);
        for (auto [p, v] : {std::pair{&a, 5.0L}, {&b, 0.0L}, {&spare, 5.0L}}) {
            p->Drive = Probe::Mode::Value;
            p->DriveValue = v;
        }
        Probe* second = row.SecondDriver ? &CB::AddProbe(top, QStringLiteral("D"), QPoint(0, 3000), 0, 1) : nullptr;
        auto& gate = CB::Add<SwitchableAnd>(top, QPoint(2000, 0));
        auto& reader = CB::Add<TBTInverter>(top, QPoint(4000, 0));
        CB::Wire(top, a.Outputs[0], gate.Inputs[0]);
        CB::Wire(top, b.Outputs[0], gate.Inputs[1]);
        CB::Wire(top, gate.Outputs[0], reader.Inputs[0]);
        if (second) {
            second->Drive = Probe::Mode::Value;
            second->DriveValue = 0.0L;
            CB::Wire(top, second->Outputs[0], gate.Outputs[0]);
        }
        top.SelectAll(false);
        top.PrepareSimulation();
        top.SimStep();
        row.Apply(gate, spare);
        auto seen = [&] {
            const uint8_t* pair = gate.Outputs[0].LevelByte();
            return Seen{gate.Outputs[0].Value, reader.Outputs[0].Value, pair ? pair[0] : -1, pair ? pair[1] : -1};
        };
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            top.SimStep();
            const Seen afterStep = seen();
            gate.Calculate();
            reader.Calculate();
            EXPECT_EQ(afterStep, seen());
            if (row.High) {
                EXPECT_EQ(afterStep.Out, *row.High ? 5.0L : 0.0L);
            }
        }
    }
}

// A gate read from its record with another input count than the class's own decides over the
// count it was read with.
TEST(Gates, ReadInputCountDecides) {
    const struct {
        const char* Class;
        int Inputs;
        bool AllHigh, OneHigh;
    } cases[] = {
        {"TBTAnd", 3, true, false},  {"TBTNand", 16, false, true}, {"TBTOr", 5, true, true},
        {"TBTNor", 4, false, false}, {"TBTExor", 3, true, true},   {"TBTExor", 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Class << " " << c.Inputs);
        auto stored = CreateComponent(QString::fromLatin1(c.Class));
        stored->SetInputCount(c.Inputs);
        ValueWriter w(StreamKind::Memory, kCopyPropertiesVersion);
        stored->SaveToStream(w);
        ComponentBench b(QString::fromLatin1(c.Class));
        ValueReader r(w.Data(), StreamKind::Memory, kCopyPropertiesVersion);
        b.C().ReadRecord(r);
        ASSERT_EQ(b.C().InputCount, c.Inputs);
        b.Rewire();
        for (int i = 0; i < c.Inputs; ++i) b.Level(i, ComponentBench::H);
        b.Start();
        b.Step();
        EXPECT_EQ(b.Out(0), c.AllHigh ? 5.0L : 0.0L);
        for (int i = 1; i < c.Inputs; ++i) b.Level(i, ComponentBench::L);
        b.Step();
        EXPECT_EQ(b.Out(0), c.OneHigh ? 5.0L : 0.0L);
    }
}

TEST(Gates, OutputKeepsItsValueUntilTheFirstStep) {
    ComponentBench b(QStringLiteral("TBTNor"));
    b.C().Outputs[0].Value = 5.0L;
    b.Start();
    EXPECT_EQ(b.Out(0), 5.0L);
    b.Step();
    EXPECT_EQ(b.Out(0), 0.0L);
    // And in every further step, unchanged or not.
    b.Step(3);
    EXPECT_EQ(b.Writes(0), 4);
}

TEST(Gates, GroundDrivesLowAtStartAndStopOnlyAndHighWhenInverted) {
    for (bool inverted : {false, true}) {
        ComponentBench b(QStringLiteral("TBTMasse"));
        b.C().Outputs[0].Inverted = inverted;
        b.C().Outputs[0].Value = 2.0L;
        b.Start();
        const Extended level = inverted ? 5.0L : 0.0L;
        EXPECT_EQ(b.Out(0), level);
        b.Step(3);
        EXPECT_EQ(b.Writes(0), 0);
        b.C().Outputs[0].Value = 2.0L;
        b.Stop();
        EXPECT_EQ(b.Out(0), level);
        EXPECT_EQ(b.SideFileBytes(), QByteArray());  // no run-time state
    }
}

TEST(Gates, InputCountDialog) {
    struct Case {
        const char* Class;
        int Choice;  // item index chosen, -1 leaves it
        int Result;
        bool Running;
        int Count;  // afterwards
    };
    const Case cases[] = {
        {"TBTAnd", 14, mrOk, false, 16}, {"TBTOr", 14, mrCancel, false, 2}, {"TBTExor", 1, mrOk, true, 3},
        {"TBTNand", -1, mrOk, false, 2}, {"TBTNor", 0, mrOk, false, 2},
    };
    BuildTranslationTable();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        LanguageScope french(2);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QString::fromLatin1(k.Class));
        QStringList labels;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows()) labels << row->Caption();
            auto& combo = page.Get<TComboProp>(QStringLiteral("Entrées"));
            EXPECT_EQ(combo.Items.first(), "2");
            EXPECT_EQ(combo.Items.last(), "16");
            EXPECT_EQ(combo.Items.size(), 15);
            EXPECT_EQ(combo.Width, 64);
            EXPECT_EQ(combo.ItemIndex, 0);
            EXPECT_EQ(page.HelpContext, b.C().HelpContext);
            EXPECT_EQ(page.Caption, b.C().GetDefaultCaption());
            if (k.Choice >= 0) combo.SetItemIndex(k.Choice);
            return k.Result;
        };
        SimRunning = k.Running;
        EXPECT_EQ(b.C().ShowProperties(), k.Result);
        SimRunning = false;
        SetSharedPropertyDialog(nullptr);
        // The one row, also while running; no options tail.
        EXPECT_EQ(labels, QStringList{QStringLiteral("Entrées")});
        EXPECT_EQ(b.C().InputCount, k.Count);
        for (const TBauteilPin& p : b.C().Inputs) EXPECT_TRUE(p.Name().isEmpty());
    }
}

TEST(Gates, LaterDriversAreSeenOneStepLate) {
    // A gate reads what its source holds when the gate's turn comes: an inverter listed after
    // the gate that reads it is seen with the value of its previous step.
    ComponentBench inverter(QStringLiteral("TBTInverter"));
    ComponentBench gate(QStringLiteral("TBTAnd"));
    gate.C().Inputs[0].Source = &inverter.C().Outputs[0];
    inverter.Level(0, ComponentBench::L);
    inverter.Start();
    gate.Start();
    gate.Step();  // the inverter has not run yet: its output is still 0 V
    inverter.Step();
    EXPECT_FALSE(gate.High(0));
    gate.Step();
    EXPECT_TRUE(gate.High(0));
}

TEST(Gates, SymbolMarks) {
    // Where the negation stroke and the ground's bars fall, by pixel: black when drawn.
    struct Case {
        const char* Class;
        bool Mirrored;
        bool Stroke;
    };
    const Case cases[] = {{"TBTAnd", false, false}, {"TBTNand", false, true},     {"TBTNor", true, true},
                          {"TBTOr", false, false},  {"TBTInverter", false, true}, {"TBTExor", false, false}};
    auto render = [](TIOBauteil& c) {
        QImage image(1000, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.translate(500 - c.X, 500 - c.Y);
        c.Paint(p);
        return image;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ComponentBench b(QString::fromLatin1(k.Class));
        TIOBauteil& c = b.C();
        c.SetMirrored(k.Mirrored);
        const QImage image = render(c);
        const int cy = c.BodyRect.top() + (c.BodyRect.bottom() - c.BodyRect.top()) / 2;
        // The middle of the stroke, 8 units outside the output edge and 8 above the centre.
        const int x = k.Mirrored ? c.BodyRect.left() - 8 : c.BodyRect.right() + 8;
        const QColor pixel = image.pixelColor(x + 500 - c.X, cy - 8 + 500 - c.Y);
        EXPECT_EQ(pixel == QColor(0, 0, 0), k.Stroke) << pixel.name().toStdString();
    }
    ComponentBench ground(QStringLiteral("TBTMasse"));
    TIOBauteil& g = ground.C();
    g.SetSelected(true);
    const QImage image = render(g);
    const QPoint c(g.BodyRect.left() + 50, g.BodyRect.top() + 40);
    auto at = [&](int dx, int dy) {
        return image.pixelColor(c.x() + dx + 500 - g.X, c.y() + dy + 500 - g.Y);
    };
    EXPECT_EQ(at(0, -20), QColor(255, 0, 0));   // the upright bar, red while selected
    EXPECT_EQ(at(20, 14), QColor(255, 0, 0));   // the cross bar
    EXPECT_NE(at(20, -20), QColor(255, 0, 0));  // beside the upright bar
}
