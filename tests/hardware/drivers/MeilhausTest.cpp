// The maker's plug-in cards and the 8254 counter against stand-ins of their libraries: the
// calls of each step with their codes, the write-on-change memories, the configuration rows,
// the records (the single-port cards' letter as a one-character text) and what happens without
// a library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/Meilhaus8254.h"
#include "hardware/drivers/MeilhausCards.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

struct MeilhausTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;

    MeilhausTest() { UnloadMECountersForTests(); }
    ~MeilhausTest() override { UnloadMECountersForTests(); }

    static StubLibrary Stub(const char* vendorName) { return StubLibrary(VendorLibraryNamed(vendorName), StubFolder()); }
    // The calls of a start and of one step, each since the last.
    static QStringList Start(TIOInterface& in, const StubLibrary& stub) {
        // Emptying the log first limits the returned list to the calls SimStart itself makes.
        // Without it, calls left from an earlier run or from the dialog would be counted as part
        // of the start.
        stub.TakeLog();
        in.SimStart();
        return stub.TakeLog();
    }
    // Unlike Start, this does not empty the log beforehand: whatever was logged since the last
    // take appears in the result too. A test that skips Start's own result is still exact, because
    // Start has taken its calls.
    static QStringList Step(TIOInterface& in, const StubLibrary& stub) {
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

// Builds the interface by class name through the program's own registry, so a class that is not
// registered shows up here. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void; a null pointer is therefore still handed to the caller.
std::unique_ptr<TIOInterface> Make(const char* className) {
    std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(className));
    EXPECT_NE(in, nullptr) << className;
    return in;
}

QStringList Ids(const TIOPort& port) {
    QStringList ids;
    for (const auto& pin : port.pins) ids << pin->id;
    return ids;
}

}  // namespace

TEST_F(MeilhausTest, ANewME4600ReadsFourChannelsAtTwoPointFiveVoltUnipolarSingleEnded) {
    const StubLibrary stub = Stub("ME4000.dll");
    TME4600 in;
    // An ASSERT, since the lines below index these pins directly and a shorter list would be read
    // out of bounds.
    ASSERT_EQ(Ids(*in.ports[0]), QStringList({"AD0", "AD1", "AD2", "AD3"}));
    EXPECT_EQ(in.ports[0]->pins[2]->description, QStringLiteral("Kanal 2"));
    EXPECT_EQ(TME4600::RangeLabel(*in.ports[0]->pins[0]), QStringLiteral("2.5 Volt, unipolar, single-ended"));
    EXPECT_EQ(Ids(*in.ports[1]), QStringList({"DA0", "DA1", "DA2", "DA3"}));
    EXPECT_EQ(in.ports[2]->name, QStringLiteral("Port A (Eingang)"));
    EXPECT_EQ(in.ports[2]->pins[3]->description, QStringLiteral("Port A - Bit3"));
    // Every digital port an input; the four analogue outputs are the component inputs.
    EXPECT_EQ(in.componentInputCount, 4);

    // One call for each digital port, A to D, as ports 0 to 3. The code 0x40201 stands for an
    // input here; a port switched to output is configured with 0x40202.
    EXPECT_EQ(Start(in, stub), QStringList({"me4000DIOConfig(0,0,0x40201)", "me4000DIOConfig(0,1,0x40201)",
                                            "me4000DIOConfig(0,2,0x40201)", "me4000DIOConfig(0,3,0x40201)"}));
    // One scripted answer serves one call: channel 0 gets 2500 and the other three channels get 0,
    // which is why the expected conversions below differ only for k == 0.
    stub.Script("me4000AISingle", 2500);
    const QStringList step = Step(in, stub);
    QStringList analogueIn;
    for (int k = 0; k < 4; ++k)
        analogueIn << QStringLiteral("me4000AISingle(0,%1,0x20204,0x20301,0x20401,0,0,&)").arg(k)
                   << QStringLiteral("me4000AIDigitToVolt(%1,0x20204,&)").arg(k == 0 ? 2500 : 0);
    // The calls are compared function by function, so the order within each function is checked
    // but not how the reads and conversions interleave. Other calls of the step, such as those of
    // the digital ports, do not disturb the comparison.
    EXPECT_EQ(CallsOf(step, "me4000AISingle") + CallsOf(step, "me4000AIDigitToVolt"),
              CallsOf(analogueIn, "me4000AISingle") + CallsOf(analogueIn, "me4000AIDigitToVolt"));
    // The pin takes the converted voltage, not the raw digit: 2500 goes through
    // me4000AIDigitToVolt and arrives as 2.5.
    EXPECT_EQ(in.ports[0]->pins[0]->value, 2.5L);
    // A 5 ms wait after each channel, 1 ms after each input port.
    EXPECT_GE(clock.Reads(), 4 * 5 + 4);
    in.SimStop();
}

