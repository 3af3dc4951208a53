// The MIDI interfaces and ports against a backend of our own: the bytes each kind sends and when,
// the receive queue with its strobe, the filters, devices shared through the administrator, the
// thru connection, the record, the settings keys, the page, random bytes from the input thread,
// and the system's sequencer where there is none.
#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/HardwareDialog.h"
#include "hardware/links/MidiInterfaces.h"
#include "hardware/links/MidiPorts.h"
#include "hardware/links/MidiTestTools.h"
#include "platform/IniFile.h"

namespace {

using Bytes = FakeMidiBackend::Bytes;

// Searches the component's inputs alone, so a pin that the current type or filter setting has made
// an output counts as missing. A miss marks the test as failed without ending it, and the caller
// goes on with -1.
int MidiInputIndex(const TIOInterface& in, const char* id) {
    for (int i = 0; i < in.componentInputCount; ++i)
        if (in.getInputPinId(i) == QLatin1String(id)) return i;
    ADD_FAILURE() << "no input " << id;
    return -1;
}

// Finds the output by its id, because its position moves with the message type and the filters: a
// filtered pin leaves the outputs and the ones behind it move up.
Extended MidiOutput(TIOInterface& in, const char* id) {
    const int outputs = in.componentOutputCount();
    for (int k = 0; k < outputs; ++k)
        if (in.getOutputPinId(k) == QLatin1String(id)) return in.getOutputValue(k);
    ADD_FAILURE() << "no output " << id;
    return -1;
}

// One step as the hardware component runs it: the inputs named, then the interface's step.
void MidiStep(TIOInterface& in, const std::vector<std::pair<const char*, Extended>>& inputs = {}) {
    // Inputs not named here keep their last value, so a test can step with an empty list to check
    // that nothing happens while nothing changes.
    for (const auto& [id, value] : inputs) in.setValue(MidiInputIndex(in, id), value);
    in.MachEsJetzt();
}

// A send interface of message type `type` on device list index `device`, started.
std::unique_ptr<TMIDIInterface> StartedSender(int type, int device = 1) {
    // `device` counts as the device list does: 0 is "Kein" and 1 is the first real device, which
    // the backend knows as index 0. That is why tests start device 1 and then look at `sent[0]`.
    auto in = std::make_unique<TMIDIInterface>();
    in->setMessageType(type);
    in->address = uint16_t(device);
    in->SimStart();
    return in;
}

// A receive interface with its filters as a configuration leaves them, started.
std::unique_ptr<TMIDIReceiveInterface> StartedReceiver(int type, bool channelFilter = false,
                                                       bool numberFilter = false, int device = 1) {
    // The order matters: the type selects the port, the filters belong to that port, and the pin
    // list is rebuilt from them because a filter turns its pin from an output into an input. All
    // of it is in place before the start.
    auto in = std::make_unique<TMIDIReceiveInterface>();
    in->setMessageType(type);
    in->port()->setChannelFilter(channelFilter);
    in->port()->setNumberFilter(numberFilter);
    in->rebuildPinList();
    in->address = uint16_t(device);
    in->SimStart();
    return in;
}

// Messages as upper-case hex bytes, separated by " | ". No messages give an empty string, which is
// how the tables below write "nothing sent".
QString Show(const std::vector<Bytes>& messages) {
    QStringList out;
    for (const Bytes& m : messages) out << QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size())).toHex(' ').toUpper();
    return out.join(QStringLiteral(" | "));
}

// The type and value cells of the hardware connections of a sheet holding one thru interface
// with input `input` and output `output`; `check` sees the dialog too.
QStringList ThruConnectionRows(int input, int output, const std::function<void(THardware_Dlg&)>& check = {}) {
    TPlatine top;
    auto thru = std::make_unique<TMIDIThruInterface>();
    thru->address = uint16_t(input);
    thru->thruOutput = output;
    AddHardware(top, std::move(thru), QPoint(200, 200));
    QStringList shown;
    // The rows are read while the dialog is up, since the grid belongs to it; it is then left with
    // Cancel.
    RunHardwareConnections(top, [&](THardware_Dlg& dlg) {
        if (check) check(dlg);
        for (int i = 0; i < dlg.NewGrid->topLevelItemCount(); ++i)
            shown << dlg.NewGrid->topLevelItem(i)->text(2) + QLatin1Char('=') + dlg.NewGrid->topLevelItem(i)->text(3);
        return mrCancel;
    });
    top.Clear();
    return shown;
}

}  // namespace

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The 14-bit form carries seven bits
// in each byte, the low ones in the low byte: 127.6 rounds to 128, which is 1 * 128 + 0 and so
// 0x0100; 8192 is 64 * 128 and so 0x4000. Beyond 16383 the result stays at 0x7F7F.
TEST(MidiConversions, RoundHalfToEvenIntoTheirRangesAndUndefinedGivesZero) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const struct {
        Extended in;
        int four, seven, fourteen;
    } cases[] = {
        {3.5L, 4, 4, 0x0004},     {2.5L, 2, 2, 0x0002},      {-5.0L, 0, 0, 0},       {nan, 0, 0, 0},
        {20.0L, 15, 20, 0x0014},  {127.6L, 15, 127, 0x0100}, {64.5L, 15, 64, 0x0040}, {8192.0L, 15, 127, 0x4000},
        {16383.6L, 15, 127, 0x7F7F}, {1e30L, 15, 127, 0x7F7F}, {inf, 15, 127, 0x7F7F}, {-inf, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.in));
        EXPECT_EQ(clampMidi4(c.in), c.four);
        EXPECT_EQ(clampMidi7(c.in), c.seven);
        EXPECT_EQ(midi14Bits(c.in), c.fourteen);
    }
    // Each part is cut to its low eight bits and the status goes lowest: 0x1E3 leaves E3, 0x140
    // leaves 40, and 7F comes on top, giving 0x7F40E3.
    EXPECT_EQ(packShortMessage(0x1E3, 0x140, 0x7F), 0x7F40E3u);
}

