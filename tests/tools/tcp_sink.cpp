// A TCP peer for whole-program runs and the benchmarks: listens on every address on the given
// ports, takes every connection, reads and forgets what it is sent and holds the connection
// until the peer closes it. Prints "listening" once every port is held; runs until it is ended.
//
//   tcp_sink <port> [port ...]
//
// Exit code 1 when a port cannot be had, 2 for wrong arguments.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tcp_sink <port> [port ...]\n");
        return 2;
    }
    std::vector<pollfd> fds;
    size_t listeners = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(uint16_t(std::atoi(argv[i])));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 64) != 0) {
            std::fprintf(stderr, "tcp_sink: port %s cannot be had\n", argv[i]);
            return 1;
        }
        fds.push_back({fd, POLLIN, 0});
        ++listeners;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    char buffer[65536];
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (i < listeners) {
                const int peer = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0) fds.push_back({peer, POLLIN, 0});
            } else if (::read(fds[i].fd, buffer, sizeof buffer) <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        std::erase_if(fds, [](const pollfd& p) { return p.fd < 0; });
        for (pollfd& p : fds) p.revents = 0;
    }
}
