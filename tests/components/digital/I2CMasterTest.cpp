// The I2C bus master: the micro-step waveform, the address, the acknowledge timeout, loops,
// the shared busy flag and the record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStringList>

#include "components/digital/I2CDialog.h"
#include "components/digital/I2CMaster.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"
#include "support/ComponentBench.h"

namespace {

using M = TBT_I2C_Master;

// A master with its sequence, started, the release steps run, "|NOW" high.
struct Master {
    // The bench has to stay declared before the reference, since members are initialised in
    // declaration order and m is taken out of b.
    ComponentBench b{QStringLiteral("TBT_I2C_Master")};
    M& m = b.As<M>();
    explicit Master(std::vector<uint8_t> commands, int loops = 1) {
        m.Commands = std::move(commands);
        m.LoopCount = loops;
        // "|NOW" must be seen high first: a sequence starts on its fall, so a test only has to
        // pull it low and step.
        b.Level(M::kNow, ComponentBench::H);
        b.Start();
        b.Step(3);
    }
    // "/SCL" and "/SDA" as two digits.
    QString Lines() const {
        return QStringLiteral("%1%2").arg(int(b.High(M::kSclOut))).arg(int(b.High(M::kSdaOut)));
    }
    // The bytes the queue sends, read back from its data-line steps between the clock pulses.
    QStringList SentBytes() const {
        // A bit counts only as the triple data step, clock high, clock low. The acknowledge wait
        // does not match, because its wait step stands between the two clock steps. Micro steps
        // that have already run have left the queue and are not found, and fewer than eight
        // remaining bits give no byte.
        QStringList bytes;
        int bits = 0, value = 0;
        for (size_t i = 0; i + 2 < m.Queue.size(); ++i) {
            const uint8_t c = m.Queue[i];
            if ((c == M::kDataHigh || c == M::kDataLow) && m.Queue[i + 1] == M::kClockHigh &&
                m.Queue[i + 2] == M::kClockLow) {
                // The top bit comes first: 0, 0, 0, 1, 1, 0, 0, 1 builds up to 0x19.
                value = value * 2 + (c == M::kDataHigh ? 1 : 0);
                if (++bits == 8) {
                    bytes << QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
                    bits = value = 0;
                }
                // Together with the loop's own increment this moves past the whole triple, so no
                // step is counted for two bits.
                i += 2;
            }
        }
        return bytes;
    }
};

}  // namespace

TEST(I2CMaster, StartWriteAddressWaitAckStopTakesThirtyTwoSteps) {
    Master t({M::kStart, M::kSendWriteAddress, M::kWaitAcknowledge, M::kStop});
    // The seven address bits move up by one and the write flag 0 fills bit 0: 0x50 * 2 = 0xA0.
    t.b.Set(M::kAddress, 0x50);
    t.b.Level(M::kSda, ComponentBench::L);  // the slave acknowledges at once
    EXPECT_FALSE(t.b.High(M::kBusy));
    t.b.Level(M::kNow, ComponentBench::L);
    // After each step: "/SCL" "/SDA". START; 0xA0 = 1010 0000, each bit data, clock
    // released, clock low; WAIT ACK; STOP.
    const QString expected =
        "01 11 "
        "10 00 10  11 01 11  10 00 10  11 01 11  11 01 11  11 01 11  11 01 11  11 01 11 "
        "10 00 00 10 "
        "00 00";
    QStringList shown;
    // START takes 2 steps, the address byte 8 * 3 = 24, the acknowledge wait 4 and STOP 2, which
    // makes 32. The step that sees the fall of "|NOW" already runs the first of them.
    for (int step = 0; step < 32; ++step) {
        t.b.Step();
        EXPECT_TRUE(t.b.High(M::kBusy)) << step;
        shown << t.Lines();
    }
    // The expected text is grouped with double blanks for reading; simplified() folds them to the
    // single blanks that join() puts in.
    EXPECT_EQ(shown.join(u' '), QString(expected).simplified());
    EXPECT_FALSE(t.b.High(M::kError));
    // The shared flag falls as soon as the last micro step is taken, while this master's own busy
    // output is still high and goes low one step later.
    EXPECT_FALSE(I2CBusBusy) << "the queue is empty";
    t.b.Step();
    EXPECT_FALSE(t.b.High(M::kBusy));
    t.b.Stop();
}

