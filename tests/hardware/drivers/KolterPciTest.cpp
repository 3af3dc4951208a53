// The Kolter PCI cards against a logged port space: the variants of the two family cards, their
// records and dialogs, the converter's ready bit as a device model, the counter's bytes.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/KolterPci.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

constexpr uint16_t kBase = 0xE000;  // PCI cards sit above the ISA range

// Names come back in port order, so a comparison with a list checks the order of the ports as well
// as their presence.
QStringList PortNames(const TIOInterface& in) {
    QStringList names;
    for (const auto& port : in.ports) names << port->name;
    return names;
}

}  // namespace

TEST(KolterPciAnalog, TheVariantsBuildTheirPortsAndTheTypeChangesThemWhileTheDialogIsOpen) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    auto c = NewHardware("TPCIAnalogkarte");
    auto& card = dynamic_cast<TPCIAnalogkarte&>(*c->Interface());
    EXPECT_EQ(card.Variant(), TPCIAnalogkarte::kADDA);
    EXPECT_EQ(PortNames(card),
              QStringList({"Analogeingänge", "Analogausgänge", "Digitalausgang", "Digitaleingang"}));
    // The card's input ports become outputs of the component and the other way round. The kADGVT
    // variant further down shows it: its lone converter port gives 0 inputs and 16 outputs.
    EXPECT_EQ(c->InputCount, 5);
    EXPECT_EQ(c->OutputCount, 17);

    // The start value -1 survives if the script never runs, so the later check for 16 also proves
    // that the dialog was opened.
    int pinsShown = -1;
    // Through the component, which takes the new pins on OK.
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& type = page.Get<TComboProp>(QStringLiteral("Typ"));
        EXPECT_EQ(type.Items, TPCIAnalogkarte::VariantNames());
        EXPECT_EQ(type.Width, 130);
        auto& range = page.Get<TComboProp>(QStringLiteral("Bereich [Jumper]"));
        // The change handler is run inside the script, so the checks after it see the card while
        // the dialog is still open. Without a converter the range has no use, and its box must be
        // disabled until a variant with a converter is chosen again.
        type.SetItemIndex(TPCIAnalogkarte::kDA);
        if (type.OnChange) type.OnChange(type);
        EXPECT_FALSE(range.Enabled);
        EXPECT_EQ(PortNames(card), QStringList({"Analogausgänge", "Digitalausgang", "Digitaleingang"}));
        type.SetItemIndex(TPCIAnalogkarte::kADGVT);
        if (type.OnChange) type.OnChange(type);
        EXPECT_TRUE(range.Enabled);
        // Counted before OK: the card already has its new pins here, while the component's own
        // counts are compared only after the dialog has closed.
        pinsShown = int(card.pins.size());
        range.SetItemIndex(5);
        if (range.OnChange) range.OnChange(range);
        page.Get<TEditProp>(QStringLiteral("Basisadresse [hex]")).SetText(QStringLiteral("E000"));
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(pinsShown, 16);
    EXPECT_EQ(card.Variant(), TPCIAnalogkarte::kADGVT);
    EXPECT_EQ(c->InputCount, 0);
    EXPECT_EQ(c->OutputCount, 16);
    ASSERT_NE(card.ADPort(), nullptr);
    EXPECT_EQ(card.ADPort()->settlingMs, 0.3);
    EXPECT_EQ(card.ADPort()->address, kBase);

    // Saved and loaded: variant and range first, the ports rebuilt before the record.
    const QByteArray record = ComponentRecord(*c);
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(record);
    const auto& loaded = dynamic_cast<const TPCIAnalogkarte&>(*back->Interface());
    EXPECT_EQ(loaded.Variant(), TPCIAnalogkarte::kADGVT);
    EXPECT_EQ(loaded.RangeIndex(), 5);
    EXPECT_EQ(back->InputCount, 0);
    EXPECT_EQ(back->OutputCount, 16);
    TPin& pin = *loaded.ADPort()->pins[0];
    // 65535 is full scale and must land on the upper end of the stored range. A range index lost
    // on loading would show here as a different end value.
    rawToValue(pin, 65535);
    EXPECT_NEAR(double(pin.value), 25.0, 1e-12);  // "0 .. 25 mA (Shunt)"

    // Cancel brings the ports of before back, whatever the dialog showed.
    Configure(
        card, dialog,
        [&](PropertyPage& page) {
            auto& type = page.Get<TComboProp>(QStringLiteral("Typ"));
            type.SetItemIndex(TPCIAnalogkarte::kAD);
            if (type.OnChange) type.OnChange(type);
            // kAD has three ports and the kADGVT card from before only one, so the count after
            // Cancel tells a restored card from one left as the dialog showed it.
            EXPECT_EQ(card.ports.size(), 3u);
        },
        mrCancel);
    EXPECT_EQ(card.Variant(), TPCIAnalogkarte::kADGVT);
    EXPECT_EQ(card.ports.size(), 1u);
}

