// Flip-flops through the bench: step sequences with levels and edges, set/reset priority, the
// first-step edge of an unconnected clock, outputs written only on change, and the bits kept in
// the side file across a stop.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"
#include "components/digital/FlipFlops.h"

namespace {

// "name=H name=L name=-" into the bench.
void Apply(ComponentBench& b, const QString& levels) {
    // Runs of blanks are skipped, so an empty string changes nothing. The first "=" parts name
    // from level, which leaves names such as "|C1" and "/S" whole. Anything other than H or L
    // opens the input.
    for (const QString& item : levels.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0), level = item.section(u'=', 1);
        b.Level(name, level == u"H"   ? ComponentBench::H
                      : level == u"L" ? ComponentBench::L
                                      : ComponentBench::Open);
    }
}

// One table row, run on a bench of its own. Q holds one blank-separated digit for each entry of
// Steps.
struct Sequence {
    const char* Title;
    const char* Class;
    const char* Fixed;               // levels for the whole sequence
    // A level stays until a later step names the same input, so a step lists only what differs or
    // what is worth repeating for the reader.
    std::vector<const char*> Steps;  // levels changed before each step
    const char* Q;                   // Q after each step
};

// The expected digits include the start value of Q. In the JK toggle row Q starts at 1 and step 1
// leaves it; the rise in step 2 latches J and K high, the fall in step 3 toggles to 0, the fall in
// step 5 back to 1, and step 6 has no edge.
const Sequence kSequences[] = {
    {"RS: R wins", "TBTRSFF", "", {"S=H R=H", "S=H R=L", "S=L R=L", "S=L R=H"}, "0 1 1 0"},
    {"RS clocked: both high keep Q",
     "TBTRSFFZ",
     "",
     {"C1=H 1S=H 1R=H", "C1=L 1S=H 1R=L", "C1=H 1S=L 1R=H", "C1=H 1S=H 1R=L", "C1=L 1S=L 1R=H"},
     "1 1 0 1 1"},
    {"D latch follows D while C1 is high",
     "TBTDFFZ",
     "",
     {"1D=L C1=L", "1D=L C1=H", "1D=H C1=L", "1D=H C1=H"},
     "1 0 0 1"},
    {"JK toggles on every falling edge",
     "TBTJKFF",
     "/S=H /R=H 1J=H 1K=H",
     {"|C1=L", "|C1=H", "|C1=L", "|C1=H", "|C1=L", "|C1=L"},
     "1 1 0 0 1 1"},
    {"JK sets and resets from the levels latched at the rising edge",
     "TBTJKFF",
     "/S=H /R=H",
     {"1J=L 1K=H |C1=H", "1J=H 1K=L |C1=L", "|C1=H", "1J=L 1K=L |C1=L", "|C1=H", "|C1=L"},
     "1 0 0 1 1 1"},
    {"JK: /R wins over /S",
     "TBTJKFF",
     "1J=H 1K=H",
     {"/S=L /R=L |C1=L", "/S=L /R=H", "/S=H /R=H |C1=H", "|C1=L"},
     "0 1 1 0"},
    {"JK: an edge while /R is low is lost",
     "TBTJKFF",
     "/S=H 1J=H 1K=H",
     {"/R=H |C1=L", "|C1=H", "/R=L |C1=L", "/R=H"},
     "1 1 0 0"},
    {"D master-slave: D between the edges does not reach Q",
     "TBTDFFF",
     "/S=H /R=H",
     {"1D=H |C1=L", "1D=H |C1=H", "1D=L |C1=H", "1D=L |C1=L", "1D=L |C1=H", "1D=H |C1=L"},
     "0 0 0 1 1 0"},
    {"D master-slave: the fall during /R low is lost",
     "TBTDFFF",
     "/S=H 1D=H",
     {"|C1=L /R=H", "|C1=H /R=H", "|C1=L /R=L", "|C1=L /R=H"},
     "0 0 0 0"},
    {"D master-slave: /S and /R set Q only",
     "TBTDFFF",
     "1D=L |C1=L",
     {"/S=L /R=H", "/S=L /R=L", "/S=H /R=H"},
     "1 0 0"},
    {"D master-slave: /S leaves the master, which the next fall shows",
     "TBTDFFF",
     "1D=L /R=H",
     {"/S=L |C1=H", "/S=H |C1=L"},
     "1 0"},
    {"RS master-slave: both low reset, then 1S into the master",
     "TBTRSFFF",
     "1R=L",
     {"/S=L /R=L |C1=H 1S=H", "|C1=L", "/S=H /R=H", "|C1=H", "|C1=L"},
     "0 0 0 0 1"},
    {"RS master-slave: 1S and 1R high clear the master",
     "TBTRSFFF",
     "/S=H /R=H 1S=H 1R=H",
     {"|C1=L", "|C1=H", "|C1=L"},
     "1 1 0"},
    {"RS master-slave: /S sets master and Q at once",
     "TBTRSFFF",
     "1S=L 1R=L",
     {"/S=H /R=L |C1=L", "/R=H /S=L |C1=H", "/S=H |C1=L"},
     "0 1 1"},
};