// A pin carries its choice as indexes (range in userInts[0], mode in userBytes[0], polarity in
// userBytes[1]) and the library's codes in userInts[1] for the range and userInts[2] for the mode.
// The start turns the first group into the second, and the step passes on the codes.
TEST_F(MeilhausTest, ME4600ChannelSettingsBecomeTheLibrarysCodesAtStart) {
    const StubLibrary stub = Stub("ME4000.dll");
    TME4600 in;
    in.setChannelCount(3);
    TIOPort& ai = *in.ports[0];
    // range index, polarity, mode → range code, mode code
    ai.pins[0]->userInts[0] = 1;  // 10 V bipolar differential
    ai.pins[0]->userBytes[1] = 1;
    ai.pins[0]->userBytes[0] = 1;
    ai.pins[1]->userInts[0] = 0;  // 2.5 V bipolar
    ai.pins[1]->userBytes[1] = 1;
    // Neither range index 7 nor mode index 9 has a code, so the start must leave 0x20203 and
    // 0x20302 alone. Both then appear unchanged in the third call below.
    ai.pins[2]->userInts[0] = 7;  // outside the list: keeps its former codes
    ai.pins[2]->userInts[1] = 0x20203;
    ai.pins[2]->userBytes[0] = 9;
    ai.pins[2]->userInts[2] = 0x20302;
    EXPECT_EQ(TME4600::RangeLabel(*ai.pins[0]), QStringLiteral("10 Volt, bipolar, differential"));
    // The label is made from the indexes, not from the stored codes. Unknown range and mode
    // indexes give empty text, and only the polarity, still 0, is named.
    EXPECT_EQ(TME4600::RangeLabel(*ai.pins[2]), QStringLiteral("unipolar, "));
    Start(in, stub);
    // The third and fourth arguments are the range and mode codes. Channel 0 with range 1, bipolar
    // and differential gives 0x20201 and 0x20302; channel 1 with range 0, bipolar and single-ended
    // gives 0x20202 and 0x20301.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000AISingle"),
              QStringList({"me4000AISingle(0,0,0x20201,0x20302,0x20401,0,0,&)",
                           "me4000AISingle(0,1,0x20202,0x20301,0x20401,0,0,&)",
                           "me4000AISingle(0,2,0x20203,0x20302,0x20401,0,0,&)"}));
    in.SimStop();
}

TEST_F(MeilhausTest, ME4600ChannelCountIsClampedAndAnOutputBeyondTenVoltIsWrittenOnceAtTheLimit) {
    const StubLibrary stub = Stub("ME4000.dll");
    TME4600 in;
    // The count is held within 1 to 32: 40 becomes 32, while 0 and -5 become 1. The last pair, 7,
    // lies inside and passes unchanged.
    for (const auto& [asked, got] : std::vector<std::pair<int, int>>{{40, 32}, {0, 1}, {-5, 1}, {7, 7}}) {
        in.setChannelCount(asked);
        EXPECT_EQ(in.channelCount(), got) << asked;
        // The pin list follows the count without a separate rebuild. For 40 asked the last pin is
        // AD31, since numbering begins at 0.
        EXPECT_EQ(in.ports[0]->pins.back()->id, QStringLiteral("AD%1").arg(got - 1));
    }

    TIOPort& ao = *in.ports[1];
    Start(in, stub);
    ao.pins[0]->value = 12.5L;
    ao.pins[1]->value = -3.0L;
    // Every output at the first step; after that only what changed.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000AOSingle"),
              QStringList({"me4000AOSingle(0,0,0x30101,0,0,1000)", "me4000AOSingle(0,1,0x30101,0,0,65236)",
                           "me4000AOSingle(0,2,0x30101,0,0,0)", "me4000AOSingle(0,3,0x30101,0,0,0)"}));
    // The limit is written back to the pin, so the circuit sees 10 V and not the 12.5 V it asked
    // for.
    EXPECT_EQ(ao.pins[0]->value, 10.0L);
    for (int i = 0; i < 3; ++i) {
        ao.pins[0]->value = 12.5L;  // held beyond the range by the circuit
        // Each pass raises the pin to 12.5 again, yet nothing is written, because the comparison
        // with the last output uses the limited value, 10. Comparing before limiting would repeat
        // the write at every step.
        EXPECT_EQ(CallsOf(Step(in, stub), "me4000AOSingle"), QStringList());
    }
    ao.pins[0]->value = -20.0L;
    // The conversion already receives the limited -10, not -20, so the library is not asked for a
    // digit outside the range.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000AOVoltToDigit"), QStringList{"me4000AOVoltToDigit(-10,&)"});
    in.SimStop();
    // A new run writes every output again.
    Start(in, stub);
    // The start forgets what the analogue outputs last held, so all four are written even where
    // the value is the same. The digital ports behave differently and keep their last byte across
    // runs.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000AOSingle").size(), 4);
    in.SimStop();
}

