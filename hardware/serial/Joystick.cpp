/*
 * Reads game controllers through SDL and puts their axes, hat and buttons on pins. At the start of
 * a run each port turns its joystick number into an SDL device index; after that its steps fetch a
 * reading at fixed intervals and pass it to the port's own update. Every port keeps its own
 * reading and poll time, so the ports of one interface poll independently. The interfaces hold the
 * joystick number as their address, choose it from a list in the dialog and store it in the
 * settings.
 */
#include "hardware/serial/Joystick.h"

#include <SDL.h>

#include <utility>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace {

constexpr uint32_t kPollIntervalMs = 25;

// SDL's joystick layer, started on first use. Its events are not queued: nothing would take
// them off the queue; the state is fetched with SDL_JoystickUpdate before every reading.
bool JoysticksReady() {
    // Runs once and keeps its result, so a failed start is not tried again while the program runs.
    // The hints are set before SDL_InitSubSystem so that they hold during the start.
    static const bool ready = [] {
        // Without this hint SDL stops delivering joystick changes while the program's window is
        // not in front.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // SIGINT and SIGTERM close the main window; SDL must not take them over.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        SDL_JoystickEventState(SDL_IGNORE);
        return true;
    }();
    return ready;
}

// Hundredths of a degree clockwise from up; 65535 when centred.
uint32_t PovOfHat(uint8_t hat) {
    static constexpr std::pair<uint8_t, uint32_t> kPov[] = {
        {SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
    };
    for (const auto& [h, pov] : kPov)
        if (h == hat) return pov;
    // Reached when centred, and also for a hat value outside the eight directions.
    return 65535;
}

// The controller behind SDL device `device`, opened once and kept open while it is attached.
SDL_Joystick* OpenJoystick(int device) {
    if (!JoysticksReady() || device < 0 || device >= SDL_NumJoysticks()) return nullptr;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    // A device index can shift when controllers come and go, while the instance ID stays with one
    // controller. Looking it up first finds a controller already open and avoids opening it again
    // on every poll.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    if (!joystick) joystick = SDL_JoystickOpen(device);
    return joystick && SDL_JoystickGetAttached(joystick) ? joystick : nullptr;
}

}  // namespace

// A position in the result plus 1 is the joystick number. If device 1 of the devices 0, 1 and 2
// does not open, the result is 0, 2 and joystick number 2 means device 2.
std::vector<int> AnsweringJoysticks() {
    std::vector<int> devices;
    if (!JoysticksReady()) return devices;
    SDL_JoystickUpdate();
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        if (OpenJoystick(i)) devices.push_back(i);
    return devices;
}

// On false the reading is left as it was, since nothing is written before the controller is found.
bool ReadJoystick(int device, JoystickReading& reading) {
    if (!JoysticksReady()) return false;
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = OpenJoystick(device);
    if (!joystick) return false;
    const int axes = std::min<int>(SDL_JoystickNumAxes(joystick), int(reading.axes.size()));
    // SDL gives -32768 to 32767; adding 32768 shifts this to 0 to 65535. An axis the controller
    // lacks reads 32768, its centre.
    for (int a = 0; a < int(reading.axes.size()); ++a)
        reading.axes[size_t(a)] = uint16_t(int(a < axes ? SDL_JoystickGetAxis(joystick, a) : 0) + 32768);
    reading.buttons = 0;
    // The mask has 32 bits; a shift by 32 or more would be undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick, b)) reading.buttons |= 1u << b;
    // Only the first hat counts; a controller without one reads as centred.
    reading.pov = SDL_JoystickNumHats(joystick) > 0 ? PovOfHat(SDL_JoystickGetHat(joystick, 0)) : 65535;
    return true;
}

// "Kein" takes position 0, so a position in the list is also the joystick number.
QStringList JoystickList() {
    QStringList list{Translate(QStringLiteral("Kein"))};
    const size_t n = AnsweringJoysticks().size();
    for (size_t k = 1; k <= n; ++k) list.append(QStringLiteral("Joystick #%1").arg(k));
    return list;
}

// ---------------------------------------------------------------- ports

