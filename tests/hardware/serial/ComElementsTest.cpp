// The COM send and receive elements on a pseudo-terminal: frames, edges, sync texts, the shared
// port, the records and the configuration page.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ByteSequenceTable.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/ComElements.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Takes ints, so a byte above 0x7F such as 0x81 can stand in the braces without a narrowing error;
// the cast to char keeps its bit pattern. Zero bytes are kept too, which a plain C string would
// end at.
QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    return out;
}

// Fills a default-built element from the record and hands it to the caller, who owns it. Nothing
// of the element that wrote the record is shared, so what a test finds in the new one comes from
// the bytes, or from the global port table.
template <class T>
std::unique_ptr<T> ReadBack(const QByteArray& record) {
    auto in = std::make_unique<T>();
    Read(*in, record);
    return in;
}

// COM 5 is mapped to the slave end of the pseudo-terminal. The elements open that end, while the
// tests write and read at the other through `pty`.
struct ComElementsTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    void SetUp() override {
        // Line settings live in the global port table, not in the elements, so entries of an
        // earlier test would show up in this one.
        ClearSerialPortTable();
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(5, pty.SlavePath());
    }
    // An editor that a test installs captures that test's locals by reference, so it must not stay
    // installed once the test is over.
    void TearDown() override {
        ClearSerialPortTable();
        SetByteSequencesEditor(nullptr);
    }
    // Raises and lowers the clock of a receiver: the falling edge arms it in this step.
    static void ClockEdge(TComInterface& in) {
        // High and low need a step each, because an edge is the difference between two steps. The
        // pin is left low, so the helper can be called again. The arming step itself reads
        // nothing: callers need one more MachEsJetzt to take bytes in.
        in.setValue(0, 5.0L);
        in.MachEsJetzt();
        in.setValue(0, 0.0L);
        in.MachEsJetzt();
    }
    // The output with the id, as the hardware component sees it (its pin list rebuilt).
    static Extended Output(TComInterface& in, const char* id) {
        // Asking for the count rebuilds the pin list, so the ids are looked up in the list as it
        // stands then. The search is by id because the position of "BSY" depends on the kind: 1
        // for a value receiver, 8 for a byte receiver.
        for (int k = 0; k < in.componentOutputCount(); ++k)
            if (in.getOutputPinId(k) == QLatin1String(id)) return in.getOutputValue(k);
        ADD_FAILURE() << "no output " << id;
        return -1;
    }
};

}  // namespace