TEST(I2CMaster, AddressIsLimitedAndRoundedHalfToEven) {
    const struct {
        // The range is that of a 7-bit address, 0 to 127. Halves go to the even neighbour, so 10.5
        // gives 10 but 11.5 gives 12.
        Extended In;
        int Address;
    } cases[] = {{200, 127}, {-5, 0}, {10.5L, 10}, {11.5L, 12}, {0x50, 0x50}};
    for (const auto& k : cases) EXPECT_EQ(M::AddressOf(k.In), k.Address) << double(k.In);
    // Read and write address bytes.
    Master t({M::kSendReadAddress, M::kSendWriteAddress});
    // 11.5 rounds to 12, so the read byte is 12 * 2 + 1 = 0x19 and the write byte 12 * 2 = 0x18.
    t.b.Set(M::kAddress, 11.5L);
    t.b.Level(M::kNow, ComponentBench::L);
    t.b.Step();
    // The step that fills the queue also takes its first entry. Without putting that entry back,
    // SentBytes would find only 15 bits and lose the second byte.
    t.m.Queue.push_front(M::kDataLow);  // the step just taken: bit 7 of 0x19
    EXPECT_EQ(t.SentBytes(), (QStringList{"19", "18"}));
}

TEST(I2CMaster, ExternalClockRunsOneMicroStepPerChange) {
    Master t({M::kStart});
    t.m.InternalClock = false;
    // The open clock read high so far: its change to low runs a step on the empty queue.
    t.b.Level(M::kClock, ComponentBench::L);
    // This uses up the clock change while "|NOW" is still high. Otherwise the change would still
    // be pending when START is queued and would run its first micro step too early.
    t.b.Step();
    t.b.Level(M::kNow, ComponentBench::L);
    // The fall of "|NOW" is seen and START is queued, but its micro steps wait for the clock input
    // to change.
    t.b.Step(3);
    EXPECT_EQ(t.Lines(), QStringLiteral("00")) << "no clock change";
    // Both directions of change count: the rise runs the data-low step of START, and the fall
    // further down its clock-low step.
    t.b.Level(M::kClock, ComponentBench::H);
    t.b.Step();
    EXPECT_EQ(t.Lines(), QStringLiteral("01"));
    t.b.Step();
    EXPECT_EQ(t.Lines(), QStringLiteral("01"));
    t.b.Level(M::kClock, ComponentBench::L);
    t.b.Step();
    EXPECT_EQ(t.Lines(), QStringLiteral("11"));
}

TEST(I2CMaster, AcknowledgeWaitTimesOutAfterOneSecond) {
    Master t({M::kWaitAcknowledge});
    // The bench's own clock.
    auto& clock = static_cast<FakeClock&>(CurrentClock());
    // These five seconds pass before the wait begins and must not count towards its timeout.
    clock.AdvanceMs(5000);
    t.b.Level(M::kNow, ComponentBench::L);
    t.b.Step(3);  // data released, clock released, the wait begins (SDA open reads high)
    EXPECT_EQ(t.m.Queue.front(), M::kWaitAck);
    clock.AdvanceMs(1000);
    t.b.Step();
    EXPECT_EQ(t.m.Queue.front(), M::kWaitAck) << "exactly 1000 ms is not yet over";
    EXPECT_FALSE(t.b.High(M::kError));
    clock.AdvanceMs(1);
    t.b.Step();
    EXPECT_TRUE(t.b.High(M::kError));
    // A timeout raises the error but does not drop the sequence: the wait step is removed and the
    // queue goes on with the clock-low step behind it.
    EXPECT_EQ(t.m.Queue.front(), M::kClockLow);
    EXPECT_EQ(t.m.AckWaitStart, 0u);
    // ERR stays until the next wait ends: a new sequence does not clear it, an acknowledge does.
    t.b.Step(2);
    t.b.Level(M::kNow, ComponentBench::H);
    // The high level needs a step of its own, or the master would not see the next low as a fall.
    t.b.Step();
    t.b.Level(M::kSda, ComponentBench::L);
    t.b.Level(M::kNow, ComponentBench::L);
    // Data released and clock released; the wait itself, which decides about the error, comes only
    // with the step after these two.
    t.b.Step(2);
    EXPECT_TRUE(t.b.High(M::kError));
    t.b.Step();
    EXPECT_FALSE(t.b.High(M::kError));
}

TEST(I2CMaster, LoopsSendDataBytesRepeatingTheLastCharacter) {
    const struct {
        std::vector<uint8_t> Commands;
        int Loops;
        // The text is stored as UTF-8, but the master sends one byte per character: U+00E4 takes
        // two bytes here and goes out as the single byte e4. With an empty text a send command
        // queues nothing.
        const char* Text;
        QStringList Bytes;
    } cases[] = {
        {{M::kLoopStart, M::kSendData, M::kLoopEnd}, 3, "AB", {"41", "42", "42"}},
        {{M::kLoopStart, M::kSendData, M::kLoopEnd}, 1, "AB", {"41"}},
        {{M::kSendData, M::kSendData}, 1, "", {}},
        {{M::kSendData}, 1, "\u00e4", {"e4"}},
        // Two LOOP STARTs: the loop goes back to the nearer one and ends.
        {{M::kLoopStart, M::kSendData, M::kLoopStart, M::kSendData, M::kLoopEnd}, 2, "ABC", {"41", "42", "43"}},
    };
    // The loop count is the total number of passes, and the place in the text carries on from one
    // send command to the next. With two LOOP STARTs and a count of 2, A goes out once, then the
    // inner part runs twice with B and C.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Text);
        Master t(k.Commands, k.Loops);
        t.b.Text(M::kWrite, QString::fromUtf8(k.Text));
        // With the external clock, and its open input not changing, the fall fills the queue but
        // runs no micro step, so SentBytes sees all of it.
        t.m.InternalClock = false;
        t.b.Level(M::kNow, ComponentBench::L);
        t.b.Step();
        EXPECT_EQ(t.SentBytes(), k.Bytes);
    }
}

