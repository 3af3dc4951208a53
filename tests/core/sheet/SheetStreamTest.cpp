// The sheet part of a stream and the copy buffer: bytes written, round trips, older and
// damaged streams, and a failed read leaving the sheet as it was.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"

namespace {

// A gate with two inputs, one output and a field of its own after the component record.
class StreamGate : public TIOBauteil {
public:
    // The counts lie inside the fixed ranges returned below, so each gate has three pins and
    // therefore three stubs; the object counts in the tests are built on that.
    StreamGate() {
        DatenVersion = 1;
        DesignatorPrefix = "SG";
        SetInputCount(2);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TStreamGate"; }
    QString GetDefaultCaption() const override { return QStringLiteral("Gatter"); }
    PinCountRange InputCountRange() const override { return {2, 2}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
    // The own field goes behind the complete parent record, and LoadFromStream must read in the
    // same order, or every later value in the stream shifts.
    void SaveToStream(ValueWriter& w) const override {
        TIOBauteil::SaveToStream(w);
        w.WriteInteger(Extra);
    }
    int32_t Extra = 5;

protected:
    void LoadFromStream(ValueReader& r) override {
        TIOBauteil::LoadFromStream(r);
        Extra = r.ReadInteger();
    }
};

// A subclass: numbered apart from its parent class.
class StreamGateB : public StreamGate {
public:
    // Streaming is inherited unchanged; on reading, the class name in front of the record is what
    // selects this class instead of its parent.
    StreamGateB() { DesignatorPrefix = "SB"; }
    const char* ClassName() const override { return "TStreamGateB"; }
};

const ClassRegistry& Registry() {
    // Built on first use and kept until the program ends, because every test sheet holds a plain
    // pointer to it.
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerCoreClasses(r);
        r.Register<StreamGate>(QStringLiteral("TStreamGate"));
        r.Register<StreamGateB>(QStringLiteral("TStreamGateB"));
        return r;
    }();
    return registry;
}

QByteArray Hex(const char* hex) {
    // Blanks are dropped before decoding, so expected bytes can be written in readable groups.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Records what the sheet tells its host; front-element data is read as the headless default
// reads it unless `elementText` is set, in which case a flagged element is a String.
class RecordingHost : public ISheetHost {
public:
    void OnNeuesBauteil(TPlatine& s, TIOBauteil& c, ValueReader& r, uint8_t version) override {
        // Recorded before anything is read, so a component whose element data then fails to read
        // is still in the list, and its removal can be matched against it.
        announced.push_back(&c);
        versions.push_back(version);
        if (!readsElements) return ISheetHost::OnNeuesBauteil(s, c, r, version);
        // Consumes exactly what OnWriteFPDaten produced: the flag, then a string only if the flag
        // is true. An unflagged component adds an empty text, which keeps the list in step with
        // announced.
        elementTexts.push_back(r.ReadBoolean() ? r.ReadString() : QString());
    }
    void OnEntferneBauteil(TPlatine&, TIOBauteil& c) override { removed.push_back(&c); }
    void OnWriteFPDaten(TPlatine&, TIOBauteil& c, ValueWriter& w) override {
        // The text depends on the component's class and number, so the first StreamGate yields
        // "SG1" and the test can tell whose data was written.
        w.WriteString(c.DesignatorPrefix.str() + QString::number(c.Number));
    }
    void OnAktTools(TPlatine&) override { ++aktTools; }
    void Progress(const QString& text, int percent, bool done) override {
        progress.push_back({text, percent, done});
    }

    struct Step {
        QString text;
        int percent;
        bool done;
    };
    bool readsElements = false;
    // Plain addresses that may outlive their objects after a rolled-back read; compare how many
    // there are, but do not follow them.
    std::vector<TIOBauteil*> announced, removed;
    std::vector<uint8_t> versions;
    QStringList elementTexts;
    std::vector<Step> progress;
    int aktTools = 0;
};

struct Sheet {
    // The host may be null. The registry must be set before anything is read, since class names
    // are looked up there.
    explicit Sheet(ISheetHost* host = nullptr) : sheet(host) { sheet.Registry = &Registry(); }

    // Carries out the steps of placing a component by hand. The object is appended first, so its
    // stubs come behind it in the list: a single gate takes index 0 and its stubs 1 to 3.
    // Renumbering comes last, when the new object is already in the list that is counted.
    template <class T>
    T* Place(int x, int y) {
        auto c = MakeObject<T>();
        // MoveBy takes a distance, so the present position is subtracted to land on (x, y)
        // wherever a new object starts.
        c->MoveBy(QPoint(x - c->X, y - c->Y));
        // Taken before the move below, which leaves the unique_ptr empty.
        T* p = c.get();
        sheet.AppendObject(std::move(c));
        sheet.AddPinStubs(*p);
        sheet.HookComponent(*p);
        sheet.RenumberClass(typeid(*p));
        return p;
    }
    // Appends a free wire without making stubs or hooking anything, so it adds exactly one object
    // to the list.
    TSegment* Wire(QPoint from, QPoint to) {
        auto w = MakeObject<TSegment>();
        w->StartPoint = from;
        w->EndPoint = to;
        return static_cast<TSegment*>(sheet.AppendObject(std::move(w)));
    }
    TText* Label(int x, int y, const QString& text) {
        auto t = MakeObject<TText>();
        t->X = x;
        t->Y = y;
        t->LabelText = text;
        return static_cast<TText*>(sheet.AppendObject(std::move(t)));
    }
    QByteArray Write(StreamKind kind, bool selectedOnly = false) {
        ValueWriter w(kind);
        sheet.WriteSheet(w, selectedOnly);
        return w.Data();
    }
    // A StreamError passes through to the caller. A read that succeeds must also use up the
    // stream, which catches a record that reads fewer bytes than were written.
    void Read(const QByteArray& bytes, StreamKind kind, uint8_t version = kFormatVersion) {
        ValueReader r(bytes, kind, version);
        sheet.ReadSheet(r);
        EXPECT_TRUE(r.AtEnd()) << "stopped at " << r.Position() << " of " << r.Size();
    }
    // Goes by list order and mixes the classes, so a gate, a B gate and another gate give 1, 1, 2.
    std::vector<int32_t> Numbers() const {
        std::vector<int32_t> n;
        for (const auto& o : sheet.Objects())
            if (auto* c = dynamic_cast<const TIOBauteil*>(o.get())) n.push_back(c->Number);
        return n;
    }

    TPlatine sheet;
};

// Components of two classes (one mirrored with an inverted pin and a non-ASCII name), wires
// and labels, with print settings that differ from the defaults.
void BuildSample(Sheet& s) {
    // The rejection test computes byte offsets from this sample: the first object has to be a
    // plain StreamGate without a front element, and the B gate's name is searched for by its first
    // occurrence.
    auto* a = s.Place<StreamGate>(200, 200);
    a->Extra = -1234;
    s.Place<StreamGateB>(600, 200)->SetMirrored(true);
    auto* c = s.Place<StreamGate>(200, 600);
    c->Inputs[1].Inverted = true;
    c->SetUserName(QStringLiteral("Eingänge"));
    c->RuntimeAdjustable = true;
    s.Wire({340, 280}, {560, 280});
    s.Wire({560, 280}, {560, 700});
    s.Label(100, 100, QStringLiteral("Steuerung ä"));
    s.Label(900, 40, QStringLiteral("B"));
    // These settings reach only the trailer of a file stream; a memory stream of the same sheet
    // does not contain them.
    s.sheet.Print.Headline = QStringLiteral("Kopfzeile");
    s.sheet.Print.CommentLines = {QStringLiteral("eins"), QStringLiteral("zwei")};
    s.sheet.Print.ZoomFactor = 0.75;
    s.sheet.Print.DrawOffsetX = -300;
    s.sheet.Print.PrinterIndex = 2;
    s.sheet.Print.BlackWhite = false;
}

}  // namespace

TEST(ClassRegistry, FindsRegisteredNamesInAnyCase) {
    const ClassRegistry& r = Registry();
    for (const char* name : {"TSegment", "tsegment", "TTEXT", "TStreamGateB"})
        EXPECT_TRUE(r.Knows(name)) << name;
    EXPECT_EQ(QByteArray(r.Create("tstreamgateb")->ClassName()), "TStreamGateB");
    EXPECT_EQ(QByteArray(r.Create("TText")->ClassName()), "TText");
    EXPECT_FALSE(r.Knows("TStreamGateC"));
    EXPECT_FALSE(r.Create("TStreamGateC"));

    ClassRegistry twice;
    twice.Register<StreamGate>("TStreamGate");
    // The two names differ only in case, so the second would make lookup ambiguous and
    // registration has to throw.
    EXPECT_THROW(twice.Register<StreamGateB>("TSTREAMGATE"), std::logic_error);
}

TEST(SheetStream, OneWireSheetBytes) {
    Sheet s;
    // In the expected bytes 02 01 is the object count and 06 08 announces a string of eight
    // characters. Five integers follow, of which 64 is the end point's x of 100, then two
    // booleans, both 08 for false.
    s.Wire({0, 0}, {100, 0});
    EXPECT_EQ(s.Write(StreamKind::Memory).toHex(' '),
              (Hex("02 01 06 08") + "TSegment" + Hex("02 00 02 00 02 00 02 64 02 00 08 08")).toHex(' '));
}

TEST(SheetStream, FrontElementFlagOfComponents) {
    RecordingHost host;
    Sheet s(&host);
    auto* gate = s.Place<StreamGate>(300, 300);
    ValueWriter record(StreamKind::Memory);
    gate->SaveToStream(record);
    // One object, then a name of 0B = 11 characters, then the record exactly as the gate writes it
    // alone; only what follows differs between the expectations below.
    const QByteArray head = Hex("02 01 06 0B") + "TStreamGate" + record.Data();

    // Pin stubs are never written; the flag follows the component's record.
    EXPECT_EQ(s.Write(StreamKind::Memory).toHex(' '), (head + Hex("08")).toHex(' '));
    // In library mode the flag is left out altogether, not written as false, so the stream ends
    // with the record.
    s.sheet.LibraryMode = true;
    EXPECT_EQ(s.Write(StreamKind::Memory).toHex(' '), head.toHex(' '));
    s.sheet.LibraryMode = false;

    // With an element the host writes its record after the flag, and a host reads it back.
    int element = 0;
    // Any non-null address will do as a marker, since the host here writes its text without
    // looking at the element.
    gate->FrontElement = reinterpret_cast<TFP_Element*>(&element);
    const QByteArray withElement = s.Write(StreamKind::Memory);
    // Taken off again at once, because no real element stands behind the pointer.
    gate->FrontElement = nullptr;
    // 09 is the flag as true, and 06 03 announces the three characters of "SG1".
    EXPECT_EQ(withElement.toHex(' '), (head + Hex("09 06 03") + "SG1").toHex(' '));

    RecordingHost reader;
    reader.readsElements = true;
    Sheet t(&reader);
    t.Read(withElement, StreamKind::Memory);
    EXPECT_EQ(reader.elementTexts, QStringList{"SG1"});
    EXPECT_EQ(reader.versions, std::vector<uint8_t>{kFormatVersion});
}

TEST(SheetStream, WrittenSheetReadsBackToIdenticalBytes) {
    for (StreamKind kind : {StreamKind::File, StreamKind::Memory}) {
        SCOPED_TRACE(kind == StreamKind::File ? "file" : "memory");
        Sheet a;
        BuildSample(a);
        const QByteArray bytes = a.Write(kind);

        Sheet b;
        b.Read(bytes, kind);
        // Comparing a second write covers every streamed field at once: a value lost or changed by
        // the read shows up as a differing byte.
        EXPECT_EQ(b.Write(kind).toHex(' '), bytes.toHex(' '));
        // Stubs are made again, every object read is selected, each class is numbered apart.
        EXPECT_EQ(b.sheet.ObjectCount(), a.sheet.ObjectCount());
        for (const auto& o : b.sheet.Objects()) EXPECT_TRUE(o->GetSelected()) << o->ClassName();
        // Second place is the B gate, which starts its own count at 1.
        EXPECT_EQ(b.Numbers(), (std::vector<int32_t>{1, 1, 2}));
        // Without a trailer the memory stream cannot bring in the two lines, so the fresh sheet's
        // empty list stays.
        EXPECT_EQ(b.sheet.Print.CommentLines.size(), kind == StreamKind::File ? 2 : 0);
        if (kind == StreamKind::File) {
            EXPECT_EQ(b.sheet.Print.Headline, "Kopfzeile");
            EXPECT_EQ(b.sheet.Print.ZoomFactor, 0.75);
            EXPECT_FALSE(b.sheet.Print.BlackWhite);
        }
    }
}

TEST(SheetStream, OnlyFileStreamsCarryThePrintTrailer) {
    Sheet sample, empty;
    BuildSample(sample);
    // The settings are copied so that both sheets write the same trailer; the only difference left
    // is the objects.
    empty.sheet.Print = sample.sheet.Print;
    // An empty sheet's file stream is its count (02 00) followed by the trailer.
    const QByteArray trailer = empty.Write(StreamKind::File).mid(2);
    EXPECT_EQ(sample.Write(StreamKind::File).toHex(' '),
              (sample.Write(StreamKind::Memory) + trailer).toHex(' '));
}

TEST(SheetStream, Version39FileHasNoTrailer) {
    // A component record of version 39 (inversion flags, no run-time flag or user name) and a
    // wire, in a file stream without trailer.
    ValueWriter w(StreamKind::File, 39);
    w.WriteInteger(2);
    w.WriteString("TStreamGate");
    for (int v : {1, 320, 340, 2, 1}) w.WriteInteger(v);
    // The only true among the four is the flag that must arrive as Inputs[0].Inverted.
    for (bool b : {false, true, false, false}) w.WriteBoolean(b);
    // The gate's own field, followed by the front-element flag as false.
    w.WriteInteger(9);
    w.WriteBoolean(false);
    w.WriteString("TSegment");
    for (int v : {0, 0, 0, 100, 0}) w.WriteInteger(v);
    w.WriteBoolean(false);
    w.WriteBoolean(false);

    Sheet s;
    s.Read(w.Data(), StreamKind::File, 39);
    ASSERT_EQ(s.sheet.ObjectCount(), 5);  // the gate, its three stubs, the wire
    auto* gate = dynamic_cast<StreamGate*>(s.sheet.Objects()[0].get());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->Extra, 9);
    EXPECT_TRUE(gate->Inputs[0].Inverted);
    // The record holds no user name, so the component falls back to its default caption.
    EXPECT_EQ(gate->UserName, "Gatter");
    EXPECT_EQ(s.sheet.Print.SizePosition, 120);

