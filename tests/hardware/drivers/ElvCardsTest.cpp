// The ELV parallel-port boards and ISA cards against a logged port space; the analyser's inputs
// and the converters are device models.
#include <gtest/gtest.h>

#include <set>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/ElvCards.h"
#include "hardware/drivers/PortTestTools.h"
#include "platform/Clock.h"

namespace {

// Waits of the interface's ports advance `clock` by a millisecond at a time, noted in the log.
void NoteWaits(TIOInterface& in, FakeClock& clock, LoggedPorts& ports,
               const std::function<void()>& also = {}) {
    // The hook outlives this call: it refers to `clock` and `ports`, so both must live as long as
    // the interface may wait, while `also` is kept as a copy. A second call replaces the hooks of
    // the first.
    for (const auto& port : in.ports)
        port->OnWait = [&clock, &ports, also] {
            // Time moves before `also` runs, so a step entered from there already sees the later
            // clock.
            clock.AdvanceMs(1);
            ports.Note(QStringLiteral("1 ms"));
            if (also) also();
        };
}

// Makes its clock the current one for one scope. The destructor takes it out again, so no later
// test reads a clock that is gone. Declared ahead of the interface, it also outlives it.
struct FakeTime {
    FakeClock clock;
    FakeTime() { SetCurrentClock(&clock); }
    ~FakeTime() { SetCurrentClock(nullptr); }
};

}  // namespace

TEST(ElvAnalyser, TheOutputsGoOutInTwoLatchedBytesAndThePortsTakeTurns) {
    FakeTime time;
    LoggedPorts ports;
    TELVAnalyser in;
    SetAddress(in, 0x378);
    EXPECT_EQ(in.helpContext, 18750);
    in.SimStart();
    // Drops what the start wrote, so that the next list holds the step alone.
    ports.Take();
    // A step run during the output's wait enters the interface again: the waiting port is
    // skipped and keeps its turn, so nothing else happens meanwhile.
    NoteWaits(in, time.clock, ports, [&] { in.MachEsJetzt(); });
    // The twelve output bits split into two bytes: 0x0A5C goes out as 5C, latched by 0 and then 6
    // on 37A, and as A, latched by 5 and then 6.
    SetPinWord(*in.ports[0], 0x0A5C);
    in.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(378,5C)", "outb(37A,0)", "outb(37A,6)", "outb(378,A)",
                                         "outb(37A,5)", "outb(37A,6)", "1 ms", "outb(378,0)"}));

    // Next step the inputs: twelve selects, each read on ACK a millisecond later.
    std::set<int> high = {0, 5, 11};  // E1, E6, E12
    // The last byte written to the data port, which tells the model below which input is being
    // asked for.
    uint8_t selected = 0;
    ports.backend.OnWrite = [&](uint16_t port, uint8_t value) {
        if (port == 0x378) selected = value;
        return false;
    };
    ports.model = [&](uint16_t port, uint8_t& value) {
        if (port != 0x379) return false;
        // Undoes the select code: 80 to 87 stand for inputs 0 to 7, and 08, 18, 28 and 38 for 8 to
        // 11. So 85 gives 5, and 38 gives 8 + 3 = 11. The resting byte 0 would also read as 8, so
        // the status must be read before the select is released.
        const int n = selected & 0x80 ? selected - 0x80 : 8 + (selected >> 4);
        value = high.count(n) ? 0x00 : 0x40;  // ACK low for a set input
        return true;
    };
    // Replaces the hook that entered the interface again; from here a wait just lets a millisecond
    // pass.
    NoteWaits(in, time.clock, ports);
    in.MachEsJetzt();
    const QStringList ops = ports.Take();
    QStringList selects;
    // Keeps the select bytes only: the write of 0 after each read is a release. `mid(9)` cuts off
    // "outb(378," and `chopped(1)` the closing bracket.
    for (const QString& op : ops)
        if (op.startsWith(QStringLiteral("outb(378,")) && op != QStringLiteral("outb(378,0)"))
            selects << op.mid(9).chopped(1);
    // The scan runs downwards, from E12 (38) to E1 (80).
    EXPECT_EQ(selects, QStringList({"38", "28", "18", "8", "87", "86", "85", "84", "83", "82", "81", "80"}));
    EXPECT_EQ(ops.count(QStringLiteral("1 ms")), 12);
    EXPECT_EQ(ops.mid(0, 6), QStringList({"outb(378,38)", "outb(37A,0)", "outb(37A,6)", "1 ms", "inb(379)=0",
                                          "outb(378,0)"}));
    // The level is inverted on the way: ACK low, a status of 0, becomes 5 V on the pin.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(in.ports[1]->pins[size_t(n)]->value, high.count(n) ? 5.0L : 0.0L) << n;

    // Then the outputs again; the stop leaves the control lines at rest.
    in.MachEsJetzt();
    EXPECT_EQ(ports.Take().first(), QStringLiteral("outb(378,5C)"));
    in.SimStop();
    EXPECT_EQ(ports.Take(), QStringList({"outb(37A,4)"}));
}

