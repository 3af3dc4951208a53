// The component record: bytes written, older versions read, damaged counts rejected.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/TestComponents.h"
#include "core/services/Globals.h"

namespace {

// Spaces in the literal are there for the eye and are dropped before decoding, so "02 05" gives
// two bytes.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The record fields of a component with `inputs` and `outputs` pins, up to the fields that
// `version` had.
QByteArray Record(int version, int datenVersion, int inputs, int outputs, bool mirrored,
                  const std::vector<bool>& inverted, bool runtime, const QString& userName) {
    // A Memory writer puts nothing in front of the fields, so the result starts directly with the
    // data version. The order of the writes below is the record's layout and must match what
    // ReadRecord expects.
    ValueWriter w(StreamKind::Memory);
    w.WriteInteger(datenVersion);
    // 320 and 340 are each stored as three bytes, a type byte and two value bytes.
    // CoordinatesFarOffTheSheetAreReadErrors cuts the record at offsets that depend on this.
    w.WriteInteger(320);
    w.WriteInteger(340);
    w.WriteInteger(inputs);
    w.WriteInteger(outputs);
    w.WriteBoolean(mirrored);
    // One flag per pin, inputs first, then outputs. The length of `inverted` is not checked
    // against the two counts, which lets a test build a record whose counts and flags disagree.
    if (version >= 3)
        for (bool b : inverted) w.WriteBoolean(b);
    if (version >= 40) {
        w.WriteBoolean(runtime);
        w.WriteString(userName);
    }
    return w.Data();
}

// Holds the global ImportingFlag on for one scope and clears it even when a read throws, so later
// tests are not affected. It resets to false rather than to the earlier value, so guards must not
// be nested.
struct ImportingGuard {
    ImportingGuard() { ImportingFlag = true; }
    ~ImportingGuard() { ImportingFlag = false; }
};

}  // namespace

TEST(ModelRecord, BytesOfANewComponent) {
    TIOBauteil part;
    part.DatenVersion = 1;
    part.SetInputCount(2);
    part.SetOutputCount(1);
    part.SetUserName("UND");
    ValueWriter w(StreamKind::File, 42);
    part.SaveToStream(w);
    // By field: 02 01 is the data version, 03 2C 01 twice is the starting position 300, 300, then
    // 02 02 and 02 01 are the pin counts. The five 08 bytes are false for mirrored, two inputs,
    // one output and the runtime flag. The caption follows as 06, its length 3 and the letters.
    EXPECT_EQ(w.Data().toHex(' '),
              Hex("02 01 03 2C 01 03 2C 01 02 02 02 01 08 08 08 08 08 06 03 55 4E 44").toHex(' '));
}

TEST(ModelRecord, WrittenRecordReadsBack) {
    TestGate part;
    part.SetInputCount(3);
    part.SetOutputCount(2);
    // From the starting place 300, 300 this gives 0, 1300, which is what the copy must show.
    part.MoveBy(QPoint(-300, 1000));
    part.SetMirrored(true);
    part.Inputs[1].Inverted = true;
    part.Outputs[0].Inverted = true;
    part.RuntimeAdjustable = true;
    // The caption carries a non-ASCII letter and a carriage return; by the time it is read back,
    // the carriage return has become a space.
    part.SetUserName("Zähler\rzwei");
    ValueWriter w(StreamKind::File);
    part.SaveToStream(w);

    TestGate copy;
    ValueReader r(w.Data(), StreamKind::File, 42);
    copy.ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(copy.X, 0);
    EXPECT_EQ(copy.Y, 1300);
    EXPECT_TRUE(copy.Mirrored);
    // The record stores neither the body nor pin positions, so equality here shows that reading
    // lays the part out again from place, counts and mirroring.
    EXPECT_EQ(copy.BodyRect, part.BodyRect);
    EXPECT_EQ(copy.Inputs[2].X, part.Inputs[2].X);
    EXPECT_EQ(copy.Inputs[2].Y, part.Inputs[2].Y);
    EXPECT_TRUE(copy.Inputs[1].Inverted);
    EXPECT_TRUE(copy.Outputs[0].Inverted);
    EXPECT_FALSE(copy.Outputs[1].Inverted);
    EXPECT_TRUE(copy.RuntimeAdjustable);
    EXPECT_EQ(copy.UserName, "Zähler zwei");
}

