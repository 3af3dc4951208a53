// A listener on a local socket path that is no copy of the program, for whole-program runs
// where another user takes the program's DDE name first: it accepts whatever connects and prints
// "ACCEPT" for each, until it is killed.
//
//   socket_squatter <socket path>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: socket_squatter <socket path>\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
    std::strcpy(address.sun_path, argv[1]);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(argv[1]);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 8) != 0) {
        std::perror("socket_squatter");
        return 1;
    }
    std::printf("LISTENING\n");
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd < 0) continue;
        std::printf("ACCEPT\n");
        std::fflush(stdout);
        ::close(fd);
    }
}