    // From version 40 on a file stream must end in the trailer.
    Sheet t;
    // The same bytes, now declared as version 40: only the version given to the reader decides
    // whether the missing trailer is an error.
    ValueReader r(w.Data(), StreamKind::File, 40);
    EXPECT_THROW(t.sheet.ReadSheet(r), StreamError);
    EXPECT_EQ(t.sheet.ObjectCount(), 0);
}

TEST(SheetStream, StreamOfOneByteOrLessIsAnEmptySheet) {
    for (const char* hex : {"", "02", "00"})
        for (StreamKind kind : {StreamKind::File, StreamKind::Memory}) {
            Sheet s;
            s.Place<StreamGate>(300, 300);
            ValueReader r(Hex(hex), kind, kFormatVersion);
            EXPECT_NO_THROW(s.sheet.ReadSheet(r)) << hex;
            // A count needs a tag and at least one more byte, so the reader gives up before
            // consuming anything and even the single byte 02 stays unread.
            EXPECT_EQ(r.Position(), 0);
            // Reading adds to a sheet and does not clear it: the gate and its three stubs are
            // still there.
            EXPECT_EQ(s.sheet.ObjectCount(), 4);
        }
}

TEST(SheetStream, CopyAndPasteBetweenSheets) {
    // Shared by both sheets through a pointer and declared before them, so it outlives both.
    QByteArray buffer;
    RecordingHost hostA;
    Sheet a(&hostA), b;
    a.sheet.CopyBuffer = b.sheet.CopyBuffer = &buffer;
    a.Place<StreamGate>(200, 200);
    auto* copied = a.Place<StreamGate>(600, 200);
    copied->Extra = 77;
    auto* wire = a.Wire({0, 0}, {0, 100});
    a.Label(0, 0, "nicht kopiert");
    // Starts from a known selection; only what is selected after this line may reach the buffer.
    a.sheet.SelectAll(false);
    copied->SetSelected(true);  // its stubs follow it but are not written
    wire->SetSelected(true);
    a.sheet.CopySelection();
    EXPECT_TRUE(a.sheet.CopyBufferFilled());
    // Two objects, the gate and the wire; the gate's selected stubs are not counted.
    EXPECT_EQ(buffer.left(2), Hex("02 02"));
    EXPECT_EQ(hostA.aktTools, 1);

    // The other sheet already holds a gate: pasted gates continue its numbers, twice.
    b.Place<StreamGate>(0, 0);
    b.sheet.SelectAll(false);
    // The buffer is read like any memory stream and is not used up, so the second paste gets the
    // same objects.
    for (int paste = 0; paste < 2; ++paste) b.Read(buffer, StreamKind::Memory);
    EXPECT_EQ(b.Numbers(), (std::vector<int32_t>{1, 2, 3}));
    const auto& objects = b.sheet.Objects();
    // The first gate with its stubs takes 4 places, and each paste adds 5: a gate, three stubs and
    // a wire. That puts the first pasted gate at index 4.
    ASSERT_EQ(objects.size(), 4u + 2 * 5u);
    EXPECT_FALSE(objects[0]->GetSelected());
    auto* pasted = dynamic_cast<StreamGate*>(objects[4].get());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Extra, 77);
    // The paste keeps the position from the source sheet and adds no shift.
    EXPECT_EQ(pasted->X, 600);
    EXPECT_TRUE(pasted->GetSelected());
    auto* lastWire = dynamic_cast<TSegment*>(objects.back().get());
    ASSERT_NE(lastWire, nullptr);
    // Stubs are segments too, so the cast alone would also accept a stub in last place.
    EXPECT_FALSE(lastWire->IsStub());
    // Two gates with three stubs each, one wire and one label.
    EXPECT_EQ(a.sheet.ObjectCount(), 10);  // the source sheet keeps everything
}