TEST(ModelRecord, OlderFormatVersions) {
    const std::vector<bool> flags{false, true, true};  // input 1, output 0 inverted
    // The versions sit on both sides of a format step: 2 has no pin flags, 39 has them but no
    // runtime flag or name, 40 has both. 255, the largest version a byte can hold, must read like
    // 40.
    const struct {
        int version;
        bool invertedRead, nameRead;
    } cases[] = {{2, false, false}, {39, true, false}, {40, true, true}, {255, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto part = MakeObject<TestGate>();
        part->RuntimeAdjustable = true;  // an older record says false
        part->SetUserName("vorher");     // and gives the default caption
        QByteArray bytes = Record(c.version, 1, 2, 1, false, flags, true, "Gespeichert");
        ValueReader r(bytes, StreamKind::File, static_cast<uint8_t>(c.version));
        part->ReadRecord(r);
        // Each record ends with the last field its version had, so this fails if the reader skips
        // a field, while asking for one too many would run past the end.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(part->X, 320);
        EXPECT_EQ(part->Inputs[0].X, 280);  // laid out at the stored position
        EXPECT_EQ(part->Inputs[1].Inverted, c.invertedRead);
        EXPECT_EQ(part->Outputs[0].Inverted, c.invertedRead);
        EXPECT_EQ(part->RuntimeAdjustable, c.nameRead);
        EXPECT_EQ(part->UserName, c.nameRead ? "Gespeichert" : "Testgatter");
    }
}

TEST(ModelRecord, ImportKeepsTheDefaultCaption) {
    auto part = MakeObject<TestGate>();
    const QByteArray bytes = Record(42, 3, 1, 1, false, {false, false}, true, "Fremd");
    ImportingGuard importing;
    // Data version 3 adds the Extra field behind the common record, here 02 05 for the value 5. If
    // the ignored name were not consumed, Extra would be read from the name's bytes.
    ValueReader r(bytes + Hex("02 05"), StreamKind::Memory, 42);
    part->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());  // the name was read all the same
    EXPECT_EQ(part->UserName, "Testgatter");
    EXPECT_TRUE(part->RuntimeAdjustable);
    EXPECT_EQ(part->Extra, 5);
}

TEST(ModelRecord, OldDataVersionIsWrittenBackInTheCurrentLayout) {
    // Written when the class was at data version 1: no Extra field yet.
    const QByteArray old = Record(42, 1, 1, 1, false, {false, false}, false, "Alt");
    auto part = MakeObject<TestGate>();
    ValueReader r(old, StreamKind::File, 42);
    part->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(part->Extra, TestGate::kExtraDefault);
    EXPECT_EQ(part->DatenVersion, TestGate::kCurrentVersion);

    part->Extra = 11;
    ValueWriter w(StreamKind::File);
    part->SaveToStream(w);
    // The first field is the data version, now 3 instead of the 1 that was read. Extra is written
    // too, so keeping the old number would make the next reader leave it unread.
    EXPECT_EQ(w.Data().left(2), Hex("02 03"));

    auto again = MakeObject<TestGate>();
    ValueReader r2(w.Data(), StreamKind::File, 42);
    again->ReadRecord(r2);
    EXPECT_TRUE(r2.AtEnd());
    EXPECT_EQ(again->Extra, 11);
    EXPECT_EQ(again->UserName, "Alt");

    // A record that breaks off leaves the class's number too.
    auto broken = MakeObject<TestGate>();
    // The record ends in the caption "Alt", so cutting two bytes leaves a length of 3 with one
    // letter behind it. The error therefore comes after the stored data version 1 has been read.
    ValueReader r3(old.left(old.size() - 2), StreamKind::File, 42);
    EXPECT_THROW(broken->ReadRecord(r3), StreamError);
    EXPECT_EQ(broken->DatenVersion, TestGate::kCurrentVersion);
}