// Only for the two classes tried here: the second cast is to a reference and throws std::bad_cast
// for any other component.
bool MasterOf(TIOBauteil& c) {
    if (auto* rs = dynamic_cast<TBTRSFFF*>(&c)) return rs->Master;
    return dynamic_cast<TBTDFFF&>(c).Master;
}

}  // namespace

TEST(FlipFlops, Sequences) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.Title);
        ComponentBench b(QString::fromLatin1(s.Class));
        Apply(b, QString::fromLatin1(s.Fixed));
        b.Start();
        const QStringList expected = QString::fromLatin1(s.Q).split(u' ');
        // A row whose digits and steps differ in number ends the whole test here, so the rows
        // after it do not run.
        ASSERT_EQ(expected.size(), qsizetype(s.Steps.size()));
        QStringList got;
        int changes = 0;
        for (const char* step : s.Steps) {
            // Read before the new levels go in; in the first step this is the output as Start left
            // it.
            const bool before = b.High(QStringLiteral("Q"));
            Apply(b, QString::fromLatin1(step));
            b.Step();
            const bool q = b.High(QStringLiteral("Q"));
            // Holds in the rows with /S and /R both low as well: the outputs stay complementary
            // there.
            EXPECT_EQ(b.High(QStringLiteral("/Q")), !q);
            EXPECT_EQ(q, dynamic_cast<TFlipFlop&>(b.C()).Q);
            changes += q != before ? 1 : 0;
            got << (q ? "1" : "0");
        }
        EXPECT_EQ(got, expected);
        // The master-slave kinds write only when Q changes; the others in every step.
        const bool masterSlave = dynamic_cast<TMasterSlaveFlipFlop*>(&b.C()) != nullptr;
        // The D latch row gives 4 writes for its 4 steps, while the master-slave row with Q "1 1
        // 0" gives a single write, at the last step. Writes made by Start are not part of the
        // count.
        EXPECT_EQ(b.Writes(1), masterSlave ? changes : int(s.Steps.size()));
        EXPECT_EQ(b.Writes(0), b.Writes(1));
    }
}

// The clock input is never given a level. It reads as high against a remembered low, so the first
// step sees a rise and loads the master.
TEST(FlipFlops, UnconnectedClockGivesARisingEdgeInTheFirstStepOfTheFirstRun) {
    ComponentBench d(QStringLiteral("TBTDFFF"));
    d.Level(QStringLiteral("1D"), ComponentBench::H);
    d.Start();
    d.Step();
    // The master starts cleared in this class, so finding it set proves that 1D was taken over. Q
    // stays low because no fall has followed.
    EXPECT_TRUE(MasterOf(d.C()));
    EXPECT_FALSE(d.High(QStringLiteral("Q")));

    ComponentBench rs(QStringLiteral("TBTRSFFF"));
    // Here the master starts set, so the proof runs the other way: 1R high must clear it.
    rs.Level(QStringLiteral("1R"), ComponentBench::H);
    rs.Level(QStringLiteral("1S"), ComponentBench::L);
    rs.Start();
    rs.Step();
    EXPECT_FALSE(MasterOf(rs.C()));
}

TEST(FlipFlops, ClockLevelIsKeptFromOneRunToTheNext) {
    // The clock is high at the stop; it falls in the first step of the next run.
    ComponentBench b(QStringLiteral("TBTDFFF"));
    b.Level(QStringLiteral("1D"), ComponentBench::H);
    // The first step runs with the clock low so that the second one gives a real rise, which takes
    // 1D into the master.
    b.Level(QStringLiteral("|C1"), ComponentBench::L);
    b.Start();
    b.Step();
    b.Level(QStringLiteral("|C1"), ComponentBench::H);
    b.Step();
    b.Stop();
    // Q is still low after the stop, so the high level at the end can only come from the fall in
    // the second run.
    EXPECT_FALSE(b.High(QStringLiteral("Q")));
    b.Level(QStringLiteral("|C1"), ComponentBench::L);
    b.Start();
    b.Step();
    EXPECT_TRUE(b.High(QStringLiteral("Q")));
}

