// A scripted serial device for whole-program runs: it opens a pseudo-terminal, maps a COM
// number of a program folder to the terminal (Settings\SerialPorts.ini), logs every byte the
// program sends, answers byte sequences and streams bytes at a fixed interval, until SIGTERM.
//
//   fake_serial_device --folder <program folder> --com <n> --log <file>
//                      [--answer <hex>=<hex>]... [--stream <hex>@<ms>] [--hold-from <file>]
//
// While the file named by --hold-from exists, the device takes no bytes, as one whose handshake
// holds the line off: the program's writes find no room until the file is gone again. Once the
// hold is in force and every byte sent before it is logged, the file "<hold file>.on" exists; it
// is gone again once the device takes bytes.
//
// Hex bytes are written without separators ("0101" = 01h 01h). The log holds one line per read:
// the bytes in hex, separated by blanks. It is created only once the mapping is written, so
// that its existence tells a script the device is ready.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void OnTerm(int) {
    stopRequested = 1;
}

struct Answer {
    QByteArray When;
    QByteArray Reply;
};

int Usage(const char* why) {
    std::fprintf(stderr,
                 "fake_serial_device: %s\nusage: fake_serial_device --folder DIR --com N --log FILE "
                 "[--answer HEX=HEX]... [--stream HEX@MS] [--hold-from FILE]\n",
                 why);
    return 2;
}

bool ParseHex(const char* text, QByteArray& out) {
    const QByteArray raw(text);
    if (raw.isEmpty() || raw.size() % 2 != 0) return false;
    for (char c : raw)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = QByteArray::fromHex(raw);
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QString folder;
    int com = 0;
    std::string logPath;
    std::vector<Answer> answers;
    QByteArray streamBytes;
    int streamMs = 0;
    std::string holdPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const char* value = argv[++i];
        if (arg == "--folder") {
            folder = QString::fromLocal8Bit(value);
        } else if (arg == "--com") {
            com = std::atoi(value);
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--answer") {
            const char* eq = std::strchr(value, '=');
            Answer a;
            if (!eq || !ParseHex(std::string(value, eq).c_str(), a.When) || !ParseHex(eq + 1, a.Reply))
                return Usage("--answer wants HEX=HEX");
            answers.push_back(a);
        } else if (arg == "--hold-from") {
            holdPath = value;
        } else if (arg == "--stream") {
            const char* at = std::strchr(value, '@');
            if (!at || !ParseHex(std::string(value, at).c_str(), streamBytes) || (streamMs = std::atoi(at + 1)) <= 0)
                return Usage("--stream wants HEX@MS");
        } else {
            return Usage("unknown option");
        }
    }
    if (folder.isEmpty() || com < 1 || logPath.empty()) return Usage("--folder, --com and --log are needed");

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("fake_serial_device: openpty");
        return 1;
    }
    // Our own slave descriptor keeps the terminal alive while the program has it closed (a
    // master read would fail otherwise); raw, so that nothing is echoed or translated before
    // the program sets its own line.
    termios raw{};
    if (::tcgetattr(slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    AppFolder = folder.endsWith(u'/') ? folder : folder + u'/';
    IniFile ini(ProgramPath(QStringLiteral("Settings\\SerialPorts.ini")), IniFile::Links::Followed);
    ini.WriteString(QStringLiteral("COM"), QString::number(com), QString::fromLocal8Bit(name));
    if (!ini.UpdateFile()) {
        std::fprintf(stderr, "fake_serial_device: cannot write the COM mapping\n");
        return 1;
    }
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        std::perror("fake_serial_device: log");
        return 1;
    }

    struct sigaction term {};
    term.sa_handler = OnTerm;
    ::sigaction(SIGTERM, &term, nullptr);
    ::sigaction(SIGINT, &term, nullptr);

    const std::string holdingPath = holdPath + ".on";
    QByteArray pending;  // received bytes not yet matched by an answer
    int64_t nextStream = streamMs > 0 ? MonotonicMs() + streamMs : 0;
    int result = 0;
    bool holding = false;
    // Logs and answers what the program sent; false when nothing was there to read.
    const auto ReadSent = [&] {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return false;
        QByteArray line = QByteArray(buf, int(n)).toHex(' ');
        line.append('\n');
        WriteAll(log, line);
        pending.append(buf, int(n));
        for (bool matched = true; matched;) {
            matched = false;
            for (const Answer& a : answers) {
                const qsizetype at = pending.indexOf(a.When);
                if (at < 0) continue;
                WriteAll(master, a.Reply);
                pending.remove(0, at + a.When.size());
                matched = true;
            }
        }
        // Only the tail that could still begin a sequence is worth keeping.
        if (pending.size() > 4096) pending = pending.right(4096);
        return true;
    };
    while (!stopRequested) {
        // Output stopped on the terminal, as a flow-control stop does: writes to it find no room
        // (and nothing reaches the log) until it is started again.
        if (!holdPath.empty() && (::access(holdPath.c_str(), F_OK) == 0) != holding) {
            holding = !holding;
            if (holding) {
                ::tcflow(slave, TCOOFF);
                // What passed before the stop is logged before the stop is told.
                while (ReadSent()) {
                }
                const int marker = ::open(holdingPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (marker >= 0) ::close(marker);
            } else {
                ::unlink(holdingPath.c_str());
                ::tcflow(slave, TCOON);
            }
        }
        int wait = 100;
        if (streamMs > 0) wait = int(std::max<int64_t>(0, std::min<int64_t>(wait, nextStream - MonotonicMs())));
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            result = 1;
            break;
        }
        if (ready > 0 && (p.revents & POLLIN)) {
            ReadSent();
        }
        if (streamMs > 0 && MonotonicMs() >= nextStream) {
            WriteAll(master, streamBytes);
            nextStream += streamMs;
        }
    }
    ::close(log);
    ::close(slave);
    ::close(master);
    return result;
}
