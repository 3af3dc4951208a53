#pragma once
// The printer devices of the parallel ports ("LPT1" to "LPT3"): one byte written straight to
// the device, for cards that latch what the port's data lines carry.
#include <QString>
#include <cstdint>

// The device of LPT `n`: key n of section [LPT] of "Settings\ParallelPorts.ini" in the program
// folder; without that key /dev/lp(n-1).
QString LptDevicePath(int n);
QString DefaultLptDevicePath(int n);

// Opens the device of LPT `n` for writing (an existing device only, never created), writes
// `byte` and closes it again. A printer that is busy or not ready never holds the caller up:
// the write fails instead. True when the byte went out.
bool WriteLptByte(int n, uint8_t byte);
