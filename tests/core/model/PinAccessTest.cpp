// Reading inputs and driving outputs through the pins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

#include "core/model/IOBauteil.h"
#include "core/services/Conversions.h"

namespace {

// A component with one input, and a source pin that can drive it.
struct Reader {
    TIOBauteil part;
    TBauteilPin source;
    Reader() { part.SetInputCount(1); }
    TBauteilPin& in() { return part.Inputs[0]; }
};

struct ReadCase {
    const char* label;
    bool connected;
    const char* sourceText;  // non-null: a "$" source holding this text
    Extended sourceValue;
    bool inverted;
    bool bit;
    Extended value, level;
    int32_t word;
    QString text;
};

}  // namespace

TEST(PinRead, UnconnectedConnectedAndInvertedInputs) {
    const ReadCase cases[] = {
        // label                 conn  text    v      inv    bit    value  level word text
        {"unconnected", false, nullptr, 0, false, true, 0, 5, 0, ""},
        {"unconnected inverted", false, nullptr, 0, true, false, 0, 0, 0, ""},
        {"0", true, nullptr, 0, false, false, 0, 0, 0, FloatToText(0)},
        {"2.5", true, nullptr, 2.5L, false, true, 2.5L, 2.5L, 2, FloatToText(2.5L)},
        {"2.6", true, nullptr, 2.6L, false, true, 2.6L, 2.6L, 3, FloatToText(2.6L)},
        {"5", true, nullptr, 5, false, true, 5, 5, 5, FloatToText(5)},
        {"-3", true, nullptr, -3, false, false, -3, -3, 0, FloatToText(-3)},
        {"$true", true, "true", 0, false, true, 5, 5, 5, "true"},
        {"0 inverted", true, nullptr, 0, true, true, 0, 5, 0, FloatToText(0)},
        // 2.5 is high as a bit, but an inverted level turns low only above 2.5.
        {"2.5 inverted", true, nullptr, 2.5L, true, false, -2.5L, 5, 0, FloatToText(2.5L)},
        {"2.6 inverted", true, nullptr, 2.6L, true, false, -2.6L, 0, 0, FloatToText(2.6L)},
        {"5 inverted", true, nullptr, 5, true, false, -5, 0, 0, FloatToText(5)},
        {"-3 inverted", true, nullptr, -3, true, true, 3, 5, 3, FloatToText(-3)},
        // The text is passed on as it is, never negated.
        {"$true inverted", true, "true", 0, true, false, -5, 0, 0, "true"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        Reader r;
        r.in().Inverted = c.inverted;
        if (c.connected) {
            r.in().Source = &r.source;
            if (c.sourceText) {
                r.source.SetName("$A0");
                r.source.SetPinText(c.sourceText);
            } else {
                r.source.Value = c.sourceValue;
            }
        }
        EXPECT_EQ(r.part.GetInputBit(0), c.bit);
        EXPECT_EQ(r.part.GetInputValue(0), c.value);
        EXPECT_EQ(r.part.GetInputLevel(0), c.level);
        EXPECT_EQ(r.part.GetInputWord(0), c.word);
        EXPECT_EQ(r.part.GetInputText(0), c.text);
    }
    EXPECT_EQ(FloatToText(2.5L), "2,5");
}

TEST(PinRead, TextIsDecidedByTheSourceName) {
    Reader r;
    r.in().Source = &r.source;

    // A "$" source reads as the number its text gives, even when its value was overwritten.
    r.source.SetName("$A0");
    r.source.SetPinText("TRUE story");
    r.source.Value = 0;
    EXPECT_TRUE(r.part.GetInputBit(0));
    EXPECT_EQ(r.part.GetInputValue(0), 5);
    EXPECT_EQ(r.part.GetInputText(0), "TRUE story");

    // A text input on a numeric source reads the number, and its text is the number's.
    r.in().SetName("$E0");
    r.source.SetName("A0");
    r.source.Value = 2.6L;
    EXPECT_TRUE(r.part.GetInputBit(0));
    EXPECT_EQ(r.part.GetInputValue(0), 2.6L);
    EXPECT_EQ(r.part.GetInputText(0), FloatToText(2.6L));
}

TEST(PinRead, WordIsLimitedAndRoundedHalfEven) {
    const struct {
        Extended v;
        int32_t word;
    } cases[] = {
        {3.5L, 4},
        {4.5L, 4},
        {0.4L, 0},
        {-0.6L, 0},
        {65535.4L, 65535},
        {70000, 65535},
        {std::numeric_limits<Extended>::infinity(), 65535},
        {std::numeric_limits<Extended>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.v));
        Reader r;
        r.in().Source = &r.source;
        r.source.Value = c.v;
        EXPECT_EQ(r.part.GetInputWord(0), c.word);
    }
}