TEST(FlipFlops, SideFileAfterAStopAndTheRunAfterIt) {
    ComponentBench b(QStringLiteral("TBTJKFF"));
    b.Level(QStringLiteral("1J"), ComponentBench::H);
    b.Level(QStringLiteral("1K"), ComponentBench::H);
    b.Level(QStringLiteral("|C1"), ComponentBench::L);
    b.Start();
    // The first rise latches J and K, the fall toggles Q from its start value 1 to 0, and the
    // second rise latches again and leaves the clock high for the stop.
    for (int level : {1, 0, 1}) {
        b.Level(QStringLiteral("|C1"), level);
        b.Step();
    }
    ASSERT_FALSE(b.High(QStringLiteral("Q")));
    b.Stop();
    // Compared byte for byte, including key order and line ends. The clock level is not among the
    // keys; the component itself carries it into the next run.
    EXPECT_EQ(b.SideFileBytes(), QByteArray("[MAIN.JK1]\r\nQ=0\r\nJ1internal=1\r\nK1internal=1\r\n"));
    // The stop returns to the start values.
    EXPECT_TRUE(b.High(QStringLiteral("Q")));

    b.Start();
    EXPECT_FALSE(b.High(QStringLiteral("Q")));  // driven from the restored bit
    b.Level(QStringLiteral("|C1"), ComponentBench::L);
    b.Step();
    EXPECT_TRUE(b.High(QStringLiteral("Q")));  // J1 and K1 came back too: the fall toggles
}

TEST(FlipFlops, RestoredBitsAndTheirDefaults) {
    struct Case {
        const char* Class;
        const char* File;  // the section's keys; nullptr: no file
        bool Q;
        // Compared only for the JK and master-slave classes; in the other rows the value has no
        // effect.
        bool Other;    // master, or J1 for the JK flip-flop
        bool QOutput;  // "Q" right after the start
    };
    // clang-format off
    const Case cases[] = {
        {"TBTRSFF", nullptr, false, false, false},
        {"TBTRSFF", "Q=1", true, false, false},        // not driven before the next step
        {"TBTRSFFZ", nullptr, true, false, true},
        {"TBTRSFFZ", "Q=0", false, false, true},
        {"TBTDFFZ", nullptr, true, false, true},
        {"TBTDFFZ", "Q=0", false, false, true},
        {"TBTRSFFF", nullptr, true, true, true},
        {"TBTRSFFF", "Q=0\r\nQinternal=0", false, false, false},
        {"TBTJKFF", nullptr, true, false, true},
        {"TBTJKFF", "Q=0\r\nJ1internal=1", false, true, false},
        {"TBTDFFF", nullptr, false, false, false},
        {"TBTDFFF", "Q=1\r\nQinternal=1", true, true, true},
        {"TBTDFFF", "Q=1", true, false, true},  // a missing key takes its default
    };
    // clang-format on
    LanguageScope german(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.Class, k.File ? k.File : "no file").toStdString());
        ComponentBench b(QString::fromLatin1(k.Class));
        if (k.File) {
            // The section name is built from the class's own designator prefix, as in [MAIN.JK1]
            // for the JK flip-flop. The file has to exist before Start, which restores the bits
            // from it.
            const QByteArray section = "[MAIN." + b.C().DesignatorPrefix.str().toLatin1() + "1]\r\n";
            b.WriteSideFile(section + k.File + "\r\n");
        }
        b.Start();
        auto& ff = dynamic_cast<TFlipFlop&>(b.C());
        EXPECT_EQ(ff.Q, k.Q);
        // The JK flip-flop is picked out first because it is compared by J1, and MasterOf would
        // throw for it.
        if (auto* jk = dynamic_cast<TBTJKFF*>(&ff)) {
            EXPECT_EQ(jk->J1, k.Other);
        } else if (dynamic_cast<TMasterSlaveFlipFlop*>(&ff)) {
            EXPECT_EQ(MasterOf(ff), k.Other);
        }
        // The pin is checked apart from the bit because the two can differ before the first step:
        // TBTRSFF restored with Q=1 holds the bit while its output is still low.
        EXPECT_EQ(b.High(QStringLiteral("Q")), k.QOutput);
        EXPECT_EQ(b.High(QStringLiteral("/Q")), !k.QOutput);
    }
}
