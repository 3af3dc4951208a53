// A scripted partner of the program's DDE server for whole-program runs: connects to a local
// socket (trying until it is there), sends the given lines, then prints every line it receives
// until the time is up, or, with --until, as soon as what it received holds every TEXT given.
//
//   dde_peer [--until TEXT]... <socket path> <seconds> [line ...]
//
// Exit code 0 when it was connected, 1 when the socket never answered, 2 for wrong arguments.
//
// A crowd instead: <count> partners connect one after the other and say nothing; "opened" and
// the number connected are printed once all are in (or the system gave no more descriptors),
// and they are held until the program is ended.
//
//   dde_peer --crowd <socket path> <count>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int ConnectTo(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

int Crowd(const char* path, int count) {
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        if (ConnectTo(path) < 0) break;
        ++connected;
    }
    std::printf("opened %d\n", connected);
    std::fflush(stdout);
    for (;;) ::pause();
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--crowd") == 0) return Crowd(argv[2], std::atoi(argv[3]));
    std::vector<std::string> until;
    while (argc >= 3 && std::strcmp(argv[1], "--until") == 0) {
        until.emplace_back(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: dde_peer [--until TEXT]... <socket path> <seconds> [line ...]\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const auto heardAll = [&until](const std::string& heard) {
        for (const std::string& text : until)
            if (heard.find(text) == std::string::npos) return false;
        return !until.empty();
    };
    std::string heard;
    int fd = -1;
    while ((fd = ConnectTo(argv[1])) < 0) {
        if (Clock::now() >= end) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 3; i < argc; ++i) {
        const std::string line = std::string(argv[i]) + "\n";
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) break;
    }
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        std::fwrite(buffer, 1, size_t(n), stdout);
        std::fflush(stdout);
        heard.append(buffer, size_t(n));
        if (heardAll(heard)) break;
    }
    ::close(fd);
    return 0;
}
