// The Kolter ISA cards against a logged port space, the converters as device models.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/KolterIsa.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

constexpr int H = ComponentBench::H, L = ComponentBench::L;

// The AD12LC's converter: a conversion started by a read of base + 4 is ready after `delay`
// reads of the status register; its result is the 12-bit value of the channel last selected.
struct Ad12Model {
    uint16_t base = 0x300;
    int delay = 2;
    std::array<uint16_t, 16> values{};
    int channel = -1;
    int busyReads = -1;  // < 0: no conversion running
    std::vector<int> converted;

    bool Read(uint16_t port, uint8_t& value) {
        if (port == base + 2) {
            value = busyReads > 0 ? 0x80 : 0x00;
            if (busyReads > 0) --busyReads;
            return true;
        }
        if (port == base + 4) {
            busyReads = delay;
            converted.push_back(channel);
            value = 0;
            return true;
        }
        const uint16_t v = channel >= 0 ? values[size_t(channel)] : 0;
        if (port == base + 6) {
            value = uint8_t(v >> 4);
            return true;
        }
        if (port == base + 7) {
            value = uint8_t((v & 0x0F) << 4 | 0x05);  // the lower half of the byte is not data
            return true;
        }
        return false;
    }
};

// The ADGVT's serial converter: a 16-bit result shifted out most significant bit first, one
// bit for each rise of the clock (bit 1 of base + 1), read at base as FFh for a 1.
struct AdgvtModel {
    uint16_t base = 0x300;
    uint16_t result = 0;
    int bit = 16;
    uint8_t control = 0;
    bool Write(uint16_t port, uint8_t value) {
        if (port != base + 1) return false;
        // The read enable and a clock rise shift out the next bit.
        if (value == 3 && control != 3) --bit;
        // The read begins: the first rise only readies the converter's shift register.
        if (value == 1 && control == 0) bit = 17;
        control = value;
        return true;
    }
    bool Read(uint16_t port, uint8_t& value) {
        if (port != base) return false;
        if (control == 3 && bit >= 0 && bit < 16)
            value = (result >> bit) & 1 ? 0xFF : 0x7F;
        else
            value = 0x00;  // ready
        return true;
    }
};

}  // namespace

TEST(KolterDac4, ChannelsAreWrittenAsWordsRoundedToEvenAndClampedThenTheCardTakesThem) {
    LoggedPorts ports;
    ComponentBench bench(QStringLiteral("TBTDAC4"));
    EXPECT_EQ(InterfaceOf(bench).address, 0x300);
    const Extended volts[4] = {-10.0L, 0.0L, 12.0L, 10.0L};
    for (int k = 0; k < 4; ++k) bench.Set(k, volts[k]);
    bench.Start();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x308}));
    ports.Take();
    bench.Step();
    EXPECT_EQ(ports.Take(), QStringList({"outw(300,0)", "outw(302,800)", "outw(304,FFF)", "outw(306,FFF)", "inb(300)=0"}));
    bench.Stop();
}

TEST(KolterDac4, TheConfigurationIsABoxAboutTheFixedCard) {
    QStringList shown;
    SetHardwareInformationPresenter([&](const QString& caption, const QString& text) { shown << caption << text; });
    ScriptedDialog dialog;
    const char* texts[] = {
        "4 Analogausgänge\rAusgangsspannung: -10V..+10V\rAuflösung: 12 Bit\rBasisadresse:   $300 (fest)",
        "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 (fixed)",
        "4 sorties analogiques\rPlage sortie: -10V..+10V\rRésolution: 12 Bits\rAdresse port:   $300 (fixed)",
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        auto c = NewHardware("TDAC4");
        shown.clear();
        EXPECT_EQ(c->ShowProperties(), mrOk);
        EXPECT_EQ(dialog.host.Showings, 0);
        EXPECT_EQ(shown, QStringList({"Kolter DAC-4", QString::fromUtf8(texts[language])}));
        // Nothing of the configuration is left for the next one to find.
        EXPECT_FALSE(HasKonfigSnapshot());
        EXPECT_EQ(c->InputCount, 4);
    }
    SetHardwareInformationPresenter(nullptr);
}