// One row per element, checked by the same loop. The senders and the control have no outputs and
// the receivers have a single input, so the counts also decide which pin checks apply to a row.
TEST_F(ComElementsTest, TheEightElementsTheirPortsAndPins) {
    const struct {
        std::unique_ptr<TComInterface> in;
        int kind;
        const char* prefix;
        int inputs, outputs;
        const char* firstInput;
        const char* firstOutput;
        const char* suffix;
    } cases[] = {
        {std::make_unique<TComByteSenden>(), 0, "CBS", 9, 0, "DO0", "", ""},
        {std::make_unique<TComBytefolgeSenden>(), 1, "CTS", 9, 0, "DS0", "", "13 10"},
        {std::make_unique<TComZahlSenden>(), 2, "CVS", 2, 0, "Z", "", "13 10"},
        {std::make_unique<TComByteEmpfangen>(), 3, "CRB", 1, 9, "|CK", "DI0", ""},
        {std::make_unique<TComZahlEmpfangen>(), 4, "CRV", 1, 2, "|CK", "Z", ""},
        {std::make_unique<TComControl>(), 5, "OCTR", 2, 0, "RTS", "", ""},
        {std::make_unique<TComStringSenden>(), 6, "$CS", 2, 0, "$", "", "13 10"},
        {std::make_unique<TComStringEmpfangen>(), 7, "$CR", 1, 2, "|CK", "$", ""},
    };
    for (const auto& c : cases) {
        TComInterface& in = *c.in;
        SCOPED_TRACE(in.ClassName());
        EXPECT_EQ(in.Kind(), c.kind);
        EXPECT_EQ(in.Praefix(), QLatin1String(c.prefix));
        EXPECT_EQ(in.helpContext, 41000);
        EXPECT_EQ(in.name, QStringLiteral("serielle Schnittstelle"));
        EXPECT_EQ(in.componentInputCount, c.inputs);
        EXPECT_EQ(in.componentOutputCount(), c.outputs);
        EXPECT_EQ(in.NamedInputCount(), c.inputs) << "the clock is named after a rebuild too";
        EXPECT_EQ(in.getInputPinId(0), QLatin1String(c.firstInput));
        // Receivers end their outputs with BSY, and the index just past it must give the marker
        // for a missing pin. Senders end their inputs with the send clock instead. The control has
        // neither, as it works without an edge.
        if (c.outputs > 0) {
            EXPECT_EQ(in.getOutputPinId(0), QLatin1String(c.firstOutput));
            EXPECT_EQ(in.getOutputPinId(c.outputs - 1), QStringLiteral("BSY"));
            EXPECT_EQ(in.getOutputPinId(c.outputs), QString::fromLatin1(kNoSuchPin));
        } else if (c.kind != comkind::kControl) {
            EXPECT_EQ(in.getInputPinId(c.inputs - 1), QStringLiteral("|SND"));
            EXPECT_EQ(in.getInputPinName(c.inputs - 1), QStringLiteral("Senden bei neg. Flanke"));
        }
        EXPECT_EQ(in.SuffixText(), QLatin1String(c.suffix));
        EXPECT_TRUE(in.PrefixText().isEmpty());
    }
    // The language is switched before the element is built, and the translation table is not built
    // again: the names must follow LanguageIndex alone.
    LanguageIndex = 1;
    TComStringEmpfangen en;
    en.componentOutputCount();  // the list rebuilt, as the hardware component leaves it
    EXPECT_EQ(en.Port().name, QStringLiteral("Receive String"));
    EXPECT_EQ(en.BiboName(), QStringLiteral("COM\rReceive string"));
    EXPECT_EQ(en.getOutputPinName(1), QStringLiteral("BSY - Wait for data"));
    LanguageIndex = 2;
    TComZahlEmpfangen fr;
    fr.componentOutputCount();
    EXPECT_EQ(fr.getOutputPinName(0), QStringLiteral("Value"));
    EXPECT_EQ(fr.Port().name, QStringLiteral("Valeur reçue"));
    LanguageIndex = 0;
}

// Follows a receiver from creation through a saved record to a running component, so that the
// clock pin, the order of the outputs and the interface are checked on the loaded copy as well.
TEST_F(ComElementsTest, AReceiverComponentHasItsClockAndThePortsPinsAsOutputs) {
    std::unique_ptr<TBauteil> made = CreateHardwareComponent(QStringLiteral("TComZahlEmpfangen"));
    auto& hw = dynamic_cast<TBTHardware&>(*made);
    ASSERT_EQ(hw.InputCount, 1);
    EXPECT_EQ(hw.Inputs[0].Name(), QStringLiteral("|CK"));
    ASSERT_EQ(hw.OutputCount, 2);
    // Interface output 0 is drawn at the top.
    EXPECT_EQ(hw.Outputs[0].Name(), QStringLiteral("BSY"));
    // The component counts its outputs the other way round: interface output 0 ("Z") becomes
    // Outputs[1] and interface output 1 ("BSY") becomes Outputs[0].
    EXPECT_EQ(hw.Outputs[1].Name(), QStringLiteral("Z"));
    ValueWriter writer(StreamKind::Memory, kFormatVersion);
    hw.SaveToStream(writer);
    ClassRegistry classes;
    registerHardwareClasses(classes);
    // The registry is asked for the general component class, not for a receiver; its pins and its
    // interface have to come out of the record.
    std::unique_ptr<TBauteil> loaded = classes.Create(QStringLiteral("TBTHardware"));
    ValueReader reader(writer.Data(), StreamKind::Memory, kFormatVersion);
    loaded->ReadRecord(reader);
    auto& back = dynamic_cast<TBTHardware&>(*loaded);
    EXPECT_EQ(back.InputCount, 1);
    EXPECT_EQ(back.Inputs[0].Name(), QStringLiteral("|CK"));
    EXPECT_EQ(back.Outputs[1].Name(), QStringLiteral("Z"));

    // A falling clock on the component's input arms it; the value reaches the output "Z".
    static_cast<TComInterface&>(*back.Interface()).SelectComPort(5);
    // A bare pin plays the wired source. The component reads it through Inputs[0].Source, so
    // setting its Value and calling Calculate is one step with a new clock level.
    TBauteilPin clock;
    clock.SetName(QStringLiteral("A0"));
    back.Inputs[0].Source = &clock;
    back.SimStart();
    clock.Value = 5.0L;
    back.Calculate();
    clock.Value = 0.0L;
    back.Calculate();
    EXPECT_EQ(Extended(back.Outputs[0].Value), 5.0L) << "BSY";
    pty.Write("12.5\r");
    // "12.5" and the CR make 5 bytes. Waiting for all of them lets a single Calculate both read
    // the value and end the receive.
    ASSERT_TRUE(WaitQueued(*SerialPortTable[5], 5));
    back.Calculate();
    EXPECT_EQ(Extended(back.Outputs[1].Value), 12.5L);
    EXPECT_EQ(Extended(back.Outputs[0].Value), 0.0L);
    back.SimStop();
    // `clock` was declared after `loaded` and is destroyed before it, so the component must let go
    // of the pointer first.
    back.Inputs[0].Source = nullptr;
}