TEST(KolterPciAnalog, AStoredDaCardKeepsItsRangeIndexAndAVariantBeyondTheFourIsDamage) {
    TPCIAnalogkarte card;
    // This variant has no converter port that could use a range. The index must still survive
    // loading and saving, or a stored project would change just by being opened and saved.
    card.SetVariant(TPCIAnalogkarte::kDA);
    ValueWriter w(StreamKind::Memory);
    card.writeToStream(w);
    QByteArray bytes = w.Data();
    // The range index is the second integer of the record: 0 as written, 9 as stored by hand.
    ValueWriter head(StreamKind::Memory);
    // The head repeats the first two integers of the record. Its length marks where the rest
    // begins, so the test needs no fixed integer size, and the assertion stops it before it
    // splices at a wrong place.
    head.WriteInteger(TPCIAnalogkarte::kDA);
    head.WriteInteger(0);
    ASSERT_TRUE(bytes.startsWith(head.Data()));
    ValueWriter stored(StreamKind::Memory);
    stored.WriteInteger(TPCIAnalogkarte::kDA);
    stored.WriteInteger(9);
    const QByteArray storedBytes = stored.Data() + bytes.mid(head.Data().size());
    TPCIAnalogkarte loaded;
    Read(loaded, storedBytes);
    EXPECT_EQ(loaded.RangeIndex(), 9);
    EXPECT_EQ(loaded.ADPort(), nullptr);
    EXPECT_EQ(Record(loaded), storedBytes);  // written back as read

    ValueWriter wrong(StreamKind::Memory);
    // Variant 4 is the first number past the valid 0 to 3. The rest of the record is taken from a
    // good one, so the variant alone can cause the exception.
    wrong.WriteInteger(4);
    wrong.WriteInteger(0);
    ValueReader r(wrong.Data() + bytes.mid(head.Data().size()), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(loaded.readFromStream(r), StreamError);
}

TEST(KolterPciAnalog, ConversionSelectSettleStartReadyReadAndTheOtherPortsEveryStep) {
    SteppingClock clock;
    LoggedPorts ports;
    TPCIAnalogkarte card;
    SetAddress(card, kBase);
    card.ADPort()->SetRange(0);
    card.SimStart();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{kBase, kBase + 60}));
    // Taking the log empties it. The accesses made by the start would otherwise appear in front of
    // those of the first step.
    ports.Take();
    // The converter: ready (bit 0 of base + 1) once a start pulse was given; the result bytes
    // come by the register written before the read.
    bool converting = false, ready = false;
    uint8_t selector = 0;
    ports.backend.OnWrite = [&](uint16_t port, uint8_t value) {
        if (port == kBase) {
            if (value == 0 && converting) ready = true;
            // A 1 starts a conversion only while no result is waiting. The same register selects
            // the result byte: the 1 written in the third step finds ready set, so it only moves
            // the selector and begins no new conversion.
            converting = value == 1 && !ready;
            selector = value;
        }
        return false;
    };
    // Returning false leaves a port to the default answer of the port space, which is how E01D
    // comes to read FF below.
    ports.model = [&](uint16_t port, uint8_t& value) {
        if (port == kBase + 1)
            value = ready ? 1 : 0;
        else if (port == kBase)
            value = selector == 1 ? 0xC0 : 0x00;
        else if (port == kBase + 17)
            value = 0x02;
        else
            return false;
        return true;
    };
    card.ports[1]->pins[2]->value = 10.0L;  // DAC C
    card.ports[2]->pins[0]->value = 5.0L;   // Digital Out

    auto& ad = *card.ports[0];
    // Each call advances the converter by one stage: the first selects the channel, the second
    // gives the start pulse, the third finds the ready bit and fetches both bytes. The ready bit
    // is polled first in all three.
    ad.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"inb(E001)=0", "outb(E004,1)"}));  // channel 1 selected
    ad.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"inb(E001)=0", "outb(E000,1)", "outb(E000,0)"}));
    ad.MachEsJetzt();
    EXPECT_EQ(ports.Take(),
              QStringList({"inb(E001)=1", "outb(E000,1)", "inb(E000)=C0", "outb(E000,3)", "inb(E000)=0"}));
    // Selector 1 gave C0 as the high byte and selector 3 gave 00 as the low one. C000h is 49152,
    // so the range of -10 to 10 V gives about 5.0002 V.
    EXPECT_NEAR(double(ad.pins[1]->value), -10.0 + 20.0 * 0xC000 / 65535, 1e-12);

    card.ports[1]->MachEsJetzt();
    const QStringList da = ports.Take();
    // Each DAC takes two writes, so entries 4 and 5 belong to the third, DAC C. Its 10 V become
    // the 12-bit word FFFh, split into the low eight bits FF and the upper four bits F. Four DACs
    // make eight writes, and one read ends the list.
    EXPECT_EQ(da.mid(4, 2), QStringList({"outb(E030,FF)", "outb(E034,F)"}));
    EXPECT_EQ(da.last(), QStringLiteral("inb(E01D)=FF"));
    EXPECT_EQ(da.size(), 9);
    card.ports[2]->MachEsJetzt();
    card.ports[3]->MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outb(E010,1)", "inb(E011)=2"}));
    // The answer 02 has bit 0 clear and the pin still reads high, so the input is not taken from
    // bit 0.
    EXPECT_EQ(card.ports[3]->pins[0]->value, 5.0L);
    card.SimStop();
}

