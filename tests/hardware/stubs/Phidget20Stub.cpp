// Stand-in for the device library of the six small USB device kinds. Every call is logged; an
// open gives the handle 7 for every kind. A channel count fails (no device answers) unless
// scripted under its entry's name or set for every query by ZEN_STUB_PHIDGET_COUNTS. The InterfaceKit it plays has its outputs wired to its
// inputs: input i reads what output i was set to last (0 before). Sensor readings are 0 unless
// scripted under their entry's name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "StubCore.h"

namespace {

std::map<long, long>& Outputs() {
    static std::map<long, long> outputs;
    return outputs;
}

constexpr intptr_t kHandle = 7;

long H(void* handle) {
    return long(reinterpret_cast<intptr_t>(handle));
}

__attribute__((constructor)) void Phidget20StubLoaded() {
    zenstub::OnReset([] { Outputs().clear(); });
    zenstub::Note("# phidget20 loaded");
}

// A scripted count, else the device of ZEN_STUB_PHIDGET_COUNTS ("outputs,inputs,sensors"), which
// whole-program cases set; without either no device answers.
int Count(const char* entry, int* n) {
    double v = 0;
    if (zenstub::Scripted(entry, v)) {
        *n = int(v);
        return 0;
    }
    const char* device = std::getenv("ZEN_STUB_PHIDGET_COUNTS");
    int outputs = 0, inputs = 0, sensors = 0;
    if (!device || std::sscanf(device, "%d,%d,%d", &outputs, &inputs, &sensors) != 3) return 1;
    *n = std::strstr(entry, "Outputs") ? outputs : std::strstr(entry, "Inputs") ? inputs : sensors;
    return 0;
}

}  // namespace

#define ZEN_PHIDGET_OPEN(kind)                                                         \
    ZEN_STUB_EXPORT int CPhidget##kind##_open(void** handle, long zero, long serial) { \
        zenstub::Log("CPhidget" #kind "_open(&,%ld,%ld)", zero, serial);               \
        *handle = reinterpret_cast<void*>(kHandle);                                    \
        return 0;                                                                      \
    }
ZEN_PHIDGET_OPEN(InterfaceKit)
ZEN_PHIDGET_OPEN(Accelerometer)
ZEN_PHIDGET_OPEN(TemperatureSensor)
ZEN_PHIDGET_OPEN(RFID)
ZEN_PHIDGET_OPEN(Servo)
ZEN_PHIDGET_OPEN(Encoder)

#define ZEN_PHIDGET_READ(kind)                                  \
    ZEN_STUB_EXPORT int CPhidget##kind##_read(void* handle) {   \
        zenstub::Log("CPhidget" #kind "_read(%ld)", H(handle)); \
        return 0;                                               \
    }
ZEN_PHIDGET_READ(InterfaceKit)
ZEN_PHIDGET_READ(Accelerometer)
ZEN_PHIDGET_READ(TemperatureSensor)
ZEN_PHIDGET_READ(RFID)

ZEN_STUB_EXPORT int CPhidgetInterfaceKit_close(void* handle) {
    zenstub::Log("CPhidgetInterfaceKit_close(%ld)", H(handle));
    return 0;
}

#define ZEN_PHIDGET_COUNT(entry)                      \
    ZEN_STUB_EXPORT int entry(void* handle, int* n) { \
        zenstub::Log(#entry "(%ld,&)", H(handle));    \
        return Count(#entry, n);                      \
    }
ZEN_PHIDGET_COUNT(CPhidgetInterfaceKit_getNumOutputs)
ZEN_PHIDGET_COUNT(CPhidgetInterfaceKit_getNumInputs)
ZEN_PHIDGET_COUNT(CPhidgetInterfaceKit_getNumSensors)

ZEN_STUB_EXPORT int CPhidgetInterfaceKit_setOutputState(void* handle, long index, long state) {
    zenstub::Log("CPhidgetInterfaceKit_setOutputState(%ld,%ld,%ld)", H(handle), index, state);
    Outputs()[index] = state;
    return 0;
}

ZEN_STUB_EXPORT int CPhidgetRFID_setOutputState(void* handle, long index, long state) {
    zenstub::Log("CPhidgetRFID_setOutputState(%ld,%ld,%ld)", H(handle), index, state);
    return 0;
}

ZEN_STUB_EXPORT int CPhidgetInterfaceKit_getInputState(void* handle, long index, int* state) {
    zenstub::Log("CPhidgetInterfaceKit_getInputState(%ld,%ld,&)", H(handle), index);
    const auto it = Outputs().find(index);
    *state = it == Outputs().end() ? 0 : int(it->second);
    return 0;
}

#define ZEN_PHIDGET_VALUE(entry, type)                                 \
    ZEN_STUB_EXPORT int entry(void* handle, long index, type* value) { \
        zenstub::Log(#entry "(%ld,%ld,&)", H(handle), index);          \
        double v = 0;                                                  \
        zenstub::Scripted(#entry, v);                                  \
        *value = type(v);                                              \
        return 0;                                                      \
    }
ZEN_PHIDGET_VALUE(CPhidgetInterfaceKit_getSensorRawValue, int)
ZEN_PHIDGET_VALUE(CPhidgetEncoder_getEncoderPosition, int)
ZEN_PHIDGET_VALUE(CPhidgetAccelerometer_getAcceleration, double)
ZEN_PHIDGET_VALUE(CPhidgetTemperatureSensor_getTemperature, double)
ZEN_PHIDGET_VALUE(CPhidgetServo_getMotorPosition, double)

ZEN_STUB_EXPORT int CPhidgetServo_setMotorPosition(void* handle, long index, double position) {
    zenstub::Log("CPhidgetServo_setMotorPosition(%ld,%ld,%g)", H(handle), index, position);
    return 0;
}