// The frame texts hold numbers: "$02" is hexadecimal and "13 10" decimal. With bits 0 and 7 high
// the data byte is 0x01 + 0x80 = 0x81, so 02 81 0D 0A goes out.
TEST_F(ComElementsTest, AByteGoesOutOnceOnTheFallingSendEdgeInsideItsFrame) {
    TComByteSenden in;
    in.SelectComPort(5);
    in.SetFrame(QStringLiteral("$02"), QStringLiteral("13 10"));
    in.SimStart();
    for (int bit = 0; bit < 8; ++bit) in.setValue(bit, bit == 0 || bit == 7 ? 5.0L : 0.0L);
    in.setValue(8, 5.0L);
    in.MachEsJetzt();
    in.MachEsJetzt();
    // Proving that nothing was sent takes a wait, here with 50 as the argument of Read; the two
    // steps before it show that neither the rise nor the held high level sends.
    EXPECT_TRUE(pty.Read(50).isEmpty()) << "high sends nothing";
    in.setValue(8, 0.0L);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Bytes({0x02, 0x81, 0x0D, 0x0A}));
    in.MachEsJetzt();
    in.MachEsJetzt();
    EXPECT_TRUE(pty.Read(50).isEmpty()) << "held low sends nothing more";
    in.SimStop();

    // Without a COM number nothing is sent and no edge is remembered.
    TComByteSenden none;
    none.SimStart();
    none.setValue(8, 5.0L);
    none.MachEsJetzt();
    none.setValue(8, 0.0L);
    none.MachEsJetzt();
    none.SimStop();
    EXPECT_TRUE(pty.Read(50).isEmpty());
}

