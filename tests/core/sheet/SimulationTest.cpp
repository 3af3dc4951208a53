// Preparing and stepping a circuit: evaluation order and visibility across list order and
// macro boundaries, net numbers through macro pins, binding to the first driver in project
// order, driver lists, the redraw throttle, the walks, the hardware wait re-entering the step,
// and the fast net builder against the plain one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "core/services/Globals.h"
#include "core/sheet/HardwareLink.h"
#include "core/sheet/NetOracle.h"
#include "core/sheet/ProbeComponent.h"

namespace {

using CB = CircuitBuilder;

// Steps the prepared top sheet n times.
void Steps(TPlatine& top, int steps) {
    for (int i = 0; i < steps; ++i) top.SimStep();
}

std::vector<Extended> ReadsOfInput0(const Probe& p) {
    std::vector<Extended> out;
    // at() throws if the probe read no inputs in a step, so this is only for probes with at least
    // one input.
    for (const auto& r : p.Reads) out.push_back(r.at(0));
    return out;
}

// ---------------------------------------------------------------- evaluation order

struct OrderCase {
    const char* name;
    // Builds the circuit on the top sheet and answers the counting source and the reader.
    std::function<std::pair<Probe*, Probe*>(TPlatine&)> build;
    std::vector<Extended> reads;  // what the reader sees in steps 1, 2, 3
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class EvaluationOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EvaluationOrder, ReaderSeesTheSourceInTheExpectedStep) {
    TPlatine top;
    auto [source, reader] = GetParam().build(top);
    // The source writes 1, 2, 3 in successive steps, so the value read tells in which step it was
    // written.
    source->Drive = Probe::Mode::Count;
    reader->Drive = Probe::Mode::Nothing;
    // Comes after the whole circuit is built: it fixes the schedule and binds the inputs that the
    // steps use.
    top.PrepareSimulation();
    Steps(top, 3);
    EXPECT_EQ(ReadsOfInput0(*reader), GetParam().reads);
}

// Two rules explain the rows. Within a sheet components run in list order, and a macro's inside
// runs after the components of the sheet around it, wherever the block stands in the list. A
// reader that runs after its source reads 1, 2, 3; one that runs before it reads 0, 1, 2, since in
// step 1 nothing has been written yet.
const OrderCase kOrderCases[] = {
    {"SourceEarlierInTheList",
     [](TPlatine& top) {
         Probe& a = CB::AddProbe(top, "A", {0, 0});
         Probe& b = CB::AddProbe(top, "B", {1000, 0});
         CB::Wire(top, a.Outputs[0], b.Inputs[0]);
         return std::pair{&a, &b};
     },
     {1, 2, 3}},
    {"SourceLaterInTheList",
     [](TPlatine& top) {
         // The reader is added first and so runs first, which leaves it one step behind its
         // source.
         Probe& b = CB::AddProbe(top, "B", {1000, 0});
         Probe& a = CB::AddProbe(top, "A", {0, 0});
         CB::Wire(top, a.Outputs[0], b.Inputs[0]);
         return std::pair{&a, &b};
     },
     {0, 1, 2}},
    {"IntoAMacroPlacedBeforeTheSource",
     [](TPlatine& top) {
         // The block stands before the source in the list, yet its inside waits for the top sheet,
         // so there is no delay.
         auto m = CB::AddMacro(top, 2, {2000, 0});
         Probe& a = CB::AddProbe(top, "A", {0, 0});
         CB::Wire(top, a.Outputs[0], m.Block->Inputs[0]);
         Probe& b = CB::AddProbe(*m.Inner, "B", {1000, 0});
         CB::Wire(*m.Inner, CB::InnerPin(m, 1), b.Inputs[0]);
         return std::pair{&a, &b};
     },
     {1, 2, 3}},
    {"OutOfAMacroPlacedBeforeTheReader",
     [](TPlatine& top) {
         // The reverse of the case before: the reader on the top sheet runs before the source
         // inside the macro, although it was added later.
         auto m = CB::AddMacro(top, 2, {0, 0});
         Probe& b = CB::AddProbe(top, "B", {2000, 0});
         CB::Wire(top, m.Block->Outputs[0], b.Inputs[0]);
         Probe& a = CB::AddProbe(*m.Inner, "A", {1000, 0});
         CB::Wire(*m.Inner, a.Outputs[0], CB::InnerPin(m, 2));
         return std::pair{&a, &b};
     },
     {0, 1, 2}},
    {"FromOneMacroIntoALaterOne",
     [](TPlatine& top) {
         // Both components are one level down, so the order of the two blocks decides, and the
         // first one's inside runs first.
         auto m1 = CB::AddMacro(top, 2, {0, 0});
         auto m2 = CB::AddMacro(top, 2, {2000, 0});
         CB::Wire(top, m1.Block->Outputs[0], m2.Block->Inputs[0]);
         Probe& a = CB::AddProbe(*m1.Inner, "A", {1000, 0});
         CB::Wire(*m1.Inner, a.Outputs[0], CB::InnerPin(m1, 2));
         Probe& b = CB::AddProbe(*m2.Inner, "B", {1000, 0});
         CB::Wire(*m2.Inner, CB::InnerPin(m2, 1), b.Inputs[0]);
         return std::pair{&a, &b};
     },
     {1, 2, 3}},
    {"TwoMacroLevelsDown",
     [](TPlatine& top) {
         Probe& a = CB::AddProbe(top, "A", {0, 0});
         auto outer = CB::AddMacro(top, 2, {2000, 0});
         CB::Wire(top, a.Outputs[0], outer.Block->Inputs[0]);
         // The signal enters the outer block and then the inner one in the same step, since each
         // level runs after the level around it.
         auto inner = CB::AddMacro(*outer.Inner, 2, {2000, 0});
         CB::Wire(*outer.Inner, CB::InnerPin(outer, 1), inner.Block->Inputs[0]);
         Probe& b = CB::AddProbe(*inner.Inner, "B", {1000, 0});
         CB::Wire(*inner.Inner, CB::InnerPin(inner, 1), b.Inputs[0]);
         return std::pair{&a, &b};
     },
     {1, 2, 3}},
};

// The lambda makes the test name from the case name, so case names may contain only letters,
// digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Simulation, EvaluationOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- nets through macro pins

TEST(SimulationNets, ANetKeepsItsNumberInsideAMacro) {
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    auto m = CB::AddMacro(top, 2, {2000, 0});
    TSegment& outerWire = CB::Wire(top, a.Outputs[0], m.Block->Inputs[0]);
    Probe& b = CB::AddProbe(*m.Inner, "B", {1000, 0});
    TSegment& innerWire = CB::Wire(*m.Inner, CB::InnerPin(m, 1), b.Inputs[0]);
    TSegment& innerOut = CB::Wire(*m.Inner, b.Outputs[0], CB::InnerPin(m, 2));
    top.PrepareSimulation();

    // The outer wire's number is the reference: the stubs on both sides of the block and the wire
    // inside have to carry the same one.
    const int32_t net = outerWire.NetNumber;
    EXPECT_GT(net, 0);
    for (const TSegment* s :
         {a.Outputs[0].Stub, m.Block->Inputs[0].Stub, CB::InnerPin(m, 1).Stub, &innerWire, b.Inputs[0].Stub})
        EXPECT_EQ(s->NetNumber, net);
    // The block's output net continues inside on macro pin 2, a net of its own.
    EXPECT_NE(innerOut.NetNumber, net);
    EXPECT_EQ(m.Block->Outputs[0].Stub->NetNumber, innerOut.NetNumber);
    // The input binds straight to the driving pin outside. The block takes no part in passing the
    // value on, so a macro level costs no step.
    EXPECT_EQ(b.Inputs[0].Source, &a.Outputs[0]);
    EXPECT_EQ(m.Block->InputSources, std::vector<TBauteilPin*>{&a.Outputs[0]});
    EXPECT_EQ(m.Block->OutputSources, std::vector<TBauteilPin*>{&b.Outputs[0]});
    // A wire inside the macro also names the driver on the outer sheet, which is what lets it show
    // that driver's state.
    EXPECT_EQ(innerWire.DriverPin, &a.Outputs[0]);
    // The block and the macro pins are never drivers.
    EXPECT_EQ(CB::InnerPin(m, 2).Source, nullptr);
    EXPECT_EQ(m.Block->Outputs[0].Drivers, nullptr);
}

TEST(SimulationNets, ThreeMacroPinsLeaveTheSecondOutputUnconnectedInside) {
    TPlatine top;
    // Three macro pins are split into two inputs and two outputs, the half being rounded up on
    // both sides. Pins 1 and 2 serve the inputs and pin 3 the first output, which leaves the
    // second output with no macro pin behind it.
    auto m = CB::AddMacro(top, 3, {2000, 0});
    ASSERT_EQ(m.Block->InputCount, 2);
    ASSERT_EQ(m.Block->OutputCount, 2);
    Probe& inner = CB::AddProbe(*m.Inner, "I", {1000, 0});
    CB::Wire(*m.Inner, inner.Outputs[0], CB::InnerPin(m, 3));
    Probe& r0 = CB::AddProbe(top, "R0", {4000, 0});
    Probe& r1 = CB::AddProbe(top, "R1", {4000, 1000});
    CB::Wire(top, m.Block->Outputs[0], r0.Inputs[0]);
    CB::Wire(top, m.Block->Outputs[1], r1.Inputs[0]);
    top.PrepareSimulation();

    EXPECT_EQ(r0.Inputs[0].Source, &inner.Outputs[0]);
    EXPECT_EQ(r1.Inputs[0].Source, nullptr);
    // An input without a source reads as a high bit.
    EXPECT_TRUE(r1.GetInputBit(0));
}

TEST(SimulationNets, AMacroPinWithoutABlockPinIsNotContinued) {
    // A macro pin added inside after the block got its pins: number 3 of a 1-in/1-out block.
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    auto m = CB::AddMacro(top, 2, {2000, 0});
    CB::Wire(top, a.Outputs[0], m.Block->Inputs[0]);
    TBTPin& extra = CB::Add<TBTPin>(*m.Inner, {0, 5000});
    // The test rests on this number: the block has pins only for macro pins 1 and 2, so 3 has no
    // partner outside.
    ASSERT_EQ(extra.Number, 3);
    extra.PinName = QStringLiteral("X");
    extra.ShowProperties();  // the rename reaches no block pin
    Probe& b = CB::AddProbe(*m.Inner, "B", {1000, 5000});
    CB::Wire(*m.Inner, extra.Inputs[0], b.Inputs[0]);
    top.PrepareSimulation();

    EXPECT_EQ(b.Inputs[0].Source, nullptr);
    // Comparing the numbers as well shows that the extra pin was not joined to the block's input
    // net by mistake.
    EXPECT_NE(b.Inputs[0].Stub->NetNumber, a.Outputs[0].Stub->NetNumber);
}

TEST(SimulationNets, InputsWithoutADriverReadAsUnconnected) {
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0}, 1, 0);
    Probe& b = CB::AddProbe(top, "B", {1000, 0}, 1, 0);
    Probe& c = CB::AddProbe(top, "C", {2000, 0}, 2, 1);
    // Joins two inputs, so the net has members but nobody who drives it.
    CB::Wire(top, a.Inputs[0], b.Inputs[0]);
    top.PrepareSimulation();

    for (const Probe* p : {&a, &b, &c})
        for (int i = 0; i < p->InputCount; ++i) {
            EXPECT_EQ(p->Inputs[size_t(i)].Source, nullptr);
            // Bit and value deliberately differ for an open input: the bit reads true while the
            // value reads 0, so neither can be derived from the other here.
            EXPECT_TRUE(p->GetInputBit(i));
            EXPECT_EQ(p->GetInputValue(i), 0.0L);
        }
    EXPECT_EQ(a.Inputs[0].Stub->NetNumber, b.Inputs[0].Stub->NetNumber);
    // Without wires every stub is a net of its own.
    std::set<int32_t> nets;
    for (const TBauteilPin& p : c.Inputs) nets.insert(p.Stub->NetNumber);
    nets.insert(c.Outputs[0].Stub->NetNumber);
    nets.insert(a.Inputs[0].Stub->NetNumber);
    // Two inputs and one output of C make three nets, and the wired pair A and B shares the
    // fourth.
    EXPECT_EQ(nets.size(), 4u);
}

