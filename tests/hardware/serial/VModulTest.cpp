// The VModul modules on their own COM device, against module models that watch the lines
// (recorded on the fake clock) and answer on CTS.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/VModul.h"
#include "platform/IniFile.h"

namespace {

// Steps the relay, input and A/D interfaces by hand and compares what they did to the serial lines
// with the expected bit patterns and timing. The fixture leads COM 5 to a pseudo-terminal, sets
// pins with setValue, runs a step with MachEsJetzt and then reads the recorded line changes or the
// output pins. An interface needs its address applied before SimStart, and the recording is
// cleared after the start so that it holds just the step under test. The later tests need no line:
// they cover range scaling, the stored record, names and the configuration page.
constexpr int kCom = 5;
using L = SerialLine;

struct VModulTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    TickingClock clock;
    ModuleLines lines;
    void SetUp() override {
        // The language index is global, so it is set before the translation table is built and put
        // back in TearDown for the tests that change it.
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(kCom, pty.SlavePath());
    }
    void TearDown() override { LanguageIndex = 0; }
    // Order matters: applyAddress hands the COM number on before SimStart uses it, and clearing
    // comes last so that line changes made by the start are not counted as part of a transfer.
    template <class T>
    std::unique_ptr<T> Started(int com = kCom) {
        auto in = std::make_unique<T>();
        in->address = uint16_t(com);
        in->applyAddress();
        in->SimStart();
        lines.changes.clear();
        return in;
    }
    // DTR at each clock: the level when the break (or the zero byte) shifted it.
    std::vector<int> DtrAtBreakRises() const {
        std::vector<int> out;
        // Both lines are taken as off at the start of the recording. Example: DTR on, break on,
        // break off, DTR off, break on gives {1, 0}. A second "on" without an "off" between is no
        // new clock.
        int dtr = 0, brk = 0;
        for (const auto& c : lines.changes) {
            if (c.line == L::Dtr) dtr = c.on;
            if (c.line == L::Break) {
                if (c.on && !brk) out.push_back(dtr);
                brk = c.on;
            }
        }
        return out;
    }
    // Bit i goes to pin i as 5 V or 0 V, so 0x0013 sets pins 0, 1 and 4.
    void SetWord(TIOInterface& in, uint16_t word) {
        for (int i = 0; i < 16; ++i) in.setValue(i, (word >> i) & 1 ? 5.0L : 0.0L);
    }
};

}  // namespace