// Runs three senders one after the other on the same port. Each is stopped before the next starts,
// and what it sent is read first, so no bytes of one are taken for those of another.
TEST_F(ComElementsTest, SendersOfValueTextAndSequence) {
    TComZahlSenden value;
    value.SelectComPort(5);
    auto& port = static_cast<TComZahlOutPort&>(value.Port());
    port.Format.Flags = fmt::kFixed;
    port.Format.Digits = 1;
    port.Format.Decimals = 2;
    value.SimStart();
    value.setValue(0, 3.14159L);
    value.setValue(1, 5.0L);
    value.MachEsJetzt();
    value.setValue(1, 0.0L);
    value.MachEsJetzt();
    // The format gives " 3,14", with a decimal comma and a leading blank. The CR LF is the default
    // suffix "13 10", as no frame was set here.
    EXPECT_EQ(pty.Read(), QByteArray(" 3,14\r\n"));
    value.SimStop();

    // A text longer than a send takes is cut; it is sent as the port's bytes.
    TComStringSenden text;
    text.SelectComPort(5);
    // The default suffix would add two bytes and spoil the size check below, so the frame is
    // emptied.
    text.SetFrame(QString(), QString());
    text.SimStart();
    text.setText(0, QStringLiteral("Grüße ") + QString(2000, u'x'));
    text.setValue(1, 5.0L);
    text.MachEsJetzt();
    text.setValue(1, 0.0L);
    text.MachEsJetzt();
    QByteArray sent;
    // A long text may arrive in several pieces; reading goes on until a read comes back empty.
    for (QByteArray more = pty.Read(); !more.isEmpty(); more = pty.Read(100)) sent += more;
    EXPECT_EQ(sent.size(), kMaxComStringChars);
    // The umlaut and the sharp s are one byte each, FC and DF. The literal is split after \xDF
    // because the "e" that follows would otherwise be read as another hexadecimal digit.
    EXPECT_TRUE(
        sent.startsWith(QByteArray("Gr\xFC\xDF"
                                   "e x")));
    text.SimStop();

    // Sequence 3 chosen by the bit pins; an empty sequence sends only the frame.
    TComBytefolgeSenden sequence;
    sequence.SelectComPort(5);
    auto& table = static_cast<TComBytefolgeOutPort&>(sequence.Port());
    // Row 0 of the column is its heading, so sequence n is in row n + 1: number 3 is Sequences[4].
    table.Sequences[4] = QStringLiteral("\"AB\" $0D");
    sequence.SetFrame(QString(), QString());
    sequence.SimStart();
    // Puts the index on the bit pins, lowest bit first, before the edge that sends: 3 is binary
    // 11, so pins 0 and 1 are high. Each call raises and lowers the send pin itself, so calls can
    // follow one another.
    const auto send = [&](int index) {
        for (int bit = 0; bit < 8; ++bit) sequence.setValue(bit, (index >> bit) & 1 ? 5.0L : 0.0L);
        sequence.setValue(8, 5.0L);
        sequence.MachEsJetzt();
        sequence.setValue(8, 0.0L);
        sequence.MachEsJetzt();
        return pty.Read(100);
    };
    EXPECT_EQ(send(3), QByteArray("AB\r"));
    EXPECT_EQ(send(4), QByteArray());
    sequence.SetFrame(QStringLiteral("2"), QStringLiteral("13 10"));
    // The first CR belongs to the sequence ("$0D"), the CR LF after it to the suffix. The frame
    // was changed while the element was running and applies from the next send.
    EXPECT_EQ(send(3), QByteArray("\x02"
                                  "AB\r\r\n"));
    EXPECT_EQ(send(200), QByteArray("\x02\r\n"));
    sequence.SimStop();
}

// Traces one value over several steps: "1" waits before the edge, "2" is read after it, and ".5"
// with the CR completes "12.5". The bytes are written in pieces to show that the receiver collects
// across steps.
TEST_F(ComElementsTest, AValueReceivedUpToItsSyncText) {
    TComZahlEmpfangen in;
    in.SelectComPort(5);
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    EXPECT_EQ(Output(in, "BSY"), 0.0L);
    // A byte that came before the edge belongs to the value.
    pty.Write("1");
    // Bytes reach the port's queue some time after the write, and a step takes what is queued
    // then. Without the wait the result would depend on timing.
    ASSERT_TRUE(WaitQueued(comm, 1));
    ClockEdge(in);
    EXPECT_EQ(Output(in, "BSY"), 5.0L);
    EXPECT_EQ(comm.CommInQueue(), 1) << "the step of the edge reads nothing";
    pty.Write("2");
    ASSERT_TRUE(WaitQueued(comm, 2));
    in.MachEsJetzt();
    EXPECT_EQ(Output(in, "BSY"), 5.0L);
    // An edge while the receive is awaited changes nothing: what came so far stays.
    ClockEdge(in);
    pty.Write(".5\rnext");
    // The queue was emptied by the step that read "2", so the 7 bytes are the new ones: ".5", the
    // CR and "next".
    ASSERT_TRUE(WaitQueued(comm, 7));
    in.MachEsJetzt();
    EXPECT_EQ(Output(in, "Z"), 12.5L);
    EXPECT_EQ(Output(in, "BSY"), 0.0L) << "dropped in the step that read the CR";
    EXPECT_EQ(comm.CommInQueue(), 4) << "what follows waits for the next receive";

    // The next receive takes what waited; a text without a digit gives 0.
    ClockEdge(in);
    pty.Write("\r");
    // Four bytes of "next" were left over and the CR makes five, which also shows that the steps
    // of the edge took nothing.
    ASSERT_TRUE(WaitQueued(comm, 5));
    in.MachEsJetzt();
    EXPECT_EQ(Output(in, "Z"), 0.0L);
    in.SimStop();
}

