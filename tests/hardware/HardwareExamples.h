#pragma once
// Projects with hardware components built by the tests with the program's own writer (shipped
// examples and whole-program fixtures).
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "hardware/framework/BTHardware.h"
#include "support/Examples.h"

// A hardware component carrying `in` on `sheet` at `at`, placed the way the editor places a
// component.
inline TBTHardware& AddHardware(TPlatine& sheet, std::unique_ptr<TIOInterface> in, QPoint at) {
    auto object = MakeObject<TBTHardware>();
    object->SetInterface(std::move(in));
    object->MoveBy(at - QPoint(object->X, object->Y));
    TBTHardware& c = *object;
    sheet.AppendObject(std::move(object));
    sheet.AddPinStubs(c);
    sheet.HookComponent(c);
    sheet.RenumberClass(typeid(TBTHardware));
    c.SetSelected(false);
    return c;
}

// The index of the output named `name`; -1 when there is none.
inline int OutputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Outputs.size(); ++i)
        if (c.Outputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}

// The index of the input named `name`; -1 when there is none.
inline int InputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Inputs.size(); ++i)
        if (c.Inputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}

// A free-running clock at (200, 200), an inverter fed back on itself, on the clock input of a
// counter of class T at (600, 200).
template <class T>
T& AddClockedCounter(TPlatine& sheet) {
    TBTInverter& clockGen = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(200, 200));
    {
        const QPoint out = At(clockGen.Outputs[0]), in = At(clockGen.Inputs[0]);
        Route(sheet, {out, QPoint(out.x(), 160), QPoint(in.x(), 160), in});
    }
    T& counter = CircuitBuilder::Add<T>(sheet, QPoint(600, 200));
    const QPoint clock = At(clockGen.Outputs[0]), counterClock = At(counter.Inputs[TCounter::kClock]);
    Route(sheet, {clock, QPoint(500, clock.y()), QPoint(500, counterClock.y()), counterClock});
    return counter;
}

// A free-running clock (an inverter fed back on itself) at `at` and two 16-bit counters right of
// it, the lower one's carry enabling the upper one: 32 bits of the clock cycles a run takes, kept
// in the side file ("Z" of MAIN.Z16BIN1 and MAIN.Z16BIN2), as the benchmarks of the whole
// program read them.
inline void AddRateCounters(TPlatine& sheet, QPoint at) {
    TBTInverter& clock = CircuitBuilder::Add<TBTInverter>(sheet, at);
    const QPoint out = At(clock.Outputs[0]), in = At(clock.Inputs[0]);
    Route(sheet, {out, QPoint(out.x(), out.y() - 120), QPoint(in.x() - 40, out.y() - 120),
                  QPoint(in.x() - 40, in.y()), in});
    TBTCNT16& low = CircuitBuilder::Add<TBTCNT16>(sheet, at + QPoint(600, 0));
    TBTCNT16& high = CircuitBuilder::Add<TBTCNT16>(sheet, at + QPoint(600, 1200));
    const int bus = out.x() + 200;
    const QPoint lowClock = At(low.Inputs[TCounter::kClock]), highClock = At(high.Inputs[TCounter::kClock]);
    Route(sheet, {out, QPoint(bus, out.y()), QPoint(bus, lowClock.y()), lowClock});
    Route(sheet, {QPoint(bus, lowClock.y()), QPoint(bus, highClock.y()), highClock});
    const QPoint carry = At(low.Outputs[0]), enable = At(high.Inputs[TCounter::kEnableT]);
    const int below = at.y() + 1000, left = bus + 100;
    Route(sheet, {carry, QPoint(carry.x() + 60, carry.y()), QPoint(carry.x() + 60, below),
                  QPoint(left, below), QPoint(left, enable.y()), enable});
}

// The pin named `name` among `pins`.
inline const TBauteilPin& PinNamed(const std::vector<TBauteilPin>& pins, const char* name) {
    for (const TBauteilPin& pin : pins)
        if (pin.Name() == QLatin1String(name)) return pin;
    throw std::runtime_error("no such pin");
}

// From an output to an input; when they are not level, the vertical piece runs at `cornerX`.
inline void ConnectVia(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
    const QPoint a = At(from), b = At(to);
    if (a.y() == b.y())
        Route(sheet, {a, b});
    else
        Route(sheet, {a, QPoint(cornerX, a.y()), QPoint(cornerX, b.y()), b});
}

