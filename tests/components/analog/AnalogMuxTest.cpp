// The analogue multiplexer and demultiplexer through the bench: pins of every channel kind, the
// selection with open select inputs reading high, the enable, the demultiplexer's writes only
// on a change of channel or value, the channel page, and records with impossible counts.
#include <gtest/gtest.h>

#include "components/analog/AnalogMux.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Joins the names in pin order, so one string comparison checks names, number and order together.
QString Names(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names.join(u' ');
}

// Runs the channel page, choosing `kind`.
void KindPage(TIOBauteil& c, int kind, int answer = mrOk) {
    LanguageScope german(0);
    ScriptedHost host;
    // The shared dialog now points to a local object, so it must be reset before this function
    // returns, or a later page would use a dead host.
    SetSharedPropertyDialog(&host);
    // Runs inside ShowProperties in place of the user; what it returns is the button the page is
    // closed with.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Caption, c.DesignatorPrefix.str());
        EXPECT_EQ(page.HelpContext, c.HelpContext);
        EXPECT_EQ(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
        // The choice is made even when `answer` is mrCancel, so a cancelled page has a changed
        // selection to discard.
        page.Get<TComboProp>(Translate(QStringLiteral("Kanäle"))).SetItemIndex(kind);
        return answer;
    };
    c.ShowProperties();
    SetSharedPropertyDialog(nullptr);
}

}  // namespace

TEST(AnalogMux, PinsOfEveryKind) {
    struct Case {
        int Kind;
        const char* MuxInputs;
        const char* DemuxInputs;
        const char* DemuxOutputs;
    };
    // Kind k has 2 << k channels and k + 1 select inputs: kind 2 gives 8 channels and S0 to S2.
    // The demultiplexer's outputs run from the highest channel down, so its output 0 is A7 there.
    const Case cases[] = {
        {0, "EN S0 I0 I1", "EN IN S0", "A1 A0"},
        {1, "EN S0 S1 I0 I1 I2 I3", "EN IN S0 S1", "A3 A2 A1 A0"},
        {2, "EN S0 S1 S2 I0 I1 I2 I3 I4 I5 I6 I7", "EN IN S0 S1 S2", "A7 A6 A5 A4 A3 A2 A1 A0"},
        {3, "EN S0 S1 S2 S3 I0 I1 I2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13 I14 I15", "EN IN S0 S1 S2 S3",
         "A15 A14 A13 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 A0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Kind);
        B mux(QStringLiteral("TBTAnalogMux"));
        KindPage(mux.C(), k.Kind);
        EXPECT_EQ(mux.As<TBTAnalogMux>().KanalTyp(), k.Kind);
        EXPECT_EQ(Names(mux.C().Inputs), QString::fromLatin1(k.MuxInputs));
        EXPECT_EQ(Names(mux.C().Outputs), QStringLiteral("A"));
        B demux(QStringLiteral("TBTAnalogDemux"));
        KindPage(demux.C(), k.Kind);
        EXPECT_EQ(demux.As<TBTAnalogDemux>().KanalTyp(), k.Kind);
        EXPECT_EQ(Names(demux.C().Inputs), QString::fromLatin1(k.DemuxInputs));
        EXPECT_EQ(Names(demux.C().Outputs), QString::fromLatin1(k.DemuxOutputs));
    }
    // Cancel keeps the kind; the page is offered while running too.
    B mux(QStringLiteral("TBTAnalogMux"));
    SimRunning = true;
    KindPage(mux.C(), 0, mrCancel);
    SimRunning = false;
    // EN, three selects and eight channels make 12, the kind 2 of a new multiplexer. Had the
    // cancelled choice of kind 0 been taken, there would be 4.
    EXPECT_EQ(mux.C().InputCount, 12);
}

TEST(AnalogMux, PassesTheSelectedInput) {
    struct Case {
        const char* Title;
        int Kind;
        int En;
        std::vector<int> Selects;  // S0 first
        Extended Out;
    };
    // The selects form a binary number with S0 as lowest bit, and channel n carries 10 + n. "1010"
    // is S1 and S3 high, 2 + 8 = channel 10, so 20 comes out; three open selects read as 7 and
    // give 17.
    const Case cases[] = {
        {"4 channels, S0 high, S1 low", 1, B::H, {B::H, B::L}, 11},
        {"4 channels, S0 low, S1 high", 1, B::H, {B::L, B::H}, 12},
        {"EN low gives 0", 1, B::L, {B::H, B::H}, 0},
        {"8 channels all open", 2, B::Open, {B::Open, B::Open, B::Open}, 17},
        {"16 channels, 1010", 3, B::H, {B::L, B::H, B::L, B::H}, 20},
        {"2 channels, S0 low", 0, B::H, {B::L}, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        B b(QStringLiteral("TBTAnalogMux"));
        b.As<TBTAnalogMux>().SetKanaele(k.Kind);
        // SetKanaele changes the pins, so the bench is wired anew before any input is looked up by
        // name.
        b.Rewire();
        // Each channel gets its own value and none gets 0, so the output shows which channel was
        // passed and cannot be confused with a disabled block.
        for (int ch = 0; ch < (2 << k.Kind); ++ch)
            b.Set(b.InputIndex(QStringLiteral("I%1").arg(ch)), 10 + ch);
        b.Level(QStringLiteral("EN"), k.En);
        for (size_t s = 0; s < k.Selects.size(); ++s) b.Level(QStringLiteral("S%1").arg(s), k.Selects[s]);
        b.Start();
        EXPECT_EQ(b.Out(0), 0.0L);
        b.Step();
        EXPECT_EQ(b.Out(0), k.Out);
        b.Step();
        // Counts the two steps only; the 0 set by the start is not among them.
        EXPECT_EQ(b.Writes(0), 2) << "written in every step";
    }
}

TEST(AnalogDemux, WritesOnChangeOfChannelOrValue) {
    B b(QStringLiteral("TBTAnalogDemux"));
    b.As<TBTAnalogDemux>().SetKanaele(1);
    b.Rewire();
    const int en = b.InputIndex(QStringLiteral("EN")), in = b.InputIndex(QStringLiteral("IN"));
    const int s0 = b.InputIndex(QStringLiteral("S0")), s1 = b.InputIndex(QStringLiteral("S1"));
    struct Row {
        const char* Title;
        int En;
        int Channel;
        Extended In;
        Extended Outs[4];  // A0 .. A3
        int Written;       // outputs written in this step
    };
    // The rows are one continuous run, each starting from the state the previous one left, so
    // their order matters. Taking up a channel writes all four outputs, clearing the old one: from
    // channel 1 to 2 with 3, A1 falls to 0 and A2 becomes 3. A new value on the same channel
    // writes just one.
    const Row rows[] = {
        {"EN low: the outputs keep the 0 of the start", B::L, 1, 7, {0, 0, 0, 0}, 0},
        {"EN low again: nothing", B::L, 1, 7, {0, 0, 0, 0}, 0},
        {"raising EN drives channel 1", B::H, 1, 7, {0, 7, 0, 0}, 4},
        {"same channel and value", B::H, 1, 7, {0, 7, 0, 0}, 0},
        {"switch to channel 2 with 3", B::H, 2, 3, {0, 0, 3, 0}, 4},
        {"input back to 7", B::H, 2, 7, {0, 0, 7, 0}, 1},
        {"channel 0", B::H, 0, 7, {7, 0, 0, 0}, 4},
        {"channel 1", B::H, 1, 7, {0, 7, 0, 0}, 4},
    };
    b.Start();
    int before = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Title);
        b.Level(en, r.En);
        // Splits the channel into its select bits: channel 2 sets S0 low and S1 high.
        b.Level(s0, (r.Channel & 1) ? B::H : B::L);
        b.Level(s1, (r.Channel & 2) ? B::H : B::L);
        b.Set(in, r.In);
        b.Step();
        int written = 0;
        // The bench's counts keep growing over the run, so a row's share is the difference to the
        // previous sum: 8 after the switch to channel 2, 9 after the new value, hence 1.
        for (int j = 0; j < 4; ++j) written += b.Writes(j);
        EXPECT_EQ(written - before, r.Written);
        before = written;
        // Read by name because the output indexes run the other way, A3 first.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Out(QStringLiteral("A%1").arg(i)), r.Outs[i]) << "A" << i;
    }
    // Stop runs the start routine: every output 0, no channel.
    b.Stop();
    EXPECT_EQ(b.As<TBTAnalogDemux>().LastChannel, -1);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.Out(j), 0.0L);
}

