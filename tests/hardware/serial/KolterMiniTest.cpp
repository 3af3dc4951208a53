// The Kolter mini modules on the shared serial port, against module models that watch the
// lines and answer on CTS.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/KolterMini.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Steps the Kolter interfaces one service at a time and checks the bits they clock out and the
// values they read back. An interface sets RTS, DTR and Break on the shared lines; each change
// reaches the module model through its hook, and the model puts its answer into the line status,
// where the interface finds it as CTS. The fixture maps the COM number to a pseudo-terminal and
// starts an interface with the recordings emptied, so the counts in a test begin after the start's
// own reset traffic. The words alone don't show how many bits were sent, so frame sizes and latch
// pulses are checked beside them.
constexpr int kCom = 4;
using L = SerialLine;

// What a module sees: words shifted in while RTS frames them (the DTR level at each break
// rise), and latch pulses (DTR falling while RTS is off), after which it shifts `Answer()` out on
// CTS, one bit per break rise.
struct MiniModel {
    // The hook captures `this`, so the model must stay at its address for as long as the lines can
    // still call it.
    explicit MiniModel(ModuleLines& lines) : lines_(lines) {
        lines.OnSet = [this](L line, bool on) {
            switch (line) {
                case L::Rts:
                    // A frame opens even if no clock follows; such a frame counts as a word 0 with
                    // size 0.
                    if (on) frames.emplace_back();
                    rts = on;
                    break;
                case L::Dtr:
                    // `dtr` still holds the level before this change, which is how the falling
                    // edge is recognised; it may be updated only after this test.
                    if (!on && dtr && !rts) {
                        ++latches;
                        // Without an `Answer` the module shifts out zeros, so CTS stays off.
                        out = Answer ? Answer(frames) : 0;
                        // Bit 0 stands on CTS right after the latch, before any clock: four bits
                        // need only three further break rises.
                        Show();
                    }
                    dtr = on;
                    break;
                case L::Break:
                    if (on && !brk) {
                        // The data bit is the DTR level at the rise, so an interface must set DTR
                        // before it clocks. A repeated "on" is no rise and adds no bit.
                        if (rts && !frames.empty()) frames.back().push_back(dtr);
                        else if (!rts) {
                            out >>= 1;
                            Show();
                        }
                    }
                    brk = on;
                    break;
            }
        };
    }
    // Replaces the whole modem status, so no other status bit survives beside CTS.
    void Show() { lines_.status = out & 1 ? kModemCts : 0; }
    // The framed words, least significant bit first.
    std::vector<uint32_t> Words() const {
        std::vector<uint32_t> words;
        for (const auto& bits : frames) {
            uint32_t w = 0;
            // Bit k of the frame lands at position k: the levels 0, 0, 1, 0 give 4. A frame must
            // not exceed the 32 bits of the word.
            for (size_t k = 0; k < bits.size(); ++k) w |= uint32_t(bits[k]) << k;
            words.push_back(w);
        }
        return words;
    }
    // Needed beside the words because zeros hide the length: two zero bits and sixteen zero bits
    // both read as the word 0.
    std::vector<size_t> Sizes() const {
        std::vector<size_t> sizes;
        for (const auto& bits : frames) sizes.push_back(bits.size());
        return sizes;
    }
    // Drops the recordings but keeps the line levels and the shift register; with the levels
    // reset, the next change could be taken for an edge that never happened.
    void Clear() {
        frames.clear();
        latches = 0;
    }
    std::vector<std::vector<int>> frames;
    // Gets the frames recorded so far, so an answer can depend on the word sent just before the
    // latch.
    std::function<uint32_t(const std::vector<std::vector<int>>&)> Answer;
    int latches = 0;
    uint32_t out = 0;
    bool rts = false, dtr = false, brk = false;

private:
    ModuleLines& lines_;
};

struct KolterMiniTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    TickingClock clock;
    ModuleLines lines;
    // Declared after `lines`, which it refers to and hooks into on construction.
    MiniModel module{lines};
    void SetUp() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(kCom, pty.SlavePath());
    }
    // Sets the language back because a test may leave another one selected, which would change the
    // names later tests see.
    void TearDown() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
    }
    // Creates, connects and starts an interface, then discards what the start sent. The caller
    // owns it and stops it.
    template <class T>
    std::unique_ptr<T> Started() {
        auto in = std::make_unique<T>();
        in->SelectComPort(kCom);
        in->SimStart();
        module.Clear();
        lines.changes.clear();
        return in;
    }
};

}  // namespace