// ---------------------------------------------------------------- several drivers on one net

TEST(SimulationDrivers, BothDriverListsHoldBothAndReadersBindToTheFirstInProjectOrder) {
    for (const bool macroFirst : {false, true}) {
        SCOPED_TRACE(macroFirst ? "macro placed first" : "outer driver placed first");
        TPlatine top;
        Probe* outer = nullptr;
        CB::Macro m{};
        // The outer driver is added before or after the block depending on the case; its place in
        // the list relative to the block is the only thing that changes.
        if (!macroFirst) outer = &CB::AddProbe(top, "A", {0, 0});
        m = CB::AddMacro(top, 2, {0, 2000});
        if (macroFirst) outer = &CB::AddProbe(top, "A", {0, 0});
        Probe& inner = CB::AddProbe(*m.Inner, "I", {1000, 0});
        CB::Wire(*m.Inner, inner.Outputs[0], CB::InnerPin(m, 2));
        Probe& reader = CB::AddProbe(top, "R", {3000, 0});
        Probe& innerReader = CB::AddProbe(*m.Inner, "IR", {1000, 2000});
        // This reader sits on the inner side of the same net and must bind to the same driver as
        // the reader outside.
        CB::Wire(*m.Inner, CB::InnerPin(m, 2), innerReader.Inputs[0]);
        CB::Wire(top, outer->Outputs[0], reader.Inputs[0]);
        CB::Wire(top, m.Block->Outputs[0], reader.Inputs[0]);
        top.PrepareSimulation();

        // Project order walks into a macro at the block's own place in the list, unlike the order
        // of calculation. With the macro placed first, the driver inside it therefore comes before
        // the outer one.
        TBauteilPin* first = macroFirst ? &inner.Outputs[0] : &outer->Outputs[0];
        TBauteilPin* second = macroFirst ? &outer->Outputs[0] : &inner.Outputs[0];
        const DriverList both{first, second};
        // Checked before the lists are dereferenced below.
        ASSERT_TRUE(outer->Outputs[0].Drivers && inner.Outputs[0].Drivers);
        EXPECT_EQ(*outer->Outputs[0].Drivers, both);
        EXPECT_EQ(*inner.Outputs[0].Drivers, both);
        EXPECT_EQ(reader.Inputs[0].Source, first);
        EXPECT_EQ(innerReader.Inputs[0].Source, first);
        EXPECT_EQ(m.Block->OutputSources[0], first);
        // A lone driver needs no list: it would hold only the pin itself.
        EXPECT_EQ(reader.Outputs[0].DriverCount(), 0);
    }
}

