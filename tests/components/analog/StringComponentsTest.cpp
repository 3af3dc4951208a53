// The text components through the bench: tables of one step each for the single-step classes
// with their position and clamp rules, the character set's codes and case rules, the splitter,
// the buffer's sequence of edges, the multiplexer's selection, the kept texts through a stop
// and a start in the side file, and the pages and records written by hand.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "components/analog/StringComponents.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Reads the text an output shows, by pin name instead of index, because a block's outputs need not
// stand in the order of their numbers. at() checks the range, so a wrong index throws instead of
// reading past the end.
QString OutText(B& b, const QString& name) {
    return b.C().Outputs.at(size_t(b.OutputIndex(name))).GetPinText();
}

// One input of a case: a text, a number, a level (B::H / B::L) or unconnected.
struct In {
    const char* Pin;
    // The type of the alternative decides how Apply drives the pin, so numbers must be written as
    // Extended. A bare 3 is an int and would be taken as a level.
    std::variant<const char*, Extended, int> Value;
};

// Finds the pin by its name and drives it according to the alternative held. The last branch needs
// no test of its own, since int is the only alternative left.
void Apply(B& b, const In& in) {
    const int i = b.InputIndex(QString::fromLatin1(in.Pin));
    if (const auto* t = std::get_if<const char*>(&in.Value))
        b.Text(i, QString::fromUtf8(*t));
    else if (const auto* v = std::get_if<Extended>(&in.Value))
        b.Set(i, *v);
    else
        b.Level(i, std::get<int>(in.Value));
}

}  // namespace

