// The LabJack UE9 (plain and with timers and counters) and U3 against the stand-in of their
// request library: the start's order of calls, the lines timers and counters take, each step's
// requests, round trip and results, the outputs sent on change, the counter resets on a falling
// edge, the per-pin dialogs, the records and settings, and what happens without the library.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/LabJackU3.h"
#include "hardware/drivers/LabJackUD.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

// Members are built from top to bottom, so the stub folder is in force before `stub` is set up.
// Language 0 is the one whose captions the dialog tests look up, for instance "Polarität" and
// "Richtung".
struct LabJackTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;
    StubLibrary stub{VendorLibraryNamed("LabJackUD.dll"), StubFolder()};

    // Empties the log before starting, so calls left over from an earlier stop or step don't get
    // into the result. What comes back is the start's calls alone, in the order in which they
    // reached the stub.
    QStringList Start(TIOInterface& in) {
        stub.TakeLog();
        in.SimStart();
        return stub.TakeLog();
    }
    // Unlike Start, this doesn't empty the log first: calls logged since the last TakeLog would
    // show up in the result. Run it straight after Start or another Step when the whole list is
    // compared.
    QStringList Step(TIOInterface& in) {
        in.MachEsJetzt();
        return stub.TakeLog();
    }
    // The channels of the step's requests of IO type `ioType`.
    static std::set<int> Channels(const QStringList& step, int ioType) {
        std::set<int> channels;
        // The comma after the type is part of the prefix, so type 30 doesn't also match the
        // buzzer's type 300. From "AddRequest(1,30,9,0,0,0)" the rest is "9,0,0,0)", whose first
        // section gives channel 9.
        const QString prefix = QStringLiteral("AddRequest(1,%1,").arg(ioType);
        for (const QString& line : step)
            if (line.startsWith(prefix))
                channels.insert(line.mid(prefix.size()).section(QLatin1Char(','), 0, 0).toInt());
        // A set drops order and duplicates, so callers learn which channels were requested but not
        // how often or in what sequence. Tests that care about order compare the string lists
        // instead.
        return channels;
    }
};

// Both ends are included: Range(0, 7) holds eight lines. If `from` is greater than `to`, the set
// is empty.
std::set<int> Range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

// The ports of the UE9 with timers, in list order.
enum { kTimerPort, kAin, kDac, kPortF, kPortE, kPortC, kPortM };

}  // namespace

// The whole log is compared, so an extra, missing or moved call fails the test. The settings are
// queued with AddRequest and go out together in one GoOne; the analogue ranges follow one by one
// as eGet calls.
TEST_F(LabJackTest, UE9StartOpensByTheAddressTextAndConfiguresTheBoxInOrder) {
    TLabJack_UE9_Timer_Counter in;
    in.deviceAddress = QStringLiteral("1");
    in.timers = 2;
    in.timerModes[1] = 4;
    in.timerModes[0] = 0;
    in.divisor = 3;
    in.clockBase = 1;
    in.counterEnabled[0] = in.counterEnabled[1] = true;
    // For an analogue pin, userBytes[1] is the polarity and userInts[2] the index in the range
    // list. Both are set directly here, without the pin dialog, which also allows an index the
    // dialog couldn't produce.
    in.ports[kAin]->pins[2]->userBytes[1] = 1;  // bipolar
    in.ports[kAin]->pins[3]->userInts[2] = 3;   // 0.625 V
    in.ports[kAin]->pins[4]->userInts[2] = 9;   // no such range: the first
    QStringList expected = {"OpenLabJack(9,1,\"1\",0,&)",
                            "ePut(1,2017,0,0,0)",
                            "AddRequest(1,2008,0,1,0,0)",
                            "AddRequest(1,2008,1,1,0,0)",
                            "AddRequest(1,2004,0,0,0,0)",
                            "AddRequest(1,2004,1,4,0,0)",
                            "AddRequest(1,1000,1002,3,0,0)",
                            "AddRequest(1,1000,1001,1,0,0)",
                            "AddRequest(1,1000,1000,2,0,0)",
                            "AddRequest(1,2002,1,1,0,0)",
                            "GoOne(1)"};
    // A unipolar range is sent as 103 plus twice its index: index 3 gives 109 on channel 3. Index
    // 9 on channel 4 falls back to index 0, hence 103, and the bipolar channel 2 sends 3.
    for (int n = 0; n < 14; ++n)
        expected << QStringLiteral("eGet(1,2000,%1,%2,0)").arg(n).arg(n == 2 ? 3 : n == 3 ? 109 : 103);
    EXPECT_EQ(Start(in), expected);
    in.SimStop();

    // The address text picks the connection type, the second argument of OpenLabJack: a dotted
    // address opens with 2, a plain number with 1. The text itself is passed on unchanged in both
    // cases, "0" included.
    for (const auto& [address, connection] :
         std::vector<std::pair<QString, int>>{{"192.168.1.5", 2}, {"1", 1}, {"0", 1}}) {
        TLabJack_UE9 plain;
        plain.deviceAddress = address;
        const QStringList start = Start(plain);
        ASSERT_FALSE(start.isEmpty());
        EXPECT_EQ(start.front(), QStringLiteral("OpenLabJack(9,%1,\"%2\",0,&)").arg(connection).arg(address));
        // Without timers: the clock and timer settings as they stand, no counter.
        EXPECT_EQ(CallsOf(start, "AddRequest"),
                  QStringList({"AddRequest(1,1000,1002,1,0,0)", "AddRequest(1,1000,1001,0,0,0)",
                               "AddRequest(1,1000,1000,0,0,0)", "AddRequest(1,2002,1,1,0,0)"}));
        plain.SimStop();
    }
}

