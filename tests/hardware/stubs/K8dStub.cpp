// Stand-in for the parallel-port interface board's library (K8D). Every call is logged; the
// readings of "ReadIOchip" and "ReadADchannel" are scripted, 0 when nothing is scripted.
#include "StubCore.h"

namespace {

// Logs each call and answers the two read functions through Result, which takes a scripted number
// and cuts off its fraction, so 2.9 reads as 2. Nothing written is kept: IOoutput, SetIOchannel
// and the converter outputs have no effect on later readings.
long Result(const char* entry) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : 0;
}

// Registers no reset handler, since there is no state here to clear.
__attribute__((constructor)) void K8dStubLoaded() {
    zenstub::Note("# k8d loaded");
}

}  // namespace

ZEN_STUB_EXPORT long ReadADchannel(long channel) {
    zenstub::Log("ReadADchannel(%ld)", channel);
    return Result("ReadADchannel");
}

ZEN_STUB_EXPORT void OutputDACchannel(long channel, long data) {
    zenstub::Log("OutputDACchannel(%ld,%ld)", channel, data);
}

ZEN_STUB_EXPORT void OutputDAchannel(long channel, long data) {
    zenstub::Log("OutputDAchannel(%ld,%ld)", channel, data);
}

// The chip number is only logged; readings for different chips come from the same script entry in
// call order.
ZEN_STUB_EXPORT long ReadIOchip(long chip) {
    zenstub::Log("ReadIOchip(%ld)", chip);
    return Result("ReadIOchip");
}

ZEN_STUB_EXPORT void IOoutput(long chip, long data) {
    zenstub::Log("IOoutput(%ld,%ld)", chip, data);
}

ZEN_STUB_EXPORT void ConfigAllIOasOutput() {
    zenstub::Log("ConfigAllIOasOutput()");
}

ZEN_STUB_EXPORT void Start_K8000() {
    zenstub::Log("Start_K8000()");
}

ZEN_STUB_EXPORT void Stop_K8000() {
    zenstub::Log("Stop_K8000()");
}

ZEN_STUB_EXPORT void SelectI2CprinterPort(long port) {
    zenstub::Log("SelectI2CprinterPort(%ld)", port);
}

ZEN_STUB_EXPORT void ClearIOchannel(long channel) {
    zenstub::Log("ClearIOchannel(%ld)", channel);
}

ZEN_STUB_EXPORT void SetIOchannel(long channel) {
    zenstub::Log("SetIOchannel(%ld)", channel);
}