TEST_F(VModulTest, RelayWordGoesOutLeastSignificantBitFirstWithAClockPerBitAndOnlyOnChange) {
    // 0x8001 reads the same both ways; the others tell the bit order.
    for (uint16_t word : {0x8001, 0x0013, 0xB400}) {
        SCOPED_TRACE(word);
        auto in = Started<TVModul>();
        ASSERT_TRUE(in->DeviceOpen());
        SetWord(*in, word);
        TIOPort& relays = *in->ports[0];
        // Stepping the port alone keeps the input port's latch pulse and clocks out of the
        // recording; a step of the whole interface would add them.
        relays.MachEsJetzt();
        std::vector<int> expected;
        // For 0x0013 this is 1, 1, 0, 0, 1 and then eleven zeros.
        for (int bit = 0; bit < 16; ++bit) expected.push_back((word >> bit) & 1);
        EXPECT_EQ(DtrAtBreakRises(), expected);
        EXPECT_EQ(lines.Rises(L::Break), 16);
        EXPECT_EQ(lines.Levels(L::Rts), (std::vector<int>{1, 0}));
        // RTS frames 5 ms + 16 data bits of 1 ms + 16 clocks of 3 ms; 1 ms after it.
        const int64_t framed = lines.changes.back().us - lines.changes.front().us;
        // 5 + 16 + 48 = 69 ms. The tolerance of 0.5 ms is less than the shortest wait, so one wait
        // too many or too few fails.
        EXPECT_NEAR(double(framed), 69'000.0, 500.0);
        lines.changes.clear();
        // The word is the same as the one just sent, so this step must leave the lines alone.
        relays.MachEsJetzt();
        EXPECT_TRUE(lines.changes.empty());
        in->SimStop();
    }
}

TEST_F(VModulTest, AStopDuringTheRelayTransferEndsTheStepWithoutAnotherLineChange) {
    auto in = Started<TVModul>();
    SimRunning = true;
    size_t atStop = 0;
    // The hook runs inside the port's waits. The first wait that follows a line change notes the
    // count and stops the run; later calls return at once, so the count stays that of the stop.
    in->ports[0]->OnWait = [&] {
        if (atStop) return;
        atStop = lines.changes.size();
        SimRunning = false;
    };
    SetWord(*in, 0x00FF);
    in->MachEsJetzt();
    // Leaves the global flag off even if the hook never ran.
    SimRunning = false;
    // Zero would mean that the stop did not fall inside a transfer, and the comparison below would
    // prove nothing.
    EXPECT_GT(atStop, 0u);
    // Neither the rest of the word nor the inputs' latch pulse.
    EXPECT_EQ(lines.changes.size(), atStop);
    in->SimStop();
}

TEST_F(VModulTest, TheFirstWordAfterAStartIsSentWhateverItIs) {
    // Relay 1 alone is a word the module has not been told after its start either.
    for (uint16_t word : {0x0001, 0x0000}) {
        auto in = Started<TVModul>();
        SetWord(*in, word);
        in->ports[0]->MachEsJetzt();
        EXPECT_EQ(lines.Levels(L::Rts), (std::vector<int>{1, 0})) << word;
        in->SimStop();
        lines.changes.clear();
        in->SimStart();
        // Drops what the stop and the start did to the lines. The pins still hold the same word,
        // so only the restart can be the reason for sending it again.
        lines.changes.clear();
        in->ports[0]->MachEsJetzt();
        EXPECT_EQ(lines.Levels(L::Rts), (std::vector<int>{1, 0})) << "after a restart " << word;
        in->SimStop();
    }
}

TEST_F(VModulTest, UsbRelaysClockWithAZeroByteAndResetTheModuleAtTheStart) {
    // Built by hand because Started would clear the recording, and with it the reset pulses
    // checked here.
    auto in = std::make_unique<TVModulUSB>();
    in->address = kCom;
    in->applyAddress();
    in->SimStart();
    // The reset: all lines off, then eight RTS pulses with DTR off.
    EXPECT_EQ(lines.Rises(L::Rts), 8);
    // Break is set once, to off: the reset clocks with RTS.
    EXPECT_EQ(lines.Levels(L::Break), (std::vector<int>{0}));
    lines.changes.clear();
    SetWord(*in, 0x0005);
    in->ports[0]->MachEsJetzt();
    // One zero byte per bit. Its start bit and eight zero bits hold the data line in one state,
    // which serves as the clock in place of a break.
    EXPECT_EQ(pty.Read(), QByteArray(16, '\0'));
    // Bit 0 first: 0x0005 reversed would start with thirteen zeros.
    std::vector<int> expected(16, 0);
    expected[0] = expected[2] = 1;
    // Levels keeps repeated settings: sixteen entries show that DTR is set anew for each bit, even
    // where the level stays the same.
    EXPECT_EQ(lines.Levels(L::Dtr), expected);
    EXPECT_EQ(lines.Levels(L::Break), std::vector<int>(16, 0));
    in->SimStop();
}

TEST_F(VModulTest, InputsAreLatchedThenShiftedFromCtsAtMostEvery10Ms) {
    // The module shifts its latched word out on CTS, one bit per break rise.
    const uint16_t inputs = 0xA00F;
    int shifted = 0;
    // DTR rising latches and starts again at bit 0, which is on CTS before the first clock. The
    // port therefore has to read first and clock afterwards; clocking first would lose bit 0 and
    // move the others down by one.
    lines.OnSet = [&](L line, bool on) {
        if (line == L::Dtr && on) shifted = 0;
        if (line == L::Break && on) ++shifted;
        lines.status = (inputs >> shifted) & 1 ? kModemCts : 0;
    };
    auto in = Started<TVModul>();
    in->ports[0]->busy = false;
    // Only the input port: the relays are written once first.
    in->MachEsJetzt();
    // 0xA00F sets pins 0 to 3, 13 and 15. Read in the wrong order it would be 0xF005, so the bit
    // order shows.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(in->getOutputValue(k), (inputs >> k) & 1 ? 5.0L : 0.0L) << k;
    const auto& port = static_cast<TVModulInPort&>(*in->ports[1]);
    const uint32_t read = port.lastRead;
    lines.changes.clear();
    // 5 ms after the read is too early, 5 + 6 = 11 ms is late enough. The relay word has not
    // changed, so line changes in the later step come from the input port.
    clock.AdvanceMs(5);
    in->MachEsJetzt();
    EXPECT_TRUE(lines.changes.empty());
    clock.AdvanceMs(6);
    in->MachEsJetzt();
    EXPECT_FALSE(lines.changes.empty());
    EXPECT_GT(port.lastRead, read);
    in->SimStop();
}

TEST_F(VModulTest, AnalogueReceiveReadsCtsOnAsOneOnRs232AndAsZeroOverUsb) {
    // CTS stays on for the whole transfer, so all bits read alike: raw 65535 gives +10 V on
    // RS-232, and raw 0 gives -10 V where the level is inverted.
    lines.status = kModemCts;
    const struct {
        const char* cls;
        Extended value;  // of channel 0 in the default range -10..+10
    } cases[] = {{"TVModulAD", 10.0L}, {"TVModulADUSB", -10.0L}, {"TMini_AD", -10.0L}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(c.cls));
        ASSERT_TRUE(in);
        in->address = kCom;
        in->applyAddress();
        in->SimStart();
        auto& port = static_cast<TVModulADAInPort&>(*in->ports[0]);
        // Request and result are spread over separate steps; "requested" is 1 from the request
        // until the result has been fetched.
        in->MachEsJetzt();  // the request
        EXPECT_EQ(port.requested, 1);
        in->MachEsJetzt();  // too soon
        EXPECT_EQ(port.requested, 1);
        clock.AdvanceMs(9);
        in->MachEsJetzt();  // the result
        EXPECT_EQ(port.requested, 0);
        EXPECT_EQ(in->getOutputValue(0), c.value);
        // After a result the port moves to the next channel; with a single pin it comes back to
        // channel 0.
        EXPECT_EQ(port.channel, port.pins.size() == 1 ? 0 : 1);
        in->SimStop();
        // Takes away what this case sent, so that it does not pile up in the terminal for the next
        // one.
        pty.Read(20);
    }
}

