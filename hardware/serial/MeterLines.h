#pragma once
// Port indices of the line settings the meters use (see TCustomComm's baud, data-bit, parity
// and stop-bit lists).
namespace meter_line {

constexpr int kBaud600 = 2, kBaud1200 = 3, kBaud2400 = 4, kBaud4800 = 5, kBaud9600 = 6;
constexpr int kSevenBits = 3, kEightBits = 4;
constexpr int kNoParity = 0, kOddParity = 1;
constexpr int kOneStop = 0, kTwoStops = 2;

}  // namespace meter_line
