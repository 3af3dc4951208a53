// The sample user library of the program folder: the sum of two inputs. It shows the
// plug-in contract of the user-library component in its smallest form.
#include <cstdint>
#include <cstring>

extern "C" {

uint8_t NumInputs() { return 2; }
uint8_t NumOutputs() { return 1; }

void GetInputName(int32_t channel, char* name) { std::strcpy(name, channel == 0 ? "A" : "B"); }
void GetOutputName(int32_t, char* name) { std::strcpy(name, "A+B"); }

void CCalculate(double* in, double* out, double*) { out[0] = in[0] + in[1]; }
}