TEST(PinName, CutToTenCharactersAndDollarMarksText) {
    TBauteilPin p;
    p.SetName("$ABCDEFGHIJKL");
    EXPECT_EQ(p.Name(), "$ABCDEFGHI");
    EXPECT_TRUE(p.IsText);
    p.SetName("A0$");
    EXPECT_FALSE(p.IsText);
    p.SetPinText("12,5");
    EXPECT_EQ(p.GetPinText(), "12,5");
    EXPECT_EQ(p.Value, 12.5L);
}

namespace {

// Two one-output components whose outputs share a net.
struct TwoDrivers {
    TIOBauteil a, b, reader;
    TwoDrivers() {
        a.SetOutputCount(1);
        b.SetOutputCount(1);
        reader.SetInputCount(1);
        auto net = std::make_shared<DriverList>(DriverList{&a.Outputs[0], &b.Outputs[0]});
        a.Outputs[0].Drivers = net;
        b.Outputs[0].Drivers = net;
        reader.Inputs[0].Source = &a.Outputs[0];  // readers bind to the first driver
    }
};

}  // namespace

TEST(PinDrive, SeveralDriversOnOneNet) {
    {
        SCOPED_TRACE("bits: wired OR");
        TwoDrivers n;
        n.a.SetOutputBit(0, true);
        n.b.SetOutputBit(0, false);
        EXPECT_EQ(n.a.Outputs[0].Value, 5);
        EXPECT_EQ(n.b.Outputs[0].Value, 5);
        n.a.SetOutputBit(0, false);
        EXPECT_EQ(n.a.Outputs[0].Value, 0);
        EXPECT_EQ(n.b.Outputs[0].Value, 0);
        // An inverted driver given low drives high.
        n.b.Outputs[0].Inverted = true;
        n.b.SetOutputBit(0, false);
        EXPECT_TRUE(n.reader.GetInputBit(0));
    }
    {
        SCOPED_TRACE("values: sum");
        TwoDrivers n;
        n.a.SetOutputValue(0, 3);
        n.b.SetOutputValue(0, 4);
        EXPECT_EQ(n.a.Outputs[0].Value, 7);
        EXPECT_EQ(n.b.Outputs[0].Value, 7);
        EXPECT_EQ(n.reader.GetInputValue(0), 7);
        // The OR of a later bit write looks at the drive values: 4 is above 2.5.
        n.a.SetOutputBit(0, false);
        EXPECT_EQ(n.b.Outputs[0].Value, 5);
    }
    {
        SCOPED_TRACE("bits: a drive value of exactly 2.5 is not above 2.5");
        for (const auto& [driven, expected] : {std::pair{2.5L, 0.0L}, std::pair{2.5000001L, 5.0L}}) {
            TwoDrivers n;
            n.b.SetOutputValue(0, driven);
            n.a.SetOutputBit(0, false);
            EXPECT_EQ(n.a.Outputs[0].Value, expected) << double(driven);
            EXPECT_EQ(n.b.Outputs[0].Value, expected) << double(driven);
        }
    }
    {
        SCOPED_TRACE("a text stays on its own pin");
        TwoDrivers n;
        n.b.SetOutputValue(0, 4);
        n.a.SetOutputText(0, "TRUE");
        EXPECT_EQ(n.a.Outputs[0].Value, 5);
        EXPECT_EQ(n.a.Outputs[0].DriveValue, 0);
        EXPECT_EQ(n.b.Outputs[0].Value, 4);
    }
}