// The rows build on each other, because the port compares each step with the one before. The
// status byte carries the channel in its low half: channel 3 gives 93 for on and 83 for off; note
// 60 is 3C and velocity 100 is 64.
TEST(MidiSend, NotePortSendsOnItsLevelAndAgainOnAFallingClock) {
    FakeMidiBackend midi;
    auto in = StartedSender(0);
    const struct {
        Extended on, clock;
        const char* sent;
    } steps[] = {
        {0, 5, ""},               // low from the start: nothing to say
        {5, 5, "93 3C 64"},       // "ON" rises
        {5, 5, ""},               // held
        {5, 0, "93 3C 64"},       // the clock falls: again, as it is
        {5, 0, ""},               // the clock stays low
        {5, 5, ""},               // rising clock
        {0, 5, "83 3C 64"},       // "ON" falls: off with the velocity as it is
    };
    int row = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(row++);
        // All five pins are set in each row, so that between two rows only "ON" or the clock
        // differs and the message can be put down to that one edge.
        MidiStep(*in, {{"ON", s.on}, {"CHN", 3}, {"NOTE", 60}, {"VEL", 100}, {"|CLK", s.clock}});
        EXPECT_EQ(Show(midi.TakeSent(0)), QLatin1String(s.sent));
    }
    in->SimStop();
    // This sender is the device's only user, so its stop closes the output.
    EXPECT_EQ(midi.outputCloses[0], 1);
}