TEST(SheetStream, RejectedStreamLeavesSheetAsItWas) {
    Sheet source;
    BuildSample(source);
    const QByteArray good = source.Write(StreamKind::File);
    const qsizetype nameB = good.indexOf("TStreamGateB");
    ValueWriter gateRecord(StreamKind::Memory);
    source.sheet.Objects()[0]->SaveToStream(gateRecord);
    // The front-element flag of the first gate: after count, class name and record.
    const qsizetype firstFlag = 2 + 2 + 11 + gateRecord.Data().size();
    ASSERT_EQ(good[firstFlag], char(tag::False));

    // Works on a copy, so each case damages the intact stream in one place only.
    auto replaced = [&](qsizetype at, qsizetype n, const QByteArray& with) {
        return QByteArray(good).replace(at, n, with);
    };
    // The error offset is where the rejected item begins: for the unknown class that is the
    // string's tag, two bytes before the name, and for the counts the start of the stream. The
    // counts are 0F4240 = 1000000, stored low byte first, and FF = -1. The truncated record keeps
    // the 12 name characters and 8 bytes of what follows.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;  // the error names the class or what was counted
        qint64 offset;        // -1: anywhere
    } cases[] = {
        {"unknown class", replaced(nameB, 12, "TStreamGateX"), "\"TStreamGateX\"", nameB - 2},
        {"truncated record", good.left(nameB + 20), "TStreamGateB", -1},
        {"absurd count", replaced(0, 2, Hex("04 40 42 0F 00")), "object count", 0},
        {"negative count", replaced(0, 2, Hex("02 FF")), "object count", 0},
        {"front element without reader", replaced(firstFlag, 1, Hex("09")), "Front-panel element", -1},
        {"truncated trailer", good.left(good.size() - 3), "Print settings", -1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        // The sheet is filled before the read, so a rollback that cleared everything would fail as
        // surely as one that left new objects behind.
        Sheet s(&host);
        s.Place<StreamGate>(0, 0);
        auto* wire = s.Wire({0, 0}, {0, 200});
        s.Place<StreamGateB>(400, 0)->SetSelected(true);
        s.sheet.LastSegment = wire;
        s.sheet.Print.Headline = "alt";
        const QByteArray before = s.Write(StreamKind::File);
        std::vector<bool> selected;
        for (const auto& o : s.sheet.Objects()) selected.push_back(o->GetSelected());

        ValueReader r(c.bytes, StreamKind::File, kFormatVersion);
        try {
            s.sheet.ReadSheet(r);
            // Records the failure without leaving the loop, so the state checks below still run
            // for this case.
            ADD_FAILURE() << "read did not fail";
        } catch (const StreamError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("offset %1").arg(e.offset())))
                << e.message().toStdString();
            if (c.offset >= 0) {
                EXPECT_EQ(e.offset(), c.offset);
            }
        }
        EXPECT_EQ(s.Write(StreamKind::File).toHex(' '), before.toHex(' '));
        std::vector<bool> selectedAfter;
        for (const auto& o : s.sheet.Objects()) selectedAfter.push_back(o->GetSelected());
        EXPECT_EQ(selectedAfter, selected);
        // The sample would have raised both counts; the old gates keep 1 and 1 although a read
        // normally renumbers their classes.
        EXPECT_EQ(s.Numbers(), (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(s.sheet.LastSegment, wire);
        // Every component the host was told about is taken back through the host.
        EXPECT_EQ(host.removed.size(), host.announced.size());
        // Guards back() on an empty list. A failed read must still report done, or the host's
        // progress window would stay open.
        ASSERT_FALSE(host.progress.empty());
        EXPECT_TRUE(host.progress.back().done);
    }
}