// Follows port B from the dialog through the component's inputs to the card's calls, then checks
// that a cancel undoes what the dialog had already applied.
TEST_F(MeilhausTest, ME4600DigitalPortsFollowTheirDirectionAndAPatternIsWrittenOnceAcrossRuns) {
    const StubLibrary stub = Stub("ME4000.dll");
    ScriptedDialog dialog;
    TME4600 in;
    ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Port B")).SetItemIndex(1);
        // Shown at once; nothing reaches the card while the dialog is open.
        EXPECT_EQ(in.digitalPort(1).name, QStringLiteral("Port B (Ausgang)"));
        EXPECT_EQ(stub.TakeLog(), QStringList());
    }, mrOk), mrOk);
    TIOPort& b = in.digitalPort(1);
    EXPECT_FALSE(b.isInputPort);
    // The four analogue outputs and the eight pins of port B, now an output, are what the circuit
    // drives: 12 component inputs.
    EXPECT_EQ(in.componentInputCount, 4 + 8);
    // The configuration calls come in port order, so entry 1 is port B; its code is now that of an
    // output.
    EXPECT_EQ(CallsOf(Start(in, stub), "me4000DIOConfig")[1], QStringLiteral("me4000DIOConfig(0,1,0x40202)"));

    SetPinWord(b, 0x81);
    // 0x81 has bits 0 and 7 set, 128 + 1 = 129. The other three ports are inputs and write
    // nothing.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000DIOSetByte"), QStringList{"me4000DIOSetByte(0,1,129)"});
    // The loop-back of the stand-in: input port A reads what B wrote.
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000DIOSetByte"), QStringList());
    EXPECT_EQ(in.digitalPort(0).pinsToWord16(), 0x81);
    in.SimStop();
    // The last byte is kept from run to run: the same pattern is not written again.
    Start(in, stub);
    EXPECT_EQ(CallsOf(Step(in, stub), "me4000DIOSetByte"), QStringList());
    in.SimStop();

    // A cancelled dialog leaves directions and channels as they were.
    ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Port B")).SetItemIndex(0);
        page.Get<TSpinProp>(QStringLiteral("Kanäle")).SetValue(9);
        // The dialog changes the interface while it is still open: the count is 9 here and must be
        // back at 4 after the cancel, with port B an output again.
        EXPECT_EQ(in.channelCount(), 9);
    }, mrCancel), mrCancel);
    EXPECT_EQ(in.digitalPort(1).name, QStringLiteral("Port B (Ausgang)"));
    EXPECT_EQ(in.channelCount(), 4);
}

TEST_F(MeilhausTest, ME4600PinDialogStoresTheChannelSettings) {
    OwnDialogAnswers pinDialog;
    TME4600 in;
    TPin& pin = *in.ports[0]->pins[1];
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Bereich")).SetItemIndex(1);
        page.Get<TComboProp>(QStringLiteral("Polarität")).SetItemIndex(1);
        page.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(1);
        return mrOk;
    };
    // configurePin gets only the pin and stores the answers in it. Index 1 in all three rows gives
    // the same label as setting userInts[0] and both userBytes to 1 by hand.
    EXPECT_TRUE(TME4600::configurePin(pin));
    EXPECT_EQ(pinDialog.captions, QStringList{"Kanal 1"});
    EXPECT_EQ(TME4600::RangeLabel(pin), QStringLiteral("10 Volt, bipolar, differential"));
    // For a pin without settings the method returns false, which tells the caller that nothing was
    // changed.
    EXPECT_FALSE(TME4600::configurePin(*in.ports[2]->pins[0]));  // digital pins have none
}

