/*
 * Drives the serial port class TCate through a pseudo terminal: port names and device paths,
 * opening, settings, reading and writing, and the reporting of events. The fixture maps COM 5 to
 * the terminal but leaves the port closed, so a test can change settings first and then open it
 * with SetPort. What arrives from the other end is reported through handlers that run in the Qt
 * event loop, so a test has to keep the loop going while it waits. FakeSerialLines supplies the
 * modem lines, break and error counters that a pseudo terminal lacks.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include "hardware/framework/Comm.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Runs the event loop until `done` holds, at most `ms`; with a `done` that never holds, for `ms`.
template <class Pred>
void ProcessEventsUntil(Pred done, int ms = 20000) {
    // Running out of time is not reported here; the expectation after the call has to tell it from
    // success.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives the text of the error, or "no error" if f returns normally; an exception of another type
// goes through to the test.
QString ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const ECommError& e) {
        return e.Text();
    }
    return QStringLiteral("no error");
}

struct PtyComm : ::testing::Test {
    PtyPair pty;
    ComMapFolder folder;
    TCate comm;
    void SetUp() override { folder.Map(5, pty.SlavePath()); }
};

}  // namespace

TEST(CommPortName, NumbersAndWideNumbers) {
    const struct {
        int n;
        const char* name;
    } cases[] = {{0, "NoPort"}, {1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {39, "\\\\.\\COM39"}, {128 + 3, "COM3"}};
    for (const auto& c : cases) EXPECT_EQ(CommPortName(c.n), QString::fromLatin1(c.name)) << c.n;
}

TEST(ComDevicePath, DefaultsAndMappedPaths) {
    ComMapFolder folder;
    // COM 1 to 4 give ttyS0 to 3, 5 to 8 ttyUSB0 to 3, 9 and 10 ttyACM0 and 1. From 11 on it is
    // ttyS again with the number less one, so 11 gives ttyS10.
    const struct {
        int n;
        const char* path;
    } defaults[] = {{1, "/dev/ttyS0"},   {4, "/dev/ttyS3"},   {5, "/dev/ttyUSB0"}, {8, "/dev/ttyUSB3"},
                    {9, "/dev/ttyACM0"}, {10, "/dev/ttyACM1"}, {11, "/dev/ttyS10"}, {31, "/dev/ttyS30"}};
    for (const auto& c : defaults) EXPECT_EQ(ComDevicePath(c.n), QString::fromLatin1(c.path)) << c.n;
    folder.Map(3, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(ComDevicePath(3), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(ComDevicePath(2), QStringLiteral("/dev/ttyS1"));
}

TEST(ComDevicePath, ShippedFileHoldsTheDefaults) {
    IniFile shipped(
        QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA "/../../resources/Settings/SerialPorts.ini")),
        IniFile::Links::Followed);
    ASSERT_EQ(shipped.ReadSection(QStringLiteral("COM")).size(), 10);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(shipped.ReadString(QStringLiteral("COM"), QString::number(n), {}), DefaultComDevicePath(n)) << n;
}

TEST_F(PtyComm, WritesReachTheDeviceAndReadsReturnWhatArrived) {
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.CommWrite("D", 1), 1);
    EXPECT_EQ(pty.Read(), QByteArray("\x44"));

    pty.Write(QByteArray("abc"));
    ProcessEventsUntil([&] { return comm.CommInQueue() == 3; });
    EXPECT_EQ(comm.CommInQueue(), 3);
    char buf[10];
    // What arrived is read at once: a read that waited for more would take its time-out.
    comm.ReadTimeout = 30000;
    QElapsedTimer t;
    t.start();
    // Ten bytes are asked for and three are there: the read returns 3. Once the queue is empty it
    // returns 0, not an error.
    EXPECT_EQ(comm.CommRead(buf, 10), 3);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(QByteArray(buf, 3), QByteArray("abc"));
    EXPECT_EQ(comm.CommRead(buf, 10), 0);
    EXPECT_EQ(comm.CommRead(buf, 0), 0);
    EXPECT_EQ(comm.CommOutQueue(), 0);
}

TEST_F(PtyComm, SevenBitsParityAndTwoStopBitsKeepThePortOpen) {
    // The arguments are indexes, not values, as with 14 for 256000 below. Set while the port is
    // closed, they take effect when SetPort opens it; the rate is then changed once more on the
    // open port.
    comm.SetDatabits(3);
    comm.SetParity(2);
    comm.SetStopbits(2);
    comm.SetBaudRate(14);  // 256000: any rate the device accepts
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    comm.SetBaudRate(7);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.CommWrite("x", 1), 1);
}

TEST_F(PtyComm, ModemLinesAPtyLacksAreNoError) {
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    EXPECT_NO_THROW(SetDTRLine(comm, true));
    EXPECT_NO_THROW(SetRTSLine(comm, false));
    EXPECT_FALSE(ModemLineState(comm, 1));
    EXPECT_TRUE(comm.IsOpen());
}

TEST_F(PtyComm, LineWidthsThatDoNotExistHereRaise) {
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    EXPECT_EQ(ErrorText([&] { comm.SetDatabits(0); }), QStringLiteral("Error updating DataControlBlock (Error: 22) "));
    // Sets a width that works first, so that the next error comes from the stop bits alone. Error
    // 22 is EINVAL on Linux.
    comm.SetDatabits(4);
    EXPECT_EQ(ErrorText([&] { comm.SetStopbits(1); }), QStringLiteral("Error updating DataControlBlock (Error: 22) "));
}

TEST_F(PtyComm, SettingsThatNeedAClosedPort) {
    comm.SetEvents(evRxChar);  // closed: stored
    EXPECT_EQ(comm.Events(), evRxChar);
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    try {
        comm.SetEvents(kAllCommEvents);
        FAIL() << "no error";
    } catch (const ECommError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Port already assigned (open) (Error: -1) "));
        EXPECT_EQ(e.Code(), -1);
    }
    EXPECT_EQ(ErrorText([&] { comm.SetReadBufferSize(16000); }), QStringLiteral("Port already assigned (open) (Error: -1) "));
    // 4096 is the size from the start, so this also shows that the refused 16000 was not stored.
    EXPECT_NO_THROW(comm.SetReadBufferSize(4096));  // unchanged: no check
    comm.SetPort(NoPort);
    EXPECT_NO_THROW(comm.SetReadBufferSize(16000));
}

TEST_F(PtyComm, AClosedPortReadsAndWritesNothing) {
    char buf[4];
    EXPECT_EQ(comm.CommWrite("D", 1), 0);
    EXPECT_EQ(comm.CommRead(buf, 4), 0);
    // -1 tells a closed port from an empty queue, which gives 0. EscapeComm raises on a closed
    // port, while SetDTRLine below does not.
    EXPECT_EQ(comm.CommInQueue(), -1);
    EXPECT_EQ(comm.CommOutQueue(), -1);
    EXPECT_EQ(ErrorText([&] { EscapeComm(comm, CommEscape::SetDtr); }),
              QStringLiteral("Port not open, unable to complete operation (Error: -1) "));
    EXPECT_NO_THROW(SetDTRLine(comm, true));
    comm.SetPort(6);  // maps to /dev/ttyS5, which the test machine lacks or cannot lock
    comm.SetPort(NoPort);
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(PtyComm, APortIsOpenedByOneObjectOnly) {
    TCate second;
    comm.SetPort(5);
    // A port that is taken raises nothing; second just stays closed. After the first has let go,
    // the same SetPort(5) tries again and opens it.
    second.SetPort(5);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_FALSE(second.IsOpen());
    comm.SetPort(NoPort);
    second.SetPort(5);
    EXPECT_TRUE(second.IsOpen());
}

TEST_F(PtyComm, AFileIsNoSerialDevice) {
    const QString file = folder.Folder() + QStringLiteral("/plain");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    folder.Map(7, file);
    EXPECT_EQ(ErrorText([&] { comm.SetPort(7); }), QStringLiteral("Invalid device handle, access denied (Error: -1) "));
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(PtyComm, AWriteThatFindsNoRoomTimesOut) {
    comm.WriteTimeout = 50;
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    // 1 MiB is more than the terminal holds, so the write gets stuck and gives up after
    // WriteTimeout with -1.
    const QByteArray block(1 << 20, 'x');  // the peer never reads
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(comm.CommWrite(block.constData(), int(block.size())), -1);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(PtyComm, ArrivingCharactersAreReportedInTheEventLoop) {
    std::vector<int> counts;
    comm.OnRxChar = [&](TCustomComm& c, int n) {
        counts.push_back(n);
        char buf[16];
        c.CommRead(buf, sizeof buf);
    };
    comm.SetPort(5);
    pty.Write(QByteArray("12"));
    ProcessEventsUntil([&] { return !counts.empty(); });
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 2);
    // The mask alone with nothing waiting calls nobody.
    comm.DispatchEvents(evRxChar);
    EXPECT_EQ(counts.size(), 1u);
}

TEST_F(PtyComm, AHandlerThatLeavesBytesWaitingIsNotCalledInALoop) {
    int calls = 0;
    // The byte is left unread, so the device stays readable. A call in each pass of the loop would
    // go far beyond 10 within the 100 ms below.
    comm.OnRxChar = [&](TCustomComm&, int) { ++calls; };
    comm.SetPort(5);
    pty.Write(QByteArray("z"));
    ProcessEventsUntil([&] { return calls >= 1; });
    EXPECT_GE(calls, 1);
    ProcessEventsUntil([] { return false; }, 100);
    EXPECT_LE(calls, 10);
}

TEST_F(PtyComm, TheReceiveBufferKeepsItsNewestBytesAndTellsOfTheOverflow) {
    // Nobody reads while 3000 bytes arrive: the buffer of 256 holds the last 256 of them, as the
    // next read shows, and a receive error tells that bytes were lost.
    uint32_t errors = 0;
    // Errors are gathered with OR: however often the overflow is reported, the value stays
    // kCommErrorRxOver, and another error bit would show.
    comm.OnErr = [&](TCustomComm&, uint32_t e) { errors |= e; };
    comm.SetReadBufferSize(256);
    comm.SetPort(5);
    QByteArray sent;
    // 251 is no divisor of 256, so a window of 256 bytes that is off by a few places shows: the
    // last 256 start with 2744 % 251 = 234.
    for (int i = 0; i < 3000; ++i) sent.append(char(i % 251));
    for (qsizetype at = 0; at < sent.size(); at += 500) {
        pty.Write(sent.mid(at, 500));
        ProcessEventsUntil([] { return false; }, 20);
    }
    ProcessEventsUntil([&] { return comm.CommInQueue() == 256; });
    EXPECT_EQ(comm.CommInQueue(), 256);
    QByteArray got(1000, '\0');
    got.resize(comm.CommRead(got.data(), int(got.size())));
    EXPECT_EQ(got, sent.right(256));
    EXPECT_EQ(errors, kCommErrorRxOver);
    errors = 0;
    // Within the size nothing is lost and nothing is reported.
    pty.Write(sent.left(200));
    ProcessEventsUntil([&] { return comm.CommInQueue() == 200; });
    got.resize(1000);
    got.resize(comm.CommRead(got.data(), int(got.size())));
    EXPECT_EQ(got, sent.left(200));
    EXPECT_EQ(errors, 0u);
}

TEST_F(PtyComm, ADeviceThatGoesAwayClosesThePortWithoutSpinning) {
    int calls = 0;
    comm.OnRxChar = [&](TCustomComm&, int) { ++calls; };
    comm.SetPort(5);
    ASSERT_TRUE(comm.IsOpen());
    pty.CloseOwnSlave();
    pty.CloseMaster();
    ProcessEventsUntil([&] { return !comm.IsOpen(); });
    EXPECT_FALSE(comm.IsOpen());
    // The port closes itself but keeps its number, and a write then gives 0 as on any closed port.
    // The hang-up does not count as arriving characters.
    EXPECT_EQ(comm.Port(), 5);
    EXPECT_EQ(comm.CommWrite("D", 1), 0);
    ProcessEventsUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 0);
    comm.SetPort(NoPort);
}

TEST_F(PtyComm, LineModesDriveDtrAndRtsAtOpen) {
    FakeSerialLines lines;
    // -1 stands for a line that was not set, which is why the changes are cleared in each pass.
    // With both modes on, BisteGDM decides: DTR off, RTS on.
    const struct {
        bool multimeter, gdm;
        int dtr, rts;
    } cases[] = {{true, false, 1, 0}, {false, true, 0, 1}, {true, true, 0, 1}, {false, false, -1, -1}};
    for (const auto& c : cases) {
        lines.changes.clear();
        comm.Multimeter = c.multimeter;
        comm.BisteGDM = c.gdm;
        comm.SetPort(5);
        EXPECT_EQ(lines.State(SerialLine::Dtr), c.dtr) << c.multimeter << c.gdm;
        EXPECT_EQ(lines.State(SerialLine::Rts), c.rts) << c.multimeter << c.gdm;
        comm.SetPort(NoPort);
    }
}

TEST_F(PtyComm, ModemInputsAndBreakThroughTheLines) {
    FakeSerialLines lines;
    lines.inputs = {{0, kModemCts | kModemDcd}};
    comm.SetPort(5);
    EXPECT_TRUE(ModemLineState(comm, 1));
    EXPECT_FALSE(ModemLineState(comm, 2));
    EXPECT_FALSE(ModemLineState(comm, 3));
    EXPECT_TRUE(ModemLineState(comm, 4));
    SetTXDLine(comm, true);
    EXPECT_EQ(lines.State(SerialLine::Break), 1);
}

namespace {

// Every handler writes its name (and its argument) into one log.
struct EventLog {
    QStringList entries;
    void Attach(TCustomComm& comm) {
        const auto add = [this](const char* name) {
            return [this, name](TCustomComm&) { entries.append(QString::fromLatin1(name)); };
        };
        comm.OnBreak = add("Break");
        comm.OnCts = add("Cts");
        comm.OnDsr = add("Dsr");
        comm.OnRing = add("Ring");
        comm.OnRlsd = add("Rlsd");
        comm.OnTxEmpty = add("TxEmpty");
        comm.OnReceive = add("Receive");
        comm.OnRxFlag = add("RxFlag");
        comm.OnErr = [this](TCustomComm&, uint32_t errors) { entries.append(QStringLiteral("Err %1").arg(errors)); };
        comm.OnRxChar = [this](TCustomComm&, int n) { entries.append(QStringLiteral("RxChar %1").arg(n)); };
    }
    QString Joined() const { return entries.join(u'|'); }
};

}  // namespace

TEST_F(PtyComm, EachLineEventReachesItsHandlerWithItsArguments) {
    FakeSerialLines lines;
    EventLog log;
    log.Attach(comm);
    // The last one is the event character: the line feed in the second case brings Receive and
    // RxFlag, which "abc" does not.
    comm.SetEventChars({17, 19, 0, 0, '\n'});
    // The cases build on each other, as lines.inputs stays from one to the next. The last one
    // opens with CTS and ring on; then only DCD is on, so CTS changes as well and "Cts|Rlsd"
    // comes, while the ring going off is silent. A framing error gives 8; parity, overrun and
    // buffer overrun together give 7.
    const struct {
        const char* event;
        bool counters;  // the device keeps event counters (else: modem status compared)
        std::function<void()> cause;
        const char* expected;
    } cases[] = {
        {"OnRxChar", false, [&] { pty.Write("abc"); }, "RxChar 3"},
        {"OnReceive, OnRxFlag", false, [&] { pty.Write("ok\n"); }, "RxChar 3|Receive|RxFlag"},
        {"OnTxEmpty", false, [&] { comm.CommWrite("T", 1); }, "TxEmpty"},
        {"OnCts", true, [&] { ++lines.counters.cts; }, "Cts"},
        {"OnDsr", true, [&] { ++lines.counters.dsr; }, "Dsr"},
        {"OnRlsd", true, [&] { ++lines.counters.dcd; }, "Rlsd"},
        {"OnRing", true, [&] { ++lines.counters.ring; }, "Ring"},
        {"OnBreak", true, [&] { ++lines.counters.brk; }, "Break"},
        {"OnErr", true, [&] { ++lines.counters.frame; }, "Err 8"},
        {"OnErr", true, [&] { ++lines.counters.parity, ++lines.counters.overrun, ++lines.counters.bufferOverrun; }, "Err 7"},
        {"OnCts without counters", false, [&] { lines.inputs = {{0, kModemCts}}; }, "Cts"},
        {"OnRing without counters", false, [&] { lines.inputs = {{0, kModemCts | kModemRing}}; }, "Ring"},
        {"OnRlsd without counters", false, [&] { lines.inputs = {{0, kModemDcd}}; }, "Cts|Rlsd"},
    };
    for (const auto& c : cases) {
        lines.hasCounters = c.counters;
        comm.SetPort(5);
        ASSERT_TRUE(comm.IsOpen());
        pty.Read(20);
        log.entries.clear();
        c.cause();
        const qsizetype expected = QString::fromLatin1(c.expected).count(u'|') + 1;
        ProcessEventsUntil([&] { return log.entries.size() >= expected; });
        // Anything more would come within a few looks.
        ProcessEventsUntil([] { return false; }, 4 * TCustomComm::kLineWatchMs);
        EXPECT_EQ(log.Joined(), QString::fromLatin1(c.expected)) << c.event;
        comm.SetPort(NoPort);
    }
    // The ring indicator going off is no event; nor is anything after the port closed.
    lines.hasCounters = false;
    lines.inputs = {{0, kModemRing}};
    comm.SetPort(5);
    log.entries.clear();
    lines.inputs = {{0, 0}};
    ProcessEventsUntil([] { return false; }, 4 * TCustomComm::kLineWatchMs);
    EXPECT_TRUE(log.entries.isEmpty()) << log.Joined().toStdString();
    comm.SetPort(NoPort);
    lines.inputs = {{0, kModemDsr}};
    ProcessEventsUntil([] { return false; }, 4 * TCustomComm::kLineWatchMs);
    EXPECT_TRUE(log.entries.isEmpty()) << log.Joined().toStdString();
}

TEST_F(PtyComm, EventsGoOutInTheirOrderAfterTheErrorStateIsRead) {
    FakeSerialLines lines;
    lines.hasCounters = true;
    EventLog log;
    log.Attach(comm);
    comm.SetPort(5);
    pty.Write("xy");
    ProcessEventsUntil([&] { return !log.entries.isEmpty(); });
    ++lines.counters.brk;
    ++lines.counters.frame;
    // The loop does not run between these lines, so the next look finds both errors and no break
    // handler. The break is then told only by the error value: 8 for the frame error plus 16 for
    // the break is 24.
    comm.OnBreak = nullptr;
    ProcessEventsUntil([&] { return log.entries.size() >= 2; });
    EXPECT_EQ(log.Joined(), QStringLiteral("RxChar 2|Err 24")) << "break and frame error, break handler unassigned";
    log.Attach(comm);
    log.entries.clear();
    // All events at once show the fixed order, from Break to TxEmpty. The error value is 0 because
    // it was already reported, and RxChar still says 2 because nobody read the bytes.
    comm.DispatchEvents(kAllCommEvents);
    EXPECT_EQ(log.Joined(), QStringLiteral("Break|Cts|Dsr|Err 0|Ring|Rlsd|RxChar 2|Receive|RxFlag|TxEmpty"));
}

TEST_F(PtyComm, OnlyTheWatchedEventsAreReported) {
    FakeSerialLines lines;
    lines.hasCounters = true;
    EventLog log;
    log.Attach(comm);
    // Has to come before SetPort, as an open port refuses it. CTS and the sent byte then leave no
    // entry.
    comm.SetEvents(evRxChar | evDsr);
    comm.SetPort(5);
    ++lines.counters.cts;
    comm.CommWrite("T", 1);
    pty.Write("1");
    ProcessEventsUntil([&] { return !log.entries.isEmpty(); });
    ++lines.counters.dsr;
    ProcessEventsUntil([&] { return log.entries.size() >= 2; });
    ProcessEventsUntil([] { return false; }, 4 * TCustomComm::kLineWatchMs);
    EXPECT_EQ(log.Joined(), QStringLiteral("RxChar 1|Dsr"));
}

TEST_F(PtyComm, AHandlerThatFreesItsPortEndsTheDispatch) {
    FakeSerialLines lines;
    lines.hasCounters = true;
    auto owned = std::make_unique<TCate>();
    QStringList calls;
    owned->OnCts = [&](TCustomComm&) {
        calls.append(QStringLiteral("Cts"));
        // The handler is stored in the object it frees here, so nothing may follow; the entry is
        // made first. Both counters go up before the loop runs, so DSR is due in the same dispatch
        // and must be dropped.
        owned.reset();  // a configuration made from the handler frees the port object
    };
    owned->OnDsr = [&](TCustomComm&) { calls.append(QStringLiteral("Dsr")); };
    owned->SetPort(5);
    ++lines.counters.cts;
    ++lines.counters.dsr;
    ProcessEventsUntil([&] { return !owned; });
    ProcessEventsUntil([] { return false; }, 4 * TCustomComm::kLineWatchMs);
    EXPECT_EQ(calls, QStringList{QStringLiteral("Cts")});
}

TEST_F(PtyComm, AWriteCutShortTellsWhatWentOut) {
    FakeSerialLines lines;
    comm.WriteTimeout = 20;
    comm.SetPort(5);
    // Three of five bytes find room: the return value is -1, but sent says 3, so the caller can go
    // on with "DE".
    lines.transmitRoom = 3;
    int sent = -1;
    EXPECT_EQ(comm.CommWrite("ABCDE", 5, sent), -1);
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(pty.Read(), QByteArray("ABC"));
    lines.transmitRoom = -1;
    EXPECT_EQ(comm.CommWrite("DE", 2, sent), 2);
    EXPECT_EQ(sent, 2);
}