TEST(SimulationDrivers, ReadersSeeTheWiredOrAndTheSum) {
    struct Case {
        Probe::Mode mode;
        Extended a, b;  // the value (or bit) each driver writes
        Extended read;
    };
    // Bits are combined by OR with high read as 5, so two high drivers give 5 and not 10. Values
    // are added: 1.5 + 2.25 = 3.75 and -1 + 0.5 = -0.5.
    const Case cases[] = {
        {Probe::Mode::Bit, 1, 0, 5.0L},           {Probe::Mode::Bit, 0, 1, 5.0L},
        {Probe::Mode::Bit, 0, 0, 0.0L},           {Probe::Mode::Bit, 1, 1, 5.0L},
        {Probe::Mode::Value, 1.5L, 2.25L, 3.75L}, {Probe::Mode::Value, -1, 0.5L, -0.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << double(c.a) << " " << double(c.b));
        TPlatine top;
        Probe& a = CB::AddProbe(top, "A", {0, 0});
        Probe& b = CB::AddProbe(top, "B", {0, 1000});
        Probe& r = CB::AddProbe(top, "R", {2000, 0});
        r.Drive = Probe::Mode::Nothing;
        CB::Wire(top, a.Outputs[0], r.Inputs[0]);
        CB::Wire(top, b.Outputs[0], r.Inputs[0]);
        for (auto [p, v] : {std::pair{&a, c.a}, std::pair{&b, c.b}}) {
            p->Drive = c.mode;
            p->DriveValue = v;
            // Both settings are filled from one number; the mode decides which of them the probe
            // writes.
            p->DriveBit = v != 0;
        }
        top.PrepareSimulation();
        Steps(top, 1);
        EXPECT_EQ(r.ReadInStep(1), c.read);
        // Checked on the second driver, since an implementation that stored the result on the
        // first one only would still satisfy the reader.
        EXPECT_EQ(b.Outputs[0].Value, c.read);  // every driver carries the combination
    }
}

// ---------------------------------------------------------------- levels of a prepared circuit

// A prepared circuit keeps every output's level in the sheet's level array too, where digital
// reads find it: every way of writing an output, on one driver and on the first of two, a
// renamed text pin and a source given by hand reach the reader's bit as they reach its value.
TEST(SimulationLevels, EveryWriteOfAPreparedOutputReachesItsReadersBit) {
    using Write = void (*)(Probe & a, Extended x);
    const struct {
        const char* label;
        Write write;
    } writes[] = {
        {"SetOutputBit", [](Probe& a, Extended x) { a.SetOutputBit(0, x >= 2.5L); }},
        {"SetOutputValue", [](Probe& a, Extended x) { a.SetOutputValue(0, x); }},
        {"SetOutputLevel", [](Probe& a, Extended x) { a.SetOutputLevel(0, x); }},
        {"SetOutputText",
         [](Probe& a, Extended x) {
             // A name that starts with $ turns the pin into a text pin, which has to happen before
             // the text is written.
             a.Outputs[0].SetName(QStringLiteral("$A0"));
             a.SetOutputText(0, x >= 2.5L ? QStringLiteral("TRUE") : QStringLiteral("0"));
         }},
        {"assignment", [](Probe& a, Extended x) { a.Outputs[0].Value = x; }},
    };
    // The bit switches at 2.5. The list has the threshold itself, the closest value below it,
    // which must read low, a negative value, and NaN, which compares false with everything and so
    // reads low.
    const Extended values[] = {0, 2.5L, std::nextafter(2.5L, 0.0L),
                               5, -3,   std::numeric_limits<Extended>::quiet_NaN()};
    for (const auto& w : writes)
        for (const bool twoDrivers : {false, true})
            for (const bool inverted : {false, true}) {
                TPlatine top;
                Probe& a = CB::AddProbe(top, "A", {0, 0});
                Probe& b = CB::AddProbe(top, "B", {0, 1000});
                Probe& r = CB::AddProbe(top, "R", {2000, 0});
                // The probes write nothing themselves, so the only level on the net is the one the
                // test writes.
                for (Probe* p : {&a, &b, &r}) p->Drive = Probe::Mode::Nothing;
                CB::Wire(top, a.Outputs[0], r.Inputs[0]);
                if (twoDrivers) CB::Wire(top, b.Outputs[0], r.Inputs[0]);
                r.Inputs[0].Inverted = inverted;
                top.PrepareSimulation();
                // Reads the input in both ways and compares. On an inverted input a level of 5
                // reads as -5; the sign is turned back, 5 >= 2.5 is true, and the inversion makes
                // the expected bit false.
                auto agree = [&](const char* after) {
                    SCOPED_TRACE(after);
                    // The value read is negated on an inverted input; the bit is inverted.
                    const Extended v = inverted ? -r.GetInputValue(0) : r.GetInputValue(0);
                    EXPECT_EQ(r.GetInputBit(0), (v >= 2.5L) != inverted);
                };
                for (const Extended x : values) {
                    SCOPED_TRACE(testing::Message() << w.label << (twoDrivers ? " two drivers " : " ")
                                                    << (inverted ? "inverted " : "") << double(x));
                    w.write(a, x);
                    agree("the write");
                    // Readers of a text pin read its text's number, of other pins the value.
                    const bool text = a.Outputs[0].IsText;
                    // Switches the pin between text and number after it was written. The value its
                    // readers see can change by that alone, without a new write, and the bit has
                    // to follow.
                    a.Outputs[0].SetName(text ? QStringLiteral("A0") : QStringLiteral("$A0"));
                    agree("renaming");
                    a.Outputs[0].SetName(text ? QStringLiteral("$A0") : QStringLiteral("A0"));
                    agree("renaming back");
                }
                // A source given by hand is read, and so is no source.
                TBauteilPin own;
                r.Inputs[0].Source = &own;
                for (const Extended x : values) {
                    own.Value = x;
                    agree("a source given by hand");
                }
                // Cleared before own goes out of scope, so the input does not keep a pointer to
                // it.
                r.Inputs[0].Source = nullptr;
                // Without a source the bit is high before inversion, and so low on an inverted
                // input.
                EXPECT_EQ(r.GetInputBit(0), !inverted);
            }
}

// ---------------------------------------------------------------- the redraw throttle

class CountingSheet : public TPlatine {
public:
    void RepaintLineStates() override {
        // The step is read from the top sheet, because an inner sheet follows that count. On the
        // top sheet itself this relies on TopSheet being set as well.
        Lines.push_back(TopSheet->StepCounter);
        TPlatine::RepaintLineStates();
    }
    void RepaintComponentStates() override {
        States.push_back(TopSheet->StepCounter);
        TPlatine::RepaintComponentStates();
    }
    std::vector<int32_t> Lines, States;
};