// Three steps for each kind: new values with the clock high, the same again, then a falling clock.
// Channel messages go out in the first and the third, system messages in the third alone, even
// where they have a value pin such as "SONG". Position 300 is 2 * 128 + 44, sent low part first as
// 2C 02.
TEST(MidiSend, EachKindSendsItsMessageOnChangeAndSystemMessagesOnlyOnTheClock) {
    FakeMidiBackend midi;
    const struct {
        int type;
        std::vector<std::pair<const char*, Extended>> values;
        const char* onChange;
        const char* onClock;
    } cases[] = {
        {1, {{"CHN", 1}, {"NOTE", 60}, {"PAT", 70}}, "A1 3C 46", "A1 3C 46"},
        {2, {{"CHN", 2}, {"CTL", 7}, {"VAL", 100}}, "B2 07 64", "B2 07 64"},
        {3, {{"CHN", 3}, {"PRG", 5}}, "C3 05", "C3 05"},
        {4, {{"CHN", 4}, {"CAT", 33}}, "D4 21", "D4 21"},
        {5, {{"CHN", 0}, {"PTCH", 8192}}, "E0 00 40", "E0 00 40"},
        {5, {{"CHN", 0}, {"PTCH", 16383.6L}}, "E0 7F 7F", "E0 7F 7F"},
        {6, {}, "", "F6"},
        {7, {}, "", "F8"},
        {8, {}, "", "FA"},
        {12, {}, "", "FF"},
        {13, {{"SONG", 5}}, "", "F3 05"},
        {14, {{"POS", 300}}, "", "F2 2C 02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onClock);
        auto in = StartedSender(c.type);
        if (c.type == 6) {
            EXPECT_EQ(in->port()->name, QStringLiteral("Send Tune Request"));
        }
        // All values are set before the one step that follows, so a kind with several pins sends a
        // single message and not one for each pin.
        for (const auto& [id, value] : c.values) in->setValue(MidiInputIndex(*in, id), value);
        MidiStep(*in, {{"|CLK", 5}});
        EXPECT_EQ(Show(midi.TakeSent(0)), QLatin1String(c.onChange));
        // Nothing is set here, so the clock is still high and the values are as sent: neither a
        // change nor an edge.
        MidiStep(*in);
        EXPECT_EQ(Show(midi.TakeSent(0)), QString());
        MidiStep(*in, {{"|CLK", 0}});
        EXPECT_EQ(Show(midi.TakeSent(0)), QLatin1String(c.onClock));
        in->SimStop();
    }
    // A value that rounds to the one sent last is no change; -5 after 8192 sends 0.
    auto pitch = StartedSender(5);
    // The clock is held high so that only changes can send. 8192.4 rounds to 8192 and -7 is
    // limited to 0 just as -5 was, so four steps give two messages.
    for (Extended v : {8192.0L, 8192.4L, -5.0L, -7.0L}) MidiStep(*pitch, {{"PTCH", v}, {"|CLK", 5}});
    EXPECT_EQ(Show(midi.TakeSent(0)), QStringLiteral("E0 00 40 | E0 00 00"));
    pitch->SimStop();
}

TEST(MidiSend, WithKeinNothingIsOpenedOrSentAndNothingFails) {
    FakeMidiBackend midi;
    auto in = StartedSender(0, 0);
    // "ON" rises here and falls in the next step, both of which would send on a real device; with
    // list index 0 the backend is not even asked to open one.
    MidiStep(*in, {{"ON", 5}, {"|CLK", 0}});
    MidiStep(*in, {{"ON", 0}});
    in->SimStop();
    EXPECT_EQ(midi.outputOpens.size(), 0u);
    EXPECT_TRUE(midi.sent.empty());
    EXPECT_EQ(MidiAdministrator().OutputClients(), 0u);
}

// A message is applied in the step in which the strobe falls. The strobe then stays low for six
// steps and high for six, which gives a reader of the pins a clean edge for each message and sets
// the pace of twelve steps. The first one comes in step 7, the others in 19 and 31.
TEST(MidiReceive, MessagesQueuedBetweenStepsComeTwelveStepsApartEachWithItsStrobe) {
    FakeMidiBackend midi;
    auto in = StartedReceiver(0);
    // This is step 1, taken with an empty queue; the loop therefore counts from 2 and its strobe
    // string starts with five H instead of six.
    MidiStep(*in);
    midi.Play(0, {0x90, 60, 100});
    midi.Play(0, {0x91, 61, 101});
    midi.Play(0, {0x82, 62, 102});
    QString strobe;
    std::vector<int> appliedAt;
    Extended note = MidiOutput(*in, "NOTE");
    for (int step = 2; step <= 40; ++step) {
        MidiStep(*in);
        strobe += MidiOutput(*in, "|CLK") > 2.5L ? QLatin1Char('H') : QLatin1Char('L');
        // Works because the three messages carry different notes; two equal notes in a row would
        // not show up as a change.
        if (MidiOutput(*in, "NOTE") != note) {
            note = MidiOutput(*in, "NOTE");
            appliedAt.push_back(step);
        }
    }
    EXPECT_EQ(appliedAt, (std::vector<int>{7, 19, 31}));
    // Steps 2 to 40, one letter each. The last high phase starts at step 37 and runs on, as the
    // queue is empty by then.
    EXPECT_EQ(strobe, QStringLiteral("HHHHH" "LLLLLL" "HHHHHH" "LLLLLL" "HHHHHH" "LLLLLL" "HHHH"));
    EXPECT_EQ(MidiOutput(*in, "CHN"), 2);
    EXPECT_EQ(MidiOutput(*in, "VEL"), 102);
    EXPECT_EQ(in->port()->queued(), 0u);
    in->SimStop();
}

// A note-on with velocity 0 shows as off, just like a note-off. "ON" is a logic level, 0 or 5,
// while the other pins carry plain numbers. Two-byte values are put together low part first: 2C 02
// gives 44 + 2 * 128 = 300, and 7F 7F gives 16383.
TEST(MidiReceive, EachKindShowsItsMessageOnItsPins) {
    FakeMidiBackend midi;
    const struct {
        int type;
        Bytes message;
        std::vector<std::pair<const char*, Extended>> shown;
    } cases[] = {
        {0, {0x80, 60, 64}, {{"ON", 0}, {"NOTE", 60}, {"VEL", 64}}},
        {0, {0x90, 60, 0}, {{"ON", 0}, {"VEL", 0}}},
        {0, {0x95, 60, 100}, {{"ON", 5}, {"CHN", 5}, {"NOTE", 60}, {"VEL", 100}}},
        {1, {0xA3, 40, 90}, {{"CHN", 3}, {"NOTE", 40}, {"PAT", 90}}},
        {2, {0xB1, 7, 99}, {{"CHN", 1}, {"CTL", 7}, {"VAL", 99}}},
        {3, {0xC9, 12}, {{"CHN", 9}, {"PRG", 12}}},
        {4, {0xD2, 77}, {{"CHN", 2}, {"CAT", 77}}},
        {5, {0xE4, 0x7F, 0x7F}, {{"CHN", 4}, {"PTCH", 16383}}},
        {13, {0xF3, 9}, {{"SONG", 9}}},
        {14, {0xF2, 0x2C, 0x02}, {{"POS", 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto in = StartedReceiver(c.type);
        midi.Play(0, c.message);
        // Seven steps are the least that will do: a message waiting at the start is applied in the
        // seventh.
        for (int i = 0; i < 7; ++i) MidiStep(*in);
        for (const auto& [id, value] : c.shown) EXPECT_EQ(MidiOutput(*in, id), value) << id;
        in->SimStop();
    }
}

// The decision falls on reception, not when a message is applied: `queued()` is read straight
// after `Play` with no step between. A wanted value is rounded as in sending, so 15.4 lets channel
// 15 through. Type 8 takes FA alone and refuses its neighbours FB and F8.
TEST(MidiReceive, FiltersAndKindsDecideWhatIsQueued) {
    FakeMidiBackend midi;
    const struct {
        int type;
        bool channel, number;
        std::vector<std::pair<const char*, Extended>> wanted;
        Bytes message;
        bool taken;
    } cases[] = {
        {2, true, false, {{"CHN", 2}}, {0xB2, 7, 1}, true},
        {2, true, false, {{"CHN", 2}}, {0xB3, 7, 1}, false},
        {2, true, true, {{"CHN", 2}, {"CTL", 7}}, {0xB2, 8, 1}, false},
        {3, false, true, {{"PRG", 100}}, {0xC0, 100}, true},
        {3, false, true, {{"PRG", 100}}, {0xC0, 101}, false},
        {0, true, false, {{"CHN", 15.4L}}, {0x9F, 1, 1}, true},
        {0, false, false, {}, {0xA0, 1, 1}, false},
        {4, false, false, {}, {0xD7, 1}, true},
        {8, false, false, {}, {0xFA}, true},
        {8, false, false, {}, {0xFB}, false},
        {8, false, false, {}, {0xF8}, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        auto in = StartedReceiver(c.type, c.channel, c.number);
        // The wanted values have to be at the port before the message arrives, since the filter
        // compares against them at that moment.
        MidiStep(*in, c.wanted);
        midi.Play(0, c.message);
        EXPECT_EQ(in->port()->queued(), c.taken ? 1u : 0u);
        in->SimStop();
    }
    // A filtered pin is an input the message leaves alone.
    auto in = StartedReceiver(2, true);
    MidiStep(*in, {{"CHN", 2}});
    midi.Play(0, {0xB2, 7, 50});
    for (int i = 0; i < 7; ++i) MidiStep(*in, {{"CHN", 2}});
    EXPECT_EQ(MidiOutput(*in, "VAL"), 50);
    // Only the channel filter is on, so "CHN" is the one input, while "CTL" and "VAL" remain
    // outputs.
    EXPECT_EQ(in->componentInputCount, 1);
    in->SimStop();
}

// Users are counted for each device. Two receivers on device 1 cause a single open, yet each gets
// its own copy of a message in its own queue; the receiver on device 2 sees none of them.
TEST(MidiAdministrator, ADeviceIsOpenedForItsFirstUserAndClosedWithItsLast) {
    FakeMidiBackend midi;
    auto a = StartedReceiver(0);
    auto b = StartedReceiver(0);
    auto other = StartedReceiver(0, false, false, 2);
    EXPECT_EQ(midi.inputOpens[0], 1);
    EXPECT_EQ(midi.inputOpens[1], 1);
    midi.Play(0, {0x90, 60, 100});
    midi.Play(1, {0x90, 61, 100});
    EXPECT_EQ(a->port()->queued(), 1u);
    EXPECT_EQ(b->port()->queued(), 1u);
    EXPECT_EQ(other->port()->queued(), 1u);
    a->SimStop();
    // `b` still uses the device, so stopping `a` must leave it open; the next message reaches `b`
    // as its second.
    EXPECT_EQ(midi.inputCloses[0], 0);
    midi.Play(0, {0x90, 62, 100});
    EXPECT_EQ(b->port()->queued(), 2u);
    b->SimStop();
    other->SimStop();
    EXPECT_EQ(midi.inputCloses[0], 1);
    EXPECT_EQ(midi.inputCloses[1], 1);
    EXPECT_EQ(MidiAdministrator().InputClients(), 0u);
    // Two senders share an output the same way.
    auto s1 = StartedSender(0), s2 = StartedSender(0);
    EXPECT_EQ(midi.outputOpens[0], 1);
    s1->SimStop();
    s2->SimStop();
    EXPECT_EQ(midi.outputCloses[0], 1);
    EXPECT_EQ(midi.OpenDevices(), 0);
}

// No step is run anywhere in this test: forwarding happens on reception, not in `MachEsJetzt`.
// List indexes 1 and 2 are the backend's devices 0 and 1, hence `Play(0, ...)` and `TakeSent(1)`.
TEST(MidiThru, EverythingTheInputReceivesGoesToTheOutputWhileRunningAndTheInterfaceHasNoPins) {
    FakeMidiBackend midi;
    TMIDIThruInterface thru;
    EXPECT_EQ(thru.getPinCount(), 0);
    EXPECT_EQ(thru.componentInputCount, 0);
    EXPECT_EQ(thru.componentOutputCount(), 0);
    thru.address = 1;
    thru.thruOutput = 2;
    thru.SimStart();
    midi.Play(0, {0x90, 60, 100});
    midi.Play(0, {0xF8});
    EXPECT_EQ(Show(midi.TakeSent(1)), QStringLiteral("90 3C 64 | F8"));
    thru.SimStop();
    // After the stop the connection is gone, so the same note leads nowhere.
    midi.Play(0, {0x90, 60, 100});
    EXPECT_TRUE(midi.TakeSent(1).empty());
    EXPECT_EQ(midi.OpenDevices(), 0);
    // An input without an output connects nothing and fails nothing.
    thru.thruOutput = 0;
    thru.SimStart();
    midi.Play(0, {0x90, 60, 100});
    thru.SimStop();
    EXPECT_EQ(midi.OpenDevices(), 0);
}

TEST(MidiRecord, TheTailIsTypeThruOutputAndTheFiltersAndReadsBackIntoTheSamePort) {
    FakeMidiBackend midi;
    TMIDIReceiveInterface stored;
    stored.setMessageType(2);
    stored.port()->setChannelFilter(true);
    stored.port()->setNumberFilter(true);
    stored.rebuildPinList();
    // A range edited in the pin editor belongs to the record of this port, not to a note port.
    stored.port()->pins[2]->maxValue = 99.0L;
    stored.rebuildPinList();
    const QByteArray bytes = Record(stored);
    // The tail has six bytes: two for the type, two for the thru output and one for each filter.
    // The damage test below counts back from the end by the same layout.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0202" "0200" "09" "09")));

    TMIDIReceiveInterface back;
    // `back` starts as a note receiver. Reading has to switch it to the recorded type's port
    // first, or the pins in the record would not fit, and the filters must then turn "CHN" and
    // "CTL" into inputs again.
    Read(back, bytes);
    EXPECT_EQ(back.messageType, 2);
    ASSERT_STREQ(back.port()->ClassName(), "TMidiReceiveControlChangePort");
    EXPECT_EQ(back.componentInputCount, 2);
    EXPECT_EQ(back.getInputPinId(0), QStringLiteral("CHN"));
    EXPECT_EQ(back.getInputPinId(1), QStringLiteral("CTL"));
    EXPECT_EQ(back.port()->pins[2]->maxValue, 99.0L);
    // Writing the restored interface gives the same bytes, which also covers fields not compared
    // one by one above.
    EXPECT_EQ(Record(back), bytes);

    // The thru interface has no port: no filters follow.
    TMIDIThruInterface thru;
    thru.thruOutput = 3;
    EXPECT_TRUE(Record(thru).endsWith(QByteArray::fromHex("0200" "0203")));
    TMIDIThruInterface thruBack;
    Read(thruBack, Record(thru));
    EXPECT_EQ(thruBack.thruOutput, 3);
}

TEST(MidiRecord, DamagedRecordsAreRefused) {
    TMIDIReceiveInterface cc;
    cc.setMessageType(2);
    const QByteArray good = Record(cc);
    // Start of the six-byte tail: the type's value is at `tail + 1`, and the thru output takes the
    // two bytes from `tail + 2`.
    const qsizetype tail = good.size() - 6;
    QByteArray badType = good;
    badType[tail + 1] = 15;
    QByteArray otherPort = good;
    otherPort[tail + 1] = 0;  // a note port has five pins, the record four
    QByteArray negativeThru = good;
    negativeThru.replace(tail + 2, 2, QByteArray::fromHex("02FF"));
    for (const QByteArray& bytes : {badType, otherPort, negativeThru}) {
        TMIDIReceiveInterface in;
        ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(in.readFromStream(r), StreamError);
    }
    // Cuts the record at each length from empty to one byte short. There is no length at which the
    // rest is filled in with defaults; a short record throws.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TMIDIReceiveInterface in;
        ValueReader r(good.left(n), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(in.readFromStream(r), StreamError) << n;
    }
}

// A sender stores its device under "MIDIOUT" and a receiver under "MIDIIN". The thru interface
// writes both, with `address` as its input and `thruOutput` as its output.
TEST(MidiSettings, EachInterfaceWritesItsDeviceKeysAndReadsThemBack) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("TEMP.INI")), IniFile::Links::Followed);
    TMIDIInterface send;
    send.address = 2;
    TMIDIReceiveInterface receive;
    receive.address = 1;
    TMIDIThruInterface thru;
    thru.address = 3;
    thru.thruOutput = 4;
    send.saveSettings(ini, QStringLiteral("1.MIDI-1"));
    receive.saveSettings(ini, QStringLiteral("1.MIDI-2"));
    thru.saveSettings(ini, QStringLiteral("1.MIDI-3"));
    const struct {
        const char* section;
        QStringList keys;
    } sections[] = {
        {"1.MIDI-1", {"Name", "MIDIOUT"}}, {"1.MIDI-2", {"Name", "MIDIIN"}}, {"1.MIDI-3", {"Name", "MIDIIN", "MIDIOUT"}}};
    for (const auto& s : sections) EXPECT_EQ(ini.ReadSection(QString::fromLatin1(s.section)), s.keys) << s.section;
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.MIDI-3"), QStringLiteral("MIDIOUT"), {}), QStringLiteral("4"));
    // A negative device index in the file is read as 0, "Kein", and does not disturb the other
    // key: the output is still 4.
    ini.WriteString(QStringLiteral("1.MIDI-3"), QStringLiteral("MIDIIN"), QStringLiteral("-7"));
    TMIDIThruInterface back;
    back.loadSettings(ini, QStringLiteral("1.MIDI-3"));
    EXPECT_EQ(back.address, 0);
    EXPECT_EQ(back.thruOutput, 4);
    TMIDIInterface sendBack;
    sendBack.loadSettings(ini, QStringLiteral("1.MIDI-1"));
    EXPECT_EQ(sendBack.address, 2);
}

TEST(MidiPage, TheMessageTypeRowOfAReceiverShowsTheFiltersOfTheTypeAndOkTakesThem) {
    HardwareLanguage german(0);
    FakeMidiBackend midi;
    ScriptedDialog dialog;
    TMIDIReceiveInterface in;
    QStringList devices;
    const int result = Configure(in, dialog, [&](PropertyPage& page) {
        devices = page.Get<TComboProp>(QStringLiteral("Eingang")).Items;
        auto& type = page.Get<TComboProp>(QStringLiteral("MSG"));
        TProp& filter = *page.Find(QStringLiteral("Filter"));
        TProp& channel = *page.Find(QStringLiteral("Channel"));
        TProp& number = *page.Find(QStringLiteral("Note"));
        const struct {
            int type;
            bool channel, number;
            const char* numberLabel;
        } rows[] = {{4, true, false, ""}, {8, false, false, ""}, {2, true, true, "Control"}, {3, true, true, "Program"}};
        // The type row of a receiver acts at once, so the rows for the filters can follow it while
        // the page is open. Type 4 has no number to filter, type 8 not even a channel. The last
        // entry leaves type 3 chosen, which is what OK then takes.
        for (const auto& r : rows) {
            type.SetItemIndex(r.type);
            EXPECT_EQ(in.messageType, r.type) << "the port changes at once";
            EXPECT_EQ(filter.Visible(), r.channel);
            EXPECT_EQ(channel.Visible(), r.channel);
            EXPECT_EQ(number.Visible(), r.number);
            if (r.number) {
                EXPECT_EQ(number.NameLabel, QLatin1String(r.numberLabel));
            }
        }
        // "Kein" is item 0, so as long as the stored device is in the list the item index is the
        // device index: item 2 becomes address 2.
        page.Get<TComboProp>(QStringLiteral("Eingang")).SetItemIndex(2);
        page.Get<TCheckProp>(QStringLiteral("Channel")).SetChecked(true);
    }, mrOk);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(devices, (QStringList{"Kein", "Keys A", "Keys B"}));
    EXPECT_EQ(in.address, 2);
    EXPECT_STREQ(in.port()->ClassName(), "TMidiReceivePrgChangePort");
    EXPECT_TRUE(in.port()->channelFilter());
    EXPECT_FALSE(in.port()->numberFilter());
    EXPECT_EQ(in.componentInputCount, 1);

    // Cancel takes the type back; a stored device the list lacks now stays chosen on OK.
    Configure(in, dialog, [&](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("MSG")).SetItemIndex(0); },
              mrCancel);
    EXPECT_STREQ(in.port()->ClassName(), "TMidiReceivePrgChangePort");
    in.address = 9;
    Configure(in, dialog, [](PropertyPage&) {}, mrOk);
    EXPECT_EQ(in.address, 9);

    // A sender's type row changes the port on OK only; the thru page has no pin button.
    TMIDIInterface send;
    Configure(send, dialog, [&](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("MSG")).SetItemIndex(5);
        // Still the old type while the page is open, unlike the receiver above.
        EXPECT_EQ(send.messageType, 0);
        EXPECT_EQ(page.Find(QStringLiteral("Filter")), nullptr);
    }, mrOk);
    EXPECT_STREQ(send.port()->ClassName(), "TMidiSendPitchwheelPort");
    TMIDIThruInterface thru;
    Configure(thru, dialog, [&](PropertyPage& page) {
        EXPECT_FALSE(page.PinButton);
        page.Get<TComboProp>(QStringLiteral("Thru to")).SetItemIndex(1);
    }, mrOk);
    EXPECT_EQ(thru.thruOutput, 1);
}