// The sync text ends a receive and is not part of the result: "Hallo OK" with the sync text OK
// gives "Hallo " with its blank.
TEST_F(ComElementsTest, SyncTextsAndTheBufferLimit) {
    TComStringEmpfangen in;
    auto& port = static_cast<TComSyncInPort&>(in.Port());
    port.SetSyncString(QStringLiteral("\"OK\""));
    in.SelectComPort(5);
    // Rebuilds the pin list before outputs are read by index, as the hardware component does.
    in.componentOutputCount();
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    ClockEdge(in);
    pty.Write("Hallo OK");
    ASSERT_TRUE(WaitQueued(comm, 8));
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputText(0), QStringLiteral("Hallo "));

    // Without its sync text the buffer keeps only the latest bytes.
    ClockEdge(in);
    pty.Write(QByteArray(600, 'a'));
    ASSERT_TRUE(WaitQueued(comm, 600));
    in.MachEsJetzt();
    EXPECT_EQ(port.Received().size(), kComReceiveKeep);
    EXPECT_EQ(Output(in, "BSY"), 5.0L);
    // The full buffer gives up one "a" for each of b, c and O. The K then completes the sync text,
    // and both its bytes are taken off, which leaves kComReceiveKeep - 3 times "a" and "bc".
    pty.Write("bcOK");
    ASSERT_TRUE(WaitQueued(comm, 4));
    in.MachEsJetzt();
    // Kept to the last: the bytes before the sync text, as far as the buffer held them.
    EXPECT_EQ(in.getOutputText(0), QString(kComReceiveKeep - 3, u'a') + QStringLiteral("bc"));

    // An empty sync text, or one that begins with a zero byte, never matches.
    for (const char* sync : {"", "0 13"}) {
        port.SetSyncString(QString::fromLatin1(sync));
        EXPECT_TRUE(port.SyncBytes().isEmpty());
        ClockEdge(in);
        // The length is given because the text contains a zero byte. It holds 0 and 13 in a row,
        // so the sync text "0 13" would match here if it were accepted. The second round still
        // waits on the receive armed in the first.
        pty.Write(QByteArray("x\0\r", 3));
        ASSERT_TRUE(WaitQueued(comm, 3));
        in.MachEsJetzt();
        EXPECT_EQ(Output(in, "BSY"), 5.0L) << sync;
    }
    in.SimStop();
}

// Two bytes are queued from the start, so a receiver that took all it found would show the wrong
// byte and an empty queue. The count goes from 2 to 1 with the first receive.
TEST_F(ComElementsTest, AByteReceiverTakesOneBytePerEdge) {
    TComByteEmpfangen in;
    in.SelectComPort(5);
    in.componentOutputCount();
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    pty.Write(Bytes({0x81, 0x42}));
    ASSERT_TRUE(WaitQueued(comm, 2));
    in.MachEsJetzt();
    EXPECT_EQ(comm.CommInQueue(), 2) << "nothing read while no receive is awaited";
    ClockEdge(in);
    in.MachEsJetzt();
    // Puts the eight data outputs together again, DI0 as the lowest bit; 2.5 lies halfway between
    // the low level 0 and the high level 5. 0x81 therefore needs outputs 0 and 7 high.
    const auto bits = [&] {
        int byte = 0;
        for (int k = 0; k < 8; ++k) byte |= in.getOutputValue(k) > 2.5L ? 1 << k : 0;
        return byte;
    };
    EXPECT_EQ(bits(), 0x81);
    EXPECT_EQ(Output(in, "BSY"), 0.0L);
    EXPECT_EQ(comm.CommInQueue(), 1);
    ClockEdge(in);
    in.MachEsJetzt();
    EXPECT_EQ(bits(), 0x42);
    in.SimStop();
}

