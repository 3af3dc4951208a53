// A mail server for whole-program runs that takes every mail and keeps it in a log: each
// connection as a line "CONNECT", then every line the client sent, and "CLOSED" when the client
// has gone. It answers as a server that accepts any sender and recipient, one connection at a
// time, on 127.0.0.1 only; with "silent" it accepts and never says a word. With "slow" it takes
// a message's text at about a megabyte a second and logs, instead of its lines, "DATA-BYTES n"
// at each megabyte, "END-OF-DATA" at the line that ends a message (which it then takes), and
// "CUT" when the client goes before that line: the message is not taken.
//
//   fake_smtp_server <port> <log file> [silent | slow]
//
// It runs until it is killed; the log is flushed after every line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Say(int fd, const char* line) {
    const size_t n = std::strlen(line);
    if (::write(fd, line, n) != ssize_t(n)) return;
}

// Serves one client until it quits or goes away.
enum class Mode { Normal, Silent, Slow };

void Log(FILE* log, const char* line) {
    std::fprintf(log, "%s\n", line);
    std::fflush(log);
}

void Serve(int fd, FILE* log, Mode mode) {
    Log(log, "CONNECT");
    if (mode == Mode::Slow) {
        // A small window: the client waits for the server as it reads.
        const int window = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    }
    if (mode != Mode::Silent) Say(fd, "220 fake ESMTP\r\n");
    std::string pending;
    bool inData = false;
    long long dataBytes = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (inData && mode == Mode::Slow) Log(log, "CUT");
            Log(log, "CLOSED");
            return;
        }
        if (mode == Mode::Silent) continue;
        if (inData && mode == Mode::Slow) {
            const long long before = dataBytes;
            dataBytes += got;
            if (dataBytes >> 20 != before >> 20) {
                std::fprintf(log, "DATA-BYTES %lld\n", dataBytes);
                std::fflush(log);
            }
            // About a megabyte a second.
            std::this_thread::sleep_for(std::chrono::microseconds(got));
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!inData || mode != Mode::Slow) Log(log, line.c_str());
            if (inData) {
                if (line == ".") {
                    inData = false;
                    if (mode == Mode::Slow) Log(log, "END-OF-DATA");
                    Say(fd, "250 queued\r\n");
                }
                continue;
            }
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "ehlo") {
                Say(fd, "250-fake\r\n250 8BITMIME\r\n");
            } else if (verb == "DATA" || verb == "data") {
                inData = true;
                dataBytes = 0;
                Say(fd, "354 go ahead\r\n");
            } else if (verb == "QUIT" || verb == "quit") {
                Say(fd, "221 bye\r\n");
                Log(log, "CLOSED");
                return;
            } else {
                Say(fd, "250 ok\r\n");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Mode mode = argc != 4                             ? Mode::Normal
                      : std::strcmp(argv[3], "silent") == 0 ? Mode::Silent
                      : std::strcmp(argv[3], "slow") == 0   ? Mode::Slow
                                                            : Mode::Normal;
    if (argc != 3 && (argc != 4 || mode == Mode::Normal)) {
        std::fprintf(stderr, "usage: fake_smtp_server <port> <log file> [silent | slow]\n");
        return 2;
    }
    FILE* log = std::fopen(argv[2], "a");
    if (!log) return 1;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 8) != 0) {
        std::perror("fake_smtp_server");
        return 1;
    }
    std::fputs("LISTENING\n", log);
    std::fflush(log);
    for (;;) {
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd < 0) continue;
        Serve(fd, log, mode);
        ::close(fd);
    }
}