TEST(PinDrive, SingleDriverAndInversion) {
    struct Case {
        const char* label;
        bool inverted;
        void (*drive)(TIOBauteil&);
        Extended value;
    } cases[] = {
        {"bit high", false, [](TIOBauteil& p) { p.SetOutputBit(0, true); }, 5},
        {"bit high inverted", true, [](TIOBauteil& p) { p.SetOutputBit(0, true); }, 0},
        {"bit low inverted", true, [](TIOBauteil& p) { p.SetOutputBit(0, false); }, 5},
        {"value", false, [](TIOBauteil& p) { p.SetOutputValue(0, 3); }, 3},
        {"value inverted", true, [](TIOBauteil& p) { p.SetOutputValue(0, 3); }, -3},
        {"level", false, [](TIOBauteil& p) { p.SetOutputLevel(0, 3); }, 3},
        {"level 5 inverted", true, [](TIOBauteil& p) { p.SetOutputLevel(0, 5); }, 0},
        {"level 0 inverted", true, [](TIOBauteil& p) { p.SetOutputLevel(0, 0); }, 5},
        {"level 3 inverted", true, [](TIOBauteil& p) { p.SetOutputLevel(0, 3); }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TIOBauteil part;
        part.SetOutputCount(1);
        part.Outputs[0].Inverted = c.inverted;
        c.drive(part);
        EXPECT_EQ(part.Outputs[0].Value, c.value);
        EXPECT_EQ(part.Outputs[0].DriveValue, 0);  // only nets with several drivers use it

        // A list holding only the pin itself is still a single driver.
        TIOBauteil alone;
        alone.SetOutputCount(1);
        alone.Outputs[0].Inverted = c.inverted;
        alone.Outputs[0].Drivers = std::make_shared<DriverList>(DriverList{&alone.Outputs[0]});
        c.drive(alone);
        EXPECT_EQ(alone.Outputs[0].Value, c.value);
    }
}

// ---- the digital level kept beside every pin value ----

namespace {

// Every level a pin keeps agrees with the 80-bit comparison it stands for.
void ExpectLevelsAgree(const TBauteilPin& p, const char* which) {
    SCOPED_TRACE(which);
    const Extended v = p.Value, d = p.DriveValue;
    EXPECT_EQ(p.Value.High(), v >= 2.5L);
    EXPECT_EQ(p.Value.Above(), v > 2.5L);
    EXPECT_EQ(p.DriveValue.High(), d >= 2.5L);
    EXPECT_EQ(p.DriveValue.Above(), d > 2.5L);
    EXPECT_EQ(p.ReadsHigh(), p.ReadValue() >= 2.5L);
}

const Extended kAroundTheThreshold[] = {
    0.0L,
    -0.0L,
    std::nextafter(2.5L, 0.0L),
    2.5L,
    std::nextafter(2.5L, 5.0L),
    5.0L,
    -2.5L,
    -5.0L,
    1e4000L,
    std::numeric_limits<Extended>::infinity(),
    -std::numeric_limits<Extended>::infinity(),
    std::numeric_limits<Extended>::quiet_NaN(),
    std::numeric_limits<Extended>::denorm_min(),
};

}  // namespace

// No way of writing a pin leaves its level and its value disagreeing: the pin functions of a
// class on one and on several drivers, a plain assignment, a text, and a copied pin.
TEST(PinLevel, EveryWriteKeepsLevelAndValueTogether) {
    using Write = void (*)(TIOBauteil&, Extended);
    const struct {
        const char* label;
        Write write;
    } writes[] = {
        {"SetOutputBit", [](TIOBauteil& c, Extended x) { c.SetOutputBit(0, x >= 2.5L); }},
        {"SetOutputValue", [](TIOBauteil& c, Extended x) { c.SetOutputValue(0, x); }},
        {"SetOutputLevel", [](TIOBauteil& c, Extended x) { c.SetOutputLevel(0, x); }},
        {"SetOutputText", [](TIOBauteil& c, Extended x) { c.SetOutputText(0, FloatToText(x)); }},
        {"assignment", [](TIOBauteil& c, Extended x) { c.Outputs[0].Value = x; }},
        {"drive value", [](TIOBauteil& c, Extended x) { c.Outputs[0].DriveValue = x; }},
    };
    for (const auto& w : writes) {
        for (bool inverted : {false, true}) {
            for (const Extended x : kAroundTheThreshold) {
                SCOPED_TRACE(testing::Message() << w.label << (inverted ? " inverted " : " ") << double(x));
                TIOBauteil single;
                single.SetOutputCount(1);
                single.Outputs[0].Inverted = inverted;
                w.write(single, x);
                ExpectLevelsAgree(single.Outputs[0], "one driver");
                const TBauteilPin copy = single.Outputs[0];
                ExpectLevelsAgree(copy, "copied");

                TwoDrivers n;
                n.a.Outputs[0].Inverted = inverted;
                n.b.SetOutputValue(0, 1.0L);
                w.write(n.a, x);
                ExpectLevelsAgree(n.a.Outputs[0], "first of two drivers");
                ExpectLevelsAgree(n.b.Outputs[0], "second of two drivers");
                EXPECT_EQ(n.reader.GetInputBit(0), n.reader.GetInputValue(0) >= 2.5L);
            }
        }
    }
}

// The wired OR counts a driver as high only above 2.5, while a reader reads exactly 2.5 as high.
TEST(PinLevel, WiredOrAtExactlyTheThreshold) {
    const struct {
        Extended drive;
        bool high;
    } cases[] = {{2.5L, false}, {std::nextafter(2.5L, 5.0L), true}, {std::nextafter(2.5L, 0.0L), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.drive));
        TwoDrivers n;
        n.a.SetOutputValue(0, c.drive);
        n.b.SetOutputBit(0, false);
        EXPECT_EQ(n.a.Outputs[0].Value, c.high ? 5 : 0);
        EXPECT_EQ(n.b.Outputs[0].Value, c.high ? 5 : 0);
        EXPECT_EQ(n.reader.GetInputBit(0), c.high);
        ExpectLevelsAgree(n.a.Outputs[0], "a");
        ExpectLevelsAgree(n.b.Outputs[0], "b");
    }
    // The sum of the two drive values, exactly 2.5, reads high.
    TwoDrivers n;
    n.a.SetOutputValue(0, 1.25L);
    n.b.SetOutputValue(0, 1.25L);
    EXPECT_TRUE(n.reader.GetInputBit(0));
    EXPECT_EQ(n.reader.GetInputLevel(0), 2.5L);
}