TEST_F(KolterMiniTest, MiniIoServesTheInputsFirstThenSendsTheRelaysEvenWhenBothAreOff) {
    // The value 2 has only bit 1 set: CTS is off at the latch and on after the first clock, so
    // output 0 reads 0 and output 1 reads 5.
    module.Answer = [](const auto&) { return 2u; };  // opto 2 on
    auto in = Started<TMini_IO>();
    EXPECT_EQ(in->componentInputCount, 2);
    in->MachEsJetzt();
    EXPECT_EQ(module.latches, 1);
    EXPECT_TRUE(module.frames.empty());
    EXPECT_EQ(in->getOutputValue(0), 0.0L);
    EXPECT_EQ(in->getOutputValue(1), 5.0L);
    in->MachEsJetzt();
    // The first service of the relays sends two zero bits although nothing was switched on; later
    // services send only after a change.
    EXPECT_EQ(module.Words(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(module.Sizes(), (std::vector<size_t>{2}));
    // Then the inputs again, and the unchanged relays send nothing.
    module.Clear();
    in->MachEsJetzt();
    in->MachEsJetzt();
    EXPECT_EQ(module.latches, 1);
    EXPECT_TRUE(module.frames.empty());
    // Input 1 is bit 1 of the word, hence 2. Two steps are needed because the input port takes its
    // turn first.
    in->setValue(1, 5.0L);  // R2
    in->MachEsJetzt();
    in->MachEsJetzt();
    EXPECT_EQ(module.Words(), (std::vector<uint32_t>{2}));
    in->SimStop();
}

TEST_F(KolterMiniTest, CounterResetsOnAFallingRstAndReadsTwoWords) {
    // Chooses the half of the count by bit 15 of the last full word: set gives the high half
    // 0x0001, clear gives the low half 0x2345.
    module.Answer = [](const std::vector<std::vector<int>>& frames) {
        const bool high = !frames.empty() && frames.back().size() == 16 && frames.back()[15];
        return high ? 0x0001u : 0x2345u;
    };
    auto in = Started<TMini_Counter>();
    // The reset port is stepped directly, so the turn order of the two ports plays no part.
    TIOPort& reset = *in->ports[1];
    // Only the step from 5 to 0 sends the two reset words; staying low or rising sends nothing,
    // and a second fall resets again.
    const struct {
        Extended rst;
        std::vector<uint32_t> words;
    } steps[] = {{5.0L, {}}, {0.0L, {0x6000, 0}}, {0.0L, {}}, {5.0L, {}}, {0.0L, {0x6000, 0}}};
    for (const auto& s : steps) {
        module.Clear();
        in->setValue(0, s.rst);
        reset.MachEsJetzt();
        EXPECT_EQ(module.Words(), s.words) << double(s.rst);
        for (size_t size : module.Sizes()) EXPECT_EQ(size, 16u);
    }
    module.Clear();
    in->ports[0]->MachEsJetzt();
    // The word 0 fetches 0x2345 and 0x8000 fetches 0x0001, with one latch for each; together
    // 0x0001 * 65536 + 0x2345 = 0x12345.
    EXPECT_EQ(module.Words(), (std::vector<uint32_t>{0, 0x8000}));
    EXPECT_EQ(module.latches, 2);
    EXPECT_EQ(in->getOutputValue(0), 0x12345L);
    in->SimStop();
}

TEST_F(KolterMiniTest, DacSendsTheOnesComplementOnChangeAndAgainAfterARestart) {
    auto in = Started<TMini_DAC>();
    // The range of -10 to 10 V maps to 0 to 65535 and is sent inverted: 10 V gives 0, -10 V gives
    // 65535, and 0 V gives 32768, inverted 32767. Values outside are clamped, so -12 V after -10 V
    // is no change and sends nothing.
    const struct {
        Extended volts;
        std::vector<uint32_t> words;
    } steps[] = {{10.0L, {0}}, {10.0L, {}}, {-10.0L, {65535}}, {-12.0L, {}}, {25.0L, {0}}, {0.0L, {32768 - 1}}};
    for (const auto& s : steps) {
        module.Clear();
        in->setValue(0, s.volts);
        in->MachEsJetzt();
        EXPECT_EQ(module.Words(), s.words) << double(s.volts);
    }
    // The same 10 V is sent before the stop and again after the start: a new run does not rely on
    // the word sent last.
    in->setValue(0, 10.0L);
    in->MachEsJetzt();
    in->SimStop();
    in->SimStart();
    module.Clear();
    in->MachEsJetzt();
    EXPECT_EQ(module.Words(), (std::vector<uint32_t>{0}));
    in->SimStop();
}

TEST_F(KolterMiniTest, Opto4InShowsTheBitsThatCtsCarries) {
    // Bits leave from the lowest up, so 1010 reads as 0, 5, 0, 5 on outputs 0 to 3.
    module.Answer = [](const auto&) { return 0b1010u; };
    auto in = Started<TOpto4In>();
    in->MachEsJetzt();
    const Extended expected[] = {0.0L, 5.0L, 0.0L, 5.0L};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(in->getOutputValue(k), expected[k]) << k;
    in->SimStop();
}

TEST_F(KolterMiniTest, EachClockIsASixMillisecondBreakPulse) {
    auto in = Started<TOpto4Out>();
    in->setValue(2, 5.0L);
    in->MachEsJetzt();
    EXPECT_EQ(module.Words(), (std::vector<uint32_t>{4}));
    std::vector<int64_t> pulses;
    // -1 means no pulse is open, so a Break that goes off without a recorded rise is not measured.
    int64_t on = -1;
    for (const auto& c : lines.changes) {
        if (c.line != L::Break) continue;
        if (c.on) on = c.us;
        else if (on >= 0) pulses.push_back(c.us - on), on = -1;
    }
    // One pulse for each of the four output bits.
    ASSERT_EQ(pulses.size(), 4u);
    for (int64_t us : pulses) EXPECT_NEAR(double(us), 6000.0, 50.0);
    in->SimStop();
}

TEST_F(KolterMiniTest, AClosedPortServesNoPort) {
    for (const char* cls : {"TMini_Counter", "TMini_DAC", "TMini_IO", "TMini_Proto", "TOpto4Out", "TOpto4In"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(cls));
        ASSERT_TRUE(in);
        // No COM port was selected, so the start finds number 0 and the steps must neither set a
        // line nor read the status.
        in->SimStart();  // COM 0
        for (int i = 0; i < 4; ++i) in->MachEsJetzt();
        in->SimStop();
    }
    EXPECT_TRUE(lines.changes.empty());
    EXPECT_EQ(lines.statusReads, 0);
}

TEST_F(KolterMiniTest, TheStartResetsTheModule) {
    // Built by hand because `Started` would clear the recorded reset pulses this test counts.
    auto in = std::make_unique<TMini_Proto>();
    in->SelectComPort(kCom);
    in->SimStart();
    EXPECT_EQ(lines.Rises(L::Rts), 8);
    EXPECT_EQ(in->portIndex, 0);
    in->SimStop();
}

TEST_F(KolterMiniTest, ProtoRecordEndsWithTheComNumberAsOneRawByte) {
    TMini_Proto in;
    in.SelectComPort(9);
    const QByteArray bytes = Record(in);
    EXPECT_EQ(uint8_t(bytes.back()), 9);
    ClearSerialPortTable();
    TMini_Proto back;
    Read(back, bytes);
    EXPECT_EQ(back.comNumber, 9);
    // Writing the restored interface again must give the same bytes, which covers the fields not
    // compared singly.
    EXPECT_EQ(Record(back), bytes);
}

TEST_F(KolterMiniTest, NamesPortsAndPins) {
    const struct {
        const char* cls;
        const char* name;
        const char* bibo;
        int inputs, outputs;
        const char* firstPort[3];
    } cases[] = {
        {"TMini_Counter", "Kolter USB-Counter", "Kolter mini\rUSB-Counter ", 1, 1, {"Zähler", "Counter", "Compteur"}},
        {"TMini_DAC", "Kolter USB-DAC1", "Kolter mini\rVModul-D/A-USB", 1, 0, {"DAC-Ausgang", "DAC output", "Sortie DAC"}},
        {"TMini_IO", "Kolter USB-IO", "Kolter mini\rVModul-I/O-USB", 2, 2,
         {"Relaisausgänge", "Relay outputs", "Sorties relais"}},
        {"TMini_Proto", "Kolter USB-Proto", "Kolter mini\rVModul-Proto-USB", 16, 16,
         {"TTL-Ausgänge", "TTL outputs", "Sorties TTL"}},
        {"TOpto4Out", "Kolter USB Opto-4 Out", "Kolter mini\rUSB OPTO-4 OUT", 4, 0, {"Ausgänge", "Outputs", "Sorties"}},
        {"TOpto4In", "Kolter USB Opto-4 In", "Kolter mini\rUSB OPTO-4 INP", 0, 4, {"Eingänge", "Inputs", "Entrées"}},
    };
    for (const auto& c : cases) {
        for (int language = 0; language < 3; ++language) {
            // Set before the interface is created, so that its names are built in this language;
            // the index also picks the column of `firstPort`: German, English, French.
            LanguageIndex = uint8_t(language);
            std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(c.cls));
            ASSERT_TRUE(in) << c.cls;
            EXPECT_EQ(in->name, QLatin1String(c.name));
            EXPECT_EQ(in->BiboName(), QLatin1String(c.bibo));
            EXPECT_EQ(in->componentInputCount, c.inputs) << c.cls;
            EXPECT_EQ(in->componentOutputCount(), c.outputs) << c.cls;
            EXPECT_EQ(in->ports[0]->name, QString::fromUtf8(c.firstPort[language])) << c.cls;
            EXPECT_EQ(in->helpContext, 38000);
        }
    }
    LanguageIndex = 2;
    TMini_Proto proto;
    EXPECT_EQ(proto.getInputPinName(15), QStringLiteral("Sortie TTL 15"));
    EXPECT_EQ(proto.getOutputPinId(0), QStringLiteral("I0"));
    TMini_Counter counter;
    EXPECT_EQ(counter.getInputPinId(0), QStringLiteral("RST"));
    EXPECT_EQ(counter.getOutputPinName(0), QStringLiteral("Compteur"));
}