// The reset works without a preceding start: it clears the input pin, puts the control lines at
// rest with the same write as a stop, and does not set the interface running.
TEST(ElvAnalyser, AResetWhileStoppedLeavesTheBoardAtRest) {
    LoggedPorts ports;
    TELVAnalyser in;
    SetAddress(in, 0x378);
    in.ports[1]->pins[3]->value = 5.0L;
    in.resetPins();
    EXPECT_EQ(in.ports[1]->pins[3]->value, 0.0L);
    EXPECT_FALSE(in.running);
    EXPECT_EQ(ports.Take(), QStringList({"outb(37A,4)"}));
}

TEST(ElvCsi7001, RelaysAreTheDataByteAndTheOptoInputsAreShiftedOutFirstBitOnInputEight) {
    LoggedPorts ports;
    TCSI7001 in;
    SetAddress(in, 0x278);
    in.SimStart();
    ports.Take();
    SetPinWord(*in.ports[0], 0x81);  // relays 1 and 8
    int statusReads = 0;
    // Only the first status read finds ACK low. The bit shifted out first is therefore the one set
    // input, and it must arrive at pin index 7.
    ports.model = [&](uint16_t port, uint8_t& value) {
        if (port != 0x279) return false;
        value = ++statusReads == 1 ? 0x00 : 0x40;
        return true;
    };
    // Control writes are made from the value read back: C0 with bit 1 gives C2 for the relay
    // latch, C0 with bit 0 gives C1 for the strobe. The write that ends either pulse is 0.
    ports.answers[0x27A] = 0xC0;  // the control register as read back
    in.MachEsJetzt();
    const QStringList ops = ports.Take();
    EXPECT_EQ(ops.mid(0, 5),
              QStringList({"outb(278,81)", "inb(27A)=C0", "outb(27A,C2)", "inb(27A)=C0", "outb(27A,0)"}));
    // Each bit: ACK read, then a STROBE pulse.
    EXPECT_EQ(ops.mid(5, 5),
              QStringList({"inb(279)=0", "inb(27A)=C0", "outb(27A,C1)", "inb(27A)=C0", "outb(27A,0)"}));
    // Five operations for the relays, then five for each of the eight inputs: 45 in all.
    EXPECT_EQ(ops.size(), 5 + 8 * 5);
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(in.ports[1]->pins[k]->value, k == 7 ? 5.0L : 0.0L) << k;
    in.SimStop();
}

// Builds an older record by adding a ninth pin to the output port and writing it. Reading must
// drop that pin from the port and from the component's input count alike.
TEST(ElvCsi7001, ARecordWithTheOldStrobePinLoadsWithoutIt) {
    TCSI7001 made;
    made.ports[0]->addPin(QStringLiteral("Strobe"), QStringLiteral("STR"), 0.0L, 5.0L, false);
    made.rebuildPinList();
    TCSI7001 read;
    Read(read, Record(made));
    EXPECT_EQ(read.ports[0]->pins.size(), 8u);
    EXPECT_EQ(read.componentInputCount, 8);
}