// The value keeps every bit of the 80-bit number it was given (records and state files write
// it), and the digital writes store exactly 5.0 and 0.0.
TEST(PinLevel, ValueKeepsAllEightyBits) {
    for (const Extended x : kAroundTheThreshold) {
        TBauteilPin p;
        p.Value = x;
        EXPECT_EQ(ext80::encode(p.Value), ext80::encode(x)) << double(x);
    }
    TIOBauteil part;
    part.SetOutputCount(1);
    part.SetOutputBit(0, true);
    EXPECT_EQ(ext80::encode(part.Outputs[0].Value), ext80::encode(5.0L));
    part.SetOutputBit(0, false);
    EXPECT_EQ(ext80::encode(part.Outputs[0].Value), ext80::encode(0.0L));
    // A digital write keeps its level alone: a number written after it, or a digital write
    // after a number, is what the pin and a copy of it read.
    for (const Extended x : kAroundTheThreshold) {
        for (bool high : {false, true}) {
            SCOPED_TRACE(testing::Message() << double(x) << (high ? " high" : " low"));
            TBauteilPin& p = part.Outputs[0];
            part.SetOutputBit(0, high);
            p.Value = x;
            EXPECT_EQ(ext80::encode(p.Value), ext80::encode(x));
            part.SetOutputBit(0, high);
            const TBauteilPin copy = p;
            EXPECT_EQ(ext80::encode(copy.Value), ext80::encode(high ? 5.0L : 0.0L));
            ExpectLevelsAgree(copy, "copied");
        }
    }
    // The value is handed out as a number, never as a reference that could change it.
    static_assert(!std::is_convertible_v<PinValue&, Extended&>);
}

