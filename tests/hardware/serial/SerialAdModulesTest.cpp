// The A/D modules on a serial port's line calls, against module models that watch the lines
// and answer on CTS and DSR.
#include <gtest/gtest.h>

#include <random>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/SerialAdModules.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

constexpr int kCom = 6;

struct SerialAdModulesTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    TickingClock clock;
    ModuleLines lines;
    void SetUp() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(kCom, pty.SlavePath());
    }
    void TearDown() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
    }
    // Made, on COM 6 and started; the changes of the start are kept in `startChanges`.
    template <class T>
    std::unique_ptr<T> Started(int com = kCom) {
        auto in = std::make_unique<T>();
        in->SelectComPort(com);
        in->SimStart();
        startChanges = lines.changes;
        lines.changes.clear();
        return in;
    }
    std::vector<ModuleLines::Change> startChanges;
};

std::vector<std::unique_ptr<TSerialAdInterface>> AllFive() {
    std::vector<std::unique_ptr<TSerialAdInterface>> all;
    all.push_back(std::make_unique<TSerai18_API>());
    all.push_back(std::make_unique<TSerai610_API>());
    all.push_back(std::make_unique<TSerai812_API>());
    all.push_back(std::make_unique<T8KanalInterface_API>());
    all.push_back(std::make_unique<TADS12_API>());
    return all;
}

// The SERAI 8-12 as the line calls reach it: the first eight DTR rises shift RTS into the
// command; after that each DTR fall puts the next of the channel's twelve bits on CTS.
struct Serai812Model {
    explicit Serai812Model(ModuleLines& lines) {
        lines.OnSet = [this, &lines](SerialLine line, bool on) {
            if (line == SerialLine::Rts) rts = on;
            if (line != SerialLine::Dtr) return;
            if (on) {
                if (rises < 8) command = uint8_t(command << 1 | (rts ? 1 : 0));
                ++rises;
                return;
            }
            const int clock = rises - 9;
            const bool bit = clock >= 0 && clock < 12 && (value >> (11 - clock)) & 1;
            lines.status = bit ? kModemCts : 0;
        };
    }
    void Reset() {
        command = 0;
        rises = 0;
    }
    uint16_t value = 0;
    uint8_t command = 0;
    int rises = 0;
    bool rts = false;
};

}  // namespace

TEST_F(SerialAdModulesTest, Serai812SendsTheChannelsCommandOnRtsAndStoresTheResultInThatChannelsPinAtOnce) {
    auto in = Started<TSerai812_API>();
    Serai812Model module(lines);
    using L = SerialLine;
    // Break on, then DTR and RTS off, whatever opening the port left.
    ASSERT_GE(startChanges.size(), 3u);
    const std::vector<std::pair<L, bool>> start = {{L::Break, true}, {L::Dtr, false}, {L::Rts, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(startChanges[startChanges.size() - 3 + i].line, start[i].first);
        EXPECT_EQ(startChanges[startChanges.size() - 3 + i].on, start[i].second);
    }
    auto& port = static_cast<TSerai812_APIAInPort&>(*in->ports[0]);
    port.channel = 2;
    module.value = 0x9A5;
    in->MachEsJetzt();
    EXPECT_EQ(module.command, 0xEE);
    const std::vector<int> rts = lines.Levels(L::Rts);
    ASSERT_EQ(rts.size(), 9u);
    EXPECT_EQ(rts, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 0, 0}));
    const std::vector<int> dtr = lines.Levels(L::Dtr);
    EXPECT_EQ(std::count(dtr.begin(), dtr.end(), 1), 8 + 16);
    EXPECT_NEAR(double(in->getOutputValue(2)), 0x9A5 * 4.095 / 4095, 1e-12);
    EXPECT_EQ(port.channel, 3);
    EXPECT_FALSE(port.busy);

    // Channel 0 sends FEh; the counter wraps after channel 7.
    port.channel = 7;
    module.Reset();
    in->MachEsJetzt();
    EXPECT_EQ(module.command, 0x8E);
    EXPECT_EQ(port.channel, 0);
    module.Reset();
    in->MachEsJetzt();
    EXPECT_EQ(module.command, 0xFE);
    in->SimStop();
}

TEST_F(SerialAdModulesTest, Serai812PinIdsFollowTheLanguage) {
    const char* ids[] = {"K1", "CH1", "C1"};
    const char* names[] = {"Kanal 8", "Channel 8", "Canal 8"};
    for (int language = 0; language < 3; ++language) {
        LanguageIndex = uint8_t(language);
        TSerai812_API in;
        EXPECT_EQ(in.getOutputPinId(0), QLatin1String(ids[language]));
        EXPECT_EQ(in.getOutputPinName(7), QString::fromUtf8(names[language]));
    }
}