TEST_F(LabJackTest, UE9TimersAndCountersTakeTheFirstFioLinesFromTheDigitalRequests) {
    const struct {
        int timers;
        bool counter0, counter1;
        std::set<int> taken;
    } cases[] = {
        {2, true, true, {0, 1, 2, 3}}, {2, false, true, {0, 1, 2}}, {2, true, false, {0, 1, 2}},
        {0, true, false, {0}},         {0, false, false, {}},       {6, true, true, Range(0, 7)},
    };
    for (const auto& c : cases) {
        // The trace packs the case into one number: timers in the hundreds, counter 0 in the tens,
        // counter 1 in the units. The first case, two timers and both counters, reads 211.
        SCOPED_TRACE(c.timers * 100 + c.counter0 * 10 + c.counter1);
        TLabJack_UE9_Timer_Counter in;
        in.timers = c.timers;
        in.counterEnabled[0] = c.counter0;
        in.counterEnabled[1] = c.counter1;
        // A line that would be written if it were free.
        in.ports[kPortF]->pins[3]->direction = 1;
        in.ports[kPortF]->pins[3]->value = 5.0L;
        Start(in);
        std::set<int> marked;
        // userInts[5] is the mark the start leaves on a line taken by a timer or counter. Because
        // the start sets it, it can only be checked after Start has run.
        for (size_t i = 0; i < 8; ++i)
            if (in.ports[kPortF]->pins[i]->userInts[5]) marked.insert(int(i));
        EXPECT_EQ(marked, c.taken);
        // Two steps are run because a free output line of this box is requested in both, although
        // its value hasn't changed. That differs from the DACs, which are sent on change.
        for (int step = 0; step < 2; ++step) {
            const QStringList log = Step(in);
            // Type 30 reads a digital line and type 40 writes one. Their union is every digital
            // channel the step touches, so a taken line would be noticed whichever way it was
            // accessed.
            std::set<int> digital = Channels(log, 30);
            for (int ch : Channels(log, 40)) digital.insert(ch);
            std::set<int> fio;
            // The digital channels run on across the ports: FIO holds 0 to 7 and EIO starts at 8.
            // Only the FIO part is compared, since the timers and counters in these cases take no
            // other lines.
            for (int ch : digital)
                if (ch < 8) fio.insert(ch);
            std::set<int> free = Range(0, 7);
            for (int t : c.taken) free.erase(t);
            EXPECT_EQ(fio, free);
            EXPECT_EQ(Channels(log, 40).count(3), c.taken.count(3) ? 0u : 1u);
        }
        in.SimStop();
    }
}