void TJoystickPort::SimStart() {
    TIOPort::SimStart();
    device_ = -1;
    const std::vector<int> devices = AnsweringJoysticks();
    // Number 0 or one beyond the answering controllers leaves device_ at -1, which disables the
    // port.
    if (address > 0 && size_t(address) <= devices.size()) device_ = devices[address - 1u];
    // This first reading only tests the controller; the pins get their values with the first poll.
    // A disabled port stays so until the next SimStart, even if a controller is plugged in
    // meanwhile.
    disabled = device_ < 0 || !ReadJoystick(device_, reading_);
    lastPoll = CurrentClock().TickCount();
}

void TJoystickPort::MachEsJetzt() {
    if (disabled) return;
    const uint32_t now = CurrentClock().TickCount();
    // The next poll then comes a full interval later. Ports without the check rely on unsigned
    // subtraction, which bridges the wrap: from 4294967290 to 10 is 16 ms.
    if (wrapCheck && now < lastPoll) lastPoll = now;
    if (now - lastPoll < kPollIntervalMs) return;
    // Set before the reading, so that a failing controller is also asked only once per interval.
    lastPoll = now;
    // A reading that fails (the controller was unplugged) leaves the pins as they are.
    if (ReadJoystick(device_, reading_)) update(reading_);
}

namespace {
void AddAxis(TIOPort& port, const QString& description, const QString& id) {
    TPin& pin = port.addPin(description, id, -100.0L, 100.0L, true);
    // The raw range must match the axes of JoystickReading, because SetAxes passes them to
    // rawToValue unchanged.
    pin.rawMin = 0;
    pin.rawMax = 65535;
}

// Pin i takes the axis at fields[i], so `fields` needs `count` entries. Pin 1 must be the y-axis:
// its sign is turned, and only after scaling, when its value is centred on 0.
void SetAxes(TIOPort& port, const JoystickReading& reading, const int* fields, size_t count) {
    for (size_t i = 0; i < count && i < port.pins.size(); ++i)
        rawToValue(*port.pins[i], reading.axes[size_t(fields[i])]);
    // Up is positive.
    if (port.pins.size() > 1) port.pins[1]->setPinValue(-port.pins[1]->value);
}
}  // namespace

TJoystickAInPort::TJoystickAInPort() {
    name = tr3("Joystick-Achsen", "Joystick axes", "Axes joystick");
    AddAxis(*this, tr3("X-Achse", "x-axis", "Axe-x"), QStringLiteral("X"));
    AddAxis(*this, tr3("Y-Achse", "y-axis", "Axe-y"), QStringLiteral("Y"));
    AddAxis(*this, tr3("Z-Achse", "z-axis", "Axe-Z"), QStringLiteral("Z"));
    setInputFlag(true);
}

void TJoystickAInPort::update(const JoystickReading& reading) {
    static constexpr int kFields[] = {0, 1, 2};
    SetAxes(*this, reading, kFields, 3);
}

