#pragma once
// Test tools for the serial families: a pseudo-terminal pair whose slave a COM number maps to
// (through a SerialPorts.ini in a temporary program folder), and modem lines that record what
// is driven on the fake clock and answer the input lines from a table.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "hardware/framework/Comm.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SerialPort.h"

// The master side stands for the device; the slave's path is what the program opens.
class PtyPair {
public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty failed";
        path_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const QString& SlavePath() const { return path_; }
    void Write(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // What the program sent, waiting up to `ms` for the first byte and then for as long as more
    // follows within 50 ms (a pseudo-terminal hands bytes on a moment after they were written,
    // and on a busy machine that moment can be long). A check that nothing was sent passes a
    // short `ms`.
    QByteArray Read(int ms = 2000) {
        QByteArray out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, out.isEmpty() ? ms : 50) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, int(n));
        }
        return out;
    }
    // The device goes away (an unplugged adapter).
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // Our own slave descriptor holds the terminal open between the program's opens.
    void CloseOwnSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

// Waits until the port has `n` bytes to read, at most 20 s (a pseudo-terminal hands them on a moment
// after they were written).
inline bool WaitQueued(TCustomComm& comm, int n) {
    QElapsedTimer timer;
    timer.start();
    while (comm.CommInQueue() < n && timer.elapsed() < 20000) QThread::msleep(1);
    return comm.CommInQueue() >= n;
}

// A temporary program folder whose Settings\SerialPorts.ini maps COM numbers; restores the
// program folder when it goes.
class ComMapFolder {
public:
    ComMapFolder() : saved_(AppFolder) {
        AppFolder = dir_.path() + u'/';
        QDir(dir_.path()).mkdir(QStringLiteral("Settings"));
    }
    ~ComMapFolder() { AppFolder = saved_; }
    void Map(int com, const QString& path) {
        IniFile ini(ProgramPath(QStringLiteral("Settings\\SerialPorts.ini")), IniFile::Links::Followed);
        ini.WriteString(QStringLiteral("COM"), QString::number(com), path);
        ASSERT_TRUE(ini.UpdateFile());
    }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString saved_;
};

// Modem lines for tests: every line change with the fake clock's millisecond; input lines
// from a table of (from millisecond, bits); the device's event counters when `hasCounters` is
// set (otherwise it keeps none, as a pseudo-terminal); and a transmitter that takes at most
// `transmitRoom` more bytes when that is not negative, to stall a write part-way or (0) to take
// nothing at all.
class FakeSerialLines final : public ISerialLines {
public:
    struct Change {
        int64_t ms;
        SerialLine line;
        bool on;
        bool operator==(const Change&) const = default;
    };
    FakeSerialLines() { SetSerialLines(this); }
    ~FakeSerialLines() override { SetSerialLines(nullptr); }

    bool Set(int, SerialLine line, bool on) override {
        changes.push_back({Now(), line, on});
        return true;
    }
    bool ModemStatus(int, uint32_t& bits) override {
        ++statusReads;
        bits = 0;
        for (const auto& [from, b] : inputs)
            if (from <= Now()) bits = b;
        return true;
    }
    bool Counters(int, SerialCounters& c) override {
        if (!hasCounters) return ISerialLines::Counters(0, c);
        c = counters;
        return true;
    }
    int TakeTransmitRoom(int, int wanted) override {
        ++transmitAsks;
        if (transmitRoom < 0) return wanted;
        const int taken = std::min(wanted, transmitRoom);
        transmitRoom -= taken;
        return taken;
    }
    bool HasTransmitRoom(int) override { return transmitRoom != 0; }
    // The last state driven on `line`; -1 when never driven.
    int State(SerialLine line) const {
        int s = -1;
        for (const Change& c : changes)
            if (c.line == line) s = c.on;
        return s;
    }

    std::vector<Change> changes;
    std::vector<std::pair<int64_t, uint32_t>> inputs;
    int statusReads = 0;
    bool hasCounters = false;
    SerialCounters counters;
    int transmitRoom = -1;
    // How often a write asked the transmitter for room.
    int transmitAsks = 0;

private:
    static int64_t Now() { return CurrentClock().PerfCounter() / 10'000; }
};

// A device on a pseudo-terminal that answers what it receives: each (question, answer) pair is
// taken as soon as its question has arrived whole.
class ScriptedPtyDevice {
public:
    ScriptedPtyDevice(PtyPair& pty, std::vector<std::pair<QByteArray, QByteArray>> answers)
        : pty_(pty), answers_(std::move(answers)) {}
    void Serve() {
        pending_ += pty_.Read(0);
        for (bool matched = true; matched;) {
            matched = false;
            for (const auto& [question, answer] : answers_) {
                const qsizetype at = pending_.indexOf(question);
                if (at < 0) continue;
                pty_.Write(answer);
                pending_.remove(0, at + question.size());
                matched = true;
            }
        }
    }

private:
    PtyPair& pty_;
    std::vector<std::pair<QByteArray, QByteArray>> answers_;
    QByteArray pending_;
};

// Modem lines that a module model answers: every change is recorded with the fake clock's
// microsecond and handed to `OnSet`, which may change `status` (the kModem... bits the device
// reads). With `refuse` set, every change fails with that errno and changes nothing.
class ModuleLines final : public ISerialLines {
public:
    struct Change {
        int64_t us;
        SerialLine line;
        bool on;
        int fd = -1;  // the device whose line it is
    };
    ModuleLines() { SetSerialLines(this); }
    ~ModuleLines() override { SetSerialLines(nullptr); }
    bool Set(int fd, SerialLine line, bool on) override {
        if (refuse) {
            errno = refuse;
            ++refused;
            return false;
        }
        changes.push_back({CurrentClock().PerfCounter() / 10, line, on, fd});
        if (OnSet) OnSet(line, on);
        return true;
    }
    bool ModemStatus(int, uint32_t& bits) override {
        ++statusReads;
        bits = Status ? Status() : status;
        return true;
    }
    // The levels driven on `line`, in order.
    std::vector<int> Levels(SerialLine line) const {
        std::vector<int> out;
        for (const Change& c : changes)
            if (c.line == line) out.push_back(c.on);
        return out;
    }
    // How often `line` rose.
    int Rises(SerialLine line) const {
        int n = 0, last = -1;
        for (const Change& c : changes)
            if (c.line == line) {
                if (c.on && last == 0) ++n;
                last = c.on;
            }
        return n;
    }

    std::vector<Change> changes;
    std::function<void(SerialLine, bool)> OnSet;
    std::function<uint32_t()> Status;
    uint32_t status = 0;
    int statusReads = 0;
    int refuse = 0;
    int refused = 0;
};

// A fake clock whose counter also moves `ticksPerRead` (100 ns each) whenever it is read, so
// that busy waits end; installed for one scope. AdvanceMs moves it on between steps.
class TickingClock final : public Clock {
public:
    explicit TickingClock(int64_t ticksPerRead = 10) : perRead_(ticksPerRead) { SetCurrentClock(this); }
    ~TickingClock() override { SetCurrentClock(nullptr); }
    int64_t PerfCounter() const override { return counter_ += perRead_; }
    uint32_t TickCount() const override { return uint32_t(counter_ / 10'000); }
    QDateTime Now() const override { return {}; }
    void AdvanceMs(int64_t ms) { counter_ += ms * 10'000; }
    int64_t Ms() const { return counter_ / 10'000; }

private:
    int64_t perRead_;
    mutable int64_t counter_ = 1'000'000'000;
};