TEST(SimulationRedraw, TheStepRedrawsAtAboutFiftySevenPerSecond) {
    struct Case {
        int32_t rate;
        bool lines, states, visible;
        std::vector<int32_t> expectLines, expectStates;
    };
    // The step count between two redraws is the rate divided by 57: 570 gives every tenth step and
    // 114 every second one. Lines and component states follow the same interval but have separate
    // switches, and a hidden sheet gets neither.
    const Case cases[] = {
        {570, true, false, true, {10, 20, 30}, {}},
        {570, false, true, true, {}, {10, 20, 30}},
        {60, true, true, true, {}, {}},  // at or below 60 only the tick redraws
        {114, true, false, true, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}, {}},
        {570, true, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate);
        // The step rate is a global, so each row starts from clean globals and does not inherit
        // the rate of the row before.
        ResetGlobals();
        CountingSheet top;
        CB::AddProbe(top, "A", {0, 0});
        top.ShowLineStates = c.lines;
        top.ShowComponentStates = c.states;
        top.Visible = c.visible;
        top.PrepareSimulation();
        // Stands in for the measured rate, which makes the interval independent of how fast the
        // test machine is.
        StepsLastSecond = c.rate;
        Steps(top, 30);
        EXPECT_EQ(top.Lines, c.expectLines);
        EXPECT_EQ(top.States, c.expectStates);
    }
    ResetGlobals();
}

TEST(SimulationRedraw, AVisibleInnerSheetFollowsTheTopSheetsCountAndTheTickRedrawsAlways) {
    ResetGlobals();
    TPlatine top;
    auto m = CB::AddMacro(top, 2, {0, 0});
    // The inner sheet is replaced by a counting one, shown as when its tab is open.
    auto counting = std::make_unique<CountingSheet>();
    // The reference is taken before ownership moves to the block. After the replacement m.Inner
    // still names the former sheet, so the test goes on with inner only.
    CountingSheet& inner = *counting;
    m.Block->SetInnerSheet(std::move(counting), top);
    CB::AddProbe(inner, "I", {0, 0});
    top.ShowLineStates = true;
    // Only the inner sheet is shown, which proves that its redraw does not depend on the top sheet
    // being visible.
    top.Visible = false;
    inner.Visible = true;
    top.PrepareSimulation();
    StepsLastSecond = 570;
    Steps(top, 20);
    EXPECT_EQ(inner.Lines, (std::vector<int32_t>{10, 20}));
    // With a rate of 0 the step itself redraws nothing, so the next entry can only come from the
    // tick.
    StepsLastSecond = 0;
    top.TickStep();
    // The third entry is 20 again because the tick redraws without advancing the step count.
    EXPECT_EQ(inner.Lines, (std::vector<int32_t>{10, 20, 20}));
    ResetGlobals();
}

class InvalidationHost : public ISheetHost {
public:
    void InvalidateArea(TPlatine&, const QRect& area) override { Areas.push_back(area); }
    std::vector<QRect> Areas;
};

TEST(SimulationRedraw, LineStatesFollowTheDriversAndRedrawTheComponentsOnTheWire) {
    InvalidationHost host;
    TPlatine top(&host);
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    Probe& r = CB::AddProbe(top, "R", {2000, 0});
    TSegment& wire = CB::Wire(top, a.Outputs[0], r.Inputs[0]);
    // Lies away from every pin, so its net has no driver at all.
    TSegment& loose = CB::Wire(top, {5000, 5000}, {5000, 6000});
    a.Drive = Probe::Mode::Bit;
    top.ShowLineStates = true;
    top.PrepareSimulation();
    // Preparing has to hand the sheet's switch on to its components, or they would not note level
    // changes.
    EXPECT_TRUE(a.LevelDisplay);
    top.SimStep();
    // Called directly, so the outcome does not depend on the throttle.
    top.RepaintLineStates();
    EXPECT_FALSE(wire.LineHigh);
    EXPECT_TRUE(loose.LineHigh);  // no driver: drawn high
    a.DriveBit = true;
    top.SimStep();
    // Forgets the redraws so far; what is recorded from here on comes from the change to high.
    host.Areas.clear();
    top.TickStep();
    EXPECT_TRUE(wire.LineHigh);
    // The component notes a changed level on its wire and the redraw takes the note back, so the
    // next tick does not draw it again.
    EXPECT_FALSE(r.LevelsChanged);  // redrawn and cleared
    // The host is told areas and not objects, so an object counts as redrawn when exactly its
    // bounds were reported.
    auto redrawn = [&](const TBauteil& o) {
        return std::find(host.Areas.begin(), host.Areas.end(), o.GetBounds()) != host.Areas.end();
    };
    EXPECT_TRUE(redrawn(wire));
    EXPECT_TRUE(redrawn(r));
    EXPECT_FALSE(redrawn(loose));  // unchanged
}

// ---------------------------------------------------------------- walks

TEST(SimulationWalks, ComponentsStartAndStopByListsAndStatesWalkIntoMacrosInPlace) {
    std::vector<QString> log;
    TPlatine top;
    // Every probe writes to the same log, so the order across sheets can be read from one list.
    auto add = [&](TPlatine& s, const char* name, QPoint at) { CB::AddProbe(s, name, at).Log = &log; };
    add(top, "P1", {0, 0});
    auto m1 = CB::AddMacro(top, 0, {0, 1000});
    m1.Inner->SheetName = QStringLiteral("MAIN_MCR1");
    add(*m1.Inner, "P2", {0, 0});
    auto m2 = CB::AddMacro(*m1.Inner, 0, {0, 1000});
    m2.Inner->SheetName = QStringLiteral("MAIN_MCR1_MCR1");
    add(*m2.Inner, "P3", {0, 0});
    CB::Wire(top, {0, 5000}, {0, 6000});  // wires and labels take part and do nothing
    // P4 stands behind the macro in the list, which is what makes the two kinds of walk give
    // different orders.
    add(top, "P4", {0, 2000});

    top.PrepareSimulation();
    // Starting finishes the components of one sheet before it goes a level deeper, so P4 comes
    // before P2 and P3.
    EXPECT_EQ(log, (std::vector<QString>{"P1 start", "P4 start", "P2 start", "P3 start"}));
    log.clear();
    top.StopComponents();
    EXPECT_EQ(log, (std::vector<QString>{"P1 stop", "P4 stop", "P2 stop", "P3 stop"}));

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("_Default.set")), IniFile::Links::Followed);
    log.clear();
    top.SaveStates(ini);
    // Saving enters a macro where its block stands, so P2 and P3 come before P4. Each entry also
    // shows the name of the component's own sheet, which the test set above for the two inner
    // sheets.
    EXPECT_EQ(log, (std::vector<QString>{"P1 save MAIN", "P2 save MAIN_MCR1", "P3 save MAIN_MCR1_MCR1",
                                         "P4 save MAIN"}));
    log.clear();
    top.LoadStates(ini, 1);
    EXPECT_EQ(log, (std::vector<QString>{"P1 load MAIN 1", "P2 load MAIN_MCR1 1", "P3 load MAIN_MCR1_MCR1 1",
                                         "P4 load MAIN 1"}));

    std::vector<TIOBauteil*> all;
    top.CollectComponents(all);
    // The two macro blocks are not collected themselves, only the four probes in and around them.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1]->UserName, "P2");
    EXPECT_EQ(all[2]->UserName, "P3");
}