TEST(KolterPciDigital, EachVariantWritesAndReadsItsWords) {
    LoggedPorts ports;
    struct Case {
        int variant;
        const char* ports;
        int inputs, outputs;
        uint32_t pinsHigh;  // pins of the first output port set high
        QStringList ops;
    };
    // The expected accesses follow the order of the ports: variant 2 writes its relays before it
    // reads, variants 3 and 4 read first.
    const Case cases[] = {
        {0, "8 Relaisausgänge", 8, 0, 0x81, {"outw(E000,81)"}},
        {1, "16 Relaisausgänge", 16, 0, 0x8001, {"outw(E000,8001)"}},
        {2,
         "16 Relaisausgänge | 16 Optoeingänge",
         16,
         16,
         0x0003,
         {"outw(E000,3)", "inb(E004)=FE", "inb(E005)=7F"}},
        {3,
         "16 TTL-Eingänge | 16 TTL-Ausgänge",
         16,
         16,
         0x1234,
         {"inb(E004)=FE", "inb(E005)=7F", "outw(E000,1234)"}},
        {4,
         "16 Optoeingänge | 16 Optoausgänge",
         16,
         16,
         0xFFFF,
         {"inb(E004)=FE", "inb(E005)=7F", "outw(E000,FFFF)"}},
    };
    // Low byte FE and high byte 7F form the word 7FFEh, in which only bits 0 and 15 are clear.
    ports.answers = {{kBase + 4, 0xFE}, {kBase + 5, 0x7F}};
    HardwareLanguage german(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        TPCIDigitalkarte card;
        EXPECT_EQ(card.Variant(), 4);
        card.SetVariant(c.variant);
        SetAddress(card, kBase);
        EXPECT_EQ(PortNames(card).join(QStringLiteral(" | ")), QString::fromUtf8(c.ports));
        EXPECT_EQ(card.componentInputCount, c.inputs);
        EXPECT_EQ(card.componentOutputCount(), c.outputs);
        card.SimStart();
        ports.Take();
        for (const auto& port : card.ports)
            if (!port->isInputPort) SetPinWord(*port, c.pinsHigh);
        card.MachEsJetzt();
        EXPECT_EQ(ports.Take(), c.ops);
        for (const auto& port : card.ports) {
            if (!port->isInputPort) continue;
            // Input 0 and 15 differ from the others: a TTL 1 is high, an opto-coupler 0.
            const bool opto = QLatin1String(port->ClassName()) == QLatin1String("TOpto16InPort");
            // The comparison with opto flips the expectation. For TTL, input 0 gives true ==
            // false, so 0 V, and input 1 gives false == false, so 5 V; for an opto-coupler both
            // are reversed.
            for (size_t k = 0; k < 16; ++k)
                EXPECT_EQ(port->pins[k]->value, (k == 0 || k == 15) == opto ? 5.0L : 0.0L) << k;
        }
        const std::unique_ptr<TPCIDigitalkarte> loaded = std::make_unique<TPCIDigitalkarte>();
        // A new card starts as variant 4, so for variants 0 to 3 the match shows that the variant
        // came from the record.
        Read(*loaded, Record(card));
        EXPECT_EQ(loaded->Variant(), c.variant);
        EXPECT_EQ(PortNames(*loaded), PortNames(card));
        card.SimStop();
    }
}