TEST_F(SerialAdModulesTest, NamesAndTextsInTheThreeLanguages) {
    const struct {
        const char* cls;
        const char* name[3];
        const char* bibo[3];
        const char* port;
    } cases[] = {
        {"TSerai18_API", {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"}, {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"},
         "Analogeingänge"},
        {"TSerai610_API", {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"}, {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"},
         "Analogeingänge"},
        {"T8KanalInterface_API",
         {"Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad"},
         {"CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD"},
         "Analog-Eingänge"},
        {"TADS12_API",
         {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"},
         {"ELV - ADS12", "ELV - ADS12", "ELV - ADS12"},
         "Analogeingänge"},
    };
    const char* portNames[] = {nullptr, "Analogue inputs", "Entrées analogiques"};
    for (const auto& c : cases) {
        for (int language = 0; language < 3; ++language) {
            LanguageIndex = uint8_t(language);
            std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QLatin1String(c.cls));
            ASSERT_TRUE(in) << c.cls;
            EXPECT_EQ(in->name, QString::fromUtf8(c.name[language])) << c.cls;
            EXPECT_EQ(in->BiboName(), QString::fromUtf8(c.bibo[language])) << c.cls;
            EXPECT_EQ(in->ports[0]->name, QString::fromUtf8(language == 0 ? c.port : portNames[language])) << c.cls;
            EXPECT_EQ(in->componentInputCount, 0);
            EXPECT_EQ(in->helpContext, 35500);
        }
    }
}

TEST_F(SerialAdModulesTest, AClosedPortTouchesNoLineAndWaitsForNothing) {
    // COM 0, and a COM number whose device does not exist.
    folder.Map(7, QStringLiteral("/nonexistent/tty"));
    for (int com : {0, 7}) {
        for (auto& in : AllFive()) {
            SCOPED_TRACE(in->ClassName());
            in->SelectComPort(com);
            in->SimStart();
            const int64_t before = clock.Ms();
            for (int i = 0; i < 3; ++i) in->MachEsJetzt();
            EXPECT_LT(clock.Ms() - before, 1);
            in->SimStop();
            for (const auto& pin : in->ports[0]->pins) EXPECT_EQ(pin->value, 0.0L);
        }
    }
    EXPECT_TRUE(lines.changes.empty());
    EXPECT_EQ(lines.statusReads, 0);
}