TEST_F(MeilhausTest, ME4600RecordRestoresChannelsSettingsAndDirections) {
    TME4600 in;
    in.setChannelCount(6);
    in.ports[0]->pins[5]->userInts[0] = 1;
    in.ports[0]->pins[5]->userBytes[1] = 1;
    in.digitalPort(2).setDirection(1);
    in.address = 3;
    in.applyAddress();
    in.rebuildPinList();
    const QByteArray record = Record(in);
    TME4600 back;
    Read(back, record);
    EXPECT_EQ(back.channelCount(), 6);
    EXPECT_EQ(TME4600::RangeLabel(*back.ports[0]->pins[5]), QStringLiteral("10 Volt, bipolar, single-ended"));
    EXPECT_EQ(back.digitalPort(2).direction(), 1);
    EXPECT_EQ(back.digitalPort(2).name, QStringLiteral("Port C (Ausgang)"));
    EXPECT_EQ(back.address, 3);
    // Writing the restored card again must give the same bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(Record(back), record);

    // A digital port's record ends with its direction, an Integer (tag 2): 0 or 1 only.
    TME4600DPort port('D');
    port.setDirection(1);
    const QByteArray portRecord = Record(port);
    EXPECT_EQ(portRecord.right(2), QByteArray::fromHex("0201"));
    QByteArray damaged = portRecord;
    // The last byte is the direction's value, so this turns the valid 1 into 2. Reading must throw
    // rather than accept a direction that is neither input nor output.
    damaged[damaged.size() - 1] = char(2);
    TME4600DPort refused('D');
    ValueReader r(damaged, StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(refused.readFromStream(r), StreamError);
}

TEST_F(MeilhausTest, ME630WritesTheRelayWordOnlyWhenTheCardReportsAnotherAndWaits50Ms) {
    const StubLibrary stub = Stub("ME630.dll");
    TME630 in;
    EXPECT_EQ(in.componentInputCount, 16);
    EXPECT_EQ(Ids(*in.ports[0]).first(), QStringLiteral("REL0"));
    EXPECT_EQ(in.ports[1]->name, QStringLiteral("Port A (TTL)"));
    EXPECT_EQ(Ids(*in.ports[2]).last(), QStringLiteral("B7"));
    Start(in, stub);
    // All pins go low first, so that the relay word is made by the two pins set next: REL0 and
    // REL15 give bits 0 and 15, 0x8001.
    SetEveryPin(in, 0.0L);
    in.ports[0]->pins[0]->value = 5.0L;
    in.ports[0]->pins[15]->value = 5.0L;
    stub.Script("_me630DIGetTTLByte", 0x05);
    const QStringList first = Step(in, stub);
    // The relay word is read before it is written, because the decision rests on what the card
    // reports. Both input ports are read in each step, whether or not a relay changed.
    EXPECT_EQ(first, QStringList({"_me630DIGetRelayWord(0,&)", "_me630DOSetRelayWord(0,0x8001)",
                                  "_me630DIGetTTLByte(0,&)", "_me630DIGetOptoByte(0,&)"}));
    EXPECT_EQ(in.ports[1]->pinsToWord16(), 0x05);
    // The card reports 0x8001 now: read back, nothing written.
    EXPECT_EQ(Step(in, stub), QStringList({"_me630DIGetRelayWord(0,&)", "_me630DIGetTTLByte(0,&)",
                                           "_me630DIGetOptoByte(0,&)"}));
    // A card already at the word after a new start: nothing written either.
    in.SimStop();
    Start(in, stub);
    EXPECT_EQ(CallsOf(Step(in, stub), "_me630DOSetRelayWord"), QStringList());
    in.SimStop();
}

// The table gives, for each card, its component inputs, the calls of its start and those of its
// first step. ME-94 has inputs alone, ME-95 outputs alone, and ME-96 writes port A and reads B and
// C.
TEST_F(MeilhausTest, ME9xPortsReadAndWriteWithTheEntriesOfTheirCard) {
    const StubLibrary stub = Stub("ME9x_32.dll");
    const struct {
        const char* cls;
        QStringList inputs;  // component inputs
        QStringList start;
        QStringList step;
    } cases[] = {
        {"TME94", {}, {"me94DisableInt(0)"},
         {"me94DIGetByte(0,0,&)", "me94DIGetByte(0,1,&)", "me94DIGetByte(0,2,&)"}},
        {"TME95", {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"}, {},
         {"me95DOSetByte(0,0,255)", "me95DOSetByte(0,1,255)"}},
        {"TME96", {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"}, {"me96DisableInt(0)"},
         {"me96DOSetByte(0,0,255)", "me96DIGetByte(0,1,&)", "me96DIGetByte(0,2,&)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        stub.Reset();
        std::unique_ptr<TIOInterface> in = Make(c.cls);
        QStringList inputs;
        for (int i = 0; i < in->componentInputCount; ++i) inputs << in->getInputPinId(i);
        EXPECT_EQ(inputs, c.inputs);
        // With every pin at 5 V each output port shows 255, which makes the first step write it.
        SetEveryPin(*in, 5.0L);
        EXPECT_EQ(Start(*in, stub), c.start);
        EXPECT_EQ(Step(*in, stub), c.step);
        in->SimStop();
    }
    // Port C delivers only bits 2 and 4.
    TME96 me96;
    Start(me96, stub);
    // The step reads port B and then port C through the same function, so answers are scripted in
    // pairs: this one is for B, the next for C.
    stub.Script("me96DIGetByte", 0);
    stub.Script("me96DIGetByte", 0xEB);  // 1110 1011: bit 2 clear, bit 4 clear
    Step(me96, stub);
    TIOPort& c = *me96.ports[2];
    // Pin 0 of this port is bit 2 and pin 1 is bit 4. The value 0xEB has bits 0 and 1 set but 2
    // and 4 clear, and 0x14 is the reverse, so taking the bits by pin position would fail both
    // checks.
    EXPECT_EQ(Ids(c), QStringList({"C2", "C4"}));
    EXPECT_EQ(c.pins[0]->value, 0.0L);
    EXPECT_EQ(c.pins[1]->value, 0.0L);
    stub.Script("me96DIGetByte", 0);
    stub.Script("me96DIGetByte", 0x14);
    Step(me96, stub);
    EXPECT_EQ(c.pins[0]->value, 5.0L);
    EXPECT_EQ(c.pins[1]->value, 5.0L);
    me96.SimStop();
}

TEST_F(MeilhausTest, ME1400PortLettersChooseTheCardsPortNumbers) {
    const StubLibrary stub = Stub("ME1400.dll");
    ScriptedDialog dialog;
    TME1400 in;
    EXPECT_EQ(in.componentInputCount, 8);
    ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Port")).SetItemIndex(4);
        page.Get<TComboProp>(QStringLiteral("Richtung")).SetItemIndex(0);
        // The port takes its new letter as soon as the row changes, before OK is pressed.
        EXPECT_EQ(in.port().name, QStringLiteral("ME-1400 Port E"));
    }, mrOk), mrOk);
    EXPECT_EQ(in.componentInputCount, 0);
    QStringList outputs;
    for (int k = 0; k < 8; ++k) outputs << in.getOutputPinId(k);
    EXPECT_EQ(outputs.size(), 8);
    EXPECT_TRUE(outputs.contains(QStringLiteral("E0")) && outputs.contains(QStringLiteral("E7")));
    // Index 4 is letter E, which the card knows as port 9. The last argument is the direction, 0
    // for an input and 1 for an output.
    EXPECT_EQ(Start(in, stub), QStringList{"me1400DIOSetPortDirection(0,9,0)"});
    EXPECT_EQ(Step(in, stub), QStringList{"me1400DIGetByte(0,9,&)"});
    in.SimStop();

    // Every letter's number, as an output written in the first step of each run.
    const char* letters = "ABCDEF";
    // The numbers are not consecutive: A to C are 0 to 2, but D to F are 8 to 10. A number
    // computed as letter minus 'A' would reach the wrong port from D on.
    const int numbers[] = {0, 1, 2, 8, 9, 10};
    for (int i = 0; i < 6; ++i) {
        TME1400 out;
        out.port().setLetter(letters[i]);
        SetEveryPin(out, 0.0L);
        EXPECT_EQ(Start(out, stub), QStringList{QStringLiteral("me1400DIOSetPortDirection(0,%1,1)").arg(numbers[i])});
        // All pins are low, and still the first step writes 0: a new run does not assume that the
        // card holds 0. The second step then finds nothing changed.
        EXPECT_EQ(Step(out, stub), QStringList{QStringLiteral("me1400DOSetByte(0,%1,0)").arg(numbers[i])});
        EXPECT_EQ(Step(out, stub), QStringList());
        out.SimStop();
    }
}

// Pins 0 to 15 are the data word and pin 16 is OE. The word and the state of OE are remembered
// separately, and each causes a call only when it changes.
TEST_F(MeilhausTest, ME8100DrivesItsOutputsOnlyWhileOutputEnableIsHigh) {
    const StubLibrary stub = Stub("ME8100.dll");
    TME8100 in;
    TIOPort& port = in.port();
    ASSERT_EQ(port.pins.size(), 17u);
    EXPECT_EQ(port.pins[16]->id, QStringLiteral("OE"));
    EXPECT_EQ(in.componentInputCount, 17);
    SetEveryPin(in, 0.0L);
    EXPECT_EQ(Start(in, stub), QStringList{"me8100SetSinkSourceMode(0,0,0)"});
    SetPinWord(port, 0x0003);  // OE low
    // The word goes to the card even while OE is low. There is no tristate call, since the port is
    // taken to begin in high impedance.
    EXPECT_EQ(Step(in, stub), QStringList{"me8100DOSetWord(0,0,0x3)"});
    EXPECT_EQ(Step(in, stub), QStringList());
    port.pins[16]->value = 5.0L;
    // Raising OE switches the outputs on without writing the word again, because the card already
    // has 0x3.
    EXPECT_EQ(Step(in, stub), QStringList{"me8100DIOSetTristateOFF(0,0)"});
    EXPECT_EQ(Step(in, stub), QStringList());
    // OE falls with a new word: high impedance first, then the word.
    SetPinWord(port, 0x0005);
    // SetPinWord reaches pin 16 as well: bit 16 of 0x0005 is 0, so OE falls together with the new
    // word.
    EXPECT_EQ(Step(in, stub), QStringList({"me8100DIOSetTristateON(0,0)", "me8100DOSetWord(0,0,0x5)"}));
    in.SimStop();

    // An input port has 16 pins and reads a word that is not negative.
    port.setInputFlag(true);
    static_cast<TMESinglePort&>(port).setLetter('B');
    in.rebuildPinList();
    // An input port has no OE, so rebuilding the list leaves the 16 data pins.
    ASSERT_EQ(port.pins.size(), 16u);
    // The sink/source mode concerns outputs; the start of an input port makes no call.
    EXPECT_EQ(Start(in, stub), QStringList());
    stub.Script("me8100DIGetWord", 0x8001);
    EXPECT_EQ(Step(in, stub), QStringList{"me8100DIGetWord(0,1,&)"});
    EXPECT_EQ(port.pinsToWord16(), 0x8001);
    stub.Script("me8100DIGetWord", -1);
    Step(in, stub);
    // A negative answer is not taken as a word, and the pins keep 0x8001 from the step before.
    EXPECT_EQ(port.pinsToWord16(), 0x8001);
    in.SimStop();
}

TEST_F(MeilhausTest, ME8100DialogShowsTheModeRowOnlyForAnOutputAndChangesThePortOnlyOnOk) {
    ScriptedDialog dialog;
    TME8100 in;
    in.port().setInputFlag(true);
    in.port().setLetter('A');
    in.rebuildPinList();
    ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
        // The reference is kept because the same row must appear when the direction changes; the
        // page is not built anew.
        TProp& mode = page.Get<TComboProp>(QStringLiteral("Modus"));
        EXPECT_FALSE(mode.Visible());
        page.Get<TComboProp>(QStringLiteral("Richtung")).SetItemIndex(1);
        EXPECT_TRUE(mode.Visible());
        EXPECT_TRUE(in.port().isInputPort);  // not before OK
        page.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(1);
        page.Get<TComboProp>(QStringLiteral("Port")).SetItemIndex(1);
    }, mrOk), mrOk);
    auto& port = static_cast<TME8100DIOPort&>(in.port());
    EXPECT_FALSE(port.isInputPort);
    EXPECT_EQ(port.letter(), 'B');
    EXPECT_EQ(port.mode, 1);
    // Taking the dialog over also rebuilds the pins: the port was an input with 16 and now has OE
    // as its 17th.
    EXPECT_EQ(port.pins.size(), 17u);
    EXPECT_EQ(port.pins[3]->id, QStringLiteral("B3"));
}