TJoystickDInPort::TJoystickDInPort() {
    name = tr3("Joystick-Buttons", "Joystick buttons", "Boutons joystick");
    for (int k = 0; k < 4; ++k)
        addPin(QStringLiteral("Button %1").arg(k + 1), QStringLiteral("B%1").arg(k), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TJoystickDInPort::update(const JoystickReading& reading) {
    // Pin k shows bit k, so a mask of 5 sets B0 and B2, labelled Button 1 and Button 3. Buttons
    // beyond the pins are ignored.
    for (size_t k = 0; k < pins.size(); ++k) pins[k]->setPinLogic(reading.buttons & (1u << k));
}

TGamePadAchsenPort::TGamePadAchsenPort() {
    wrapCheck = true;
    name = Translate(QStringLiteral("Achsen"));
    for (const char* axis : {"X", "Y", "Z", "U", "V", "R"})
        AddAxis(*this, QString::fromLatin1(axis), QString::fromLatin1(axis));
    setInputFlag(true);
}

void TGamePadAchsenPort::update(const JoystickReading& reading) {
    // X, Y, Z, U, V, R from a reading in the order X, Y, Z, R, U, V.
    static constexpr int kFields[] = {0, 1, 2, 4, 5, 3};
    SetAxes(*this, reading, kFields, 6);
}

TGamePadSteuerPort::TGamePadSteuerPort() {
    wrapCheck = true;
    name = tr3("Steuerkreuz", "Point of view", "Position");
    for (const char* d : {"Links", "Rechts", "Auf", "Ab"})
        addPin(Translate(QString::fromUtf8(d)), QString(), 0.0L, 5.0L, false);
    // The ids follow the order of the names above; update relies on the same order for its
    // directions.
    pins[0]->id = QStringLiteral("PL");
    pins[1]->id = QStringLiteral("PR");
    pins[2]->id = QStringLiteral("PU");
    pins[3]->id = QStringLiteral("PD");
    // The dictionary has no entry for it, so it is the same in every language.
    addPin(QStringLiteral("Point of view"), QStringLiteral("POV"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TGamePadSteuerPort::update(const JoystickReading& reading) {
    static constexpr uint32_t kDirections[] = {27000, 9000, 0, 18000};
    // Only an exact match sets a pin, so a diagonal such as 4500 sets none of the four and shows
    // only as 45 on the fifth pin. Centred gives 655.35 there.
    for (size_t i = 0; i < 4; ++i) pins[i]->setPinLogic(reading.pov == kDirections[i]);
    pins[4]->setPinValue(Extended(reading.pov) / 100.0L);
}

TGamePadButtonPort::TGamePadButtonPort() {
    wrapCheck = true;
    name = Translate(QStringLiteral("Knöpfe"));
    addPin(Translate(QStringLiteral("Knöpfe")), QStringLiteral("BTN"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TGamePadButtonPort::update(const JoystickReading& reading) {
    // The whole mask as one number: the first and third button together give 5.
    pins[0]->setPinValue(Extended(reading.buttons));
}

// ---------------------------------------------------------------- interfaces

void TJoystickInterfaceBase::finishCreation(int help) {
    // The ports must have been added by now, so the constructors call this last. Address 0 means a
    // new interface starts without a controller.
    rebuildPinList();
    componentInputCount = 0;
    address = 0;
    applyAddress();
    helpContext = help;
}

QStringList TJoystickInterfaceBase::ConnectionDevices(const QString& type) const {
    return type == QLatin1String("JOYST") ? JoystickList() : QStringList();
}

void TJoystickInterfaceBase::getKonfigData() {
    TIOInterface::getKonfigData();
    // Fetched only while the list is empty. A stored number beyond its end is shown as "Kein".
    if (joystickList.isEmpty()) joystickList = JoystickList();
    // The current controller is shown, so that OK without a choice keeps it.
    chosenIndex = address < joystickList.size() ? address : 0;
    if (konfigDialog) konfigDialog->AddCombo(QStringLiteral("Joystick"), chosenIndex, joystickList, 130);
}

void TJoystickInterfaceBase::applyKonfig() {
    // A negative index, no choice, keeps the present number.
    if (chosenIndex >= 0) address = uint16_t(chosenIndex);
    applyAddress();
    TIOInterface::applyKonfig();
}

void TJoystickInterfaceBase::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteInteger(section, QStringLiteral("Joystick#"), address);
}

void TJoystickInterfaceBase::loadSettings(const IniFile& ini, const QString& section) {
    // Without the key the number is 0, no controller. applyAddress has to follow for the ports to
    // get the number.
    address = uint16_t(ini.ReadInteger(section, QStringLiteral("Joystick#"), 0));
    applyAddress();
}

TJoystick::TJoystick() {
    name = tr3("Joystick-Interface", "Joystick interface", "Interface joystick");
    addPort(std::make_unique<TJoystickAInPort>());
    addPort(std::make_unique<TJoystickDInPort>());
    finishCreation(18775);
}

TGamePad::TGamePad() {
    name = QStringLiteral("GamePad");
    addPort(std::make_unique<TGamePadAchsenPort>());
    addPort(std::make_unique<TGamePadSteuerPort>());
    addPort(std::make_unique<TGamePadButtonPort>());
    finishCreation(18776);
}
