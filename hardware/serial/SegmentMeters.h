#pragma once
// The meters whose telegrams carry the state of their display (one bit per LCD segment, or a
// digit per nibble) rather than text. Until their decoding is built each is a meter of one
// channel that reads 0, so that a project naming such a model loads, runs and keeps its
// choice.
#include "hardware/serial/Multimeter.h"

// Fourteen bytes of LCD segments (code 14).
class TVC8x0 : public TSerialMultimeter {
public:
    explicit TVC8x0(uint8_t code);
};

// Nibble telegrams of code 21.
class TVC9x0 : public TSerialMultimeter {
public:
    explicit TVC9x0(uint8_t code);
};

// LCD segments of code 15.
class THC608 : public TSerialMultimeter {
public:
    explicit THC608(uint8_t code);
};

// LCD segments of code 20.
class TDT_4000ZC : public TSerialMultimeter {
public:
    explicit TDT_4000ZC(uint8_t code);
};

// Nibble telegrams of code 23.
class TMetexMS1280 : public TSerialMultimeter {
public:
    explicit TMetexMS1280(uint8_t code);
};
