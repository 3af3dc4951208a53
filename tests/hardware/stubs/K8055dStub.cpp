// Stand-in for the USB interface board's library (K8055D). Every call is logged; the readings
// are scripted per entry ("ReadAllAnalog" gives two values per call, the first analogue input's
// and the second's), 0 when nothing is scripted.
#include "StubCore.h"

namespace {

long Result(const char* entry) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : 0;
}

__attribute__((constructor)) void K8055StubLoaded() {
    zenstub::Note("# k8055d loaded");
}

}  // namespace

ZEN_STUB_EXPORT long OpenDevice(long address) {
    zenstub::Log("OpenDevice(%ld)", address);
    return address;
}

ZEN_STUB_EXPORT void CloseDevice() {
    zenstub::Log("CloseDevice()");
}

ZEN_STUB_EXPORT void ReadAllAnalog(long* first, long* second) {
    zenstub::Log("ReadAllAnalog(&,&)");
    *first = Result("ReadAllAnalog");
    *second = Result("ReadAllAnalog");
}

ZEN_STUB_EXPORT long ReadAllDigital() {
    zenstub::Log("ReadAllDigital()");
    return Result("ReadAllDigital");
}

ZEN_STUB_EXPORT void OutputAllAnalog(long first, long second) {
    zenstub::Log("OutputAllAnalog(%ld,%ld)", first, second);
}

ZEN_STUB_EXPORT void WriteAllDigital(long value) {
    zenstub::Log("WriteAllDigital(%ld)", value);
}

ZEN_STUB_EXPORT long ReadCounter(long counter) {
    zenstub::Log("ReadCounter(%ld)", counter);
    return Result("ReadCounter");
}

ZEN_STUB_EXPORT void ResetCounter(long counter) {
    zenstub::Log("ResetCounter(%ld)", counter);
}

ZEN_STUB_EXPORT void SetCounterDebounceTime(long counter, long ms) {
    zenstub::Log("SetCounterDebounceTime(%ld,%ld)", counter, ms);
}