TEST_F(VModulTest, ChannelRequestSendsChannelPlusOne) {
    auto in = Started<TVModulAD>();
    auto& port = static_cast<TVModulADAInPort&>(*in->ports[0]);
    port.channel = 4;
    // Channel 4 goes out as 5, binary 101, in eight clocks. Most significant bit first would give
    // 0, 0, 0, 0, 0, 1, 0, 1.
    in->MachEsJetzt();
    // 5 least significant bit first on DTR, shifted by the break clocks.
    EXPECT_EQ(DtrAtBreakRises(), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    in->SimStop();
}

TEST_F(VModulTest, JumperRangesScaleTheRawValue) {
    const struct {
        int range;
        uint16_t raw;
        double value;
    } cases[] = {{4, 32768, 1.25}, {0, 0, -10}, {0, 65535, 10}, {2, 65535, 5}, {5, 65535, 25}, {9, 65535, 10}};
    for (const auto& c : cases) {
        TVModulAD in;
        // The range sets the pin's limits, which rawToValue scales to, so it has to come first.
        in.SetRange(c.range);
        rawToValue(*in.ports[0]->pins[3], c.raw);
        EXPECT_NEAR(double(in.getOutputValue(3)), c.value, 1e-4) << c.range;
    }
    EXPECT_STREQ(VModulRangeOf(2).text, "+/-  5,0 V");
}

TEST_F(VModulTest, AnalogueRecordStartsWithTheRange) {
    TVModulAD in;
    in.SetRange(4);
    in.address = 7;
    in.applyAddress();
    const QByteArray bytes = Record(in);
    ValueReader reader(bytes, StreamKind::Memory, kFormatVersion);
    EXPECT_EQ(reader.ReadInteger(), 4);
    TVModulAD back;
    Read(back, bytes);
    EXPECT_EQ(back.Range(), 4);
    EXPECT_EQ(back.address, 7);
    EXPECT_EQ(back.ports[0]->pins[0]->maxValue, 2.5L);
    // Writing the loaded interface again must give the same bytes, which also covers fields not
    // compared one by one.
    EXPECT_EQ(Record(back), bytes);
    // An unknown range counts as the first.
    ValueWriter odd(StreamKind::Memory);
    odd.WriteInteger(77);
    TVModulAD other;
    // The qualified call writes the base part alone; the override would put its own valid range in
    // front, after the 77.
    other.TIOInterface::writeToStream(odd);
    TVModulAD fromOdd;
    Read(fromOdd, odd.Data());
    EXPECT_EQ(fromOdd.Range(), 0);
    EXPECT_EQ(fromOdd.ports[0]->pins[0]->minValue, -10.0L);
}

TEST_F(VModulTest, WithoutAPortNoLineIsTouched) {
    folder.Map(7, QStringLiteral("/nonexistent/tty"));
    // COM 0 stands for no port chosen, COM 7 for a port that is chosen but cannot be opened.
    for (int com : {0, 7}) {
        for (const char* cls : {"TVModul", "TVModulUSB", "TxcomUSB", "TVModulAD", "TVModulADUSB", "TMini_AD"}) {
            SCOPED_TRACE(cls);
            std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(cls));
            in->address = uint16_t(com);
            in->applyAddress();
            in->SimStart();
            // Steps 20 ms apart outlast both the 10 ms between input reads and the wait for an
            // analogue result, so a port that works without a device would give itself away.
            for (int i = 0; i < 3; ++i) {
                in->setValue(0, 5.0L);
                in->MachEsJetzt();
                clock.AdvanceMs(20);
            }
            in->SimStop();
        }
    }
    EXPECT_TRUE(lines.changes.empty());
    EXPECT_EQ(lines.statusReads, 0);
}