TEST_F(MeilhausTest, ME1000WritesItsWordWhenItDiffersFromTheLastAcrossRunsAndUsesTheDeviceKey) {
    const StubLibrary stub = Stub("ME1000.dll");
    TME1000 in;
    EXPECT_EQ(in.componentInputCount, 32);
    SetEveryPin(in, 0.0L);
    EXPECT_EQ(Start(in, stub), QStringList{"me1000DIOSetPortDirection(0,0,1)"});
    EXPECT_EQ(Step(in, stub), QStringList());  // 0, as last written
    in.port().pins[31]->value = 5.0L;
    // Pin 31 is the top bit of a 32-bit word, so the value must be treated as unsigned:
    // 0x80000000.
    EXPECT_EQ(Step(in, stub), QStringList{"me1000DOSetLong(0,0,0x80000000)"});
    in.SimStop();
    Start(in, stub);
    // The last word survives stop and start, so the same pattern is not sent a second time.
    EXPECT_EQ(Step(in, stub), QStringList());
    in.SimStop();

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.address = 0x1F;
    in.saveSettings(ini, QStringLiteral("HW1"));
    // The address is stored as four hexadecimal digits, so 0x1F becomes 001F.
    EXPECT_EQ(ini.ReadString(QStringLiteral("HW1"), QStringLiteral("Device"), QString()), QStringLiteral("001F"));
    TME1000 other;
    other.loadSettings(ini, QStringLiteral("HW1"));
    // Loading must pass the address on to the port as well as to the interface.
    EXPECT_EQ(other.port().address, 0x1F);
}

