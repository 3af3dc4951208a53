// A mail server for whole-program runs that takes every mail and keeps it in a log: each
// connection as a line "CONNECT", then every line the client sent, and "CLOSED" when the client
// has gone. It answers as a server that accepts any sender and recipient, one connection at a
// time, on 127.0.0.1 only; with "silent" it accepts and never says a word.
//
//   fake_smtp_server <port> <log file> [silent]
//
// It runs until it is killed; the log is flushed after every line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Say(int fd, const char* line) {
    const size_t n = std::strlen(line);
    if (::write(fd, line, n) != ssize_t(n)) return;
}

// Serves one client until it quits or goes away.
void Serve(int fd, FILE* log, bool silent) {
    std::fputs("CONNECT\n", log);
    std::fflush(log);
    if (!silent) Say(fd, "220 fake ESMTP\r\n");
    std::string pending;
    bool inData = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            std::fputs("CLOSED\n", log);
            std::fflush(log);
            return;
        }
        if (silent) continue;
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::fprintf(log, "%s\n", line.c_str());
            std::fflush(log);
            if (inData) {
                if (line == ".") {
                    inData = false;
                    Say(fd, "250 queued\r\n");
                }
                continue;
            }
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "ehlo") {
                Say(fd, "250-fake\r\n250 8BITMIME\r\n");
            } else if (verb == "DATA" || verb == "data") {
                inData = true;
                Say(fd, "354 go ahead\r\n");
            } else if (verb == "QUIT" || verb == "quit") {
                Say(fd, "221 bye\r\n");
                std::fputs("CLOSED\n", log);
                std::fflush(log);
                return;
            } else {
                Say(fd, "250 ok\r\n");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool silent = argc == 4 && std::strcmp(argv[3], "silent") == 0;
    if (argc != 3 && !silent) {
        std::fprintf(stderr, "usage: fake_smtp_server <port> <log file> [silent]\n");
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
        Serve(fd, log, silent);
        ::close(fd);
    }
}