TEST(AnalogMux, RecordsKeepTheKindAndRejectOtherCounts) {
    for (const char* cls : {"TBTAnalogMux", "TBTAnalogDemux"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(cls));
        // A new multiplexer has 12 inputs, so after choosing kind 0 the copy can match only if it
        // takes its pins from the record.
        KindPage(*c, 0);
        ValueWriter w(StreamKind::Memory);
        c->SaveToStream(w);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QString::fromLatin1(cls));
        {
            ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
            back->ReadRecord(r);
            // Reading must use up exactly what was written, or whatever follows in a longer stream
            // would be read out of place.
            EXPECT_TRUE(r.AtEnd());
        }
        EXPECT_EQ(Names(back->Inputs), Names(c->Inputs));
        EXPECT_EQ(Names(back->Outputs), Names(c->Outputs));
        // A record with counts that match no kind is refused rather than read.
        std::unique_ptr<TIOBauteil> odd = CreateComponent(QString::fromLatin1(cls));
        // The multiplexer's kinds have 4, 7, 12 or 21 inputs, so 5 fits none. For the
        // demultiplexer 4 inputs alone would fit kind 1, so there the count has to be judged
        // together with the outputs.
        odd->SetInputCount(QString::fromLatin1(cls) == u"TBTAnalogMux" ? 5 : 4);
        ValueWriter bad(StreamKind::Memory);
        // Saving takes the odd counts without complaint; the refusal is expected from the reading
        // side.
        odd->SaveToStream(bad);
        ValueReader r(bad.Data(), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> fresh = CreateComponent(QString::fromLatin1(cls));
        EXPECT_ANY_THROW(fresh->ReadRecord(r));
    }
}