TEST_F(LabJackTest, UE9StepQueuesEveryPinRunsOneRoundTripThenFetchesAndWaits) {
    TLabJack_UE9 in;
    // The plain box has no timer port, so its list starts with AIN at index 0, and each index is
    // one lower than in the enum above, which belongs to the box with timers.
    TIOPort& ain = *in.ports[0];
    TIOPort& dac = *in.ports[1];
    ain.pins[3]->userInts[4] = 1;  // "Kanal deaktivieren"
    // A value other than 0 is put on the disabled pin beforehand, so the later check for 0 shows
    // that the step itself clears it rather than leaving it alone.
    ain.pins[3]->value = 3.0L;
    in.ports[2]->pins[5]->userInts[4] = 1;
    dac.pins[0]->value = 2.0L;
    Start(in);
    // A scripted result is keyed by IO type and channel, without the handle. Channel 9 of type 30
    // is EIO1, because the eight FIO lines come first.
    stub.Script("GetResult(10,0)", 1.25);
    stub.Script("GetResult(30,9)", 1.0);
    const int64_t before = clock.Reads();
    const QStringList step = Step(in);
    QStringList expected;
    // First come the analogue inputs without disabled channel 3, then both DACs, then digital
    // channels 0 to 22 without disabled channel 5. After the single GoOne, results are fetched for
    // the inputs only, in the same order.
    for (int n = 0; n < 14; ++n)
        if (n != 3) expected << QStringLiteral("AddRequest(1,10,%1,0,0,0)").arg(n);
    expected << "AddRequest(1,20,0,2,0,0)"
             << "AddRequest(1,20,1,0,0,0)";
    for (int ch = 0; ch < 23; ++ch)
        if (ch != 5) expected << QStringLiteral("AddRequest(1,30,%1,0,0,0)").arg(ch);
    expected << "GoOne(1)";
    for (int n = 0; n < 14; ++n)
        if (n != 3) expected << QStringLiteral("GetResult(1,10,%1,&)").arg(n);
    for (int ch = 0; ch < 23; ++ch)
        if (ch != 5) expected << QStringLiteral("GetResult(1,30,%1,&)").arg(ch);
    // The order matters for the values too: a GetResult is valid only once GoOne has carried out
    // the queued requests. Fetching before the round trip would hand the pins old data or none.
    EXPECT_EQ(step, expected);
    EXPECT_EQ(ain.pins[0]->value, 1.25L);
    EXPECT_EQ(ain.pins[3]->value, 0.0L);
    // A digital 1 from the library appears on the pin as 5.0, the circuit's high level, and a
    // digital 0 as 0.0.
    EXPECT_EQ(in.ports[3]->pins[1]->value, 5.0L);  // EIO1, channel 9
    EXPECT_EQ(in.ports[3]->pins[0]->value, 0.0L);
    // The wait of 0.3 ms: the clock was read while the step waited.
    EXPECT_GT(clock.Reads(), before);
    // DACs only when they change.
    EXPECT_EQ(CallsOf(Step(in), "AddRequest").filter(QStringLiteral("AddRequest(1,20,")), QStringList());
    // Each DAC is compared with its own last sent value: only channel 1 is queued, although
    // channel 0 still stands at 2.0.
    dac.pins[1]->value = 4.0L;
    EXPECT_EQ(CallsOf(Step(in), "AddRequest").filter(QStringLiteral("AddRequest(1,20,")),
              QStringList{"AddRequest(1,20,1,4,0,0)"});
    // A step while the interface waits does nothing.
    in.busy = true;
    EXPECT_EQ(Step(in), QStringList());
    in.busy = false;
    in.SimStop();
}

TEST_F(LabJackTest, UE9CounterResetsOnAFallingEdgeOnlyAndTimerValuesGoOutInTheirModes) {
    TLabJack_UE9_Timer_Counter in;
    in.counterEnabled[0] = true;
    TIOPort& tc = *in.ports[kTimerPort];
    Start(in);
    // Calling `resets` runs a step of its own, so every call is one more round trip, and the
    // number of calls matters to the counter value checked below.
    const auto resets = [&] {
        return CallsOf(Step(in), "AddRequest").filter(QStringLiteral("AddRequest(1,2012,"));
    };
    EXPECT_EQ(resets(), QStringList());  // low from the start: no edge
    tc.pins[2]->value = 5.0L;            // "|RST0" high
    EXPECT_EQ(resets(), QStringList());
    EXPECT_EQ(resets(), QStringList());
    // The reset goes out in the step that sees the pin low after a step that saw it high. The next
    // step finds it low twice in a row and queues nothing, so a held low level resets just once.
    tc.pins[2]->value = 0.0L;
    EXPECT_EQ(resets(), QStringList{"AddRequest(1,2012,0,1,0,0)"});
    EXPECT_EQ(resets(), QStringList());
    // The stand-in counts round trips since the reset; counter 1 is off and reads 0.
    Step(in);
    // The 3 is made up of the step that carried the reset, the `resets` call after it and the
    // plain step above. Adding or removing a step in between changes this number.
    EXPECT_EQ(tc.pins[0]->value, 3.0L);
    EXPECT_EQ(tc.pins[1]->value, 0.0L);
    in.SimStop();

    // All fourteen timer modes, 0 to 13, are tried with the same value on "T0V". A new interface
    // is made for each mode, so no value sent in an earlier pass can hide a request.
    for (int mode = 0; mode < 14; ++mode) {
        SCOPED_TRACE(mode);
        TLabJack_UE9_Timer_Counter t;
        t.timers = 1;
        t.timerModes[0] = mode;
        t.ports[kTimerPort]->pins[10]->value = 100.0L;  // "T0V"
        Start(t);
        stub.Script("GetResult(60,0)", 12345.5);
        const QStringList timer =
            CallsOf(Step(t), "AddRequest").filter(QRegularExpression("^AddRequest\\(1,(2006|60),"));
        // Only modes 0, 1 and 7 take a value from the circuit. In those the value request (2006)
        // is queued ahead of the read (60); in the other modes the read is queued alone.
        const bool sent = mode == 0 || mode == 1 || mode == 7;
        EXPECT_EQ(timer, sent ? QStringList({"AddRequest(1,2006,0,100,0,0)", "AddRequest(1,60,0,0,0,0)"})
                              : QStringList{"AddRequest(1,60,0,0,0,0)"});
        EXPECT_EQ(t.ports[kTimerPort]->pins[4]->value, 12346.0L);  // "T0R", half to even
        EXPECT_EQ(t.ports[kTimerPort]->pins[5]->value, 0.0L);      // timer 1 is not enabled
        t.SimStop();
    }
}