TEST_F(ComElementsTest, ASenderAndAReceiverShareOnePort) {
    TComStringSenden sender;
    TComZahlEmpfangen receiver;
    sender.SelectComPort(5);
    receiver.SelectComPort(5);
    sender.SimStart();
    receiver.SimStart();
    // Both elements must hold the same port object, not two openings of COM 5; the rest of the
    // test relies on it for the question and its answer.
    ASSERT_EQ(sender.Port().portComm, receiver.Port().portComm);
    sender.setText(0, QStringLiteral("READ?"));
    sender.setValue(1, 5.0L);
    sender.MachEsJetzt();
    sender.setValue(1, 0.0L);
    sender.MachEsJetzt();
    ClockEdge(receiver);
    EXPECT_EQ(pty.Read(), QByteArray("READ?\r\n"));
    pty.Write("-7,25\r");
    // "-7,25" and the CR are 6 bytes. The answer uses a decimal comma, while the earlier test
    // receives a point: the receiver takes both.
    ASSERT_TRUE(WaitQueued(*SerialPortTable[5], 6));
    receiver.MachEsJetzt();
    EXPECT_EQ(Output(receiver, "Z"), -7.25L);
    sender.SimStop();
    receiver.SimStop();
}

TEST_F(ComElementsTest, RtsAndDtrFollowTheirInputsEveryStep) {
    FakeSerialLines lines;
    TComControl in;
    in.SelectComPort(5);
    in.SimStart();
    in.setValue(0, 5.0L);
    in.setValue(1, 0.0L);
    // The levels stay the same over three steps, with no edge after the first. The control drives
    // its lines from the levels, unlike the senders, which wait for a falling edge.
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    EXPECT_EQ(lines.State(SerialLine::Rts), 1);
    EXPECT_EQ(lines.State(SerialLine::Dtr), 0);
    in.setValue(1, 5.0L);
    in.MachEsJetzt();
    EXPECT_EQ(lines.State(SerialLine::Dtr), 1);
    in.SimStop();
}

// Rebuilds the expected record by hand, field by field, and compares all bytes, so a change in the
// order or type of a field fails here.
TEST_F(ComElementsTest, RecordsHoldKindInterfaceLineSettingsAndFrame) {
    TComZahlSenden in;
    in.SelectComPort(7);
    SerialPortTable[7]->SetBaudRate(12);
    SerialPortTable[7]->SetParity(2);
    in.SetFrame(QStringLiteral("$02"), QStringLiteral("3"));
    const QByteArray record = Record(in);
    ValueWriter expected(StreamKind::Memory, kFormatVersion);
    expected.WriteInteger(2);
    // The qualified call writes the part of the base class alone, without the fields that
    // TComInterface puts around it.
    in.TSerialInterface::writeToStream(expected);
    for (int v : {7, 12, 2, 4, 0}) expected.WriteInteger(v);
    expected.WriteString(QStringLiteral("$02"));
    expected.WriteString(QStringLiteral("3"));
    EXPECT_EQ(record, expected.Data());
    // The value port's own fields: 0, the first form's flags byte, 5, 5, 255, then the format.
    EXPECT_TRUE(
        record.contains(QByteArray::fromHex("0200"
                                            "01"
                                            "0205"
                                            "0205"
                                            "03ff00"
                                            "0201")))
        << record.toHex().toStdString();

    // Empties the table so that the line settings checked below can come from the record and not
    // from the calls above.
    ClearSerialPortTable();
    const auto loaded = ReadBack<TComZahlSenden>(record);
    EXPECT_EQ(loaded->comNumber, 7);
    EXPECT_EQ(SerialPortTable[7]->BaudRate(), 12);
    EXPECT_EQ(SerialPortTable[7]->Parity(), 2);
    EXPECT_EQ(loaded->PrefixBytes(), QByteArray("\x02"));
    EXPECT_EQ(loaded->SuffixBytes(), QByteArray("\x03"));
    EXPECT_EQ(Record(*loaded), record);

    // Every element comes back as it was written.
    ClearSerialPortTable();
    TComStringEmpfangen receiver;
    static_cast<TComSyncInPort&>(receiver.Port()).SetSyncString(QStringLiteral("\"END\""));
    const auto again = ReadBack<TComStringEmpfangen>(Record(receiver));
    EXPECT_EQ(static_cast<TComSyncInPort&>(again->Port()).SyncBytes(), QByteArray("END"));
    EXPECT_EQ(again->componentInputCount, 1);
    EXPECT_EQ(again->componentOutputCount(), 2);
    EXPECT_EQ(Record(*again), Record(receiver));
}