TEST(MidiPage, TheHardwareConnectionsShowTheDevicesByTheirNamesCutTo32Characters) {
    HardwareLanguage german(0);
    FakeMidiBackend midi;
    midi.outputs = {"Synth A", "A synthesizer with a very long product name"};
    const QStringList shown = ThruConnectionRows(1, 2, [](THardware_Dlg& dlg) {
        // Entry 0 is "Kein", so the long name of the second output is at 2. Its first 32
        // characters end with the "p" of "product".
        EXPECT_EQ(dlg.MidiOutDevices.value(2), QStringLiteral("A synthesizer with a very long p"));
    });
    EXPECT_EQ(shown, (QStringList{"MIDI IN=Keys A", "MIDI OUT=A synthesizer with a very long p"}));
}

TEST(MidiPage, WithoutAMidiSystemTheRowsSaySoAndAStoredDeviceThatIsMissingIsNamed) {
    FakeMidiBackend midi;
    midi.systemPresent = false;
    const char* noSystem[] = {"Kein (kein MIDI-System)", "None (no MIDI system)", "Aucun (pas de système MIDI)"};
    const char* missing[] = {"Gerät 2 (nicht vorhanden)", "Device 2 (not present)", "Appareil 2 (absent)"};
    ScriptedDialog dialog;
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        HardwareLanguage texts(language);
        // The lists hold translated texts, so they are built after the language and the missing
        // system have been set.
        BuildMidiDeviceLists();
        EXPECT_EQ(MidiInDevices(), QStringList{QString::fromUtf8(noSystem[language])});
        EXPECT_EQ(MidiOutDevices(), QStringList{QString::fromUtf8(noSystem[language])});
        // A receiver that chose the second input: named, and still chosen after OK.
        TMIDIReceiveInterface in;
        in.address = 2;
        QStringList items;
        int shown = -1;
        Configure(in, dialog, [&](PropertyPage& page) {
            const auto& row = page.Get<TComboProp>(Translate(QStringLiteral("Eingang")));
            items = row.Items;
            shown = row.ItemIndex;
        }, mrOk);
        // Here item index and device index part ways: the stored device 2 is appended as item 1.
        // OK must turn the item back into address 2 and not store 1.
        EXPECT_EQ(items, (QStringList{QString::fromUtf8(noSystem[language]), QString::fromUtf8(missing[language])}));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(in.address, 2);
    }

    HardwareLanguage german(0);
    midi.systemPresent = true;
    // With the system but without the stored device: the list, then the missing one.
    TMIDIInterface send;
    send.address = 3;
    Configure(send, dialog, [&](PropertyPage& page) {
        const auto& row = page.Get<TComboProp>(QStringLiteral("Ausgang"));
        EXPECT_EQ(row.Items, (QStringList{"Kein", "Synth A", "Synth B", "Gerät 3 (nicht vorhanden)"}));
        EXPECT_EQ(row.ItemIndex, 3);
    }, mrOk);
    EXPECT_EQ(send.address, 3);
    // The same page again, now with a choice made: picking a listed device replaces the missing
    // one.
    Configure(send, dialog, [&](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("Ausgang")).SetItemIndex(1); },
              mrOk);
    EXPECT_EQ(send.address, 1) << "another device picked";
    TMIDIThruInterface thru;
    thru.address = 1;
    thru.thruOutput = 5;
    Configure(thru, dialog, [&](PropertyPage& page) {
        // Two outputs make items 0 to 2, so the missing device 5 is item 3; OK keeps 5.
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Thru to")).Items.value(3), QStringLiteral("Gerät 5 (nicht vorhanden)"));
    }, mrOk);
    EXPECT_EQ(thru.thruOutput, 5);
    EXPECT_EQ(thru.address, 1);

    // The hardware connections name it too.
    midi.systemPresent = false;
    EXPECT_EQ(ThruConnectionRows(1, 2),
              (QStringList{"MIDI IN=Gerät 1 (nicht vorhanden)", "MIDI OUT=Gerät 2 (nicht vorhanden)"}));
}

