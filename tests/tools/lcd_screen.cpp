// What a character display on a parallel port shows, from the log of the bytes written to the
// port (lines "port value" in hexadecimal, as the program's simulated port space writes them
// with ZEN_SIMULATED_PORT_LOG):
//
//   lcd_screen <base port, hexadecimal> <characters per line> <lines>  <log
//
// The display sits on the port as the LCD interface wires it: D0..D7 on the data register
// (base), E on strobe, R/W on auto-feed (both inverted by the port: on where their bit is
// clear) and RS on init (base + 2). It acts as the controller does: a byte is taken when E
// falls while R/W is low, as a command when RS is low and as a character when RS is high;
// characters go to the address counter, which then moves as the entry mode says. Only the
// 8-bit bus is understood: a function set for 4 bits ends the run with exit code 2.
//
// Prints each line of the screen; a byte outside printable ASCII appears as \xHH. Exit code 1
// for wrong arguments or a log line that cannot be read.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kStrobe = 0x01, kAutoFeed = 0x02, kInit = 0x04;

struct Display {
    std::array<unsigned char, 128> ram{};
    unsigned address = 0;
    bool increment = true;
    bool twoLines = true;
    bool on = false;
    bool toCharacterRam = false;

    Display() { ram.fill(' '); }

    // The counter runs through 00..27 and 40..67 on two lines, through 00..4F on one.
    void Step() {
        if (twoLines) {
            if (increment)
                address = address == 0x27 ? 0x40 : address == 0x67 ? 0x00 : address + 1;
            else
                address = address == 0x00 ? 0x67 : address == 0x40 ? 0x27 : address - 1;
        } else {
            address = increment ? (address + 1) % 0x50 : (address + 0x4F) % 0x50;
        }
    }

    // False for a bus the display cannot follow here.
    bool Command(unsigned c) {
        if (c & 0x80) {
            address = c & 0x7F;
            toCharacterRam = false;
        } else if (c & 0x40) {
            toCharacterRam = true;  // the character generator's own memory: not shown
        } else if (c & 0x20) {
            if (!(c & 0x10)) return false;  // 4-bit bus
            twoLines = (c & 0x08) != 0;
        } else if (c & 0x10) {
            if (c & 0x08) return false;  // shifting the display is not followed
            const bool entry = increment;
            increment = (c & 0x04) != 0;  // the cursor moves right or left
            Step();
            increment = entry;
        } else if (c & 0x08) {
            on = (c & 0x04) != 0;
        } else if (c & 0x04) {
            increment = (c & 0x02) != 0;
            if (c & 0x01) return false;  // shifting the display is not followed
        } else if (c & 0x02) {
            address = 0;
        } else if (c & 0x01) {
            ram.fill(' ');
            address = 0;
            increment = true;
        }
        return true;
    }

    void Character(unsigned char b) {
        if (toCharacterRam) return;
        ram[address & 0x7F] = b;
        Step();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <base port, hex> <characters per line> <lines> <log\n", argv[0]);
        return 1;
    }
    const unsigned base = unsigned(std::strtoul(argv[1], nullptr, 16));
    const int length = std::atoi(argv[2]), lines = std::atoi(argv[3]);
    if (length < 1 || length > 40 || lines < 1 || lines > 4) return 1;

    // The simulated space reads FFh from a port never written.
    unsigned data = 0xFF, control = 0xFF;
    Display display;
    char text[64];
    while (std::fgets(text, sizeof text, stdin)) {
        unsigned port = 0, value = 0;
        if (std::sscanf(text, "%x %x", &port, &value) != 2 || value > 0xFF) {
            std::fprintf(stderr, "unreadable log line: %s", text);
            return 1;
        }
        if (port == base) {
            data = value;
        } else if (port == base + 2) {
            const bool enableWas = !(control & kStrobe);
            control = value;
            const bool enable = !(control & kStrobe), write = (control & kAutoFeed) != 0;
            if (enableWas && !enable && write) {
                if (!(control & kInit)) {
                    if (!display.Command(data)) {
                        std::fprintf(stderr, "command %02X is not followed\n", data);
                        return 2;
                    }
                } else {
                    display.Character((unsigned char)data);
                }
            }
        }
    }

    // Lines 3 and 4 continue lines 1 and 2 in the memory.
    const unsigned starts[4] = {0x00, 0x40, unsigned(length), 0x40u + unsigned(length)};
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            const unsigned char c = display.on ? display.ram[(starts[line] + unsigned(i)) & 0x7F] : ' ';
            if (c >= 0x20 && c < 0x7F && c != '\\')
                std::putchar(c);
            else
                std::printf("\\x%02X", c);
        }
        std::putchar('\n');
    }
    return 0;
}