// A value kept in its pair alone (as a running sheet keeps a lone gate's output) reads the level
// the pair holds. Only a value with a pair that reads as 5.0 or 0.0 is kept so, and keeping it
// changes nothing a reader sees; every way out takes the pair's level along, leaves the pair
// unread and counts as a change of what a sheet copied, while a digital write stays in it.
TEST(PinLevel, AValueKeptInItsPairReadsItsPair) {
    const struct {
        const char* Name;
        std::function<void(PinValue&)> Set;
        bool Kept;
    } values[] = {
        {"logic low", [](PinValue& v) { v.SetLogic(false); }, true},
        {"logic high", [](PinValue& v) { v.SetLogic(true); }, true},
        {"number 0.0", [](PinValue& v) { v = 0.0L; }, true},
        {"number 5.0", [](PinValue& v) { v = 5.0L; }, true},
        {"number -0.0", [](PinValue& v) { v = -0.0L; }, false},
        {"number 3.0", [](PinValue& v) { v = 3.0L; }, false},
        {"NaN", [](PinValue& v) { v = std::numeric_limits<Extended>::quiet_NaN(); }, false},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.Name);
        PinValue v;
        c.Set(v);
        EXPECT_FALSE(v.KeepInPair()) << "without a pair";
        uint8_t pair[2] = {9, 9};
        v.SetMirrorByte(pair);
        const auto before = ext80::encode(v);
        const uint64_t changes = StepCopies::Changes();
        EXPECT_EQ(v.KeepInPair(), c.Kept);
        EXPECT_EQ(v.InPair(), c.Kept);
        EXPECT_EQ(ext80::encode(v), before);
        EXPECT_EQ(StepCopies::Changes(), changes);
        if (!c.Kept) continue;
        for (const bool high : {true, false, true}) {
            PinValue::WritePair(pair, high);
            EXPECT_EQ(ext80::encode(v), ext80::encode(high ? 5.0L : 0.0L));
            EXPECT_EQ(v.High(), high);
            EXPECT_EQ(v.Above(), high);
        }
        v.SetLogic(false);
        EXPECT_TRUE(v.InPair()) << "a digital write stays in the pair";
        EXPECT_EQ(pair[0], 0);
        EXPECT_EQ(pair[1], 1);
        EXPECT_EQ(StepCopies::Changes(), changes);
    }

    const struct {
        const char* Name;
        std::function<void(PinValue&, uint8_t* otherPair)> Leave;
        Extended After;
    } ways[] = {
        {"a number written", [](PinValue& v, uint8_t*) { v = 3.0L; }, 3.0L},
        {"a value copied in", [](PinValue& v, uint8_t*) { v = PinValue(1.0L); }, 1.0L},
        {"copied into itself",
         [](PinValue& v, uint8_t*) {
             PinValue& same = v;
             v = same;
         },
         5.0L},
        {"the pair given anew", [](PinValue& v, uint8_t* other) { v.SetMirrorByte(other); }, 5.0L},
        {"the pair taken away", [](PinValue& v, uint8_t*) { v.SetMirrorByte(nullptr); }, 5.0L},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.Name);
        uint8_t pair[2] = {9, 9}, other[2] = {9, 9};
        PinValue v;
        v.SetMirrorByte(pair);
        v.SetLogic(false);
        ASSERT_TRUE(v.KeepInPair());
        PinValue::WritePair(pair, true);
        const PinValue copy = v;
        EXPECT_FALSE(copy.InPair());
        const uint64_t changes = StepCopies::Changes();
        w.Leave(v, other);
        EXPECT_FALSE(v.InPair());
        EXPECT_EQ(StepCopies::Changes(), changes + 1);
        EXPECT_EQ(ext80::encode(v), ext80::encode(w.After));
        // The pair that now belongs to the value mirrors it.
        if (const uint8_t* now = v.MirrorByte()) {
            EXPECT_EQ(now[0], w.After >= 2.5L);
            EXPECT_EQ(now[1], !(w.After >= 2.5L));
        }
        PinValue::WritePair(pair, false);
        EXPECT_EQ(ext80::encode(v), ext80::encode(w.After)) << "the old pair is no longer read";
        EXPECT_EQ(ext80::encode(copy), ext80::encode(5.0L)) << "a copy is a value of its own";
    }
}