TEST_F(SerialAdModulesTest, Serai18ReadsOnceAndRestsWhileTheSimulationSteps) {
    lines.status = kModemCts;
    auto in = Started<TSerai18_API>();
    ASSERT_FALSE(startChanges.empty());
    EXPECT_EQ(startChanges.back().line, SerialLine::Break);
    int stepsDuringRest = 0;
    in->ports[0]->OnWait = [&] { ++stepsDuringRest; };
    const int64_t before = clock.Ms();
    in->MachEsJetzt();
    EXPECT_EQ(double(in->getOutputValue(0)), 5.0);
    EXPECT_GE(clock.Ms() - before, 5);
    EXPECT_GT(stepsDuringRest, 0);
    // RTS pulses once; then eight DTR pulses, CTS read before each. Opening the port left DTR
    // on, so the first change also takes it off.
    using L = SerialLine;
    EXPECT_EQ(lines.Levels(L::Rts), (std::vector<int>{1, 0}));
    EXPECT_EQ(lines.Levels(L::Dtr), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    lines.changes.clear();
    in->MachEsJetzt();
    EXPECT_EQ(lines.Levels(L::Rts), (std::vector<int>{1, 0}));
    EXPECT_EQ(lines.Levels(L::Dtr).size(), 16u);
    in->SimStop();
}

TEST_F(SerialAdModulesTest, ConradStepsLessThanTwoMillisecondsApartMakeOneExchange) {
    auto in = Started<T8KanalInterface_API>();
    lines.status = 0;  // CTS clear: every bit a 1
    const struct {
        int64_t advanceMs;
        bool exchanges;
    } steps[] = {{0, true}, {1, false}, {1, true}, {0, false}, {5, true}};
    auto& port = static_cast<T8KanalInterface_APIAInPort&>(*in->ports[0]);
    for (const auto& s : steps) {
        clock.AdvanceMs(s.advanceMs);
        const uint8_t channel = port.channel;
        lines.changes.clear();
        in->MachEsJetzt();
        EXPECT_EQ(!lines.changes.empty(), s.exchanges) << s.advanceMs;
        EXPECT_EQ(port.channel, s.exchanges ? (channel + 1) % 8 : channel);
    }
    // Each line change once: 12 bits of DTR off, RTS, DTR on, then RTS off and on.
    lines.changes.clear();
    port.channel = 0;
    clock.AdvanceMs(2);
    in->MachEsJetzt();
    EXPECT_EQ(lines.changes.size(), 12u * 3 + 2);
    const std::vector<int> rts = lines.Levels(SerialLine::Rts);
    EXPECT_EQ(std::vector<int>(rts.begin(), rts.begin() + 12), (std::vector<int>{1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}));
    // Full scale lands on the channel before: channel 7.
    EXPECT_EQ(double(in->getOutputValue(7)), double(4095 * 5.0L / 4096));
    in->SimStop();
}

TEST_F(SerialAdModulesTest, RefusedLineCallsLeaveTheStepGoingOn) {
    // The device refuses every line change with an error of its own: no exception leaves the
    // step, every step still reads, and the pins take what CTS said.
    lines.refuse = EPERM;
    lines.status = kModemCts | kModemDsr;
    for (auto& in : AllFive()) {
        SCOPED_TRACE(in->ClassName());
        in->SelectComPort(kCom);
        EXPECT_NO_THROW(in->SimStart());
        const int reads = lines.statusReads;
        for (int i = 0; i < 3; ++i) {
            clock.AdvanceMs(5);
            EXPECT_NO_THROW(in->MachEsJetzt());
        }
        EXPECT_GT(lines.statusReads, reads);
        in->SimStop();
    }
    EXPECT_GT(lines.refused, 0);
    TSerai18_API serai;
    serai.SelectComPort(kCom);
    serai.SimStart();
    serai.MachEsJetzt();
    EXPECT_EQ(double(serai.getOutputValue(0)), 5.0);
    serai.SimStop();
}

TEST_F(SerialAdModulesTest, RandomInputLinesKeepEveryPinInItsRange) {
    std::mt19937 random(62);
    lines.Status = [&] { return uint32_t(random() & (kModemCts | kModemDsr)); };
    for (auto& in : AllFive()) {
        SCOPED_TRACE(in->ClassName());
        in->SelectComPort(kCom);
        in->SimStart();
        for (int i = 0; i < 20; ++i) {
            clock.AdvanceMs(5);
            in->MachEsJetzt();
        }
        in->SimStop();
        for (const auto& pin : in->ports[0]->pins) {
            // The ADS12 marks a frame whose trailing bits are not 0 by 10.0, beyond its range.
            if (QLatin1String(in->ClassName()) == QLatin1String("TADS12_API") && pin->value == 10.0L) continue;
            EXPECT_GE(pin->value, pin->minValue) << pin->id.toStdString();
            EXPECT_LE(pin->value, pin->maxValue) << pin->id.toStdString();
        }
    }
}

TEST_F(SerialAdModulesTest, Ads12StopsWhenThePortClosesDuringAConversion) {
    lines.status = 0;  // CTS clear: data 1 throughout, a frame error
    auto in = Started<TADS12_API>();
    auto& port = static_cast<TADS12_APIAInPort&>(*in->ports[0]);
    in->MachEsJetzt();
    EXPECT_EQ(port.channel, 0);  // eight conversions
    for (int k = 0; k < 8; ++k) EXPECT_EQ(double(in->getOutputValue(k)), 10.0) << k;
    // The port closes in the wait of the first conversion: no line changes after it, no pin
    // changes, the channel stays.
    lines.status = kModemCts;
    size_t changesAtClose = 0;
    port.OnWait = [&] {
        if (changesAtClose) return;
        changesAtClose = lines.changes.size();
        port.portComm->SetPort(NoPort);
    };
    lines.changes.clear();
    in->MachEsJetzt();
    EXPECT_GT(changesAtClose, 0u);
    EXPECT_EQ(lines.changes.size(), changesAtClose);
    EXPECT_EQ(port.channel, 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(double(in->getOutputValue(k)), 10.0) << k;
    in->SimStop();
}

TEST_F(SerialAdModulesTest, RecordIsTheInterfaceRecordAndTheComNumberAsARawByte) {
    TSerai812_API in;
    in.SelectComPort(12);
    const QByteArray bytes = Record(in);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(uint8_t(bytes.back()), 12);
    ClearSerialPortTable();
    TSerai812_API back;
    Read(back, bytes);
    EXPECT_EQ(back.comNumber, 12);
    EXPECT_EQ(Record(back), bytes);
}