TEST_F(ComElementsTest, SequencesRoundTripAndAnOldValueFormatIsRead) {
    TComBytefolgeSenden in;
    auto& table = static_cast<TComBytefolgeOutPort&>(in.Port());
    table.Sequences[4] = QStringLiteral("\"AB\" $0D");
    // Eight bit pins reach up to sequence 255, which is row 256 because of the heading row.
    table.Sequences[256] = QStringLiteral("255");
    const QByteArray record = Record(in);
    const auto loaded = ReadBack<TComBytefolgeSenden>(record);
    const auto& back = static_cast<TComBytefolgeOutPort&>(loaded->Port());
    ASSERT_EQ(back.Sequences.size(), kByteSequenceColumnRows);
    EXPECT_EQ(back.Sequences, table.Sequences);
    // Bits 0 and 1 choose sequence 3, that is Sequences[4]. Payload is worked out from the pins
    // and the table, so no port has to be open.
    for (int bit = 0; bit < 8; ++bit) loaded->setValue(bit, bit < 2 ? 5.0L : 0.0L);
    EXPECT_EQ(back.Payload(), QByteArray("AB\r"));

    // A value sender of the record's first form: no format record, the format from its fields.
    TComZahlSenden value;
    // The old form is made from a present record: everything up to the value port's fields stays,
    // and the fields with the format behind them are exchanged.
    QByteArray old = Record(value);
    const QByteArray newTail = QByteArray::fromHex(
        "0200"
        "01"
        "0205"
        "0205"
        "03ff00");
    const qsizetype at = old.indexOf(newTail);
    // A position of -1 would mean that the pattern was not found, and the replacement below would
    // then have no valid place to start.
    ASSERT_GT(at, 0);
    ValueWriter format(StreamKind::Memory, kFormatVersion);
    TFormat().WriteFormat(format);
    // Makes sure that a default format directly follows the fields, because its length decides how
    // many bytes are cut out below.
    ASSERT_EQ(old.mid(at + newTail.size(), format.Data().size()), format.Data());
    const struct {
        int flags, a, b, c, digits;
    } forms[] = {{fmt::kFloating, 6, 3, 2, 6}, {fmt::kFixed, 6, 3, 2, 3}};
    // Both forms hold 6, 3 and 2. Decimals is the last of them, 2, in either case, but the flags
    // decide Digits: 6 for floating and 3 for fixed.
    for (const auto& f : forms) {
        ValueWriter fields(StreamKind::Memory, kFormatVersion);
        fields.WriteInteger(0);
        fields.WriteRawUInt8(uint8_t(f.flags));
        for (int v : {f.a, f.b, f.c}) fields.WriteInteger(v);
        QByteArray first = old;
        first.replace(at, newTail.size() + format.Data().size(), fields.Data());
        const auto read = ReadBack<TComZahlSenden>(first);
        const TFormat& got = static_cast<TComZahlOutPort&>(read->Port()).Format;
        EXPECT_EQ(got.Flags, f.flags);
        EXPECT_EQ(got.Digits, f.digits);
        EXPECT_EQ(got.Decimals, f.c);
    }
}