TEST(ElvPio32, OutputsAreTwoWordsInputsFourBytesAndTheInfoLinesNameThePorts) {
    LoggedPorts ports;
    TPIO32 in;
    EXPECT_EQ(in.address, 0);
    // Address 0 means that no card is set, so there is one line with "keine" instead of four
    // ports.
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList({"ELV-PIO32-Karte: keine"}));
    SetAddress(in, 0x300);
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList({"ELV-PIO32-Karte: $0300", "ELV-PIO32-Karte: $0301",
                                         "ELV-PIO32-Karte: $0302", "ELV-PIO32-Karte: $0303"}));
    in.SimStart();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x304}));
    ports.Take();
    // Clears all the outputs first, so that the one pin set next accounts for every bit written.
    SetPinWord(*in.ports[0], 0);
    // Pin 16 is bit 0 of the second word: 300 gets 0 and 302 gets 1.
    in.ports[0]->pins[16]->value = 5.0L;  // "2A2"
    EXPECT_EQ(in.ports[0]->pins[16]->id, QStringLiteral("2A2"));
    // Four bits are set over the four bytes, two of them in the last, so exactly four input pins
    // must go high.
    ports.answers = {{0x300, 0x01}, {0x301, 0x80}, {0x302, 0x00}, {0x303, 0x81}};
    in.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outw(300,0)", "outw(302,1)", "inb(300)=1", "inb(301)=80",
                                         "inb(302)=0", "inb(303)=81"}));
    QStringList high;
    for (const auto& pin : in.ports[1]->pins)
        if (pin->value == 5.0L) high << pin->id;
    EXPECT_EQ(high, QStringList({"1E20", "1E35", "3E15", "3E22"}));
    in.SimStop();
}

TEST(ElvAda8, OutputsAreWrittenAndReleasedInTurnAndInputsConvertedWithTheirWaits) {
    SteppingClock clock;
    LoggedPorts ports;
    TADA8 in;
    EXPECT_EQ(in.address, 0x300);
    // 0x28 is 5 << 3. The D/A writes share this register and must carry these bits along
    // unchanged.
    in.image = 0x28;  // A/D channel 5 selected earlier
    in.SimStart();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x306}));
    ports.Take();
    auto& out = *in.ports[0];
    for (int k = 0; k < 3; ++k) out.MachEsJetzt();  // channel 0 written, released; channel 1 written
    out.MachEsJetzt();                              // released
    ports.Take();
    // Channel 2 gets a value too, but its write and release are run and dropped; only channel 3 is
    // compared.
    in.ports[0]->pins[2]->value = 0.5L;
    in.ports[0]->pins[3]->value = 1.0L;  // raw 100
    out.MachEsJetzt();
    out.MachEsJetzt();
    ports.Take();
    out.MachEsJetzt();
    // 6A is 28 + 40 + 2: the write bit is raised while the old channel 2 still stands. 6B then
    // moves to channel 3, and the data byte 64 is 100. The release below drops only the 40,
    // leaving 2B.
    EXPECT_EQ(ports.Take(), QStringList({"outb(303,6A)", "outb(303,6B)", "outb(302,64)"}));
    out.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(303,2B)"}));

    // The inputs: the channel into bits 3..5, a start, the result.
    ports.answers[0x300] = 51;
    // One call converts all eight channels with three operations each, hence 24. The select keeps
    // the D/A channel 3 in the low bits: 03 for the first input, 38 + 3 = 3B for the last. The
    // result 51 (hex 33) reads as 0.51.
    in.ports[1]->MachEsJetzt();
    const QStringList ops = ports.Take();
    EXPECT_EQ(ops.mid(0, 3), QStringList({"outb(303,3)", "outb(300,0)", "inb(300)=33"}));
    EXPECT_EQ(ops.size(), 24);
    EXPECT_EQ(ops[21], QStringLiteral("outb(303,3B)"));
    for (const auto& pin : in.ports[1]->pins) EXPECT_NEAR(double(pin->value), 0.51, 1e-12);
    in.SimStop();
}

// Each card keeps its own register image. Were it shared, the second card's first write would be
// 78, with the first card's multiplexer bits in it, instead of 40.
TEST(ElvAda8, TwoCardsNeverWriteEachOthersChannelBits) {
    SteppingClock clock;
    LoggedPorts ports;
    TADA8 first, second;
    SetAddress(second, 0x310);
    first.SimStart();
    second.SimStart();
    // The first card's A/D multiplexer ends on channel 7, the second's D/A writes channel 0.
    first.ports[1]->MachEsJetzt();
    ports.Take();
    // Two calls, one to write channel 0 and one to release it.
    second.ports[0]->MachEsJetzt();
    second.ports[0]->MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(313,40)", "outb(313,40)", "outb(312,0)", "outb(313,0)"}));
    EXPECT_EQ(first.image, 0x38);
    // And the first card's next D/A write keeps its own A/D bits.
    first.ports[0]->MachEsJetzt();
    EXPECT_EQ(ports.Take().mid(0, 2), QStringList({"outb(303,78)", "outb(303,78)"}));
    first.SimStop();
    second.SimStop();
}