TEST(I2CMaster, ReceivedBytesBecomeTheReadText) {
    Master t({M::kReceiveData, M::kReceiveData});
    t.b.Level(M::kNow, ComponentBench::L);
    t.b.Step(50);
    t.b.Step();
    // Each received byte becomes one character whose code is the byte's value, so two bytes of
    // ones give two characters 0xFF.
    EXPECT_EQ(t.m.ReceiveText, QString(QChar(0xFF)) + QChar(0xFF)) << "an open SDA reads high";
    EXPECT_EQ(t.m.Outputs[M::kRead].GetPinText(), t.m.ReceiveText);
}

TEST(I2CMaster, BusyFlagKeepsASecondMasterFromStartingAndAnEmptySequenceDoesNothing) {
    Master first({M::kStart, M::kStop});
    Master second({M::kStart});
    // An empty sequence neither queues nor takes the bus.
    Master empty({});
    empty.b.Level(M::kNow, ComponentBench::L);
    empty.b.Step();
    EXPECT_FALSE(I2CBusBusy);
    EXPECT_TRUE(empty.m.Queue.empty());

    first.b.Level(M::kNow, ComponentBench::L);
    first.b.Step();
    EXPECT_TRUE(I2CBusBusy);
    second.b.Level(M::kNow, ComponentBench::L);
    second.b.Step();
    EXPECT_TRUE(second.m.Queue.empty()) << "the bus is busy";
    EXPECT_FALSE(second.b.High(M::kSclOut));
    // START and STOP take two micro steps each. One ran above, so three more empty the queue and
    // free the bus.
    first.b.Step(3);
    EXPECT_FALSE(I2CBusBusy);
    second.b.Step(3);
    EXPECT_TRUE(second.m.Queue.empty()) << "the fall was seen while busy and needs a new one";
}

TEST(I2CMaster, RecordHoldsClockLoopsAndCommands) {
    auto c = CreateComponent(QStringLiteral("TBT_I2C_Master"));
    auto& m = dynamic_cast<M&>(*c);
    m.InternalClock = false;
    m.LoopCount = 300;
    m.Commands = {M::kStart, M::kLoopEnd};
    ValueWriter w(StreamKind::Memory);
    m.SaveToStream(w);
    // The tail holds the clock flag, the loop count, the number of commands and then each command.
    // 300 is 0x012C and is stored low byte first as 2c 01.
    EXPECT_TRUE(w.Data().endsWith(QByteArray::fromHex("08 03 2c 01 02 02 02 00 02 0a")));
    auto copy = CreateComponent(QStringLiteral("TBT_I2C_Master"));
    ValueReader r(w.Data(), StreamKind::Memory, 42);
    copy->ReadRecord(r);
    EXPECT_EQ(dynamic_cast<M&>(*copy).Commands, m.Commands);
    EXPECT_EQ(dynamic_cast<M&>(*copy).LoopCount, 300);
    // A command code the editor never writes is a read error.
    QByteArray bad = w.Data();
    // The record ends with the value of the last command, so this turns LOOP END, code 10, into
    // 11.
    bad[bad.size() - 1] = 11;
    auto damaged = CreateComponent(QStringLiteral("TBT_I2C_Master"));
    ValueReader rb(bad, StreamKind::Memory, 42);
    EXPECT_THROW(damaged->ReadRecord(rb), StreamError);
}