TEST_F(LabJackTest, UE9PinDialogsSetRangesAndDirectionsAndStayInstalled) {
    OwnDialogAnswers pinDialog;
    ScriptedDialog dialog;
    TLabJack_UE9_Timer_Counter in;
    TPin& ain = *in.ports[kAin]->pins[1];
    TPin& fio = *in.ports[kPortF]->pins[6];
    // One answer for each pin dialog, used in order. The first two are for AIN 1 and the third is
    // for FIO 6, matching the three editRange calls made inside the configuration dialog.
    std::vector<std::function<int(PropertyPage&)>> answers = {
        [](PropertyPage& page) {
            auto& polarity = page.Get<TComboProp>(QStringLiteral("Polarität"));
            auto& range = page.Get<TComboProp>(QStringLiteral("Bereich"));
            // The range is chosen before the polarity on purpose: switching to bipolar then has to
            // throw the choice away, put the index back from 2 to 0 and lock the box.
            range.SetItemIndex(2);
            polarity.SetItemIndex(1);
            // Bipolar has one range.
            EXPECT_FALSE(range.Enabled);
            EXPECT_EQ(range.ItemIndex, 0);
            return mrOk;
        },
        [](PropertyPage& page) {
            auto& check = page.Get<TCheckProp>(QStringLiteral("Kanal deaktivieren"));
            check.SetChecked(true);
            EXPECT_FALSE(page.Get<TComboProp>(QStringLiteral("Polarität")).Enabled);
            // The channel has to be enabled again before the other rows are set, because ticking
            // the box locks the polarity. The pin ends unipolar with range index 2, which is 0 to
            // 1.25 V.
            check.SetChecked(false);
            page.Get<TComboProp>(QStringLiteral("Polarität")).SetItemIndex(0);
            page.Get<TComboProp>(QStringLiteral("Bereich")).SetItemIndex(2);
            return mrOk;
        },
        [](PropertyPage& page) {
            page.Get<TComboProp>(QStringLiteral("Richtung")).SetItemIndex(1);
            return mrOk;
        },
    };
    size_t answered = 0;
    // `answered` moves on with every dialog and indexes the list without a check, so the number of
    // dialogs opened must not exceed the number of answers.
    pinDialog.script = [&](PropertyPage& page) { return answers[answered++](page); };
    // Turning FIO 6 into an output makes it a pin that the circuit feeds, so the component gains
    // one input. The count is taken before the dialog to compare with afterwards.
    const int inputsBefore = in.componentInputCount;
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage&) {
                      TPinEdit& editor = *PinPortDlg().Editor;
                      editor.showPin(&ain);
                      editor.editRange();
                      EXPECT_EQ(ain.minValue, -5.0L);
                      EXPECT_EQ(ain.maxValue, 5.0L);
                      // The handler is still there after the first pin's dialog was freed.
                      editor.editRange();
                      editor.showPin(&fio);
                      editor.editRange();
                  },
                  mrOk),
              mrOk);
    EXPECT_EQ(answered, 3u);
    EXPECT_EQ(pinDialog.captions, QStringList({"AIN 1", "AIN 1", "FIO 6"}));
    EXPECT_EQ(ain.userBytes[1], 0);
    EXPECT_EQ(ain.minValue, 0.0L);
    EXPECT_EQ(ain.maxValue, 1.25L);
    EXPECT_EQ(fio.direction, 1);
    EXPECT_EQ(in.componentInputCount, inputsBefore + 1);
    // Neither the DACs nor the timer/counter pins have a dialog.
    EXPECT_FALSE(in.ConfigurePin(*in.ports[kDac]->pins[0]));
    EXPECT_FALSE(in.ConfigurePin(*in.ports[kTimerPort]->pins[2]));
    // The eGet calls keep channel order, so entry 1 belongs to AIN 1. Range index 2 gives 103 + 2
    // * 2 = 107, which shows that the dialog's choice reaches the box at the next start.
    EXPECT_EQ(CallsOf(Start(in), "eGet")[1], QStringLiteral("eGet(1,2000,1,107,0)"));
    fio.value = 5.0L;
    EXPECT_TRUE(CallsOf(Step(in), "AddRequest").contains(QStringLiteral("AddRequest(1,40,6,1,0,0)")));
    in.SimStop();
}