class TestJump : public Probe {
public:
    // The class name is all that sets this apart from a plain Probe, and it is enough for
    // CollectJumps to pick it out.
    const char* ClassName() const override { return "TBTJump"; }
};

TEST(SimulationWalks, CollectJumpsListsTheJumpComponentsOfTheSheet) {
    TPlatine top;
    TestJump& j1 = CB::Add<TestJump>(top, {0, 0});
    CB::AddProbe(top, "P", {0, 1000});
    auto m = CB::AddMacro(top, 0, {0, 2000});
    // Sits on the inner sheet and must not appear in the top sheet's list: the jumps are gathered
    // for one sheet only.
    CB::Add<TestJump>(*m.Inner, {0, 0});
    TestJump& j2 = CB::Add<TestJump>(top, {0, 3000});
    top.CollectJumps();
    EXPECT_EQ(top.JumpList, (std::vector<TIOBauteil*>{&j1, &j2}));
    top.DestroyObject(&j1);
    // The list is made anew by each call. Collecting again after the removal leaves only the
    // second jump and repeats nothing.
    top.CollectJumps();
    EXPECT_EQ(top.JumpList, (std::vector<TIOBauteil*>{&j2}));
}

// ---------------------------------------------------------------- pins made anew at the start

// Takes other pin counts while it prepares, as a user library that reports other counts than
// the project stored.
class RepinningProbe : public Probe {
public:
    // The pins change in the middle of the preparation, when stubs and wires already exist, so
    // nets may only be built from what is left afterwards. Both counts default to 0, which would
    // remove every pin, so a test has to set them.
    void PrepareSim() override {
        SetInputCount(NewInputs);
        SetOutputCount(NewOutputs);
    }
    int NewInputs = 0, NewOutputs = 0;
};