TEST(KolterPciCounter, ItSelectsTheOscillatorClearsAtStartAndReadsSignedCounts) {
    LoggedPorts ports;
    TCounter1 card;
    EXPECT_EQ(card.address, 0xC000);
    card.oscillator = 1;
    card.SimStart();
    // The simulated space serves ports above the ISA range like any other.
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0xC000, 0xC0FF}));
    EXPECT_EQ(ports.Take(), QStringList({"outb(C0F8,2)", "outb(C000,0)", "outb(C020,0)", "outb(C040,0)"}));
    // The three count bytes come lowest first, followed by a sign byte. 12, 34, 56 with sign 1
    // give -563412h, which is -5649426; three times FF with sign 0 gives 16777215.
    ports.answers = {{0xC024, 0x12}, {0xC028, 0x34}, {0xC02C, 0x56}, {0xC030, 0x01},
                     {0xC004, 0xFF}, {0xC008, 0xFF}, {0xC00C, 0xFF}, {0xC010, 0x00}};
    SetPinWord(*card.ports[1], 0x5);
    card.MachEsJetzt();
    const QStringList ops = ports.Take();
    // Each counter takes five reads, so entries 5 to 9 are those of the second counter.
    EXPECT_EQ(ops.mid(5, 5),
              QStringList({"inb(C020)=0", "inb(C024)=12", "inb(C028)=34", "inb(C02C)=56", "inb(C030)=1"}));
    EXPECT_EQ(ops.last(), QStringLiteral("outb(C0FC,5)"));
    EXPECT_EQ(card.ports[0]->pins[0]->value, 16777215.0L);
    EXPECT_EQ(card.ports[0]->pins[1]->value, -Extended(0x563412));
    card.SimStop();

    // The oscillator is stored after the record; one the card does not have is damage.
    TCounter1 loaded;
    Read(loaded, Record(card));
    EXPECT_EQ(loaded.oscillator, 1);
    ValueWriter w(StreamKind::Memory);
    // The qualified call writes the base class's part alone, without the oscillator, so that the
    // invalid 3 can be put in its place.
    card.TIOInterface::writeToStream(w);
    w.WriteInteger(3);
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(loaded.readFromStream(r), StreamError);
}

TEST(KolterPciDac416, RangesAndModesScaleTheWordsAndTheDialogSetsThemLive) {
    LoggedPorts ports;
    ScriptedDialog dialog;
    HardwareLanguage german(0);
    TDAC416 card;
    SetAddress(card, kBase);
    card.Analog().SetRange(1, true);  // 5 V, unipolar
    card.rebuildPinList();
    card.SimStart();
    ports.Take();
    SetPinWord(*card.ports[1], 0x2);
    card.ports[0]->pins[0]->value = 5.0L;
    card.ports[0]->pins[1]->value = 0.0L;
    card.MachEsJetzt();
    EXPECT_EQ(ports.Take(), QStringList({"outw(E000,FFFF)", "outw(E004,0)", "outw(E008,0)", "outw(E00C,0)",
                                         "outb(E038,0)", "outb(E03C,2)"}));

    Configure(
        card, dialog,
        [&](PropertyPage& page) {
            auto& mode = page.Get<TComboProp>(QStringLiteral("Modus"));
            EXPECT_EQ(mode.ItemIndex, 0);
            mode.SetItemIndex(1);
            // Mode 0 is unipolar and mode 1 bipolar. The handler changes the card at once, so the
            // pin's lower limit is already -5 V before OK.
            if (mode.OnChange) mode.OnChange(mode);
            // The pin editor already shows the bipolar range.
            EXPECT_EQ(card.ports[0]->pins[0]->minValue, -5.0L);
            auto& range = page.Get<TComboProp>(QStringLiteral("Bereich"));
            EXPECT_EQ(range.Items, TDAC416AOutPort::RangeNames());
        },
        mrOk);
    EXPECT_FALSE(card.Analog().Unipolar());
    // In the bipolar range 0 V is the middle: (0 + 5) / 10 * 65535 = 32767.5, which becomes 32768,
    // or 8000h. In the unipolar range the same voltage gave the word 0.
    card.ports[0]->pins[1]->value = 0.0L;
    card.ports[0]->MachEsJetzt();
    EXPECT_EQ(ports.Take().at(1), QStringLiteral("outw(E004,8000)"));  // 32767.5 rounded to even

    TDAC416 loaded;
    Read(loaded, Record(card));
    EXPECT_EQ(loaded.Analog().RangeIndex(), 1);
    EXPECT_FALSE(loaded.Analog().Unipolar());
    card.SimStop();
}