TEST(MidiHostile, SeededRandomBytesFromTheInputThreadQueueOnlyWhatThePortsTake) {
    FakeMidiBackend midi;
    auto note = StartedReceiver(0);
    auto cc = StartedReceiver(2, true);
    MidiStep(*cc, {{"CHN", 5}});
    auto start = StartedReceiver(8);
    TMIDIThruInterface thru;
    thru.address = 1;
    thru.thruOutput = 1;
    thru.SimStart();

    // A fixed seed gives the same messages in each run, so a failure can be repeated.
    std::mt19937 random(6401);
    std::vector<Bytes> messages;
    size_t notes = 0, ccs = 0, starts = 0, forwarded = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes m(random() % 6);
        for (uint8_t& b : m) b = uint8_t(random());
        if (!m.empty()) ++forwarded;
        // Ports take one to three bytes, judged by the status byte, so a note status without its
        // data bytes counts too. The thru connection passes on longer ones as well, and only empty
        // messages are left out of `forwarded`. B5 is the control change on channel 5 that `cc`
        // filters for.
        if (!m.empty() && m.size() <= 3) {
            const uint8_t s = m[0];
            notes += (s & 0xF0) == 0x80 || (s & 0xF0) == 0x90;
            ccs += s == 0xB5;
            starts += s == 0xFA;
        }
        messages.push_back(std::move(m));
    }
    // The input's thread delivers while the circuit steps.
    std::thread input([&] {
        for (const Bytes& m : messages) midi.Play(0, m);
    });
    for (int i = 0; i < 2000; ++i) {
        MidiStep(*note);
        MidiStep(*cc, {{"CHN", 5}});
        MidiStep(*start);
    }
    // Joined before counting: from here on no message can arrive, and the queues change only
    // through steps.
    input.join();
    // Every twelfth step applies one message, whatever the thread did meanwhile.
    const auto waiting = [](TMIDIInterface& in) { return int64_t(in.port()->queued()); };
    const int64_t before = waiting(*note);
    // The next check needs four waiting messages. Half of the 20,000 have a usable length and one
    // status in eight is a note, so about 1250 are to be expected.
    ASSERT_GE(before, 4);
    for (int i = 0; i < 12 * 4; ++i) MidiStep(*note);
    EXPECT_EQ(before - waiting(*note), 4);
    // What waits is what was taken less at most one per twelve steps.
    const int64_t applicable = (2000 + 12 * 4) / 12 + 1;
    EXPECT_LE(waiting(*note), int64_t(notes));
    EXPECT_GE(waiting(*note), int64_t(notes) - applicable);
    EXPECT_LE(waiting(*cc), int64_t(ccs));
    EXPECT_GE(waiting(*cc), int64_t(ccs) - applicable);
    EXPECT_LE(waiting(*start), int64_t(starts));
    EXPECT_GE(waiting(*start), int64_t(starts) - applicable);
    // Output 1 of the thru connection is device 0 here, and each message that was not empty
    // arrived there once, whatever its length.
    EXPECT_EQ(midi.TakeSent(0).size(), forwarded);
    for (auto* in : std::initializer_list<TMIDIInterface*>{note.get(), cc.get(), start.get(), &thru}) in->SimStop();
    EXPECT_EQ(midi.OpenDevices(), 0);
}