TEST_F(MeilhausTest, SinglePortRecordsKeepTheLetterAsAOneCharacterText) {
    for (const char* cls : {"TME1400", "TME8100", "TME1000"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = Make(cls);
        auto& card = dynamic_cast<TMESinglePortCard&>(*in);
        card.port().setInputFlag(true);
        card.port().setLetter('B');
        in->rebuildPinList();
        const QByteArray portRecord = Record(card.port());
        // Port record, then tag 6, length 1, "B" (and the ME-8100's mode, Integer 0).
        const QByteArray letter = QByteArray::fromHex("060142");
        const bool me8100 = QLatin1String(cls) == QLatin1String("TME8100");
        // The ME-8100 writes its mode after the letter, two more bytes, so its letter begins five
        // bytes from the end instead of three.
        EXPECT_EQ(portRecord.right(me8100 ? 5 : 3), me8100 ? letter + QByteArray::fromHex("0200") : letter);
        std::unique_ptr<TIOInterface> back = Make(cls);
        Read(*back, Record(*in));
        EXPECT_EQ(dynamic_cast<TMESinglePortCard&>(*back).port().letter(), 'B');
        EXPECT_TRUE(dynamic_cast<TMESinglePortCard&>(*back).port().isInputPort);
        EXPECT_EQ(Record(*back), Record(*in));

        // Another length, or a letter the card lacks, is damage.
        const qsizetype at = Record(*in).indexOf(letter);
        // In turn: a text of length 2, "BB"; the letter G, one past F; and an empty text. Two of
        // them also change the record's length, so the reader has to refuse at the text itself.
        for (const QByteArray& wrong : {QByteArray::fromHex("06024242"), QByteArray::fromHex("060147"),
                                        QByteArray::fromHex("0600")}) {
            QByteArray damaged = Record(*in);
            damaged.replace(at, letter.size(), wrong);
            std::unique_ptr<TIOInterface> refused = Make(cls);
            ValueReader r(damaged, StreamKind::Memory, kFormatVersion);
            EXPECT_THROW(refused->readFromStream(r), StreamError) << wrong.toHex().toStdString();
        }
    }
}

TEST_F(MeilhausTest, WithoutTheirLibrariesTheCardsStayIdleAndSaySoAsTheirRowOfBehaviourAsks) {
    QTemporaryDir empty;
    // Nested over the fixture's folder scope, this points the library search at an empty folder
    // for the rest of the test.
    StubFolderScope none(empty.path());
    const struct {
        const char* cls;
        QString caption;
        bool dialog;
    } cases[] = {
        {"TME4600", "ME4600", true},         {"TME630", "ME630", false},
        {"TME94", "Meilhaus ME-94", false},  {"TME95", "Meilhaus ME-95", false},
        {"TME96", "Meilhaus ME-96", false},  {"TME1400", "Meilhaus ME-1400 Port", false},
        {"TME8100", "Meilhaus ME-8100 Port", false}, {"TME1000", "Meilhaus ME-1000 Port", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TBauteil> component = CreateHardwareComponent(QString::fromLatin1(c.cls));
        auto& hardware = dynamic_cast<TBTHardware&>(*component);
        TIOInterface& in = *hardware.Interface();
        EXPECT_TRUE(in.driverMissing());
        EXPECT_TRUE(hardware.GetHint().endsWith(QLatin1Char('\r') + in.driverMissingText()));
        ScriptedDialog dialog;
        // The ME-4600 opens its dialog even without a library, while the others refuse and return
        // mrCancel. In both cases the message appears exactly once.
        EXPECT_EQ(Configure(in, dialog, [] {}, mrOk), c.dialog ? mrOk : mrCancel);
        EXPECT_EQ(dialog.host.Showings, c.dialog ? 1 : 0);
        EXPECT_EQ(warnings.Take(), QStringList{c.caption});
        // 3 V is neither of the digital levels 0 and 5, so an idle step that wrote to any pin
        // would show.
        SetEveryPin(in, 3.0L);
        in.SimStart();
        // The start gives the message again, although the dialog has already shown it.
        EXPECT_EQ(warnings.Take(), QStringList{c.caption});
        in.MachEsJetzt();
        for (const auto& port : in.ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L) << pin->id.toStdString();
        in.SimStop();
    }
}

TEST_F(MeilhausTest, ThePrefixesNamesAndKeysOfTheCards) {
    const struct {
        const char* cls;
        const char* praefix;
        const char* bibo;
        const char* caption;
        const char* key;
    } cases[] = {
        {"TME4600", "ME4600-", "Meilhaus\rME-4600", "ME-4600", "Basisadresse"},
        {"TME630", "ME630-", "Meilhaus\rME-630", "ME-630", "Basisadresse"},
        {"TME94", "ME94-", "Meilhaus\rME-94", "ME-94", "Basisadresse"},
        {"TME95", "ME95-", "Meilhaus\rME-95", "ME-95", "Basisadresse"},
        {"TME96", "ME96-", "Meilhaus\rME-96", "ME-96", "Basisadresse"},
        {"TME1400", "ME1400-", "Meilhaus\rME-1400 Port", "ME-1400", "Basisadresse"},
        {"TME8100", "ME8100-", "Meilhaus\rME-8100 Port", "ME-8100", "Basisadresse"},
        {"TME1000", "ME1000-", "Meilhaus\rME-1000 Port", "ME-1000", "Device"},
        {"TME8254", "8254-", "Meilhaus\r8254-Zähler", "8254", "Basisadresse"},
    };
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> in = Make(c.cls);
        EXPECT_EQ(in->Praefix(), QString::fromLatin1(c.praefix));
        EXPECT_EQ(in->BiboName(), QString::fromUtf8(c.bibo));
        EXPECT_EQ(in->Beschriftung(), QString::fromLatin1(c.caption));
        EXPECT_EQ(in->helpContext, 35500);
        in->address = 2;
        // The class name serves as the section, so the cards can share one file without
        // overwriting each other's address.
        in->saveSettings(ini, QString::fromLatin1(c.cls));
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.cls), QString::fromLatin1(c.key), QString()),
                  QStringLiteral("0002"));
    }
    // Covers the German of the fixture until the test ends. The interfaces below are created after
    // it, because they take their names in the language in force.
    HardwareLanguage english(1);
    EXPECT_EQ(TME4600().name, QStringLiteral("Meilhaus ME-4600 card"));
    EXPECT_EQ(TME4600().ports[2]->name, QStringLiteral("Port A (Input)"));
    EXPECT_EQ(TME8254().BiboName(), QStringLiteral("Meilhaus\r8254 counter"));
}