TEST(ElvAda162, OutputsAreTwelveBitsWithTheChannelInTheHighNibble) {
    LoggedPorts ports;
    TADA162 in;
    in.SimStart();
    ports.Take();
    // The range from -2 to 2 maps to 0 to 4095. 4095 is FFF: F goes to 302 under channel nibble 0,
    // FF to 301. The second call sends channel 1, so its 0 goes out as 10 and 0.
    in.ports[0]->pins[0]->value = 2.0L;   // 4095
    in.ports[0]->pins[1]->value = -2.0L;  // 0
    in.ports[0]->MachEsJetzt();
    in.ports[0]->MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(302,F)", "outb(301,FF)", "outb(302,10)", "outb(301,0)"}));
    in.SimStop();
}

TEST(ElvAda162, ConversionsInTwoPhasesByStatusBits) {
    FakeTime time;
    LoggedPorts ports;
    TADA162 in;
    in.Inputs().SetResolution(4);  // 12 bits
    in.SimStart();
    NoteWaits(in, time.clock, ports);
    ports.Take();
    auto& inputs = *in.ports[1];
    struct Case {
        uint8_t status, high, low;
        double volts;
    };
    // Done and over range, bit 2 clear: the raw maximum, negated. Done, positive: the bytes.
    // The card's "no result" reads 0. Not done: nothing, and the channel stays.
    const Case cases[] = {
        {0x03, 0x12, 0x34, -2.0}, {0x05, 0x04, 0x00, 2.0 * 1024 / 4095}, {0x05, 0xFF, 0xFF, 0.0}};
    inputs.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(300,40)", "1 ms", "1 ms"}));
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        // With the done bit clear the call reads the status and nothing else, so the same channel
        // is asked again.
        ports.answers = {{0x302, 0x00}};
        inputs.MachEsJetzt();
        EXPECT_EQ(ports.Take(), QStringList({"inb(302)=0"}));
        ports.answers = {{0x302, cases[c].status}, {0x301, cases[c].high}, {0x300, cases[c].low}};
        inputs.MachEsJetzt();
        const QStringList ops = ports.Take();
        EXPECT_EQ(ops.last(), QStringLiteral("1 ms"));
        // The call that fetches channel c already selects the next one: 41 after channel 0. The
        // result must still land on pin c.
        EXPECT_TRUE(ops.contains(QStringLiteral("outb(300,4%1)").arg(c + 1))) << ops.join(u' ').toStdString();
        EXPECT_NEAR(double(inputs.pins[c]->value), cases[c].volts, 1e-12);
        inputs.MachEsJetzt();  // the next command and its 2 ms
        ports.Take();
    }
    in.SimStop();
}

TEST(ElvAda162, TheResolutionIsChosenInTheDialogAndKeptInTheRecord) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    auto c = NewHardware("TADA162");
    auto& card = dynamic_cast<TADA162&>(*c->Interface());
    Configure(
        card, dialog,
        [](PropertyPage& page) {
            auto& combo = page.Get<TComboProp>(QStringLiteral("Auflösung"));
            EXPECT_EQ(combo.Items, TADA162AInPort::ResolutionNames());
            EXPECT_EQ(combo.ItemIndex, 0);
            EXPECT_EQ(combo.Width, 90);
            // Nine bits give a raw maximum of 2^9 - 1 = 511, which has to reach every input pin.
            combo.SetItemIndex(7);  // "  9 Bit"
            page.Get<TEditProp>(QStringLiteral("Basisadresse [hex]")).SetText(QStringLiteral("0320"));
        },
        mrOk);
    EXPECT_EQ(card.address, 0x320);
    // The input port holds an address of its own, so the dialog's change must arrive there as
    // well.
    EXPECT_EQ(card.ports[1]->address, 0x320);
    for (const auto& pin : card.Inputs().pins) EXPECT_EQ(pin->rawMax, 511);
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    const auto& loaded = dynamic_cast<const TADA162&>(*back->Interface());
    EXPECT_EQ(loaded.Inputs().Resolution(), 7);
    for (const auto& pin : loaded.Inputs().pins) EXPECT_EQ(pin->rawMax, 511);

    // A resolution the card does not have is damage.
    TADA162AInPort port;
    ValueWriter w(StreamKind::Memory);
    // The qualified call writes just the base class's part of the record, so the number after it
    // takes the place of the resolution. 7 was accepted above; 8 is the first index refused.
    static_cast<const TAInPort&>(port).TAInPort::writeToStream(w);
    w.WriteInteger(8);
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(port.readFromStream(r), StreamError);
}
