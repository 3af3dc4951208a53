#pragma once
// The A/D modules that plug into a serial connector and are clocked through its modem lines
// instead of exchanging characters: their bit protocols, written against a small line driver so
// that the same protocol runs on a UART's registers or through a serial device's line calls.
//
// A driver of the lines implements ModemLineDriver; a module's port calls the protocol
// functions below with it. Every protocol is a sequence of line changes, line samples, bit
// pauses and waits; what a "pause" or a line change costs is the driver's business.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class TIOPort;

class ModemLineDriver {
public:
    virtual ~ModemLineDriver() = default;
    // One line changed, the others kept.
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // The break state (transmit line held at the space level).
    virtual void SetBreak(bool on) = 0;
    // DTR and RTS set together (a whole write of the control lines where the device has one).
    virtual void SetDtrRts(bool dtr, bool rts) = 0;
    // The input lines as they are now.
    virtual bool Cts() = 0;
    virtual bool Dsr() = 0;
    // One bit time of a protocol that has no wait of its own.
    virtual void Pause() = 0;
    // A wait of `ms` milliseconds: the simulation keeps stepping for ms > 0, a busy wait of
    // |ms| otherwise. False when the wait was cut short (the run is over): the protocol stops
    // at once and touches no line again.
    virtual bool Wait(double ms) = 0;
};

// ---------------------------------------------------------------- SERAI 8-12

// The command byte that selects `channel` (0..7).
uint8_t Serai812Command(int channel);
// One byte each way, most significant bit first: RTS carries the bit out, a DTR pulse clocks
// it, CTS answers.
uint8_t Serai812Exchange(ModemLineDriver& lines, uint8_t out);
// A conversion of `channel`: the command (its answer dropped), then two bytes, 12 bits.
uint16_t Serai812Read(ModemLineDriver& lines, int channel);
// The same conversion where every line change is a call of its own (a serial device's line
// functions): the command's eight bits on RTS with a DTR pulse each, a short wait while the
// simulation steps, then sixteen DTR clocks of which the first twelve carry the result. Each
// level is held by a busy wait of 10 microseconds. Nothing when a wait was cut short.
std::optional<uint16_t> Serai812Convert(ModemLineDriver& lines, int channel);

// ---------------------------------------------------------------- SERAI 1-8

// One 8-bit reading.
uint8_t Serai18Read(ModemLineDriver& lines);

// ---------------------------------------------------------------- SERAI 6-10

inline constexpr int kSerai610Channels = 6;
// Requests `channel` (0..5) and answers the 10 bits of the channel requested before.
uint16_t Serai610Exchange(ModemLineDriver& lines, int channel);

// ---------------------------------------------------------------- Conrad 8-channel interface

// The code string that selects `channel` (0..7), sent from its last character to its first.
QString ConradCode(int channel);
// Sends the code of `channel` and answers the 12 bits of the channel sent before (a clear CTS
// is a 1).
uint16_t ConradExchange(ModemLineDriver& lines, int channel);

// ---------------------------------------------------------------- ADS12

// The converter's command for `channel` (0..7).
uint8_t Ads12Command(int channel);
// What a frame whose four trailing bits are not all 0 reads as: beyond the 12-bit range.
inline constexpr uint16_t kAds12FrameError = 10000;
// A conversion of `channel`: the command, a 2 ms wait while the simulation steps, 16 clocks
// read. Nothing when a wait was cut short.
std::optional<uint16_t> Ads12Convert(ModemLineDriver& lines, int channel);
// The eight channels in turn, each converted into its pin of `port` while `mayConvert` holds
// (the steps run during a wait may have taken the module away) and no wait was cut short.
void Ads12Scan(TIOPort& port, ModemLineDriver& lines, uint8_t& channel, const std::function<bool()>& mayConvert);

// ---------------------------------------------------------------- the modules' pins and results

// The pins of each module's one analogue input port (all component outputs). The SERAI 8-12
// names its ids with `serai812Id` followed by 1..8.
void AddSerai18Pins(TIOPort& port);
void AddSerai610Pins(TIOPort& port);
void AddSerai812Pins(TIOPort& port, const char* serai812Id);
void AddConradPins(TIOPort& port);
void AddAds12Pins(TIOPort& port);
// The raw reading onto pin `pin` (nothing for a pin the port does not have).
void StoreRaw(TIOPort& port, size_t pin, uint16_t raw);
// A module that answers the channel requested in the exchange before: `raw` belongs to the
// channel before `channel` (the last one when `channel` is 0); the counter moves on.
void StoreAnswerOfPreviousChannel(TIOPort& port, uint8_t& channel, int channels, uint16_t raw);