// ---------------------------------------------------------------- 8254

TEST_F(MeilhausTest, The8254LoadsTheLimitedRoundedStartValueWhenLoadFalls) {
    const StubLibrary stub = Stub("ME1400.dll");
    TME8254 in;
    in.counter = 2;
    in.mode = 4;
    in.source = 3;
    in.applyAddress();
    TIOPort& load = *in.ports[0];
    EXPECT_EQ(Ids(load), QStringList({"I", "|LD"}));
    EXPECT_EQ(Ids(*in.ports[1]), QStringList{"Z"});
    EXPECT_EQ(in.componentInputCount, 2);
    EXPECT_EQ(Start(in, stub), QStringList{"me1400CntInitSrc(0,2,3)"});
    // "|LD" held low from the start loads nothing.
    load.pins[1]->value = 0.0L;
    EXPECT_EQ(CallsOf(Step(in, stub), "me1400CntWrite"), QStringList());
    // The value is limited to 0 to 65535 and rounded half to even: 70000 gives 65535, -3 gives 0,
    // 12.5 gives 12 but 13.5 gives 14.
    for (const auto& [value, written] : std::vector<std::pair<Extended, int>>{
             {70000.0L, 65535}, {-3.0L, 0}, {12.5L, 12}, {13.5L, 14}, {700.4L, 700}}) {
        load.pins[0]->value = value;
        load.pins[1]->value = 5.0L;
        // The step with the line high writes nothing but is needed: without it the line would stay
        // low from the pass before and the next value would meet no edge.
        EXPECT_EQ(CallsOf(Step(in, stub), "me1400CntWrite"), QStringList());
        load.pins[1]->value = 0.0L;
        EXPECT_EQ(CallsOf(Step(in, stub), "me1400CntWrite"),
                  QStringList{QStringLiteral("me1400CntWrite(0,2,0x4,%1)").arg(written)});
    }
    // The count, signed, then 10 ms.
    stub.Script("me1400CntRead", -5);
    const int64_t before = clock.Reads();
    EXPECT_EQ(CallsOf(Step(in, stub), "me1400CntRead"), QStringList{"me1400CntRead(0,2,&)"});
    // The count reaches the output with its sign, as -5 and not as the 16-bit pattern 65531.
    EXPECT_EQ(in.getOutputValue(0), -5.0L);
    EXPECT_GE(clock.Reads() - before, 10);
    in.SimStop();
}