TEST(SimulationPrepare, PinsMadeAnewWhilePreparingKeepTheWiresThatStillMeetAPin) {
    // Three sources drive the three inputs (10, 20, 30); the three outputs (7) go to three
    // readers. The new pins lie where pins lay before: the inputs where the first inputs were,
    // a single output where output 2 was; a wire that meets no pin any more leads nowhere.
    const struct {
        int inputs, outputs;
        std::vector<Extended> reads;    // what the component reads in the first step
        std::vector<Extended> readers;  // what the readers of its old outputs 0, 1, 2 read
    } cases[] = {
        {1, 1, {10}, {0, 0, 7}},
        {2, 0, {10, 20}, {0, 0, 0}},
        {0, 1, {}, {0, 0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " in, " << c.outputs << " out");
        TPlatine top;
        std::vector<Probe*> sources, readers;
        for (int k = 0; k < 3; ++k) {
            Probe& s = CB::AddProbe(top, "S", {0, 1000 * k}, 0, 1);
            s.Drive = Probe::Mode::Value;
            s.DriveValue = 10 * (k + 1);
            sources.push_back(&s);
        }
        // Created with three pins on each side and wired in that state; the other counts apply
        // only once the preparation runs.
        RepinningProbe& r = CB::Add<RepinningProbe>(top, {1000, 0}, 3, 3);
        r.Drive = Probe::Mode::Value;
        r.DriveValue = 7;
        r.NewInputs = c.inputs;
        r.NewOutputs = c.outputs;
        for (int k = 0; k < 3; ++k) {
            Probe& t = CB::AddProbe(top, "T", {2000, 1000 * k}, 1, 0);
            t.Drive = Probe::Mode::Nothing;
            readers.push_back(&t);
        }
        for (int k = 0; k < 3; ++k) {
            CB::Wire(top, sources[size_t(k)]->Outputs[0], r.Inputs[size_t(k)]);
            CB::Wire(top, r.Outputs[size_t(k)], readers[size_t(k)]->Inputs[0]);
        }

        top.PrepareSimulation();
        top.SimStep();
        EXPECT_EQ(r.InputCount, c.inputs);
        EXPECT_EQ(r.OutputCount, c.outputs);
        // Guards the index below, and shows that the component was scheduled exactly once despite
        // its changed pins.
        ASSERT_EQ(r.Reads.size(), 1u);
        EXPECT_EQ(r.Reads[0], c.reads);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(readers[size_t(k)]->ReadInStep(1), c.readers[size_t(k)]) << k;
        // Each pin has its own stub, listed for the run; no stub of an old pin is left, and the
        // new ones are not selected.
        size_t stubs = 0;
        for (const auto& o : top.Objects())
            if (auto* s = dynamic_cast<TSegment*>(o.get())) {
                EXPECT_FALSE(s->Selected);
                // Counts the stubs by owner over the whole sheet, so a stub left over from a
                // removed pin would raise the number above the sum of the new pins.
                if (s->OwnerComponent == &r) ++stubs;
            }
        EXPECT_EQ(stubs, size_t(c.inputs + c.outputs));
        // A stub made during the preparation must also be in the run's segment list, or its line
        // state would never be refreshed.
        for (const auto* pins : {&r.Inputs, &r.Outputs})
            for (const TBauteilPin& p : *pins)
                EXPECT_NE(std::find(top.SegmentList.begin(), top.SegmentList.end(), p.Stub),
                          top.SegmentList.end());
    }
}

// ---------------------------------------------------------------- a waiting hardware driver

class HardwareProbe : public Probe, public IHardwareComponent {
public:
    // Receives the top sheet even when the component sits inside a macro, because waiting has to
    // step the whole circuit and not just one sheet.
    void BindWaitCallback(TPlatine& topSheet) override { Top = &topSheet; }
    void RescanDevices() override { ++Rescans; }
    void Calculate() override {
        // The probe's own work is done before waiting, so the call is already counted when the
        // nested step starts.
        Probe::Calculate();
        // A driver waiting for its device keeps the circuit stepping; the port is busy meanwhile.
        if (WaitOnce && !busy_) {
            // Cleared before the nested step, which calls this same method again. Together with
            // busy_ it keeps the nesting at one level instead of recursing without end.
            WaitOnce = false;
            busy_ = true;
            Top->SimStep();
            busy_ = false;
        }
    }
    TPlatine* Top = nullptr;
    int Rescans = 0;
    bool WaitOnce = false;

private:
    bool busy_ = false;
};

TEST(SimulationHardware, AWaitingDriverRunsTheWholeStepAgainFromInside) {
    std::vector<QString> log;
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    auto m = CB::AddMacro(top, 0, {0, 1000});
    // Placed inside a macro, so the test also covers a nested step that starts from an inner
    // sheet.
    HardwareProbe& h = CB::Add<HardwareProbe>(*m.Inner, {0, 0});
    h.UserName = QStringLiteral("H");
    Probe& b = CB::AddProbe(top, "B", {0, 2000});
    for (Probe* p : {&a, static_cast<Probe*>(&h), &b}) p->Log = &log;
    top.PrepareSimulation();
    EXPECT_EQ(h.Top, &top);
    EXPECT_EQ(h.Rescans, 1);

    log.clear();
    h.WaitOnce = true;
    top.SimStep();
    // One call from here counts two steps, the outer one and the one started while waiting.
    EXPECT_EQ(top.StepCounter, 2);
    // Each probe runs once in the nested step and once in the outer one; the outer step goes on
    // where it was interrupted.
    EXPECT_EQ((std::vector<int>{a.Calls, h.Calls, b.Calls}), (std::vector<int>{2, 2, 2}));
    top.SimStep();
    EXPECT_EQ(top.StepCounter, 3);
    EXPECT_EQ(b.Calls, 3);
}

// A component that stops the run in its n-th step, as the stop component asks for it.
class StoppingProbe : public HardwareProbe {
public:
    void Calculate() override {
        HardwareProbe::Calculate();
        // Compared after the base class has counted the call, so Calls is at least 1 and the
        // default of 0 never stops anything.
        if (Calls == StopAtCall) SimRunning = false;
    }
    int StopAtCall = 0;
};

TEST(SimulationRun, AStopFromInsideAStepEndsTheStepAndCalculatesNothingMore) {
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    HardwareProbe& h = CB::Add<HardwareProbe>(top, {0, 1000});
    StoppingProbe& s = CB::Add<StoppingProbe>(top, {0, 2000});
    Probe& b = CB::AddProbe(top, "B", {0, 3000});
    auto m = CB::AddMacro(top, 0, {0, 4000});
    Probe& inner = CB::AddProbe(*m.Inner, "I", {0, 0});
    top.PrepareSimulation();
    top.SheetRunning = true;
    // A stop is recognised by this flag going from true to false, so it has to be set first, as in
    // a started run. It is global, hence the reset at the end.
    SimRunning = true;
    Steps(top, 1);
    EXPECT_EQ((std::vector<int>{a.Calls, h.Calls, s.Calls, b.Calls, inner.Calls}),
              (std::vector<int>{1, 1, 1, 1, 1}));

    // In step 2 the driver waits and the nested step stops the run: neither the nested nor
    // the outer step goes on past the stopping component, and a further step does nothing.
    s.StopAtCall = 2;
    h.WaitOnce = true;
    Steps(top, 2);
    EXPECT_FALSE(SimRunning);
    // In step 2 A and H run for the second time, then H waits and starts step 3. There A and H run
    // for the third time and S for the second, which stops the run. Both steps end at that point,
    // so B and the inner probe stay at 1.
    EXPECT_EQ((std::vector<int>{a.Calls, h.Calls, s.Calls, b.Calls, inner.Calls}),
              (std::vector<int>{3, 3, 2, 1, 1}));
    // Steps 1, 2 and the nested 3; the further call was not counted.
    EXPECT_EQ(top.StepCounter, 3);
    ResetGlobals();
}

// A component that takes the preparation away inside a step, as closing the project from a
// window its Calculate opened would.
class UnpreparingProbe : public Probe {
public:
    void Calculate() override {
        Probe::Calculate();
        // Clears the lists that the running step is going through, so the step must notice this
        // before it reaches for the next component.
        if (Calls == 2) Top->ClearSimulationLinks();
    }
    TPlatine* Top = nullptr;
};

TEST(SimulationRun, APreparationTakenAwayInsideAStepEndsTheStep) {
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    UnpreparingProbe& u = CB::Add<UnpreparingProbe>(top, {0, 1000});
    u.Top = &top;
    Probe& b = CB::AddProbe(top, "B", {0, 2000});
    top.PrepareSimulation();
    Steps(top, 3);
    // B comes behind the clearing component and misses step 2, and in step 3 there is no schedule
    // left to run.
    EXPECT_EQ((std::vector<int>{a.Calls, u.Calls, b.Calls}), (std::vector<int>{2, 2, 1}));
    // Unlike after a stop, the third call is still counted, although it calculates nothing.
    EXPECT_EQ(top.StepCounter, 3);
}

TEST(SimulationRedraw, TheLineStateSwitchReachesEveryObjectOfEverySheetAndClearsPendingLevels) {
    InvalidationHost host;
    TPlatine top(&host);
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    TSegment& wire = CB::Wire(top, {5000, 5000}, {5000, 6000});
    auto m = CB::AddMacro(top, 1, {0, 2000});
    Probe& inner = CB::AddProbe(*m.Inner, "I", {1000, 0});
    top.Visible = true;
    m.Inner->Visible = false;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Notes changes on both sheets by hand, to show that the switch drops them on hidden
        // sheets too.
        a.LevelsChanged = inner.LevelsChanged = true;
        host.Areas.clear();
        top.SetLineStateDisplay(on);
        for (const TBauteil* o : {static_cast<TBauteil*>(&a), static_cast<TBauteil*>(&wire),
                                  static_cast<TBauteil*>(m.Block), static_cast<TBauteil*>(&inner)})
            EXPECT_EQ(o->LevelDisplay, on);
        EXPECT_FALSE(a.LevelsChanged);
        EXPECT_FALSE(inner.LevelsChanged);
        // The visible sheet redraws its objects; the hidden inner sheet draws nothing.
        EXPECT_EQ(host.Areas.size(), top.Objects().size());
    }
}

// ---------------------------------------------------------------- links and removal