// Compares the row captions in order, so a row that is missing, added or moved fails. The control
// offers the COM choice alone; the byte receiver has no separator row, since it ends after one
// byte and not at a sync text.
TEST_F(ComElementsTest, ThePageOffersLineSettingsAndTheKindsOptions) {
    const struct {
        std::unique_ptr<TComInterface> in;
        QStringList captions;
    } cases[] = {
        {std::make_unique<TComControl>(), {"COM"}},
        {std::make_unique<TComByteSenden>(),
         {"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Optionen", "Rahmen"}},
        {std::make_unique<TComBytefolgeSenden>(),
         {"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Optionen", "Abfolgen", "Rahmen"}},
        {std::make_unique<TComZahlSenden>(),
         {"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Optionen", "Format", "Rahmen"}},
        {std::make_unique<TComByteEmpfangen>(),
         {"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Optionen"}},
        {std::make_unique<TComStringEmpfangen>(),
         {"COM", "Parameter", "Baud", "Data", "Parity", "Stop", "Optionen", "Trennzeichen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in->ClassName());
        PropertyPage page;
        c.in->konfigDialog = &page;
        c.in->getKonfigData();
        QStringList captions;
        for (const auto& row : page.Rows()) {
            // Heading rows keep their text in Heading(), the others in Caption(); asking the wrong
            // one would lose "Parameter" and "Optionen" from the list.
            const auto* heading = dynamic_cast<const TCaptionProp*>(row.get());
            captions.append(heading ? heading->Heading() : row->Caption());
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(page.Caption, c.in->BiboName());
        c.in->cancelKonfig();
        // The page lives for one round of the loop, so the element must not keep its address.
        c.in->konfigDialog = nullptr;
    }
}

TEST_F(ComElementsTest, OkTakesSequencesSyncFrameAndLineModeCancelKeepsAll) {
    TComBytefolgeSenden in;
    in.SelectComPort(5);
    // Both flags are set to the opposite of what OK leaves behind, so that the change can be seen
    // after the second call of `configure`.
    SerialPortTable[5]->Multimeter = false;
    SerialPortTable[5]->BisteGDM = true;
    const QByteArray before = Record(in);
    // The sequence dialog's window: edits row 03 and answers OK (or Cancel).
    int answer = mrOk;
    SetByteSequencesEditor([&](const QString&, QStringList& column) {
        EXPECT_EQ(column.size(), kByteSequenceColumnRows);
        EXPECT_EQ(column[0], QStringLiteral(" Definition"));
        // The row is changed even when the answer is Cancel, so the element has to discard the
        // edited column itself.
        column[4] = QStringLiteral("\"AB\" $0D");
        return answer;
    });
    // Plays a whole configuration: build the page, fill it, let the script click the rows, then
    // apply at OK. Host and page are locals, so both pointers to them are cleared before the end.
    const auto configure = [&](int result) {
        ScriptedHost host;
        host.FrameAnswer = std::make_pair(QStringLiteral("$02"), QString());
        host.Script = [&](PropertyPage& page, ScriptedHost& h) {
            h.Click(page, *page.Find(QStringLiteral("Abfolgen")));
            h.Click(page, *page.Find(QStringLiteral("Rahmen")));
            return result;
        };
        SetSharedPropertyDialog(&host);
        std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
        in.konfigDialog = page.get();
        in.getKonfigData();
        // Nothing is called here on Cancel, so showKonfig has to put back the old state by itself.
        if (in.showKonfig() == mrOk) in.applyKonfig();
        in.konfigDialog = nullptr;
        SetSharedPropertyDialog(nullptr);
    };
    // The editor answers OK but the page is cancelled: the edited sequence and the new frame must
    // both be undone.
    configure(mrCancel);
    EXPECT_EQ(Record(in), before) << "cancel restores everything";
    answer = mrCancel;
    // Now the other way round: the page is accepted and the editor cancelled, so the frame is
    // taken while sequence 3 stays empty.
    configure(mrOk);
    const auto& table = static_cast<TComBytefolgeOutPort&>(in.Port());
    EXPECT_TRUE(table.Sequences[4].isEmpty()) << "the sequence dialog was cancelled";
    EXPECT_EQ(in.PrefixBytes(), QByteArray("\x02"));
    EXPECT_TRUE(SerialPortTable[5]->Multimeter);
    EXPECT_FALSE(SerialPortTable[5]->BisteGDM);
    answer = mrOk;
    configure(mrOk);
    EXPECT_EQ(table.Sequences[4], QStringLiteral("\"AB\" $0D"));
    EXPECT_EQ(table.Sequences.size(), kByteSequenceColumnRows);

    // A receiver's sync row takes effect at OK.
    TComZahlEmpfangen receiver;
    PropertyPage page;
    receiver.konfigDialog = &page;
    receiver.getKonfigData();
    auto& sync = page.Get<TSyncProp>(QStringLiteral("Trennzeichen"));
    ScriptedHost host;
    host.SyncAnswer = QStringLiteral("\";\"");
    page.Edit(sync, host);
    // The edited row is accepted into the page first, then applyKonfig brings the element up to
    // date. The quoted answer \";\" stands for the single byte of the semicolon.
    page.Accept();
    receiver.applyKonfig();
    // `page` was declared after `receiver` and is destroyed before it, so the pointer is cleared
    // here.
    receiver.konfigDialog = nullptr;
    EXPECT_EQ(static_cast<TComSyncInPort&>(receiver.Port()).SyncBytes(), QByteArray(";"));
    EXPECT_EQ(receiver.componentInputCount, 1);
}
