// A user library with the pin counts it is built with (ZEN_INPUTS, ZEN_OUTPUTS): one that
// reports other counts than a project stored. Every output carries input 0, or 1 without
// inputs.
#include <cstdint>

extern "C" {

uint8_t NumInputs() {
    return ZEN_INPUTS;
}
uint8_t NumOutputs() {
    return ZEN_OUTPUTS;
}

void CCalculate(double* in, double* out, double*) {
    for (int i = 0; i < ZEN_OUTPUTS; ++i) out[i] = ZEN_INPUTS > 0 ? in[0] : 1.0;
}
}
