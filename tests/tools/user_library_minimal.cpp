// A user library with only the double-set step and the input count, both under their
// underscore names: the component must find them through the second lookup.
#include <cstdint>

extern "C" {

uint8_t _NumInputs() { return 3; }

void _CCalculate(double* in, double*, double* user) { user[0] = in[0] + in[1] + in[2]; }
}