TEST_F(LabJackTest, UE9RecordsKeepTheAddressTextAndAVersionOneRecordTakesTheNumber) {
    TLabJack_UE9_Timer_Counter in;
    in.deviceAddress = QStringLiteral("10.0.0.7");
    in.timers = 3;
    in.clockBase = 1;
    in.divisor = 200;
    in.timerModes = {0, 1, 2, 3, 4, 5};
    in.counterEnabled[1] = true;
    in.ports[kPortE]->pins[2]->direction = 0;
    in.rebuildPinList();
    TLabJack_UE9_Timer_Counter back;
    Read(back, Record(in));
    // The records are compared byte by byte, which covers every stored setting at once. The single
    // checks after it name a few fields so that a value lost on both sides would still be noticed.
    EXPECT_EQ(Record(back), Record(in));
    EXPECT_EQ(back.deviceAddress, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(back.timerModes[5], 5);
    EXPECT_TRUE(back.counterEnabled[1]);

    // A record of the first version holds no text: the address number stands for it.
    for (const auto& [number, text] : std::vector<std::pair<int, QString>>{{0, "0"}, {12, "12"}}) {
        TLabJack_UE9 old;
        // An old record is imitated by writing version 1 and calling the base class's
        // writeToStream by its qualified name, which leaves out what the derived class would add,
        // the address text among it.
        old.versionWritten = 1;
        old.address = uint16_t(number);
        ValueWriter w(StreamKind::Memory);
        old.TIOInterface::writeToStream(w);
        TLabJack_UE9 read;
        Read(read, w.Data());
        EXPECT_EQ(read.deviceAddress, text);
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
        read.saveSettings(ini, QStringLiteral("HW1"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("HW1"), QStringLiteral("ADDRESS"), {}), text);
        TLabJack_UE9 loaded;
        // The "x" makes sure that loading really replaces the text. A section that doesn't exist
        // also replaces it, with "0", instead of keeping what was there.
        loaded.deviceAddress = QStringLiteral("x");
        loaded.loadSettings(ini, QStringLiteral("HW1"));
        EXPECT_EQ(loaded.deviceAddress, text);
        loaded.loadSettings(ini, QStringLiteral("missing"));
        EXPECT_EQ(loaded.deviceAddress, QStringLiteral("0"));
    }

    // Settings outside their lists are damage.
    const QByteArray good = Record(in);
    // The values lie just outside what is accepted: at most 6 timers, clock base 0 or 1, a divisor
    // of at least 1 and timer modes up to 13. Writing such a record succeeds; it is the reading
    // that throws StreamError.
    for (const auto& [field, value] : std::vector<std::pair<int*, int>>{
             {&in.timers, 7}, {&in.clockBase, 2}, {&in.divisor, 0}, {&in.timerModes[2], 14}}) {
        const int kept = *field;
        *field = value;
        TLabJack_UE9_Timer_Counter refused;
        ValueReader r(Record(in), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused.readFromStream(r), StreamError) << value;
        *field = kept;
    }
    // The loop changes fields of `in` through pointers and puts each back. An unchanged record
    // proves that every refusal above was caused by its own field and not by one left over.
    EXPECT_EQ(Record(in), good);
}

TEST_F(LabJackTest, U3StartOrderTakenLinesAndLineModes) {
    TLabJack_U3 in;
    in.pinOffset = 14;  // EIO6
    in.timers = 2;
    in.timerModes = {7, 3};
    in.counterEnabled[0] = true;
    in.port('F').pins[2]->userInts[2] = 2;  // analogue
    in.port('F').pins[3]->userInts[2] = 1;  // digital out
    in.port('F').pins[3]->direction = 1;
    in.port('C').pins[1]->direction = 1;  // CIO1 leads from the circuit
    // The pin offset (1003) is queued ahead of the counters and timers it places. The clock base
    // is sent as its index plus 10, so the 12 here is the default index 2.
    QStringList expected = {"OpenLabJack(3,1,\"0\",0,&)",
                            "ePut(1,2017,0,0,0)",
                            "AddRequest(1,1000,1003,14,0,0)",
                            "AddRequest(1,2008,0,1,0,0)",
                            "AddRequest(1,2004,0,7,0,0)",
                            "AddRequest(1,2004,1,3,0,0)",
                            "AddRequest(1,1000,1002,1,0,0)",
                            "AddRequest(1,1000,1001,12,0,0)",
                            "AddRequest(1,1000,1000,2,0,0)",
                            "AddRequest(1,2002,1,1,0,0)",
                            "GoOne(1)"};
    // C, then F, then E: digital 0.0, analogue 1.0; EIO6 and EIO7 are taken and left alone.
    for (int ch = 16; ch < 20; ++ch) expected << QStringLiteral("ePut(1,2013,%1,0,0)").arg(ch);
    for (int ch = 0; ch < 8; ++ch)
        expected << QStringLiteral("ePut(1,2013,%1,%2,0)").arg(ch).arg(ch == 2 ? 1 : 0);
    for (int ch = 8; ch < 14; ++ch) expected << QStringLiteral("ePut(1,2013,%1,0,0)").arg(ch);
    EXPECT_EQ(Start(in), expected);
    // Counter 0 would be on line 16, which is no FIO or EIO line.
    EXPECT_EQ(in.takenLines, (std::array<int, 4>{14, 15, 16, -1}));
    std::vector<int> marked;
    for (char letter : {'F', 'E'})
        for (size_t i = 0; i < 8; ++i)
            if (in.port(letter).pins[i]->userInts[5]) marked.push_back((letter == 'E' ? 8 : 0) + int(i));
    EXPECT_EQ(marked, (std::vector<int>{14, 15}));
    EXPECT_EQ(in.port('C').pins[1]->userInts[2], 1);  // the output line's mode follows its direction
    in.SimStop();

    // takenLines has fixed slots: timer 0, timer 1, counter 0, counter 1, with -1 for one that
    // isn't in use. Offset 7 with one timer and both counters gives 7, -1, 8, 9: the unused timer
    // slot takes no line.
    const struct {
        int offset, timers;
        bool c0, c1;
        std::array<int, 4> lines;
    } cases[] = {
        {0, 0, false, false, {-1, -1, -1, -1}},
        {0, 1, false, true, {0, -1, -1, 1}},
        {3, 2, true, true, {3, 4, 5, 6}},
        {7, 1, true, true, {7, -1, 8, 9}},
    };
    for (const auto& c : cases) {
        TLabJack_U3 t;
        t.pinOffset = c.offset;
        t.timers = c.timers;
        t.counterEnabled[0] = c.c0;
        t.counterEnabled[1] = c.c1;
        Start(t);
        EXPECT_EQ(t.takenLines, c.lines) << c.offset << " " << c.timers;
        t.SimStop();
    }
}

TEST_F(LabJackTest, U3ADividedClockSwitchesCounterZeroOffForGood) {
    for (int base = 0; base < 7; ++base) {
        SCOPED_TRACE(base);
        TLabJack_U3 in;
        in.clockBase = base;
        in.counterEnabled[0] = in.counterEnabled[1] = true;
        // Start changes the component's settings as well as the box: with a clock base of 3 or
        // more it clears counterEnabled[0]. So `divided` is tested both on the calls and on the
        // stored setting.
        const QStringList start = Start(in);
        const bool divided = base >= 3;  // "500 kHz / Divisor" and after
        EXPECT_EQ(start.contains(QStringLiteral("AddRequest(1,2008,0,1,0,0)")), !divided);
        EXPECT_TRUE(start.contains(QStringLiteral("AddRequest(1,1000,1001,%1,0,0)").arg(base + 10)));
        in.SimStop();
        // Writing and reading back after the stop shows that the cleared flag isn't restored: the
        // record holds counter 0 as off, while counter 1 keeps its setting for every base.
        TLabJack_U3 saved;
        Read(saved, Record(in));
        EXPECT_EQ(saved.counterEnabled[0], !divided);
        EXPECT_TRUE(saved.counterEnabled[1]);
    }
}

TEST_F(LabJackTest, U3StepRequestsByModeAndWritesOutputsOnlyOnChange) {
    TLabJack_U3 in;
    TIOPort& f = in.port('F');
    // userInts[2] = 2 makes the line analogue and userInts[3] picks its negative channel. Index 0
    // is a single-ended read of type 10; the others give type 15 with channel index - 1, so 4
    // becomes 3 and 12 becomes 11. Entries 17 and 18 are sent as 30 and 32.
    const auto analogue = [&](size_t i, int negative) {
        f.pins[i]->userInts[2] = 2;
        f.pins[i]->userInts[3] = negative;
    };
    analogue(0, 0);
    analogue(1, 4);              // FIO3
    analogue(2, 17);             // "V ref"
    analogue(3, 18);             // "0 - 3.6"
    analogue(4, 12);             // EIO3
    f.pins[5]->userInts[2] = 1;  // "Digital OUT", low at the start
    f.pins[5]->direction = 1;
    f.pins[6]->userInts[4] = 1;  // disabled
    f.pins[6]->value = 4.0L;
    TIOPort& buzzer = in.port('B');
    TIOPort& dac = in.port('D');
    buzzer.pins[0]->value = 5.0L;
    Start(in);
    stub.Script("GetResult(15,1)", -0.5);
    stub.Script("GetResult(10,0)", 2.5);
    // A later filter looks at several request types in one list, so this first step is kept whole.
    // Running another step for each check would lose the first-time requests of the buzzer and the
    // DACs.
    QStringList step = CallsOf(Step(in), "AddRequest");
    EXPECT_EQ(
        step.filter(QRegularExpression("^AddRequest\\(1,(10|15),[0-7],")),
        QStringList({"AddRequest(1,10,0,0,0,0)", "AddRequest(1,15,1,0,3,0)", "AddRequest(1,15,2,0,30,0)",
                     "AddRequest(1,15,3,0,32,0)", "AddRequest(1,15,4,0,11,0)"}));
    EXPECT_EQ(f.pins[0]->value, 2.5L);
    EXPECT_EQ(f.pins[1]->value, -0.5L);
    // The disabled line queues nothing and reads 0.
    for (const QString& line : step)
        EXPECT_FALSE(line.startsWith(QStringLiteral("AddRequest(1,30,6,"))) << line.toStdString();
    EXPECT_EQ(f.pins[6]->value, 0.0L);
    // The buzzer and both DACs at the first step; the unchanged output line never.
    EXPECT_EQ(
        step.filter(QRegularExpression("^AddRequest\\(1,(300|20|40),")),
        QStringList({"AddRequest(1,300,0,0,0,0)", "AddRequest(1,20,0,0,0,0)", "AddRequest(1,20,1,0,0,0)"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CallsOf(Step(in), "AddRequest").filter(QRegularExpression("^AddRequest\\(1,(300|20|40),")),
                  QStringList());
    // Both outputs change before the same step, and the requests come in the driver's order, DAC
    // before digital line, not in the order of the assignments. The line's 5.0 is sent as 1, while
    // the DAC's 1.5 goes out as it is.
    f.pins[5]->value = 5.0L;
    dac.pins[1]->value = 1.5L;
    EXPECT_EQ(CallsOf(Step(in), "AddRequest").filter(QRegularExpression("^AddRequest\\(1,(300|20|40),")),
              QStringList({"AddRequest(1,20,1,1.5,0,0)", "AddRequest(1,40,5,1,0,0)"}));
    // The buzzer: m = the value rounded, times 10; 50 is off, 0 the default tone.
    for (const auto& [value, line] :
         std::vector<std::pair<Extended, QString>>{{0.0L, "AddRequest(1,300,1,50,0,0)"},
                                                   {3.0L, "AddRequest(1,300,1,30,0,0)"},
                                                   {5.0L, "AddRequest(1,300,0,0,0,0)"},
                                                   {7.4L, "AddRequest(1,300,1,70,0,0)"}}) {
        // Each value differs from the one before, starting from the 5.0 already sent, because an
        // unchanged buzzer queues nothing. For 7.4 the rounded value is 7, so 70 is sent; 5.0
        // gives 50 and switches the buzzer off.
        buzzer.pins[0]->value = value;
        EXPECT_EQ(CallsOf(Step(in), "AddRequest").filter(QStringLiteral("AddRequest(1,300,")),
                  QStringList{line});
    }
    // A step does nothing while a port waits.
    f.busy = true;
    EXPECT_EQ(Step(in), QStringList());
    f.busy = false;
    in.SimStop();
}

TEST_F(LabJackTest, U3TimersCountersAndStop) {
    TLabJack_U3 in;
    in.timers = 1;
    in.timerModes[0] = 6;
    in.counterEnabled[1] = true;
    TIOPort& t = in.port('T');
    // Mode 6 takes a value on this box, so the 42 is sent before the timer is read. The reset pin
    // is high from the start, which gives the later change to 0 an edge to fall from.
    t.pins[6]->value = 42.0L;  // "T0V"
    t.pins[3]->value = 5.0L;   // "|RST1"
    Start(in);
    stub.Script("GetResult(60,0)", 77.0);
    QStringList step = CallsOf(Step(in), "AddRequest");
    EXPECT_EQ(
        step.filter(QRegularExpression("^AddRequest\\(1,(50|2012|2006|60),")),
        QStringList({"AddRequest(1,50,1,0,0,0)", "AddRequest(1,2006,0,42,0,0)", "AddRequest(1,60,0,0,0,0)"}));
    EXPECT_EQ(t.pins[4]->value, 77.0L);
    // The 2 is the round trip of the start, which enabled the counter, plus that of the one step
    // so far.
    EXPECT_EQ(t.pins[1]->value, 2.0L);  // the stand-in's round trips since counter 1 was enabled
    EXPECT_EQ(t.pins[0]->value, 0.0L);
    t.pins[3]->value = 0.0L;
    EXPECT_TRUE(CallsOf(Step(in), "AddRequest").contains(QStringLiteral("AddRequest(1,2012,1,1,0,0)")));
    // The log is emptied so that only the stop's own calls are compared: it switches off the
    // counter that was enabled and sets the number of timers to 0. Counter 0 was never on and gets
    // no call.
    stub.TakeLog();
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList({"ePut(1,2008,1,0,0)", "ePut(1,1000,1000,0,0)"}));
}

TEST_F(LabJackTest, U3PinDialogsByClass) {
    OwnDialogAnswers pinDialog;
    TLabJack_U3 in;
    TPin& fio = *in.port('F').pins[2];
    pinDialog.script = [](PropertyPage& page) {
        auto& mode = page.Get<TComboProp>(QStringLiteral("Flexible mode"));
        auto& negative = page.Get<TComboProp>(QStringLiteral("Neg. Channel"));
        EXPECT_FALSE(negative.Enabled);
        mode.SetItemIndex(2);
        EXPECT_TRUE(negative.Enabled);
        negative.SetItemIndex(4);  // FIO3
        return mrOk;
    };
    EXPECT_TRUE(in.ConfigurePin(fio));
    EXPECT_EQ(fio.userInts[2], 2);
    EXPECT_EQ(fio.userInts[3], 4);
    EXPECT_EQ(fio.userBytes[2], 0);
    EXPECT_EQ(fio.direction, 0);
    // The second dialog opens on the same pin, now analogue with FIO3 as its negative channel.
    // Choosing digital output must drop that channel, so the stored index goes from 4 back to 0.
    pinDialog.script = [](PropertyPage& page) {
        auto& mode = page.Get<TComboProp>(QStringLiteral("Flexible mode"));
        mode.SetItemIndex(1);
        // Only an analogue input has a negative channel.
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Neg. Channel")).ItemIndex, 0);
        return mrOk;
    };
    EXPECT_TRUE(in.ConfigurePin(fio));
    EXPECT_EQ(fio.direction, 1);
    EXPECT_EQ(fio.userBytes[2], 1);
    EXPECT_EQ(fio.userInts[3], 0);

    TPin& cio = *in.port('C').pins[0];
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Richtung")).SetItemIndex(1);
        page.Get<TCheckProp>(QStringLiteral("Kanal deaktivieren")).SetChecked(true);
        return mrOk;
    };
    EXPECT_TRUE(in.ConfigurePin(cio));
    EXPECT_EQ(cio.direction, 1);
    // A CIO line has no mode row of its own here. Its mode follows the chosen direction, so output
    // gives mode 1, the same value a flexible line stores for digital output.
    EXPECT_EQ(cio.userInts[2], 1);
    EXPECT_EQ(cio.userInts[4], 1);

    TPin& dac = *in.port('D').pins[1];
    pinDialog.script = [](PropertyPage& page) {
        EXPECT_EQ(page.Rows().size(), 1u);
        page.Get<TCheckProp>(QStringLiteral("Kanal deaktivieren")).SetChecked(true);
        return mrOk;
    };
    EXPECT_TRUE(in.ConfigurePin(dac));
    EXPECT_EQ(dac.userInts[4], 1);
    EXPECT_FALSE(in.ConfigurePin(*in.port('B').pins[0]));
    EXPECT_FALSE(in.ConfigurePin(*in.port('T').pins[0]));
    // Four captions for four dialogs: the calls on the buzzer and the timer port returned false
    // without opening one.
    EXPECT_EQ(pinDialog.captions,
              QStringList({"Flexible FIO 2", "Flexible FIO 2", "Digital CIO 0", "DAC 1"}));
}

TEST_F(LabJackTest, U3RecordRoundTripsAndRefusesSettingsOutsideTheirLists) {
    TLabJack_U3 in;
    EXPECT_EQ(in.ports.size(), 6u);
    EXPECT_EQ(in.port('E').pins[7]->id, QStringLiteral("EIO7"));
    EXPECT_EQ(in.port('B').pins[0]->id, QStringLiteral("/BUZ"));
    in.deviceAddress = QStringLiteral("2");
    in.timers = 2;
    in.pinOffset = 9;
    in.clockBase = 6;
    in.divisor = 17;
    in.timerModes = {13, 0};
    in.counterEnabled[1] = true;
    TLabJack_U3 back;
    Read(back, Record(in));
    EXPECT_EQ(Record(back), Record(in));
    EXPECT_EQ(back.pinOffset, 9);
    // Two timers, offset 15, clock base 6 and divisor 255 are the last values before these. As
    // with the other box, the record is written with the bad value and the refusal comes when it
    // is read.
    for (const auto& [field, value] : std::vector<std::pair<int*, int>>{
             {&in.timers, 3}, {&in.pinOffset, 16}, {&in.clockBase, 7}, {&in.divisor, 256}}) {
        const int kept = *field;
        *field = value;
        TLabJack_U3 refused;
        ValueReader r(Record(in), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused.readFromStream(r), StreamError) << value;
        *field = kept;
    }
}

TEST_F(LabJackTest, WithoutTheLibraryTheBoxesSaySoAndStayIdle) {
    QTemporaryDir empty;
    // This scope lies over the fixture's own stub folder until the test ends. `empty` is declared
    // first, so the directory outlives the scope that points at it.
    StubFolderScope none(empty.path());
    for (const char* cls : {"TLabJack_UE9", "TLabJack_UE9_Timer_Counter", "TLabJack_U3"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TBauteil> component = CreateHardwareComponent(QString::fromLatin1(cls));
        auto& hardware = dynamic_cast<TBTHardware&>(*component);
        TIOInterface& in = *hardware.Interface();
        EXPECT_TRUE(in.driverMissing());
        const QString caption = in.name;
        ScriptedDialog dialog;
        // The dialog is scripted to answer OK, yet the result is Cancel and nothing is shown: the
        // missing library is reported before the dialog would open. The warning carries the
        // interface's name.
        EXPECT_EQ(Configure(
                      in, dialog, [] {}, mrOk),
                  mrCancel);
        EXPECT_EQ(dialog.host.Showings, 0);
        EXPECT_EQ(warnings.Take(), QStringList{caption});
        // With 3.0 on every pin, a step that cleared or fetched anything would be seen. Start
        // gives one more warning, the step leaves all pins alone, and stopping must work although
        // no box was opened.
        SetEveryPin(in, 3.0L);
        in.SimStart();
        EXPECT_EQ(warnings.Take(), QStringList{caption});
        in.MachEsJetzt();
        for (const auto& port : in.ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L) << pin->id.toStdString();
        in.SimStop();
    }
}