// The loop a stand-in of a card's library closes by reading back what was written: a counter
// on a free-running clock whose output `drive` drives the card's input `written`, and the card's
// output `readBack` on the clock of a second counter. Q0 changes every other step; a card that
// waits inside its step, so that it sees only every few steps, needs a slower output, or it may
// see Q0 at the same level each time.
inline void AddReadBackLoop(TPlatine& sheet, std::unique_ptr<TIOInterface> card, const char* written,
                            const char* readBack, const char* drive = "Q0") {
    Label(sheet, 160, 40,
          (std::string(drive) + " an Port A; Port B liest Port A zurück und taktet den zweiten Zähler").c_str());
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);
    TBTHardware& hardware = AddHardware(sheet, std::move(card), QPoint(1400, 200));
    const QPoint q0 = At(PinNamed(first.Outputs, drive)), in = At(hardware.Inputs[size_t(InputNamed(hardware, written))]);
    Route(sheet, {q0, QPoint(1200, q0.y()), QPoint(1200, in.y()), in});

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 200));
    const QPoint out = At(hardware.Outputs[size_t(OutputNamed(hardware, readBack))]);
    const QPoint secondClock = At(second.Inputs[TCounter::kClock]);
    Route(sheet, {out, QPoint(2100, out.y()), QPoint(2100, secondClock.y()), secondClock});
}

// The fixture `file` of the whole-program cases; with ZEN_WRITE_EXAMPLES=1 it is first written
// from `build`. Its device records are then checked against bytes written by hand from their
// layout, not against what the same generator writes.
inline QByteArray FixtureBytes(const char* file, const std::function<void(TPlatine&)>& build) {
    const QString path = QDir(E2eFixtureFolder()).absoluteFilePath(QString::fromUtf8(file));
    if (qEnvironmentVariableIntValue("ZEN_WRITE_EXAMPLES") == 1)
        ExpectShippedExample(file, ExampleProjectBytes(build), E2eFixtureFolder());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Values of the project stream, encoded by hand: a 7-bit text of at most 255 characters is tag 6,
// its length and its characters; an integer takes tag 2, 3 or 4 with 1, 2 or 4 bytes
// (little-endian), whichever is the smallest that holds it; a Boolean is tag 9 (true) or 8.
namespace handwritten {
inline QByteArray Text(const char* text) {
    const QByteArray t(text);
    return QByteArray(1, '\x06') + char(t.size()) + t;
}
inline QByteArray Int(int32_t v) {
    QByteArray out;
    const int bytes = v >= -128 && v <= 127 ? 1 : v >= -32768 && v <= 32767 ? 2 : 4;
    out += char(bytes == 1 ? 2 : bytes == 2 ? 3 : 4);
    for (int i = 0; i < bytes; ++i) out += char((uint32_t(v) >> (8 * i)) & 0xFF);
    return out;
}
inline QByteArray Bool(bool b) {
    return QByteArray(1, b ? '\x09' : '\x08');
}
// Tag 5 and the ten bytes of an x87 extended value.
inline QByteArray Float(const char* tenBytesHex) {
    return QByteArray(1, '\x05') + QByteArray::fromHex(tenBytesHex);
}
inline const char* const kZero = "00000000000000000000";
inline const char* const kOne = "0000000000000080ff3f";
inline const char* const kFive = "00000000000000a00140";

// A hardware component's device record up to the number of its pins: the interface's class name,
// then the start of the interface's own port record: its name with "^1", its address and its
// input flag (clear: an interface is no input port).
inline QByteArray DeviceRecordStart(const char* cls, const char* name, int address) {
    return Text(cls) + Text((QByteArray(name) + "^1").constData()) + Int(address) + Bool(false);
}

// A pin record: description with "^1", id, port and pin index, value range, range editable,
// value, raw range, factor 1.0, offset 0.0, direction, three user bytes and eleven user integers
// (all 0 here).
inline QByteArray PinRecord(const char* description, const char* id, int port, int pin, const char* min,
                            const char* max, bool editable, int rawMin, int rawMax, int direction) {
    QByteArray out = Text((QByteArray(description) + "^1").constData()) + Text(id) + Int(port) + Int(pin) +
                     Float(min) + Float(max) + Bool(editable) + Float(kZero) + Int(rawMin) + Int(rawMax) +
                     Float(kOne) + Float(kZero) + Int(direction);
    for (int i = 0; i < 3 + 11; ++i) out += Int(0);
    return out;
}
}  // namespace handwritten