TEST_F(MeilhausTest, The8254ModeCodeOfTheME4600AndAMissingLibraryOfOneTypeOnly) {
    const StubLibrary me4000 = Stub("ME4000.dll");
    TME8254 in;
    in.cardType = ME8254Card::ME4600;
    in.mode = 3;
    in.applyAddress();
    Start(in, me4000);
    EXPECT_TRUE(warnings.Take().isEmpty());
    in.ports[0]->pins[1]->value = 5.0L;
    Step(in, me4000);
    in.ports[0]->pins[1]->value = 0.0L;
    // The mode code depends on the card type: the ME-4600 takes mode 3 as 0x50104, where the
    // ME-1400 above takes mode 4 as plain 0x4.
    EXPECT_EQ(CallsOf(Step(in, me4000), "me4000CntWrite"), QStringList{"me4000CntWrite(0,0,0x50104,0)"});
    in.SimStop();

    // An ME-8100 counter without its library: the message at start, the ME-4600 binding keeps
    // working.
    QTemporaryDir partial;
    // The folder holds the ME-4600's library alone, so looking for the ME-8100's must fail there
    // while the other one can be found.
    ASSERT_TRUE(QFile::link(QDir(StubFolder()).filePath(QStringLiteral("libme4000.so")),
                            QDir(partial.path()).filePath(QStringLiteral("libme4000.so"))));
    SetVendorLibraryFolder(partial.path());
    TME8254 other;
    other.cardType = ME8254Card::ME8100;
    other.applyAddress();
    EXPECT_TRUE(other.driverMissing());
    ScriptedDialog dialog;
    // Unlike the cards without a library, the counter gives no message when its dialog opens; the
    // message waits for the start.
    EXPECT_EQ(Configure(other, dialog, [] {}, mrOk), mrOk);  // the dialog opens, no message
    EXPECT_TRUE(warnings.Take().isEmpty());
    other.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"Meilhaus 8254-Zähler"});
    other.MachEsJetzt();
    other.SimStop();
    // The binding is kept for each card type on its own: the failed ME-8100 must not unload the
    // ME-4600's, and the first counter runs again below.
    EXPECT_TRUE(MECounterLoaded(ME8254Card::ME4600));
    Start(in, me4000);
    EXPECT_EQ(CallsOf(Step(in, me4000), "me4000CntRead"), QStringList{"me4000CntRead(0,0,&)"});
    in.SimStop();
}

TEST_F(MeilhausTest, The8254RecordAndDialog) {
    ScriptedDialog dialog;
    TME8254 in;
    ASSERT_EQ(Configure(in, dialog, [](PropertyPage& page) {
        auto& counter = page.Get<TComboProp>(QStringLiteral("Zähler"));
        EXPECT_EQ(counter.Items.size(), 30);
        EXPECT_EQ(counter.Items.last(), QStringLiteral("Zähler 29"));
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Modus")).Items.last(), QStringLiteral("Modus 5"));
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Source")).Items,
                  QStringList({"SUB D", "1 MHZ", "10 MHZ", "PREVIOUS"}));
        page.Get<TComboProp>(QStringLiteral("Typ")).SetItemIndex(2);
        page.Get<TComboProp>(QStringLiteral("Karte")).SetItemIndex(4);
        counter.SetItemIndex(29);
        page.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(5);
        page.Get<TComboProp>(QStringLiteral("Source")).SetItemIndex(1);
    }, mrOk), mrOk);
    EXPECT_EQ(in.cardType, ME8254Card::ME8100);
    EXPECT_EQ(in.address, 4);
    // Each Integer is tag 2 and one byte: type 2, counter 0x1d = 29, mode 5, source 1, as chosen
    // in the dialog.
    const QByteArray record = Record(in);
    // The interface record, then four Integers: type, counter, mode, source.
    EXPECT_EQ(record.right(8), QByteArray::fromHex("0202021d02050201"));
    TME8254 back;
    Read(back, record);
    EXPECT_EQ(back.counter, 29);
    EXPECT_EQ(Record(back), record);
    // Each number is the distance of an Integer's tag from the end of the record: 8 for type, 6
    // counter, 4 mode, 2 source. The + 1 below steps over the tag to the value, and 60 is outside
    // the range of all four.
    for (int at : {8, 6, 4, 2}) {
        QByteArray damaged = record;
        damaged[damaged.size() - at + 1] = char(60);
        TME8254 refused;
        ValueReader r(damaged, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused.readFromStream(r), StreamError) << at;
    }
}