TEST(ModelRecord, DamagedPinCountsAreReadErrors) {
    // Counts from 0 to 1024 on each side.
    const auto plain = [] { return std::unique_ptr<TIOBauteil>(new TestGate); };
    // FixedGate accepts exactly two inputs and one output, so the cases below miss by one in
    // either direction.
    const auto fixed = [] { return std::unique_ptr<TIOBauteil>(new FixedGate); };
    const auto bare = [] { return std::unique_ptr<TIOBauteil>(new TIOBauteil); };
    const std::vector<bool> none;
    const struct {
        const char* label;
        std::function<std::unique_ptr<TIOBauteil>()> make;
        int version;
        QByteArray bytes;
        // Text the error message must contain, so that a record refused for the wrong count does
        // not pass. For example, 1000 inputs lie within the legal range and must be refused
        // because far fewer bytes follow.
        const char* field;
    } cases[] = {
        {"negative inputs", plain, 42, Record(42, 1, -1, 1, false, {false}, false, ""), "input count"},
        {"negative outputs", plain, 42, Record(42, 1, 1, -2, false, {false}, false, ""), "output count"},
        // Version 2 stores nothing per pin, so only the legal range limits the count.
        {"absurd inputs", plain, 2, Record(2, 1, 1025, 0, false, none, false, ""), "input count"},
        {"absurd outputs", plain, 2, Record(2, 1, 0, 2000000000, false, none, false, ""), "output count"},
        {"more inputs than the class has", fixed, 42,
         Record(42, 1, 3, 1, false, {false, false, false, false}, false, ""), "input count"},
        {"fewer outputs than the class has", fixed, 42, Record(42, 1, 2, 0, false, {false, false}, false, ""),
         "output count"},
        {"more inputs than bytes left", plain, 42, Record(42, 1, 1000, 0, false, {false, false}, false, ""),
         "input count"},
        {"more outputs than bytes left", plain, 42,
         Record(42, 1, 2, 900, false, {false, false, false}, false, ""), "output count"},
        {"fewer inputs than the class has", fixed, 42, Record(42, 1, 1, 1, false, {false, false}, false, ""),
         "input count"},
        // A class that declares no counts takes exactly those its constructor made: none here.
        {"inputs on a class without pins", bare, 42, Record(42, 1, 1, 0, false, {false}, false, ""),
         "input count"},
        {"outputs on a class without pins", bare, 42, Record(42, 1, 0, 1, false, {false}, false, ""),
         "output count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<TIOBauteil> part = c.make();
        ValueReader reader(c.bytes, StreamKind::File, static_cast<uint8_t>(c.version));
        // Caught by hand rather than with EXPECT_THROW because the message is examined, and so
        // that the pin checks below still run after a failure.
        try {
            part->ReadRecord(reader);
            ADD_FAILURE() << "read without error";
        } catch (const StreamError& e) {
            EXPECT_TRUE(e.message().contains(c.field)) << e.message().toStdString();
        }
        // No pin was made for a count that was refused.
        EXPECT_LE(part->Inputs.size(), 2u);
        // Upper bounds rather than exact counts, because the classes start with different pins:
        // the bare component has none.
        EXPECT_LE(part->Outputs.size(), 1u);
    }
}

TEST(ModelRecord, CoordinatesFarOffTheSheetAreReadErrors) {
    // Far beyond any sheet, laying the pins out would overflow.
    auto withPlace = [](int32_t x, int32_t y) {
        QByteArray bytes = Record(42, 1, 2, 1, false, {false, false, false}, false, "");
        // The new coordinates may take a different number of bytes than 320 and 340, so they are
        // encoded separately and spliced in, not written over the old ones.
        ValueWriter place(StreamKind::Memory);
        place.WriteInteger(x);
        place.WriteInteger(y);
        // The record's own place is the two Integers after the data version: 03 40 01 03 54 01.
        return bytes.left(1 + 1) + place.Data() + bytes.mid(2 + 6);
    };
    // -20000 for x and 40000 for y are still accepted, while one step further, -20001 and 40001,
    // is refused.
    const struct {
        int32_t x, y;
        const char* field;  // null: read
    } cases[] = {
        {0, 0, nullptr},
        {-20000, 40000, nullptr},
        {INT32_MAX, 340, "x coordinate"},
        {-20001, 340, "x coordinate"},
        {320, 40001, "y coordinate"},
        {320, INT32_MIN, "y coordinate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The record's two inputs and one output suit this class, so the coordinates are the one
        // thing left to refuse.
        FixedGate part;
        ValueReader reader(withPlace(c.x, c.y), StreamKind::File, 42);
        if (!c.field) {
            part.ReadRecord(reader);
            // Also confirms that the splice left the fields after the coordinates aligned.
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(part.X, c.x);
            EXPECT_EQ(part.Y, c.y);
            continue;
        }
        try {
            part.ReadRecord(reader);
            ADD_FAILURE() << "read without error";
        } catch (const StreamError& e) {
            EXPECT_TRUE(e.message().contains(c.field)) << e.message().toStdString();
        }
    }
}