TEST(KolterAd12lc, ChannelsAreConvertedInTurnOneActionPerStep) {
    LoggedPorts ports;
    Ad12Model model;
    ports.model = [&](uint16_t port, uint8_t& value) { return model.Read(port, value); };
    ComponentBench bench(QStringLiteral("TBTAD12"));
    auto& card = dynamic_cast<TAD12LC&>(InterfaceOf(bench));
    SetAddress(card, 0x300);
    bench.Start();
    EXPECT_EQ(ports.Take(), QStringList({"outb(303,98)"}));
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x307}));

    // Select, start, wait for the ready bit, read: one action per step.
    model.values[1] = 4095;
    const QStringList expected[] = {
        {"inb(302)=0", "outb(301,1)", "inb(300)=FF"},
        {"inb(302)=0", "inb(304)=0", "inb(300)=FF"},
        {"inb(302)=80", "inb(300)=FF"},
        {"inb(302)=80", "inb(300)=FF"},
        {"inb(302)=0", "inb(306)=FF", "inb(307)=F5", "inb(300)=FF"},
    };
    ports.backend.OnWrite = [&](uint16_t port, uint8_t value) {
        if (port == 0x301) model.channel = value;
        return false;
    };
    for (const QStringList& step : expected) {
        bench.Step();
        EXPECT_EQ(ports.Take(), step);
    }
    EXPECT_NEAR(double(bench.Out(QStringLiteral("A1"))), 5.0, 1e-12);

    // Bipolar: 0 is -2.5 V and 4095 +2.5 V; the channels follow one another, 15 back to 0.
    card.Analog().SetUnipolar(false);
    model.values.fill(0);
    model.values[3] = 4095;
    bench.Step(5 * 16);
    EXPECT_NEAR(double(bench.Out(QStringLiteral("A2"))), -2.5, 1e-12);
    EXPECT_NEAR(double(bench.Out(QStringLiteral("A3"))), 2.5, 1e-12);
    ASSERT_GE(model.converted.size(), 17u);
    for (size_t k = 0; k < 17; ++k) EXPECT_EQ(model.converted[k], int((k + 1) % 16)) << k;
    bench.Stop();
}

TEST(KolterAd12lc, TheDigitalDirectionSetsTheControlWordAndThePinsAndBothAreStored) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    auto c = NewHardware("TAD12LC");
    auto& card = dynamic_cast<TAD12LC&>(*c->Interface());
    EXPECT_EQ(c->InputCount, 0);
    EXPECT_EQ(c->OutputCount, 24);
    EXPECT_EQ(card.controlWord, 0x98);
    EXPECT_EQ(card.Digital().name, QStringLiteral("IO-Port"));

    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TEditProp>(QStringLiteral("Basisadresse [hex]")).Width, 50);
        page.Get<TEditProp>(QStringLiteral("Basisadresse [hex]")).SetText(QStringLiteral("0280"));
        auto& analog = page.Get<TComboProp>(QStringLiteral("Analog"));
        EXPECT_EQ(analog.Items, QStringList({"Unipolar", "Bipolar"}));
        analog.SetItemIndex(1);
        auto& digital = page.Get<TComboProp>(QStringLiteral("Digital"));
        EXPECT_EQ(digital.ItemIndex, 0);
        digital.SetItemIndex(1);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(card.controlWord, 0x88);
    EXPECT_EQ(card.address, 0x280);
    EXPECT_EQ(c->InputCount, 8);
    EXPECT_EQ(PinNamesOf(c->Inputs).join(u' '), QStringLiteral("P1 P2 P3 P4 P5 P6 P7 P8"));
    EXPECT_EQ(card.Analog().pins[0]->minValue, -2.5L);

    const std::unique_ptr<TBTHardware> reloaded = ReadHardwareRecord(ComponentRecord(*c));
    const TBTHardware& back = *reloaded;
    const auto& loaded = dynamic_cast<const TAD12LC&>(*back.Interface());
    EXPECT_EQ(loaded.controlWord, 0x88);
    EXPECT_FALSE(loaded.Analog().Unipolar());
    EXPECT_EQ(back.InputCount, 8);
    EXPECT_EQ(back.OutputCount, 16);

    // A digital port written on the card: at 0280 in every step.
    LoggedPorts ports;
    auto& in = *c->Interface();
    in.SimStart();
    EXPECT_EQ(ports.Take(), QStringList({"outb(283,88)"}));
    for (int k = 0; k < 8; ++k) in.setValue(k, k == 2 ? 5.0L : 0.0L);
    in.MachEsJetzt();
    EXPECT_TRUE(ports.Take().contains(QStringLiteral("outb(280,4)")));
    in.SimStop();
}