TEST(SimulationLinks, StayAfterTheStopAndGoWithTheFirstRemovalOrMacroPinChange) {
    struct Edit {
        const char* name;
        std::function<void(TPlatine&, Probe& driver, CB::Macro& m)> apply;
    };
    const Edit edits[] = {
        {"driver removed", [](TPlatine& top, Probe& a, CB::Macro&) { top.DestroyObject(&a); }},
        {"macro removed", [](TPlatine& top, Probe&, CB::Macro& m) { top.DestroyObject(m.Block); }},
        {"macro block's pins replaced", [](TPlatine&, Probe&, CB::Macro& m) { m.Block->SetPinCount(4); }},
        {"inner wire removed",
         [](TPlatine&, Probe&, CB::Macro& m) {
             for (const auto& o : m.Inner->Objects())
                 if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) {
                     // The loop has to be left right after this call: the removal changes the list
                     // being walked and makes its iterators invalid.
                     m.Inner->DestroyObject(s);
                     return;
                 }
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        TPlatine top;
        Probe& a = CB::AddProbe(top, "A", {0, 0});
        Probe& b = CB::AddProbe(top, "B", {0, 1000});
        auto m = CB::AddMacro(top, 2, {0, 2000});
        Probe& inner = CB::AddProbe(*m.Inner, "I", {1000, 0});
        CB::Wire(*m.Inner, inner.Outputs[0], CB::InnerPin(m, 2));
        Probe& r = CB::AddProbe(top, "R", {3000, 0});
        Probe& r2 = CB::AddProbe(top, "R2", {3000, 2000});
        CB::Wire(top, a.Outputs[0], r.Inputs[0]);
        // A second driver on the same net gives A and B a common list, so removing A could leave a
        // stale pin in B's list.
        CB::Wire(top, b.Outputs[0], r.Inputs[0]);
        CB::Wire(top, m.Block->Outputs[0], r2.Inputs[0]);
        top.PrepareSimulation();
        Steps(top, 1);
        top.StopComponents();
        // Stopping must leave the bindings alone; otherwise the checks after the edit would pass
        // without the edit having done anything.
        ASSERT_EQ(r.Inputs[0].Source, &a.Outputs[0]);  // kept after the stop
        ASSERT_EQ(r2.Inputs[0].Source, &inner.Outputs[0]);

        e.apply(top, a, m);
        // Nothing of the last run points anywhere any more, and a stray step does nothing.
        for (Probe* p : {&r, &r2}) EXPECT_EQ(p->Inputs[0].Source, nullptr);
        // The list also named A, so it is dropped as a whole and not just shortened.
        EXPECT_EQ(b.Outputs[0].Drivers, nullptr);
        for (const auto& o : top.Objects())
            if (auto* s = dynamic_cast<TSegment*>(o.get())) {
                EXPECT_EQ(s->DriverPin, nullptr);
            }
        EXPECT_TRUE(top.CalcList.empty() && top.SegmentList.empty());
        // Taken as the reference because the counter keeps running: a new preparation does not set
        // it back, and the next real step must add exactly one.
        const int calls = r.Calls;
        top.SimStep();
        EXPECT_EQ(r.Calls, calls);

        top.PrepareSimulation();
        Steps(top, 1);
        EXPECT_EQ(r.Calls, calls + 1);
    }
}

TEST(SimulationLinks, APinCountChangedWhileRunningRebindsOnlyThatComponentsNets) {
    TPlatine top;
    Probe& a = CB::AddProbe(top, "A", {0, 0});
    Probe& g = CB::AddProbe(top, "G", {1000, 2000});
    Probe& d = CB::AddProbe(top, "D", {1000, 3000});
    Probe& r = CB::AddProbe(top, "R", {3000, 0});
    Probe& r2 = CB::AddProbe(top, "R2", {3000, 2000});
    Probe& b = CB::AddProbe(top, "B", {0, 5000});
    Probe& c = CB::AddProbe(top, "C", {0, 6000});
    Probe& w = CB::AddProbe(top, "W", {3000, 5000});
    CB::Wire(top, a.Outputs[0], r.Inputs[0]);
    CB::Wire(top, a.Outputs[0], g.Inputs[0]);
    // Copied now, because changing the count replaces the pins and moves them.
    const QPoint gOut(g.Outputs[0].X, g.Outputs[0].Y);
    CB::Wire(top, g.Outputs[0], r2.Inputs[0]);
    CB::Wire(top, d.Outputs[0], r2.Inputs[0]);
    CB::Wire(top, b.Outputs[0], w.Inputs[0]);
    CB::Wire(top, c.Outputs[0], w.Inputs[0]);
    for (Probe* p : {&g, &d, &b, &c}) p->Drive = Probe::Mode::Value;
    g.DriveValue = 1;
    d.DriveValue = 2;
    b.DriveValue = 10;
    c.DriveValue = 20;
    top.PrepareSimulation();
    Steps(top, 2);
    // Holding the shared pointer keeps this list alive, so a later comparison by address tells a
    // kept list from a rebuilt one with equal contents.
    const std::shared_ptr<DriverList> untouched = b.Outputs[0].Drivers;
    ASSERT_TRUE(untouched && untouched->size() == 2);
    const size_t scheduled = top.CalcList.size();

    // Two outputs: output 1 now sits where output 0 was, on the wire to R2; the input moved
    // off the end of A's wire.
    g.SetOutputCount(2);
    ASSERT_EQ(QPoint(g.Outputs[1].X, g.Outputs[1].Y), gOut);
    ASSERT_NE(QPoint(g.Inputs[0].X, g.Inputs[0].Y), QPoint(a.Outputs[0].X, a.Outputs[0].Y));
    Steps(top, 2);

    // The component keeps its one place in the schedule; a second entry would calculate it twice
    // in each step.
    EXPECT_EQ(top.CalcList.size(), scheduled);
    // The reads go on without a repeat or a gap, so the change neither restarted A nor cost a
    // step.
    EXPECT_EQ(ReadsOfInput0(r), (std::vector<Extended>{1, 2, 3, 4}));  // kept counting
    EXPECT_EQ(r.Inputs[0].Source, &a.Outputs[0]);
    // A's wire still ends where the input used to be, and a net is joined by position, so the
    // moved input is left open.
    EXPECT_EQ(g.Inputs[0].Source, nullptr);
    // G's new output and D drive R2's net together, in project order.
    EXPECT_EQ(r2.Inputs[0].Source, &g.Outputs[1]);
    ASSERT_TRUE(g.Outputs[1].Drivers);
    EXPECT_EQ(*g.Outputs[1].Drivers, (DriverList{&g.Outputs[1], &d.Outputs[0]}));
    // Compares the pointers: both drivers have to share one list, not hold equal copies.
    EXPECT_EQ(d.Outputs[0].Drivers, g.Outputs[1].Drivers);
    // In the fourth step G contributes 1 and D contributes 2.
    EXPECT_EQ(r2.ReadInStep(4), 3);
    // An output without a wire still drives its own stub, and that stub has a net number above 0.
    EXPECT_EQ(g.Outputs[0].Stub->DriverPin, &g.Outputs[0]);
    EXPECT_GT(g.Outputs[0].Stub->NetNumber, 0);
    for (const TBauteilPin* p : {&g.Inputs[0], &g.Outputs[0], &g.Outputs[1]})
        EXPECT_NE(std::find(top.SegmentList.begin(), top.SegmentList.end(), p->Stub), top.SegmentList.end());
    // A net the change does not reach keeps its list and its sum.
    EXPECT_EQ(b.Outputs[0].Drivers, untouched);
    EXPECT_EQ(w.ReadInStep(4), 30);
}

// ---------------------------------------------------------------- the plain builder agrees

// Everything a preparation binds, in a fixed walk over the project.
struct Links {
    // The entries carry no names: two captures can be compared because the same walk over the same
    // objects puts the same pin or segment at the same index.
    std::vector<int32_t> nets;
    std::vector<const TBauteilPin*> segmentDrivers, sources, macroSources;
    std::vector<DriverList> drivers;
};

void Capture(const TPlatine& sheet, Links& links) {
    for (const auto& o : sheet.Objects()) {
        if (auto* s = dynamic_cast<TSegment*>(o.get())) {
            links.nets.push_back(s->NetNumber);
            links.segmentDrivers.push_back(s->DriverPin);
        } else if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) {
            for (const TBauteilPin& p : c->Inputs) links.sources.push_back(p.Source);
            // A list of fewer than two drivers combines nothing: the same as none.
            for (const TBauteilPin& p : c->Outputs)
                links.drivers.push_back(p.DriverCount() > 1 ? *p.Drivers : DriverList{});
            // A block is also a component, so its own pins were captured above; here come the
            // sources it keeps for its pins, then its inner sheet, entered in place and only if
            // there is one.
            if (auto* m = dynamic_cast<TMakro*>(c)) {
                links.macroSources.insert(links.macroSources.end(), m->InputSources.begin(),
                                          m->InputSources.end());
                links.macroSources.insert(links.macroSources.end(), m->OutputSources.begin(),
                                          m->OutputSources.end());
                if (m->InnerSheet()) Capture(*m->InnerSheet(), links);
            }
        }
    }
}