// Some rules the rows fix: a position counts from 1 and is rounded, so StrCopy with P = 2.6 and N
// = 2 starts at character 3 and gives "CD". StrCopy takes P = 0 as 1, while StrDelete then leaves
// the text as it is. StrChr wraps at 256: 321 − 256 = 65, "A". StrReplace goes on behind what it
// replaced: "aaa" with "aa" to "a" gives "a" plus the remaining "a".
TEST(StringComponents, OneStepTable) {
    struct Case {
        const char* Class;
        std::vector<In> Inputs;
        const char* Output;
        const char* Text;  // expected text, or null when the value counts
        // Counts only when Text is null. The comparison outputs are expected at 5 when true and 0
        // when false.
        Extended Value;
    };
    // A typed zero for the table: a literal 0 would pick the int alternative of In and be applied
    // as a level.
    const Extended V0 = 0;
    // clang-format off
    const Case cases[] = {
        {"TBTStrCopy", {{"$", "ABCDEF"}, {"P", V0}, {"N", Extended(3)}}, "$", "ABC", 0},
        {"TBTStrCopy", {{"$", "ABCDEF"}, {"P", Extended(7)}, {"N", Extended(3)}}, "$", "", 0},
        {"TBTStrCopy", {{"$", "ABCDEF"}, {"P", Extended(6)}, {"N", Extended(3)}}, "$", "F", 0},
        {"TBTStrCopy", {{"$", "ABCDEF"}, {"P", Extended(2.4L)}, {"N", Extended(-4)}}, "$", "", 0},
        {"TBTStrCopy", {{"$", "ABCDEF"}, {"P", Extended(2.6L)}, {"N", Extended(2)}}, "$", "CD", 0},
        {"TBTStrInsert", {{"$", "abc"}, {"$Ins", "XY"}, {"Pos", V0}}, "$", "XYabc", 0},
        {"TBTStrInsert", {{"$", "abc"}, {"$Ins", "XY"}, {"Pos", Extended(3)}}, "$", "abXYc", 0},
        {"TBTStrInsert", {{"$", "abc"}, {"$Ins", "XY"}, {"Pos", Extended(100)}}, "$", "abcXY", 0},
        {"TBTStrDelete", {{"$", "abcdef"}, {"P", V0}, {"N", Extended(3)}}, "$", "abcdef", 0},
        {"TBTStrDelete", {{"$", "abcdef"}, {"P", Extended(2)}, {"N", Extended(100)}}, "$", "a", 0},
        {"TBTStrDelete", {{"$", "abcdef"}, {"P", Extended(2)}, {"N", Extended(2)}}, "$", "adef", 0},
        {"TBTStrDelete", {{"$", "abcdef"}, {"P", Extended(7)}, {"N", Extended(2)}}, "$", "abcdef", 0},
        {"TBTStrIndex", {{"$", "abc"}, {"[i]", V0}}, "$Chr", "", 0},
        {"TBTStrIndex", {{"$", "abc"}, {"[i]", Extended(3)}}, "$Chr", "c", 0},
        {"TBTStrIndex", {{"$", "abc"}, {"[i]", Extended(4)}}, "$Chr", "", 0},
        {"TBTStrChr", {{"ASC", Extended(321)}}, "$CHR", "A", 0},
        {"TBTStrChr", {{"ASC", Extended(128)}}, "$CHR", "€", 0},
        {"TBTStrChr", {{"ASC", Extended(228)}}, "$CHR", "ä", 0},
        {"TBTStrChr", {{"ASC", Extended(-5)}}, "$CHR", nullptr, 0},  // one zero character, below
        {"TBTStrASCII", {{"$CHR", "€uro"}}, "ASC", nullptr, 128},
        {"TBTStrASCII", {{"$CHR", "ä"}}, "ASC", nullptr, 228},
        {"TBTStrASCII", {{"$CHR", ""}}, "ASC", nullptr, 0},
        {"TBTStrUpper", {{"$", "aäßz"}, {"U/L", B::H}}, "$", "AäßZ", 0},
        {"TBTStrUpper", {{"$", "AÄZ"}, {"U/L", B::L}}, "$", "aÄz", 0},
        {"TBTStrUpper", {{"$", "ab"}, {"U/L", B::Open}}, "$", "AB", 0},
        {"TBTStrReplace", {{"$", "aXa"}, {"$Old", "x"}, {"$New", "-"}, {"All", B::H}, {"CS", B::L}}, "$", "a-a", 0},
        {"TBTStrReplace", {{"$", "aXa"}, {"$Old", "x"}, {"$New", "-"}, {"All", B::H}, {"CS", B::H}}, "$", "aXa", 0},
        {"TBTStrReplace", {{"$", "xXx"}, {"$Old", "x"}, {"$New", "ab"}, {"All", B::L}, {"CS", B::L}}, "$", "abXx", 0},
        {"TBTStrReplace", {{"$", "xXx"}, {"$Old", "x"}, {"$New", "ab"}}, "$", "abXab", 0},
        {"TBTStrReplace", {{"$", "Straße ÄÖ"}, {"$Old", "äö"}, {"$New", "ae"}, {"CS", B::L}}, "$", "Straße ae", 0},
        {"TBTStrReplace", {{"$", "STRASSE"}, {"$Old", "ß"}, {"$New", "!"}, {"CS", B::L}}, "$", "STRASSE", 0},
        {"TBTStrReplace", {{"$", "abc"}, {"$Old", ""}, {"$New", "!"}}, "$", "abc", 0},
        {"TBTStrReplace", {{"$", "aaa"}, {"$Old", "aa"}, {"$New", "a"}}, "$", "aa", 0},
        {"TBTStrCompare", {{"$A", "abc"}, {"$B", "abd"}}, "A<B", nullptr, 5},
        {"TBTStrCompare", {{"$A", "ABC"}, {"$B", "abc"}}, "A<B", nullptr, 5},
        {"TBTStrCompare", {{"$A", "€"}, {"$B", "ä"}}, "A<B", nullptr, 5},
        {"TBTStrCompare", {{"$A", "ab"}, {"$B", "ab"}}, "A=B", nullptr, 5},
        {"TBTStrCompare", {{"$A", "abc"}, {"$B", "ab"}}, "A>B", nullptr, 5},
        {"TBTStrCompare", {{"$A", "abc"}, {"$B", "ab"}}, "A<B", nullptr, 0},
        {"TBTStrLength", {{"$", Extended(2.5L)}}, "L", nullptr, 3},
        {"TBTStrLength", {{"$", "Grüße"}}, "L", nullptr, 5},
        {"TBTStrPos", {{"$M", "abcabc"}, {"$S", "ca"}}, "Pos", nullptr, 3},
        {"TBTStrPos", {{"$M", "abc"}, {"$S", "C"}}, "Pos", nullptr, 0},
        {"TBTStrPos", {{"$M", "abc"}, {"$S", ""}}, "Pos", nullptr, 0},
        {"TBTStrTrim", {{"$", " \t a b \r\n"}}, "$", "a b", 0},
        {"TBTStrTrim", {{"$", "  a  "}, {"L", B::H}, {"R", B::L}}, "$", "a  ", 0},
        {"TBTStrTrim", {{"$", "  a  "}, {"L", B::L}, {"R", B::H}}, "$", "  a", 0},
        {"TBTStrTrim", {{"$", "\xc2\xa0" "a"}}, "$", "\xc2\xa0" "a", 0},
        {"TBTStrPlus", {{"$1", "ab"}, {"$2", Extended(2.5L)}}, "$", "ab2,5", 0},
        {"TBT_Str_Value", {{"$", "TRUE"}}, "V", nullptr, 5},
        {"TBT_Str_Value", {{"$", "abc"}}, "V", nullptr, 0},
        {"TBT_Str_Value", {{"$", Extended(1.23456789L)}}, "V", nullptr, 1.2345679L},
        {"TBTStrHold", {{"$", "keep"}}, "$", "keep", 0},
        {"TBTStrFormat", {{"V", Extended(3.14159L)}}, "$", " 3,14", 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        // Names class and output, since a class has several rows and a failure inside the loop
        // would not tell them apart.
        SCOPED_TRACE(std::string(k.Class) + " -> " + k.Output);
        B b(QString::fromLatin1(k.Class));
        // The inputs are in place before the start, so that the single step already works on them.
        // Pins a row leaves out stay unconnected: StrReplace without "All" and "CS" turns "xXx"
        // into "abXab", so both then act as high.
        for (const In& in : k.Inputs) Apply(b, in);
        b.Start();
        b.Step();
        const QString out = QString::fromLatin1(k.Output);
        // An expected empty text is "" and still compares as text; only null switches to the
        // number. The tolerance of 1e-9 is tight enough to tell 1.2345679 from the 1.23456789 that
        // was put in, a difference of 1e-8.
        if (k.Text)
            EXPECT_EQ(OutText(b, out), QString::fromUtf8(k.Text));
        else
            EXPECT_NEAR(double(b.Out(out)), double(k.Value), 1e-9);
    }
}

// Sends the codes 0 to 255 through one block and back through the other. Both benches are reused
// for the whole run, so a result left over from the previous code would show as an error of one.
TEST(StringComponents, CharacterCodesRoundTrip) {
    B chr(QStringLiteral("TBTStrChr")), asc(QStringLiteral("TBTStrASCII"));
    for (int code = 0; code < 256; ++code) {
        // Two whole turns of 256 are added, which must not change the character: 65 + 512 = 577
        // still gives "A".
        chr.Set(0, code + 512);
        chr.Step();
        const QString text = chr.C().Outputs[0].GetPinText();
        // Code 0 must give one zero character, not an empty text. The way back could not show the
        // difference, as StrASCII returns 0 for an empty text too.
        ASSERT_EQ(text.size(), 1) << code;
        asc.Text(0, text);
        asc.Step();
        EXPECT_EQ(asc.Out(0), Extended(code)) << code;
    }
}

TEST(StringComponents, SplitterFields) {
    struct Case {
        const char* Text;
        int Outputs;
        // A code of the components' character set, not of Unicode: 0x80 is the euro sign.
        int Separator;
        // Needs at least as many entries as Outputs, because the loop below indexes it without a
        // check. Fields the text does not fill are expected empty.
        std::vector<const char*> Fields;  // "$1", "$2", ...
    };
    // With more fields than outputs the rest is dropped, not joined to the last one: "a;b;c;d;e"
    // on four outputs ends with "d".
    const Case cases[] = {
        {"a;b;c;d;e", 4, ';', {"a", "b", "c", "d"}},
        {";x", 4, ';', {"", "x", "", ""}},
        {"x", 3, ';', {"x", "", ""}},
        {"1,5,,7", 4, ',', {"1", "5", "", "7"}},
        {"a€b", 2, 0x80, {"a", "b"}},
        {"", 2, ';', {"", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        B b(QStringLiteral("TBTStrParts"));
        // The number of outputs is changed first and the bench rewired after it, before a text is
        // set or the block started, so that the run uses the new pins.
        b.C().SetOutputCount(k.Outputs);
        b.Rewire();
        b.As<TBTStrParts>().Separator = k.Separator;
        b.Text(0, QString::fromUtf8(k.Text));
        b.Start();
        b.Step();
        for (int f = 0; f < k.Outputs; ++f)
            EXPECT_EQ(OutText(b, QStringLiteral("$%1").arg(f + 1)), QString::fromUtf8(k.Fields[size_t(f)])) << f;
        // The outputs run downwards: with four of them, index 0 is "$4". This is why the loop
        // above looks them up by name.
        EXPECT_EQ(b.C().Outputs[0].Name(), QStringLiteral("$%1").arg(k.Outputs));
    }
}

TEST(StringComponents, BufferSequence) {
    B b(QStringLiteral("TBTStrBuffer"));
    using T = TBTStrBuffer;
    // Both edge inputs are high before the start, so that the first row, which leaves them high,
    // shows that the start itself counts as no edge.
    b.Level(T::kWrite, B::H);
    b.Level(T::kRead, B::H);
    b.Set(T::kCount, 2);
    b.Start();
    // One step of the sequence: the inputs set for it and both outputs expected after it. A row
    // without a title completes the one before it, usually by the falling edge that the titled row
    // prepared.
    struct Row {
        const char* Title;
        const char* In;
        int Write, Read, Clear;
        Extended N;
        const char* Buf;
        const char* Data;
    };
    // The rows build on each other and cannot be reordered or run singly. Example: the buffer
    // holds "abc", then write and read fall together with N = 2. "de" is appended first, giving
    // "abcde", and the read takes "ab" and leaves "cde". In the other order "c" + "de" would
    // remain as well, but from a shorter text.
    const Row rows[] = {
        {"high at start gives no edge", "abc", B::H, B::H, B::Open, 2, "", ""},
        {"write falls", "abc", B::L, B::H, B::Open, 2, "abc", ""},
        {"write stays low", "de", B::L, B::H, B::Open, 2, "abc", ""},
        {"write and read fall in one step: append, then read", "de", B::H, B::H, B::Open, 2, "abc", ""},
        {"", "de", B::L, B::L, B::Open, 2, "cde", "ab"},
        {"N = 0 reads the empty text and keeps the buffer", "", B::H, B::H, B::Open, 0, "cde", "ab"},
        {"", "", B::H, B::L, B::Open, 0, "cde", ""},
        {"more than there is", "", B::H, B::H, B::Open, 9, "cde", ""},
        {"", "", B::H, B::L, B::Open, 9, "", "cde"},
        {"refill", "xyz", B::L, B::H, B::Open, 9, "xyz", "cde"},
        {"/CLR low clears and ignores the edges", "q", B::H, B::L, B::L, 9, "", ""},
        {"levels were reset low: rising gives nothing", "q", B::H, B::H, B::H, 9, "", ""},
        {"", "q", B::L, B::H, B::H, 9, "q", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Title);
        b.Text(T::kText, QString::fromLatin1(r.In));
        b.Level(T::kWrite, r.Write);
        b.Level(T::kRead, r.Read);
        b.Level(T::kClear, r.Clear);
        b.Set(T::kCount, r.N);
        // The step comes after the five inputs are set, so edges on write and read reach the block
        // in the same step.
        b.Step();
        EXPECT_EQ(OutText(b, QStringLiteral("$Buf")), QString::fromLatin1(r.Buf));
        EXPECT_EQ(OutText(b, QStringLiteral("$Data")), QString::fromLatin1(r.Data));
    }
}

// A stopped block's texts are taken from the side file and given to a new bench, which stands for
// the next run of the program.
TEST(StringComponents, BufferAndHoldKeepTheirTextsAcrossStopAndStart) {
    B buffer(QStringLiteral("TBTStrBuffer"));
    using T = TBTStrBuffer;
    // One character per read splits the text in two, so that both outputs have something of their
    // own to keep: "G" is read and "rüße " stays in the buffer.
    buffer.Set(T::kCount, 1);
    buffer.Text(T::kText, QStringLiteral("Grüße "));
    buffer.Start();
    // The step with both inputs high is needed first; without it the step with low levels below
    // would have no edge to see.
    buffer.Level(T::kWrite, B::H);
    buffer.Level(T::kRead, B::H);
    buffer.Step();
    buffer.Level(T::kWrite, B::L);
    buffer.Level(T::kRead, B::L);
    buffer.Step();
    buffer.Stop();
    const QByteArray side = buffer.SideFileBytes();
    EXPECT_TRUE(side.contains("[MAIN.$BUF1]")) << side.toStdString();
    // The file holds one byte per character, ü as FC and ß as DF, and quotes protect the blank at
    // the end. The literal is split before "e" because a hex escape would otherwise take that
    // letter as a further digit.
    EXPECT_TRUE(side.contains("Buffer=\"r\xfc\xdf" "e \"\r\n")) << side.toStdString();
    EXPECT_TRUE(side.contains("Data=G")) << side.toStdString();
    EXPECT_EQ(OutText(buffer, QStringLiteral("$Buf")), QString()) << "the stop starts afresh";

    B again(QStringLiteral("TBTStrBuffer"));
    again.WriteSideFile(side);
    // No step follows: the kept texts must be on the outputs from the start alone.
    again.Start();
    EXPECT_EQ(OutText(again, QStringLiteral("$Buf")), QStringLiteral("rüße "));
    EXPECT_EQ(OutText(again, QStringLiteral("$Data")), QStringLiteral("G"));

    // Blanks at the ends and quotes are part of the text and come back after the restart.
    const QString held = QStringLiteral("  a \"b\" ");
    B hold(QStringLiteral("TBTStrHold"));
    hold.Text(TBTStrHold::kText, held);
    hold.Start();
    hold.Step();
    // Low holds the text taken in the step before, so "other" must not get through.
    hold.Level(TBTStrHold::kHold, B::L);
    hold.Text(TBTStrHold::kText, QStringLiteral("other"));
    hold.Step();
    EXPECT_EQ(OutText(hold, QStringLiteral("$")), held);
    hold.Stop();
    // The inner quotes are written as they are, without an escape. Only the outermost pair
    // encloses the text.
    EXPECT_TRUE(hold.SideFileBytes().contains("[MAIN.$HLD1]\r\nHold=\"  a \"b\" \"\r\n")) << hold.SideFileBytes().toStdString();

    B back(QStringLiteral("TBTStrHold"));
    back.WriteSideFile(hold.SideFileBytes());
    // Hold is low before the start, so the step below keeps the restored text instead of taking
    // over the unconnected input.
    back.Level(TBTStrHold::kHold, B::L);
    back.Start();
    EXPECT_EQ(OutText(back, QStringLiteral("$")), held);
    back.Step();
    EXPECT_EQ(OutText(back, QStringLiteral("$")), held);

    // The section name contains the number of the block, here 1, so a block with another number
    // must not pick up its text.
    B fresh(QStringLiteral("TBTStrHold"), 2);
    fresh.WriteSideFile(hold.SideFileBytes());
    fresh.Start();
    EXPECT_EQ(OutText(fresh, QStringLiteral("$")), QString()) << "number 2 finds no key";
}

TEST(StringComponents, MultiplexerSelects) {
    B b(QStringLiteral("TBTStrMux"));
    auto& mux = b.As<TBTStrMux>();
    // The argument is a type, not a number of channels: type 3 has four select inputs and 16
    // channels. With EN that makes 1 + 4 + 16 = 21 inputs, and the first channel stands at index
    // 5.
    mux.SetKanaele(3);
    b.Rewire();
    ASSERT_EQ(b.C().InputCount, 21);
    EXPECT_EQ(b.C().Inputs[20].Name(), QStringLiteral("$15"));
    for (int ch = 0; ch < 16; ++ch) b.Text(5 + ch, QStringLiteral("ch%1").arg(ch));
    b.Start();
    b.Step();
    EXPECT_EQ(OutText(b, QStringLiteral("$")), QStringLiteral("ch15")) << "all open: EN and S0..S3 high";
    // S1 and S3 stay open and count as high: 2 + 8 = 10.
    for (const char* s : {"S0", "S2"}) b.Level(QString::fromLatin1(s), B::L);
    b.Step();
    EXPECT_EQ(OutText(b, QStringLiteral("$")), QStringLiteral("ch10"));
    b.Level(QStringLiteral("EN"), B::L);
    b.Step();
    EXPECT_EQ(OutText(b, QStringLiteral("$")), QString());
    // One write for each of the three steps, whose texts all differ.
    EXPECT_EQ(b.Writes(0), 3);

    // The smallest type has one select input and two channels. Going down from 16 channels also
    // shows that the surplus pins are removed.
    mux.SetKanaele(0);
    EXPECT_EQ(mux.KanalTyp(), 0);
    QStringList names;
    for (const TBauteilPin& p : b.C().Inputs) names << p.Name();
    EXPECT_EQ(names.join(u' '), QStringLiteral("EN S0 $0 $1"));
}

TEST(StringComponents, PagesAndRecords) {
    // The script finds the fields by their German captions, so the language must be fixed before a
    // page is built.
    LanguageScope german(0);
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    struct Case {
        const char* Class;
        std::function<void(PropertyPage&)> Answer;
        // The bytes in hex, as toHex(' ') writes them. For "Hallo", 05 is the length in front of
        // the five letters. An empty record means that the class adds nothing of its own; its pin
        // counts still come back below, so they travel in the component record.
        const char* Record;  // after the component record
        int Inputs, Outputs;
    };
    const Case cases[] = {
        {"TBT_Str_Fest",
         [](PropertyPage& p) { p.Get<TEditProp>(QStringLiteral("String")).SetText(QStringLiteral("Hallo")); },
         "06 05 48 61 6c 6c 6f", 0, 1},
        {"TBTStrParts",
         [](PropertyPage& p) {
             auto& sep = p.Get<TComboProp>(QStringLiteral("Trennzeichen"));
             EXPECT_EQ(sep.Items.size(), 256);
             EXPECT_EQ(sep.Items[0x3B], QStringLiteral("$3B - ;"));
             EXPECT_EQ(sep.Items[0x80], QStringLiteral("$80 - €"));
             EXPECT_EQ(sep.Items[0x20], QStringLiteral("$20 -  "));
             EXPECT_EQ(sep.ItemIndex, 59);
             sep.SetItemIndex(0x7C);
             // The list starts at two outputs, so index 4 means six. The inputs of TBTStrPlus are
             // counted likewise: index 14 gives 16.
             p.Get<TComboProp>(QStringLiteral("Ausgänge")).SetItemIndex(4);
         },
         "02 7c", 1, 6},
        {"TBTStrPlus", [](PropertyPage& p) { p.Get<TComboProp>(QStringLiteral("Eingänge")).SetItemIndex(14); }, "",
         16, 1},
        {"TBTStrMux", [](PropertyPage& p) { p.Get<TComboProp>(QStringLiteral("Kanäle")).SetItemIndex(2); }, "", 12,
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        // The script holds k by reference and is replaced in each round before the dialog is
        // opened. Returning mrOk accepts the answers.
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 35010);
            k.Answer(page);
            return mrOk;
        };
        c->ShowProperties();
        EXPECT_EQ(c->InputCount, k.Inputs);
        EXPECT_EQ(c->OutputCount, k.Outputs);
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        c->SaveToStream(own);
        // The qualified name bypasses the override and writes the component record alone. Cutting
        // off its length leaves the bytes the class itself appended.
        c->TIOBauteil::SaveToStream(base);
        EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray(k.Record));
        ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QString::fromLatin1(k.Class));
        back->ReadRecord(r);
        // A record read too short would still give the right pin counts, so the end of the data is
        // checked as well.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(back->InputCount, k.Inputs);
        EXPECT_EQ(back->OutputCount, k.Outputs);
    }
    // The host is local to this test; the shared pointer must not outlive it.
    SetSharedPropertyDialog(nullptr);
}