TEST(MidiSystem, WithoutASequencerTheListsSaySoAndNothingFails) {
    // Uses the system's own backend instead of the fake one; where a sequencer exists the lists
    // depend on the machine, so the test is skipped.
    if (QFile::exists(QStringLiteral("/dev/snd/seq"))) GTEST_SKIP() << "this machine has a sequencer";
    HardwareLanguage english(1);
    EXPECT_FALSE(MidiBackend().SystemPresent());
    BuildMidiDeviceLists();
    EXPECT_EQ(MidiInDevices(), QStringList{"None (no MIDI system)"});
    EXPECT_EQ(MidiOutDevices(), QStringList{"None (no MIDI system)"});
    EXPECT_EQ(MidiBackend().OpenInput(0, {}), kNoMidiHandle);
    EXPECT_EQ(MidiBackend().OpenOutput(0), kNoMidiHandle);
    // Without a `FakeMidiBackend` the test creates the administrator itself, before the first
    // start, and frees it after both interfaces have stopped.
    CreateMidiAdministrator();
    auto in = StartedReceiver(0);
    auto out = StartedSender(0);
    // Device 1 could not be opened, yet a rising "ON" must pass without an error.
    MidiStep(*out, {{"ON", 5}});
    in->SimStop();
    out->SimStop();
    FreeMidiAdministrator();
}