TEST(KolterOpto3, OutputsAsOneWordInputsActiveLow) {
    LoggedPorts ports;
    ports.answers = {{0x300, 0xFF}, {0x301, 0xFE}};
    ComponentBench bench(QStringLiteral("TBTOpto_3"));
    SetAddress(InterfaceOf(bench), 0x300);
    for (int k = 0; k < 16; ++k) bench.Level(QStringLiteral("OA%1").arg(k), k == 0 || k == 15 ? H : L);
    bench.Start();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x306}));
    ports.Take();
    bench.Step();
    EXPECT_EQ(ports.Take(),
              QStringList({"outb(304,0)", "outw(302,8001)", "outb(304,0)", "inb(300)=FF", "inb(301)=FE"}));
    // Every bit read 1 is a low input; bit 0 of the high byte read 0 is OI8 high.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(bench.High(QStringLiteral("OI%1").arg(k)), k == 8) << k;
    EXPECT_EQ(InterfaceOf(bench).getInputPinName(1), QStringLiteral("Pin 30"));
    bench.Stop();
}

TEST(KolterAdgvt, ASerialConversionPerChannelInTheChosenRange) {
    LoggedPorts ports;
    AdgvtModel model;
    ports.model = [&](uint16_t port, uint8_t& value) { return model.Read(port, value); };
    ports.backend.OnWrite = [&](uint16_t port, uint8_t value) {
        model.Write(port, value);
        return false;
    };
    ComponentBench bench(QStringLiteral("TBTADGVT"));
    auto& card = dynamic_cast<TADGVT&>(InterfaceOf(bench));
    EXPECT_EQ(card.address, 0x300);
    card.Analog().SetRange(0);
    bench.Start();
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x301}));
    ports.Take();

    // Select: the channel six times to the base; start: 0, 2, 0 each six times.
    model.result = 0xFFFF;
    bench.Step();
    const QStringList six1 = QStringList(6, QStringLiteral("outb(300,1)"));
    EXPECT_EQ(ports.Take(), QStringList{"inb(300)=0"} + six1);
    bench.Step();
    QStringList start = {"inb(300)=0"};
    for (const char* v : {"0", "2", "0"}) start += QStringList(6, QStringLiteral("outb(301,%1)").arg(QLatin1String(v)));
    EXPECT_EQ(ports.Take(), start);
    // Read: 1, 3, 1, then 16 times 3 and a read of the bit, 1 after it.
    bench.Step();
    const QStringList read = ports.Take();
    EXPECT_EQ(read.size(), 1 + 18 + 16 * (6 + 1 + 6));
    EXPECT_EQ(read.count(QStringLiteral("inb(300)=FF")), 16);
    EXPECT_NEAR(double(bench.Out(QStringLiteral("K2"))), 10.0 / 3.0, 1e-12);

    model.result = 0;
    bench.Step(3);
    EXPECT_NEAR(double(bench.Out(QStringLiteral("K3"))), -10.0 / 3.0, 1e-12);
    // A result from the middle of the range in +/- 10 V.
    card.Analog().SetRange(2);
    model.result = 0x8000;
    bench.Step(3);
    EXPECT_NEAR(double(bench.Out(QStringLiteral("K4"))), 20.0 / 65535 * 0x8000 - 10.0, 1e-12);
    bench.Stop();
}

TEST(KolterAdgvt, TheRangeRowAndTheStoredRange) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    TADGVT card;
    Configure(
        card, dialog,
        [](PropertyPage& page) {
            auto& range = page.Get<TComboProp>(QStringLiteral("Bereich"));
            EXPECT_EQ(range.Items, QStringList({"+/- 3.3 Volt", "+/- 5 Volt", "+/- 10 Volt"}));
            EXPECT_EQ(range.ItemIndex, 2);
            EXPECT_EQ(range.Width, 160);
            range.SetItemIndex(1);
        },
        mrOk);
    EXPECT_EQ(card.Analog().pins[15]->maxValue, 5.0L);
    EXPECT_EQ(card.Analog().pins[15]->rawMax, 65535);
    TADGVT back;
    Read(back, Record(card));
    EXPECT_EQ(back.Analog().Range(), 1);
    EXPECT_EQ(Record(back), Record(card));

    // A range index the card does not have reads as +/- 10 V.
    QByteArray record = Record(card);
    ASSERT_TRUE(record.endsWith(QByteArray::fromHex("0201")));
    record.chop(1);
    record.append('\x07');
    Read(back, record);
    EXPECT_EQ(back.Analog().Range(), 2);
    EXPECT_EQ(back.Analog().pins[0]->minValue, -10.0L);
}
