/*
 * Checks ports and pins on their own: the bytes of their records, the conversion between values,
 * raw numbers and bit words, and the timed wait. Expected records are put together by hand from
 * tagged items, so a change of the stored layout shows up even when writing and reading still
 * agree with each other. Port names come from the constructor and not from the record, and older
 * pin records are completed on reading. The wait tests run on a stepping clock and use the port's
 * OnWait hook to change the state while delayMs() is still active.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/IoPorts.h"
#include "platform/CloseBySignal.h"

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}
// A short string item: tag 6, length, the characters.
QByteArray Str(const QByteArray& text) {
    return QByteArray(1, '\x06') + char(text.size()) + text;
}
// Tag 5 and the ten bytes of an 80-bit extended number, lowest byte first.
const QByteArray kZero = Hex("05 00000000000000000000");
const QByteArray kOne = Hex("05 0000000000000080FF3F");
const QByteArray kFive = Hex("05 00000000000000A00140");

// The pin record of bit `bit` of a digital port whose ids start with `prefix`, as the stream
// layout gives it field by field.
QByteArray DigitalPinRecord(int bit, const char* prefix, int direction) {
    QByteArray r = Str("Bit " + QByteArray::number(bit) + "^1") + Str(prefix + QByteArray::number(bit));
    // Both are zero for each bit: this is the record of a port that belongs to no interface.
    r += Hex("0200 0200");        // port and pin index
    r += kZero + kFive + Hex("08");  // range 0 .. 5, not editable
    r += kZero;                    // value
    r += Hex("0200 03FF00");       // raw 0 .. 255
    r += kOne + kZero;             // factor, offset
    r += Hex("02") + char(direction);
    for (int i = 0; i < 3 + 11; ++i) r += Hex("0200");  // user bytes and integers
    return r;
}

}  // namespace

TEST(HardwarePorts, EnglishDigitalOutputPortRecordIsExact) {
    HardwareLanguage english(1);
    TDOutPort port;
    // After the name come address 0, the input flag (08 is false) and the pin count 8.
    QByteArray expected = Str("Digital outputs^1") + Hex("0200 08 0208");
    for (int bit = 0; bit < 8; ++bit) expected += DigitalPinRecord(bit, "DO", 1);
    EXPECT_EQ(Record(port).toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    // Read back in German: every pin is a component input, and the port keeps its German name.
    LanguageIndex = 0;
    TDOutPort back;
    // The record holds no 7, so the 1 found afterwards must come from the read.
    for (auto& pin : back.pins) pin->direction = 7;
    Read(back, expected);
    EXPECT_EQ(back.name, QStringLiteral("Digitalausgänge"));
    EXPECT_EQ(back.versionRead, 1);
    for (const auto& pin : back.pins) EXPECT_EQ(pin->direction, 1);
}

// The two sides are named from opposite ends: what the hardware reads in, a component gives out.
// An input port therefore gives its pins direction 0 and an output port direction 1. Digital ports
// come with eight pins, analogue ones with none until addPin() is called.
TEST(HardwarePorts, DefaultPortsInEachLanguage) {
    struct Case {
        int language;
        const char* out;
        const char* in;
        const char* analogOut;
        const char* analogIn;
    };
    const Case cases[] = {
        {0, "Digitalausgänge", "Digitaleingänge", "Analogausgänge", "Analogeingänge"},
        {1, "Digital outputs", "Digital inputs", "Analogue outputs", "Analogue inputs"},
        {2, "Sorties digitales", "Entrées digitales", "Sorties analogiques", "Entrées analogiques"},
    };
    for (const Case& c : cases) {
        HardwareLanguage language(c.language);
        TDOutPort out;
        TDInPort in;
        TAOutPort analogOut;
        TAInPort analogIn;
        EXPECT_EQ(out.name, QString::fromUtf8(c.out));
        EXPECT_EQ(in.name, QString::fromUtf8(c.in));
        EXPECT_EQ(analogOut.name, QString::fromUtf8(c.analogOut));
        EXPECT_EQ(analogIn.name, QString::fromUtf8(c.analogIn));
        EXPECT_FALSE(out.isInputPort);
        EXPECT_TRUE(in.isInputPort);
        EXPECT_FALSE(analogOut.isInputPort);
        EXPECT_TRUE(analogIn.isInputPort);
        EXPECT_EQ(analogOut.getPinCount() + analogIn.getPinCount(), 0);
        ASSERT_EQ(in.getPinCount(), 8);
        EXPECT_EQ(in.pins[5]->description, QStringLiteral("Bit 5"));
        EXPECT_EQ(in.pins[5]->id, QStringLiteral("DI5"));
        // setInputFlag(true) makes the pins component outputs.
        EXPECT_EQ(in.pins[5]->direction, 0);
        EXPECT_EQ(out.pins[5]->direction, 1);
    }
}

TEST(HardwarePorts, ValueToRawLimitsRoundsAndSurvivesRangesWithoutSteps) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    struct Case {
        Extended min, max;
        uint16_t rawMin, rawMax;
        Extended value;
        uint16_t raw;
    };
    // The value is placed in its range, scaled to the raw range and rounded: 1.0 in 0 .. 5 gives 1
    // / 5 * 255 = 51, 1.25 over ten steps gives 2.5 and so 2, 1.75 gives 3.5 and so 4, and 0 in
    // -10 .. 10 gives 2047.5 and so 2048. Values beyond the range take the nearer limit. NaN ends
    // at rawMin, as does a range of zero width, where the scaling would divide by zero.
    const Case cases[] = {
        {0, 5, 0, 255, 1.0L, 51},   {0, 5, 0, 255, 6.0L, 255},  {0, 5, 0, 255, -1.0L, 0},
        {0, 5, 0, 10, 1.25L, 2},    {0, 5, 0, 10, 1.75L, 4},    // halves to even
        {0, 5, 0, 255, inf, 255},   {0, 5, 0, 255, -inf, 0},    {0, 5, 0, 255, nan, 0},
        {5, 5, 10, 255, 5.0L, 10},  {5, 5, 10, 255, 7.0L, 10},  // minimum = maximum: rawMin
        {-10, 10, 0, 4095, 0.0L, 2048},
    };
    for (const Case& c : cases) {
        TPin pin;
        pin.minValue = c.min;
        pin.maxValue = c.max;
        pin.rawMin = c.rawMin;
        pin.rawMax = c.rawMax;
        pin.value = c.value;
        EXPECT_EQ(valueToRaw(pin), c.raw) << double(c.value) << " in " << double(c.min) << ".." << double(c.max);
    }

    TPin pin;
    pin.maxValue = 5.0L;
    rawToValue(pin, 51);
    EXPECT_NEAR(double(pin.value), 1.0, 1e-15);
}

TEST(HardwarePorts, BitWordsUseStrictlyAboveHalfOfFive) {
    TDInPort port;
    // The first entry is bit 0. Pins 1, 2, 5 and 7 lie above 2.5 and give 2 + 4 + 32 + 128 = 0xA6;
    // exactly 2.5 does not count, and a value far above 5 sets just its own bit.
    const Extended values[] = {2.5L, 2.5000001L, 5.0L, 0.0L, -5.0L, 1e9L, 2.4L, 3.0L};
    for (int i = 0; i < 8; ++i) port.pins[size_t(i)]->value = values[i];
    EXPECT_EQ(port.pinsToWord16(), 0b1010'0110);
    EXPECT_EQ(port.pinsToWord32(), 0b1010'0110u);

    SteppingClock clock;
    port.pinsFromWord16(0x8181);  // bits above the eighth pin have no pin
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(port.pins[size_t(i)]->value, (i == 0 || i == 7) ? 5.0L : 0.0L) << i;
        EXPECT_EQ(port.pins[size_t(i)]->timeStamp, port.pins[0]->timeStamp);
    }
    EXPECT_EQ(clock.Reads(), 1);  // one reading for all pins
    // Pins 0 and 7 are still set from the word before and have to be cleared for 0x2 to come back.
    port.pinsFromWord32(0x2);
    EXPECT_EQ(port.pinsToWord16(), 0x2);
}

TEST(HardwarePorts, InfoLineShowsTheAddressFrom255On) {
    struct Case {
        uint16_t address;
        const char* line;
    };
    // An address below 255 counts as none, so 254 shows the same text as 0; from 255 on it appears
    // as four hex digits, padded with zeros. On a port applyKonfig() builds the line itself.
    const Case cases[] = {{0, "Digitalausgänge: keine"},
                          {254, "Digitalausgänge: keine"},
                          {255, "Digitalausgänge: 00FF"},
                          {0x3bc, "Digitalausgänge: 03BC"}};
    for (const Case& c : cases) {
        TDOutPort port;
        port.address = c.address;
        port.applyKonfig();
        EXPECT_EQ(port.infoLines, QStringList({QString::fromUtf8(c.line)}));
    }
}

TEST(HardwarePorts, OldRecordsRecomputeDirectionsAndEndPinsAfterTheRawRange) {
    // A version 0 pin record: no "^", ends with the raw range.
    const QByteArray oldPin = Str("Kanal") + Str("K") + Hex("0201 0202") + kZero + kFive + Hex("09") + kOne +
                              Hex("020A 03FF00");
    struct Case {
        const char* what;
        QByteArray record;
        int direction;
        int recordVersion;
    };
    // The header gives address, input flag and pin count. 03 00 03 is one two-byte item, low byte
    // first, so the address is 0x300. In the version 0 cases the flag 08 or 09 decides the
    // direction, although the port that reads is a TAOutPort both times.
    const Case cases[] = {
        // Port version 0, output port: the direction comes from the input flag.
        {"port v0", Str("Alt") + Hex("0300 03 08 0201") + oldPin, 1, 0},
        // Port version 0, input port.
        {"input port v0", Str("Alt") + Hex("0300 03 09 0201") + oldPin, 0, 0},
        // Port version 1 keeps the stored direction (3) of a version 1 pin.
        {"port v1", Str("Neu^1") + Hex("0200 08 0201") + DigitalPinRecord(0, "X", 3), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAOutPort port;
        port.addPin(QStringLiteral("eigen"), QStringLiteral("E"), 0, 1, false);
        // The old record has no user integers, so this 9 must be 0 after the read and not carried
        // over.
        port.pins[0]->userInts[4] = 9;
        Read(port, c.record);
        ASSERT_EQ(port.getPinCount(), 1);
        const TPin& pin = *port.pins[0];
        EXPECT_EQ(pin.direction, c.direction);
        EXPECT_EQ(pin.recordVersion, c.recordVersion);
        if (c.recordVersion == 0) {
            EXPECT_EQ(port.address, 0x300);
            EXPECT_EQ(pin.description, QStringLiteral("Kanal"));
            EXPECT_EQ(pin.portIndex, 1);
            EXPECT_EQ(pin.pinIndex, 2);
            EXPECT_TRUE(pin.rangeEditable);
            EXPECT_EQ(pin.value, 1.0L);
            EXPECT_EQ(pin.rawMin, 10);
            EXPECT_EQ(pin.factor, 1.0L);
            EXPECT_EQ(pin.userInts[4], 0);
        }
        // The analogue port keeps the name of its constructor.
        EXPECT_EQ(port.name, QStringLiteral("Analogausgänge"));
    }
}

// The caret separates a text from the version behind it, so one inside a name or description would
// be taken for that separator and is written as a blank. The id carries no version and keeps its
// caret.
TEST(HardwarePorts, CaretsInNamesAreWrittenAsBlanks) {
    TAOutPort port;
    port.name = QStringLiteral("a^b^c");
    TPin& pin = port.addPin(QStringLiteral("x^y"), QStringLiteral("id^"), 0, 5, true);
    pin.recordVersion = 4;
    const QByteArray bytes = Record(port);
    EXPECT_TRUE(bytes.startsWith(Str("a b c^1")));
    EXPECT_TRUE(bytes.contains(Str("x y^4") + Str("id^")));
    // What was written reads back.
    TAOutPort back;
    Read(back, bytes);
    EXPECT_EQ(back.pins[0]->description, QStringLiteral("x y"));
    EXPECT_EQ(back.pins[0]->id, QStringLiteral("id^"));
    EXPECT_EQ(back.pins[0]->recordVersion, 4);
}

TEST(HardwarePorts, DamagedRecordsAreReadErrors) {
    const QByteArray good = Record(TDOutPort());
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // With the low byte first, the pin counts are 0x7FFFFFFF and -1, and the address is 0x10000,
    // one more than 16 bits hold. Five bytes off the end remove the last two items of two bytes
    // and the value of the one before, leaving its tag alone.
    const Case cases[] = {
        {"version is no number", Str("Digital^x") + Hex("0200 08 0200")},
        {"pin count beyond the data", Str("P^1") + Hex("0200 08 04FFFFFF7F")},
        {"negative pin count", Str("P^1") + Hex("0200 08 02FF")},
        {"address beyond 16 bits", Str("P^1") + Hex("04 00000100 08 0200")},
        {"truncated pin", good.left(good.size() - 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDOutPort port;
        ValueReader r(c.bytes, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(port.readFromStream(r), StreamError);
    }
}

TEST(HardwarePorts, PaletteLoadingKeepsTheTextsOfPinsItReadsInPlace) {
    TAInPort stored;
    stored.addPin(QStringLiteral("Stored"), QStringLiteral("S"), 0, 10, true).value = 7.0L;
    const QByteArray bytes = Record(stored);
    for (bool palette : {false, true}) {
        TAInPort port;
        port.addPin(QStringLiteral("Own"), QStringLiteral("O"), 0, 5, false);
        // The flag is global, so it is set for this one read and cleared before the checks. With
        // it the existing pin keeps its description and id, while range and value still come from
        // the record.
        PaletteLoading = palette;
        Read(port, bytes);
        PaletteLoading = false;
        EXPECT_EQ(port.pins[0]->description, palette ? QStringLiteral("Own") : QStringLiteral("Stored"));
        EXPECT_EQ(port.pins[0]->id, palette ? QStringLiteral("O") : QStringLiteral("S"));
        EXPECT_EQ(port.pins[0]->maxValue, 10.0L);
        EXPECT_EQ(port.pins[0]->value, 7.0L);
    }
}

// Description, id, ranges, factor, direction and user fields configure a pin and are copied. Its
// place in the interface and what it last carried belong to the target. The source holds values
// other than the defaults there, so a field copied by mistake would show.
TEST(HardwarePorts, AssignCopiesSettingsButNotTheState) {
    TPin a;
    a.description = QStringLiteral("d");
    a.id = QStringLiteral("i");
    a.text = QStringLiteral("t");
    a.portIndex = 3;
    a.minValue = -1;
    a.maxValue = 1;
    a.rangeEditable = true;
    a.value = 4;
    a.lastValue = 2;
    a.lastState = true;
    a.rawMax = 4095;
    a.factor = 2;
    a.direction = 1;
    a.userBytes[2] = 7;
    a.userInts[10] = 9;
    a.timeStamp = 99;
    TPin b;
    b.Assign(a);
    EXPECT_EQ(b.description, a.description);
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.maxValue, 1.0L);
    EXPECT_TRUE(b.rangeEditable);
    EXPECT_EQ(b.rawMax, 4095);
    EXPECT_EQ(b.factor, 2.0L);
    EXPECT_EQ(b.direction, 1);
    EXPECT_EQ(b.userBytes[2], 7);
    EXPECT_EQ(b.userInts[10], 9);
    EXPECT_TRUE(b.text.isEmpty());
    EXPECT_EQ(b.portIndex, 0);
    EXPECT_EQ(b.value, 0.0L);
    EXPECT_EQ(b.lastValue, 0.0L);
    EXPECT_FALSE(b.lastState);
    EXPECT_EQ(b.timeStamp, 0);
}

TEST(HardwarePorts, GettersAnswerNeutrallyOutsideThePins) {
    TDInPort port;
    port.setValue(7, 5.0L);
    port.setText(7, QStringLiteral("t"));
    EXPECT_EQ(port.getOutputValue(7), 5.0L);
    EXPECT_EQ(port.getOutputText(7), QStringLiteral("t"));
    for (int n : {-1, 8}) {
        EXPECT_EQ(port.getOutputValue(n), 0.0L);
        EXPECT_TRUE(port.getOutputText(n).isEmpty());
        EXPECT_EQ(port.getOutputTimeStamp(n), 0);
    }
    port.resetPins();
    EXPECT_EQ(port.getValue(7), 0.0L);
}

// ---------------------------------------------------------------- the wait

namespace {
// Counts calls through the ProcessHardwareEvents pointer. The initialiser of before runs ahead of
// the constructor body and so saves the old function before Count replaces it; the destructor puts
// it back. The counter is static because a plain function pointer carries no object.
struct EventCounter {
    static inline int Events = 0;
    static void Count() { ++Events; }
    void (*before)() = ProcessHardwareEvents;
    EventCounter() {
        Events = 0;
        ProcessHardwareEvents = Count;
    }
    ~EventCounter() { ProcessHardwareEvents = before; }
};
}  // namespace

TEST(HardwarePortWait, StepsTheSimulationOnlyForPositiveWaitsOfARunningPort) {
    struct Case {
        const char* what;
        bool running;
        double ms;
        bool steps;
        int minReads;
    };
    // A negative length waits for its absolute value but neither handles events nor calls OnWait.
    // minReads is one more than the length in milliseconds: -5 needs 6 clock readings, 3 needs 4.
    const Case cases[] = {
        {"stopped port returns at once", false, 10, false, 0},
        {"negative wait spins without stepping", true, -5, false, 6},
        {"zero returns at once", true, 0, false, 0},
        {"positive wait steps", true, 3, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppingClock clock;
        EventCounter events;
        TDOutPort port;
        port.running = c.running;
        int waits = 0;
        bool busyInWait = false;
        port.OnWait = [&] {
            ++waits;
            busyInWait = port.busy;
        };
        port.delayMs(c.ms);
        EXPECT_EQ(waits > 0, c.steps);
        EXPECT_EQ(EventCounter::Events > 0, c.steps);
        // Each round of the wait handles events once and calls OnWait once.
        EXPECT_EQ(waits, EventCounter::Events);
        EXPECT_GE(clock.Reads(), c.minReads);
        EXPECT_LT(clock.Reads(), 20);
        EXPECT_EQ(busyInWait, c.steps);
        EXPECT_FALSE(port.busy);
    }
}

TEST(HardwarePortWait, StoppingTheSimulationEndsAPendingWait) {
    SteppingClock clock;
    EventCounter events;
    TDOutPort port;
    port.running = true;
    int waits = 0;
    port.OnWait = [&] {
        if (++waits == 2) port.SimStop();
    };
    // Far too long to run out here, so only the stop can end it. Exactly 2 rounds show that none
    // follows the stop.
    port.delayMs(1e9);
    EXPECT_EQ(waits, 2);
    EXPECT_FALSE(port.busy);
}

TEST(HardwarePortWait, AWaitEndsCleanlyWhenItsRunIsOver) {
    struct Case {
        const char* what;
        // Runs in the second step of the wait; may free the port.
        std::function<void(std::unique_ptr<TDOutPort>&)> meanwhile;
        bool runningAfter;
    };
    // The first case leaves the port running and ends the run through SimRunning. In the third the
    // port runs again when the wait goes on, yet the wait belongs to the earlier run and must end,
    // so looking at running alone would not do. In the last the port is destroyed inside its own
    // delayMs(), which may then touch none of its members.
    const Case cases[] = {
        {"the stop is asked for inside the step", [](auto&) { SimRunning = false; }, true},
        {"the port is stopped", [](auto& port) { port->SimStop(); }, false},
        {"stopped and started again", [](auto& port) { port->SimStop(), port->SimStart(); }, true},
        {"the port goes away", [](auto& port) { port.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppingClock clock;
        EventCounter events;
        auto port = std::make_unique<TDOutPort>();
        port->SimStart();
        SimRunning = true;
        int waits = 0;
        port->OnWait = [&] {
            if (++waits == 2) c.meanwhile(port);
        };
        TDOutPort* const raw = port.get();
        EXPECT_FALSE(raw->delayMs(1e9));
        EXPECT_EQ(waits, 2);
        // Empty in the last case, where no port is left to ask.
        if (port) {
            EXPECT_FALSE(port->busy);
            EXPECT_EQ(port->running, c.runningAfter);
        }
        SimRunning = false;
    }
    // A wait that ran its time, also one begun outside a run.
    SteppingClock clock;
    EventCounter events;
    TDOutPort port;
    // SimRunning is already false here, and the wait still runs its three milliseconds and returns
    // true. What ends a wait is a run that stops during it, not the lack of one.
    port.SimStart();
    EXPECT_TRUE(port.delayMs(3));
    EXPECT_FALSE(port.busy);
}

TEST(HardwarePortWait, ACloseBySignalEndsAWaitAlsoOutsideARun) {
    // Ten seconds of the stepping clock, begun outside a run: the close begins in the second
    // step, and the wait ends there rather than keeping the close waiting for the device.
    SteppingClock clock;
    EventCounter events;
    TDOutPort port;
    port.SimStart();
    int waits = 0;
    port.OnWait = [&] {
        if (++waits == 2) BeginClosingBySignal();
    };
    const bool elapsed = port.delayMs(10000);
    // Ends the closing state before the checks, as it would cut short waits in later tests too.
    EndClosingBySignal();
    EXPECT_FALSE(elapsed);
    EXPECT_EQ(waits, 2);
    EXPECT_FALSE(port.busy);
}