// A random circuit: probes and macro blocks (two levels deep) in random order, wires between
// random pins (straight or with a corner), macro pins wired inside, now and then a macro pin
// the block has no pin for.
void Generate(TPlatine& sheet, std::mt19937& rng, int depth) {
    // Both limits are included. All random choices go through the one generator, so the seed
    // determines the circuit.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The positions of all pins placed so far. Wires are drawn between these points, since a
    // shared position is what connects them.
    std::vector<QPoint> points;
    auto addPins = [&](const TIOBauteil& c) {
        for (const auto* pins : {&c.Inputs, &c.Outputs})
            for (const TBauteilPin& p : *pins) points.emplace_back(p.X, p.Y);
    };
    // On an inner sheet the macro pins are already there when this starts; taking them in lets the
    // wires lead out through the block.
    for (const auto& o : sheet.Objects())
        if (auto* p = dynamic_cast<TBTPin*>(o.get())) addPins(*p);
    int slot = 0;
    auto place = [&] {
        // Fills a grid six wide with 1000 between neighbours: slot 7 goes to (1000, 11000).
        const QPoint at(1000 * (slot % 6), 10000 + 1000 * (slot / 6));
        ++slot;
        return at;
    };
    const int items = pick(3, 8);
    for (int i = 0; i < items; ++i) {
        // One item in four becomes a macro while depth is 0 or 1, which limits the recursion to
        // two levels of inner sheets.
        if (depth < 2 && pick(0, 3) == 0) {
            auto m = CB::AddMacro(sheet, pick(0, 5), place());
            // Added after the block has received its pins, so this macro pin has no counterpart
            // outside and must stay a net of its own.
            if (pick(0, 4) == 0) CB::Add<TBTPin>(*m.Inner, {0, 8000});
            Generate(*m.Inner, rng, depth + 1);
            addPins(*m.Block);
        } else {
            addPins(CB::AddProbe(sheet, QStringLiteral("P%1").arg(i), place(), pick(0, 3), pick(0, 2)));
        }
    }
    // A sheet whose items all came out without pins gets no wires. Past this point the index range
    // and front() need at least one element.
    if (points.empty()) return;
    const int wires = pick(1, int(points.size()));
    for (int n = 0; n < wires; ++n) {
        QPoint a = points[size_t(pick(0, int(points.size()) - 1))];
        // Draws a chain of one to three connections, each starting where the last one ended, so
        // longer chains join several pins in one net. The same point may be drawn twice in a row.
        for (int k = pick(1, 3); k > 0; --k) {
            const QPoint b = points[size_t(pick(0, int(points.size()) - 1))];
            if (pick(0, 1)) {
                // The corner has the x of the start and the y of the end, so both pieces run along
                // an axis and meet in exactly that point.
                CB::Wire(sheet, a, {a.x(), b.y()});
                CB::Wire(sheet, {a.x(), b.y()}, b);
            } else {
                CB::Wire(sheet, a, b);
            }
            a = b;
        }
    }
    CB::Wire(sheet, points.front(), {-777, -777});  // a wire that ends nowhere
}

TEST(SimulationNets, TheFastBuilderAgreesWithThePlainOneOnGeneratedCircuits) {
    int multiDriverNets = 0, crossingNets = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        TPlatine top;
        Generate(top, rng, 0);
        top.PrepareSimulation();
        Links fast;
        Capture(top, fast);

        // Binds the same circuit a second time and overwrites the first result, which is why that
        // was captured beforehand.
        net_oracle::BuildNets(top);
        Links plain;
        Capture(top, plain);
        // The numbers themselves have to agree and not only the grouping, so both builders must
        // number the nets in the same order.
        EXPECT_EQ(fast.nets, plain.nets);
        EXPECT_EQ(fast.sources, plain.sources);
        EXPECT_EQ(fast.segmentDrivers, plain.segmentDrivers);
        EXPECT_EQ(fast.macroSources, plain.macroSources);
        EXPECT_EQ(fast.drivers, plain.drivers);

        // Adds one for each output on a shared net, so a net with two drivers counts twice.
        for (const DriverList& d : fast.drivers) multiDriverNets += d.size() > 1;
        std::vector<TIOBauteil*> all;
        top.CollectComponents(all);
        for (const TIOBauteil* c : all)
            for (const TBauteilPin& p : c->Inputs)
                crossingNets += p.Source && p.Source->Stub->OwnerComponent->Sheet != c->Sheet;
        std::set<int32_t> distinct(fast.nets.begin(), fast.nets.end());
        // 0 stands for no net, so no segment may be left with it.
        EXPECT_EQ(distinct.count(0), 0u);
    }
    // The circuits do exercise what the comparison is about.
    EXPECT_GT(multiDriverNets, 20);
    EXPECT_GT(crossingNets, 20);
}

TEST(SimulationLinks, PinCountsChangedAfterThePreparationBindAsAFreshPreparation) {
    int changed = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        TPlatine top;
        Generate(top, rng, 0);
        top.PrepareSimulation();
        std::vector<TIOBauteil*> all;
        top.CollectComponents(all);
        for (int k = 0; k < 3 && !all.empty(); ++k) {
            // Drawn from the collected components, which leave out the macro blocks, so this
            // changes pins on every level but never those of a block.
            TIOBauteil* c = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
            // The range includes 0, which removes all pins on that side, and the drawn number may
            // equal the present count.
            const int n = std::uniform_int_distribution<int>(0, 4)(rng);
            if (k % 2 == 0)
                c->SetInputCount(n);
            else
                c->SetOutputCount(n);
            ++changed;
        }
        Links repaired;
        // Captured before the second preparation, which rebinds everything and would hide whatever
        // the repairs had left wrong.
        Capture(top, repaired);
        top.PrepareSimulation();
        Links prepared;
        Capture(top, prepared);
        EXPECT_EQ(repaired.sources, prepared.sources);
        EXPECT_EQ(repaired.segmentDrivers, prepared.segmentDrivers);
        EXPECT_EQ(repaired.macroSources, prepared.macroSources);
        EXPECT_EQ(repaired.drivers, prepared.drivers);
        // One net is one number, and two nets never share one.
        std::map<int32_t, int32_t> renumber;
        ASSERT_EQ(repaired.nets.size(), prepared.nets.size());
        for (size_t i = 0; i < repaired.nets.size(); ++i) {
            EXPECT_NE(repaired.nets[i], 0);
            // emplace leaves an existing entry as it is, so the check below compares with the
            // first pair and not with the one just offered.
            auto [it, added] = renumber.emplace(repaired.nets[i], prepared.nets[i]);
            EXPECT_EQ(it->second, prepared.nets[i]) << "segment " << i;
        }
        // Tests the other direction: if 7 and 9 both led to 3, the repair would have kept two nets
        // apart that belong together.
        std::set<int32_t> targets;
        for (const auto& [from, to] : renumber) EXPECT_TRUE(targets.insert(to).second) << "net " << from;
    }
    // Three changes in each of the 60 circuits make 180 at most; circuits without components
    // contribute none.
    EXPECT_GT(changed, 100);
}

}  // namespace
