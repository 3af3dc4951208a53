#include "hardware/serial/SegmentMeters.h"

TVC8x0::TVC8x0(uint8_t) {}
TVC9x0::TVC9x0(uint8_t) {}
THC608::THC608(uint8_t) {}
TDT_4000ZC::TDT_4000ZC(uint8_t) {}
TMetexMS1280::TMetexMS1280(uint8_t) {}