TEST_F(VModulTest, WithoutADeviceAnaloguePinsShowTheLowEndOfTheirRange) {
    // Nothing answers: a silent CTS would read as full scale on the USB modules.
    folder.Map(7, QStringLiteral("/nonexistent/tty"));
    for (const char* cls : {"TVModulAD", "TVModulADUSB", "TMini_AD"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(cls));
        in->address = 7;
        in->applyAddress();
        in->SimStart();
        // With a device, two steps 9 ms apart are enough for a request and its result.
        for (int i = 0; i < 2; ++i) {
            in->MachEsJetzt();
            clock.AdvanceMs(9);
        }
        EXPECT_EQ(in->getOutputValue(0), -10.0L);
        in->SimStop();
    }
}

TEST_F(VModulTest, NamesPinsAndPortsInTheThreeLanguages) {
    const struct {
        const char* cls;
        const char* name;
        const char* ports[3];  // first port in the three languages
        const char* firstPinId;
        int inputs;
    } cases[] = {
        {"TVModul", "VModul-I/O", {"Relais", "Relays", "Relais"}, "R1", 16},
        {"TVModulUSB", "VModul-I/O-USB", {"Relais des VModul-I/O", "VModul relays", "Relais VModul"}, "R1", 16},
        {"TxcomUSB", "Kolter USB-PROTO", {"TTL-Ausgänge", "TTL outputs", "Sorties TTL"}, "O1", 16},
        {"TVModulAD", "Kolter VModul A/D", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, "A0", 0},
        {"TVModulADUSB", "VModul A/D-USB", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, "A0", 0},
        {"TMini_AD", "VModul A/D-USB -mini-", {"Analogeingang", "Analogue input", "Entrée analogique"}, "A", 0},
    };
    for (const auto& c : cases) {
        for (int language = 0; language < 3; ++language) {
            // Set before Create, so that the names made with the interface are in this language.
            LanguageIndex = uint8_t(language);
            std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(c.cls));
            ASSERT_TRUE(in) << c.cls;
            EXPECT_EQ(in->name, QLatin1String(c.name));
            // The port names have umlauts and accents in UTF-8; read as Latin-1, each would become
            // two characters.
            EXPECT_EQ(in->ports[0]->name, QString::fromUtf8(c.ports[language])) << c.cls;
            EXPECT_EQ(in->ports[0]->pins[0]->id, QLatin1String(c.firstPinId)) << c.cls;
            EXPECT_EQ(in->componentInputCount, c.inputs) << c.cls;
        }
    }
    LanguageIndex = 1;
    TxcomUSB proto;
    EXPECT_EQ(proto.ports[1]->name, QStringLiteral("TTL inputs"));
    // Seen from the circuit this pin is an input, but it drives an output of the device. Names
    // count from 1, so index 15 is "Output 16".
    EXPECT_EQ(proto.getInputPinName(15), QStringLiteral("Output 16"));
    EXPECT_EQ(proto.getOutputPinId(0), QStringLiteral("I1"));
}

TEST_F(VModulTest, ConfigurationSetsTheComAndTheJumperRangeAndTheSettingsKeepTheCom) {
    ScriptedDialog dialog;
    TVModulAD in;
    Configure(
        in, dialog,
        [](PropertyPage& page) {
            auto& com = page.Get<TComboProp>(QStringLiteral("COM"));
            // "Kein" and COM 1 to COM 19 make 20 entries, so the index is the COM number: item 12
            // selects COM 12.
            EXPECT_EQ(com.Items.size(), 20);
            EXPECT_EQ(com.Items[0], QStringLiteral("Kein"));
            EXPECT_EQ(com.Items[19], QStringLiteral("COM 19"));
            EXPECT_EQ(com.Width, 130);
            com.SetItemIndex(12);
            auto& range = page.Get<TComboProp>(QStringLiteral("Bereich [Jumper]"));
            EXPECT_EQ(range.Items[2], QStringLiteral("+/-  5,0 V"));
            range.SetItemIndex(3);
        },
        mrOk);
    EXPECT_EQ(in.address, 12);
    // Accepting must reach the port as well as the interface, and the new range must reach the
    // pins up to the last one.
    EXPECT_EQ(in.ports[0]->address, 12);
    EXPECT_EQ(in.Range(), 3);
    EXPECT_EQ(in.ports[0]->pins[15]->maxValue, 5.0L);

    IniFile ini(folder.Folder() + QStringLiteral("/hw.ini"), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.HW1"));
    // The default of -1 cannot be mistaken for a stored COM number.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("1.HW1"), QStringLiteral("COM"), -1), 12);
    // Another class reads the same section: the COM setting does not depend on the kind of module.
    TVModul digital;
    digital.loadSettings(ini, QStringLiteral("1.HW1"));
    EXPECT_EQ(digital.address, 12);
}