TEST(StringComponents, ConstantDrivesAtStartAndShowsInHint) {
    B b(QStringLiteral("TBT_Str_Fest"));
    // Set before the start, since a later change would not be driven by a step.
    b.As<TBT_Str_Fest>().Text = QStringLiteral("Hallo Welt");
    b.Start();
    EXPECT_EQ(OutText(b, QStringLiteral("$")), QStringLiteral("Hallo Welt"));
    b.Step();
    EXPECT_EQ(b.Writes(0), 0) << "the start is its only drive";
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\r= \"Hallo Welt\""))) << b.C().GetHint().toStdString();
}

TEST(StringComponents, FormatRecordAndOutput) {
    B b(QStringLiteral("TBTStrFormat"));
    // A reference into the component, so the settings below change the block itself and f can
    // serve as the measure for its output and record.
    TFormat& f = b.As<TBTStrFormat>().Format;
    f.Flags = fmt::kFixed;
    f.Digits = 4;
    f.Decimals = 1;
    f.Suffix = QStringLiteral(" V");
    b.Set(0, 12.25L);
    b.Start();
    b.Step();
    EXPECT_EQ(OutText(b, QStringLiteral("$")), f.FormatValue(12.25L));
    EXPECT_TRUE(OutText(b, QStringLiteral("$")).endsWith(QStringLiteral(" V")));
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory), format(StreamKind::Memory);
    b.C().SaveToStream(own);
    b.C().TIOBauteil::SaveToStream(base);
    f.WriteFormat(format);
    // The block's own part of the record is the format and nothing else.
    EXPECT_EQ(own.Data().mid(base.Data().size()), format.Data());
    ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTStrFormat"));
    back->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    // The cast to a reference throws if the created component is of another class, which fails the
    // test instead of reading a wrong object.
    EXPECT_EQ(dynamic_cast<TBTStrFormat&>(*back).Format.Suffix, QStringLiteral(" V"));
    EXPECT_EQ(dynamic_cast<TBTStrFormat&>(*back).Format.Digits, 4);
}