TEST(I2CMaster, StoredLoopCountsAreHeldToTheEditorsRange) {
    // A loop count beyond the editor's range would expand into the queue until memory runs
    // out at the first falling "|NOW".
    for (const auto& [stored, read] : std::vector<std::pair<int32_t, int32_t>>{
             {2147483647, M::kMaxLoops}, {100000, 100000}, {0, 1}, {-2147483647 - 1, 1}}) {
        SCOPED_TRACE(stored);
        auto c = CreateComponent(QStringLiteral("TBT_I2C_Master"));
        auto& m = dynamic_cast<M&>(*c);
        // Setting the field directly goes round the dialog's limits. What is read back must be at
        // least 1 and at most kMaxLoops, while a count inside the range stays as it is.
        m.LoopCount = stored;
        m.Commands = {M::kLoopStart, M::kReceiveData, M::kLoopEnd};
        ValueWriter w(StreamKind::Memory);
        m.SaveToStream(w);
        auto copy = CreateComponent(QStringLiteral("TBT_I2C_Master"));
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        copy->ReadRecord(r);
        EXPECT_EQ(dynamic_cast<M&>(*copy).LoopCount, read);
    }
    Master t({M::kLoopStart, M::kReceiveData, M::kLoopEnd}, M::kMaxLoops);
    t.b.Level(M::kNow, ComponentBench::L);
    t.b.Step();
    // Each received byte takes the same number of micro steps.
    EXPECT_LT(t.m.Queue.size(), size_t(M::kMaxLoops) * 40);
}

TEST(I2CDialog, EditingTheSequence) {
    using D = TI2C_Dlg;
    const struct {
        const char* What;
        std::vector<uint8_t> Before;
        int Selected;
        // Either a command code to insert or one of the dialog's own actions delete, up and down.
        // A selection of -1 means that no row is selected, and a new command then goes to the end.
        int Tag;
        std::vector<uint8_t> After;
        // The selection follows its command: an insert before row 1 moves it to row 2, and up and
        // down take it along. After a delete it stays on the same row number.
        int SelectedAfter;
    } cases[] = {
        {"append", {M::kStart}, -1, M::kStop, {M::kStart, M::kStop}, -1},
        {"insert before", {M::kStart, M::kStop}, 1, M::kSendData, {M::kStart, M::kSendData, M::kStop}, 2},
        {"first loop start", {M::kStart}, -1, M::kLoopStart, {M::kStart, M::kLoopStart}, -1},
        {"loop start moves", {M::kLoopStart, M::kStart, M::kStop}, 2, M::kLoopStart,
         {M::kStart, M::kStop, M::kLoopStart}, 2},
        {"loop end, nothing selected", {M::kLoopEnd, M::kStart}, -1, M::kLoopEnd, {M::kLoopEnd, M::kStart}, -1},
        {"delete", {M::kStart, M::kStop}, 0, D::kDelete, {M::kStop}, 0},
        {"delete nothing", {M::kStart}, -1, D::kDelete, {M::kStart}, -1},
        {"up", {M::kStart, M::kStop}, 1, D::kUp, {M::kStop, M::kStart}, 0},
        {"up at the top", {M::kStart, M::kStop}, 0, D::kUp, {M::kStart, M::kStop}, 0},
        {"down", {M::kStart, M::kStop}, 0, D::kDown, {M::kStop, M::kStart}, 1},
        {"down at the end", {M::kStart, M::kStop}, 1, D::kDown, {M::kStart, M::kStop}, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        TI2C_Dlg d;
        d.Commands = k.Before;
        // Commands was set directly, so the list must be filled from it before a row can be
        // selected.
        d.FillList();
        d.Select(k.Selected);
        d.AddBtnClick(k.Tag);
        EXPECT_EQ(d.Commands, k.After);
        QStringList shown, expected;
        for (int i = 0; i < d.lbProgramm->count(); ++i) shown << d.lbProgramm->item(i)->text();
        for (uint8_t c : k.After) expected << TI2C_Dlg::CommandText(c);
        // The visible list must match Commands row by row after each click, also when the click
        // changed nothing.
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(d.Selected(), k.SelectedAfter);
    }
    EXPECT_EQ(TI2C_Dlg::CommandText(M::kAcknowledge), QStringLiteral("  ACKNOWLEDE"));
    EXPECT_EQ(TI2C_Dlg::CommandText(M::kLoopEnd), QStringLiteral("-----  LOOP END  -----"));
}

TEST(I2CDialog, OkTakesTheSequenceOverAndCancelKeepsIt) {
    auto c = CreateComponent(QStringLiteral("TBT_I2C_Master"));
    auto& m = dynamic_cast<M&>(*c);
    m.Commands = {M::kStart};
    // Cancel comes first on purpose of the check below: had it kept its STOP, the OK pass would
    // add a second one and the sequence would end in two.
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        M::ExecEditor = [result](TI2C_Dlg& d) {
            d.AddBtnClick(M::kStop);
            d.cb_CLK->setChecked(false);
            d.LoopSpin->setValue(7);
            return result;
        };
        EXPECT_EQ(m.ShowProperties(), result);
    }
    // The hook is static and outlives this test, so the real dialog call is put back for whatever
    // runs next.
    M::ExecEditor = [](TI2C_Dlg& d) { return d.exec(); };
    EXPECT_EQ(m.Commands, (std::vector<uint8_t>{M::kStart, M::kStop}));
    EXPECT_FALSE(m.InternalClock);
    EXPECT_EQ(m.LoopCount, 7);
}
