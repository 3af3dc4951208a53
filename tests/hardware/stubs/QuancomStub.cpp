// Stand-in for the relay cards' library (libqlib32). Every call is logged; a card opens with the
// handle 0x10 + its index unless "QAPIExtOpenCard" is scripted (0: the card is not there).
#include "StubCore.h"

namespace {

__attribute__((constructor)) void QuancomStubLoaded() {
    zenstub::Note("# qlib32 loaded");
}

}  // namespace

ZEN_STUB_EXPORT unsigned int QAPIExtOpenCard(long type, long index) {
    zenstub::Log("QAPIExtOpenCard(%ld,%ld)", type, index);
    double v = 0;
    return zenstub::Scripted("QAPIExtOpenCard", v) ? (unsigned int)v : (unsigned int)(0x10 + index);
}

ZEN_STUB_EXPORT void QAPIExtCloseCard(long handle) {
    zenstub::Log("QAPIExtCloseCard(%ld)", handle);
}

ZEN_STUB_EXPORT void QAPIExtWriteDO8(long handle, long channel, long value, long mode) {
    zenstub::Log("QAPIExtWriteDO8(%ld,%ld,%ld,%ld)", handle, channel, value, mode);
}
