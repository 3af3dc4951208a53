// A user library with every entry point. Its constructor leaves a marker file when
// ZEN_USER_LIBRARY_MARKER names one, so that tests see exactly when it was loaded; it asks for
// the number of inputs ZEN_USER_LIBRARY_INPUTS gives (3 without it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void Loaded() {
    const char* marker = std::getenv("ZEN_USER_LIBRARY_MARKER");
    if (!marker || !*marker) return;
    if (FILE* f = std::fopen(marker, "a")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
    }
}

void ShortString(uint8_t* name, const char* text) {
    const size_t n = std::strlen(text);
    name[0] = static_cast<uint8_t>(n);
    std::memcpy(name + 1, text, n);
}

}  // namespace

extern "C" {

uint8_t NumInputs() {
    const char* inputs = std::getenv("ZEN_USER_LIBRARY_INPUTS");
    return inputs && *inputs ? static_cast<uint8_t>(std::atoi(inputs)) : 3;
}
uint8_t NumOutputs() { return 2; }

// Both naming sets: the zero-terminated one is called last and wins.
void InputName(int32_t channel, uint8_t* name) { ShortString(name, channel == 0 ? "X0" : "X"); }
void GetInputName(int32_t channel, char* name) {
    static const char* const names[] = {"ABCDEFGHIJK", "In1", "In2"};
    std::strcpy(name, names[channel % 3]);
}
void OutputName(int32_t channel, uint8_t* name) { ShortString(name, channel == 0 ? "Lo" : "Hi"); }

// The extended set runs first; the double set's outputs then replace its own.
void SimStart(long double*, long double*, long double* user) { user[7] += 1; }
void Calculate(long double* in, long double* out, long double* user) {
    out[0] = 7;
    out[1] = 7;
    user[2] = in[0];
}
void SimStop(long double*, long double*, long double* user) { user[8] += 1; }
void Configure(long double* user) { user[4] = 43; }

void CSimStart(double*, double*, double* user) { user[5] += 1; }
void CCalculate(double*, double* out, double* user) {
    out[0] = 1.0;
    out[1] = 2.0;
    user[0] = user[100];
    user[1] += 1;
}
void CSimStop(double*, double*, double* user) { user[6] += 1; }
void CConfigure(double* user) { user[3] = 42; }
}