TEST(SheetStream, ProgressOfTopSheetFileReads) {
    Sheet source;
    BuildSample(source);
    const QByteArray file = source.Write(StreamKind::File);
    const char* texts[] = {"Öffnen... ", "Reading... ", "Lecture... "};
    for (uint8_t language = 0; language < 3; ++language) {
        // A global, so it is put back to 0 after the loop, or later tests would get French texts.
        LanguageIndex = language;
        RecordingHost host;
        Sheet s(&host);
        s.Read(file, StreamKind::File);
        // At least one step must lie between the opening one at 0 percent and the closing one at
        // 100.
        ASSERT_GE(host.progress.size(), 3u);
        EXPECT_EQ(host.progress.front().text, QString::fromUtf8(texts[language]));
        EXPECT_EQ(host.progress.front().percent, 0);
        EXPECT_EQ(host.progress.back().percent, 100);
        EXPECT_TRUE(host.progress.back().done);
        for (size_t i = 1; i < host.progress.size(); ++i)
            EXPECT_LE(host.progress[i - 1].percent, host.progress[i].percent);
    }
    LanguageIndex = 0;

    // A paste (memory stream) shows no window, an inner sheet tells nothing.
    RecordingHost pasteHost, innerHost;
    Sheet paste(&pasteHost), top, inner(&innerHost);
    // Pointing at another sheet as top is what makes this one an inner sheet; top is declared
    // before it and so outlives it.
    inner.sheet.TopSheet = &top.sheet;
    paste.Read(source.Write(StreamKind::Memory), StreamKind::Memory);
    inner.Read(file, StreamKind::File);
    ASSERT_EQ(pasteHost.progress.size(), 1u);
    EXPECT_TRUE(pasteHost.progress[0].done);
    EXPECT_TRUE(innerHost.progress.empty());
}

TEST(SheetStream, RenumberClassNumbersExactlyThatClassInListOrder) {
    Sheet s;
    auto* a1 = s.Place<StreamGate>(0, 0);
    auto* b1 = s.Place<StreamGateB>(0, 400);
    auto* a2 = s.Place<StreamGate>(0, 800);
    auto* a3 = s.Place<StreamGate>(0, 1200);
    // The stubs go while their component still exists, and only then is the component destroyed.
    s.sheet.RemovePinStubs(*a2);
    s.sheet.DestroyObject(a2);
    // The two remaining gates carry 1 and 3 until this call closes the gap. The B gate, although
    // derived from StreamGate, is not counted in.
    s.sheet.RenumberClass(typeid(StreamGate));
    EXPECT_EQ(a1->Number, 1);
    EXPECT_EQ(a3->Number, 2);
    EXPECT_EQ(b1->Number, 1);
}
