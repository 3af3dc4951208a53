// Stand-in for the card maker's libraries, one per card family, built once per library with
// ZEN_STUB_LIBRARY naming it (me4000, me630, me9x_32, me1400, me8100, me1000). Every call is
// logged. Unscripted readings read back what was written last on the same board, as if every
// output were wired to the inputs: a port reads the last byte or word written to any port, the
// ME-630's relay word what was set last; a counter counts its own readings since it was last
// loaded. "me4000AIDigitToVolt" gives the sample / 1000 V, "me4000AOVoltToDigit" the volts
// * 100.
#include <map>

#include "StubCore.h"

namespace {

// Simulates one card family per build: ZEN_STUB_FAMILY selects which block of exported functions
// is compiled, over helpers common to all of them. Digital writes store into the Board of the
// given number, and digital reads pass that stored value to Result as the answer to use when no
// script supplies one. Port, direction, mode and interrupt arguments are logged but do not alter
// what is read. A reset forgets all boards, and each function here returns 0.
struct Board {
    // Shared by all ports of the board, so writing a second port replaces what the first one
    // stored.
    long lastWord = 0;
    // Also one per board: loading counter 0 changes what counter 1 reads next.
    long counter = 0;
};

// Looking up a number not seen before creates a zeroed board, so no open call is needed. Being a
// local static, the map is built on first use and does not depend on the order in which load-time
// code runs.
std::map<long, Board>& Boards() {
    static std::map<long, Board> boards;
    return boards;
}

// The fallback is worked out before the call, even if a script then answers. In the CntRead
// functions its ++ therefore always counts: after loading 10, the readings could be 11, a scripted
// 5, then 13.
long Result(const char* entry, long fallback) {
    double v = 0;
    return zenstub::Scripted(entry, v) ? long(v) : fallback;
}

// Two steps are needed because # does not expand its argument: STR2(ZEN_STUB_LIBRARY) alone would
// give the macro's own name instead of the library's.
#define STR2(x) #x
#define STR(x) STR2(x)

__attribute__((constructor)) void MeilhausStubLoaded() {
    zenstub::OnReset([] { Boards().clear(); });
    zenstub::Note("# " STR(ZEN_STUB_LIBRARY) " loaded");
}

// The counter functions of the card types that have 8254 counters.
#define ZEN_STUB_COUNTER(prefix)                                                            \
    ZEN_STUB_EXPORT int prefix##CntWrite(long board, long counter, long mode, long value) { \
        zenstub::Log(#prefix "CntWrite(%ld,%ld,0x%lX,%ld)", board, counter, mode, value);   \
        Boards()[board].counter = value;                                                    \
        return 0;                                                                           \
    }                                                                                       \
    ZEN_STUB_EXPORT int prefix##CntRead(long board, long counter, int* count) {             \
        zenstub::Log(#prefix "CntRead(%ld,%ld,&)", board, counter);                         \
        *count = int(Result(#prefix "CntRead", ++Boards()[board].counter));                 \
        return 0;                                                                           \
    }

}  // namespace

// These must stay distinct and above 0, and be defined before the #if chain: the preprocessor
// treats an unknown name as 0, so undefined families would compare equal to each other.
#define ME4000 1
#define ME630 2
#define ME9X 3
#define ME1400 4
#define ME8100 5
#define ME1000 6

#if ZEN_STUB_FAMILY == ME4000
ZEN_STUB_EXPORT int me4000AISingle(long board, long channel, long range, long mode, long flags, long a, long b,
                                   unsigned short* sample) {
    // Analogue input is not wired to the analogue output: without a script the sample is 0,
    // whatever me4000AOSingle was given.
    zenstub::Log("me4000AISingle(%ld,%ld,0x%lX,0x%lX,0x%lX,%ld,%ld,&)", board, channel, range, mode, flags, a, b);
    *sample = (unsigned short)Result("me4000AISingle", 0);
    return 0;
}
// Not scriptable, and the range is only logged: a sample of 2500 is 2.5 V in any range.
ZEN_STUB_EXPORT int me4000AIDigitToVolt(long sample, long range, double* volts) {
    zenstub::Log("me4000AIDigitToVolt(%ld,0x%lX,&)", sample, range);
    *volts = double(sample) / 1000.0;
    return 0;
}
// Not the inverse of me4000AIDigitToVolt: 2.5 V gives 250, which that function turns into 0.25 V.
// The fraction is cut off, and negative volts wrap into 16 bits, so -1 V gives 65436.
ZEN_STUB_EXPORT int me4000AOVoltToDigit(double volts, unsigned short* value) {
    zenstub::Log("me4000AOVoltToDigit(%g,&)", volts);
    *value = (unsigned short)(long(volts * 100.0) & 0xFFFF);
    return 0;
}
ZEN_STUB_EXPORT int me4000AOSingle(long board, long channel, long flags, long a, long b, long value) {
    zenstub::Log("me4000AOSingle(%ld,%ld,0x%lX,%ld,%ld,%ld)", board, channel, flags, a, b, value);
    return 0;
}
ZEN_STUB_EXPORT int me4000DIOConfig(long board, long port, long direction) {
    zenstub::Log("me4000DIOConfig(%ld,%ld,0x%lX)", board, port, direction);
    return 0;
}
// Only the low byte of the stored value comes back: after writing 0x1FF it reads 0xFF.
ZEN_STUB_EXPORT int me4000DIOGetByte(long board, long port, unsigned char* value) {
    zenstub::Log("me4000DIOGetByte(%ld,%ld,&)", board, port);
    *value = (unsigned char)Result("me4000DIOGetByte", Boards()[board].lastWord);
    return 0;
}
ZEN_STUB_EXPORT int me4000DIOSetByte(long board, long port, long value) {
    zenstub::Log("me4000DIOSetByte(%ld,%ld,%ld)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}
// Defines me4000CntWrite and me4000CntRead. After loading 5, unscripted readings give 6, then 7;
// the script entry carries the prefix too, "me4000CntRead".
ZEN_STUB_COUNTER(me4000)

#elif ZEN_STUB_FAMILY == ME630
ZEN_STUB_EXPORT int _me630DIGetTTLByte(long board, unsigned char* value) {
    zenstub::Log("_me630DIGetTTLByte(%ld,&)", board);
    *value = (unsigned char)Result("_me630DIGetTTLByte", 0);
    return 0;
}
// Like the TTL byte, the opto byte does not follow the relays: without a script it is 0 even after
// a relay word was set.
ZEN_STUB_EXPORT int _me630DIGetOptoByte(long board, unsigned char* value) {
    zenstub::Log("_me630DIGetOptoByte(%ld,&)", board);
    *value = (unsigned char)Result("_me630DIGetOptoByte", 0);
    return 0;
}
ZEN_STUB_EXPORT int _me630DOSetRelayWord(long board, long word) {
    zenstub::Log("_me630DOSetRelayWord(%ld,0x%lX)", board, word);
    Boards()[board].lastWord = word;
    return 0;
}
// Returns the low 16 bits of the word last set.
ZEN_STUB_EXPORT int _me630DIGetRelayWord(long board, unsigned short* word) {
    zenstub::Log("_me630DIGetRelayWord(%ld,&)", board);
    *word = (unsigned short)Result("_me630DIGetRelayWord", Boards()[board].lastWord);
    return 0;
}

#elif ZEN_STUB_FAMILY == ME9X
ZEN_STUB_EXPORT int me94DisableInt(long board) {
    zenstub::Log("me94DisableInt(%ld)", board);
    return 0;
}
ZEN_STUB_EXPORT int me96DisableInt(long board) {
    zenstub::Log("me96DisableInt(%ld)", board);
    return 0;
}
ZEN_STUB_EXPORT int me94DIGetByte(long board, long port, unsigned char* value) {
    zenstub::Log("me94DIGetByte(%ld,%ld,&)", board, port);
    *value = (unsigned char)Result("me94DIGetByte", Boards()[board].lastWord);
    return 0;
}
ZEN_STUB_EXPORT int me96DIGetByte(long board, long port, unsigned char* value) {
    zenstub::Log("me96DIGetByte(%ld,%ld,&)", board, port);
    *value = (unsigned char)Result("me96DIGetByte", Boards()[board].lastWord);
    return 0;
}
// The card types in this family share boards by number, so a byte set here on board 1 is what
// me94DIGetByte and me96DIGetByte read on board 1.
ZEN_STUB_EXPORT int me95DOSetByte(long board, long port, long value) {
    zenstub::Log("me95DOSetByte(%ld,%ld,%ld)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}
ZEN_STUB_EXPORT int me96DOSetByte(long board, long port, long value) {
    zenstub::Log("me96DOSetByte(%ld,%ld,%ld)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}

#elif ZEN_STUB_FAMILY == ME1400
ZEN_STUB_EXPORT int me1400EnableInt(long board) {
    zenstub::Log("me1400EnableInt(%ld)", board);
    return 0;
}
ZEN_STUB_EXPORT int me1400DisableInt(long board) {
    zenstub::Log("me1400DisableInt(%ld)", board);
    return 0;
}
// The direction is not enforced: a byte written to a port is stored and read back whichever way
// the port was set.
ZEN_STUB_EXPORT int me1400DIOSetPortDirection(long board, long port, long direction) {
    zenstub::Log("me1400DIOSetPortDirection(%ld,%ld,%ld)", board, port, direction);
    return 0;
}
ZEN_STUB_EXPORT int me1400DIGetByte(long board, long port, unsigned char* value) {
    zenstub::Log("me1400DIGetByte(%ld,%ld,&)", board, port);
    *value = (unsigned char)Result("me1400DIGetByte", Boards()[board].lastWord);
    return 0;
}
ZEN_STUB_EXPORT int me1400DOSetByte(long board, long port, long value) {
    zenstub::Log("me1400DOSetByte(%ld,%ld,%ld)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}
// Leaves the count as it is; only me1400CntWrite loads a new one.
ZEN_STUB_EXPORT int me1400CntInitSrc(long board, long counter, long source) {
    zenstub::Log("me1400CntInitSrc(%ld,%ld,%ld)", board, counter, source);
    return 0;
}
ZEN_STUB_COUNTER(me1400)

#elif ZEN_STUB_FAMILY == ME8100
ZEN_STUB_EXPORT int me8100EnableInt(long board) {
    zenstub::Log("me8100EnableInt(%ld)", board);
    return 0;
}
ZEN_STUB_EXPORT int me8100DisableInt(long board) {
    zenstub::Log("me8100DisableInt(%ld)", board);
    return 0;
}
// Hands over an int without cutting it to 16 bits, so a stored 0x12345 comes back whole.
ZEN_STUB_EXPORT int me8100DIGetWord(long board, long port, int* value) {
    zenstub::Log("me8100DIGetWord(%ld,%ld,&)", board, port);
    *value = int(Result("me8100DIGetWord", Boards()[board].lastWord));
    return 0;
}
ZEN_STUB_EXPORT int me8100DOSetWord(long board, long port, long value) {
    zenstub::Log("me8100DOSetWord(%ld,%ld,0x%lX)", board, port, value);
    Boards()[board].lastWord = value;
    return 0;
}
ZEN_STUB_EXPORT int me8100SetSinkSourceMode(long board, long port, long mode) {
    zenstub::Log("me8100SetSinkSourceMode(%ld,%ld,%ld)", board, port, mode);
    return 0;
}
// Switching the outputs to tristate does not disturb the stored word, so reads still return it.
ZEN_STUB_EXPORT int me8100DIOSetTristateON(long board, long port) {
    zenstub::Log("me8100DIOSetTristateON(%ld,%ld)", board, port);
    return 0;
}
ZEN_STUB_EXPORT int me8100DIOSetTristateOFF(long board, long port) {
    zenstub::Log("me8100DIOSetTristateOFF(%ld,%ld)", board, port);
    return 0;
}
ZEN_STUB_COUNTER(me8100)

#elif ZEN_STUB_FAMILY == ME1000
ZEN_STUB_EXPORT int me1000DIGetLong(long board, long port, int* value) {
    zenstub::Log("me1000DIGetLong(%ld,%ld,&)", board, port);
    *value = int(Result("me1000DIGetLong", Boards()[board].lastWord));
    return 0;
}
ZEN_STUB_EXPORT int me1000DOSetLong(long board, long port, long value) {
    // Where long has 64 bits, a negative value would be logged with sixteen digits; the mask makes
    // -1 appear as 0xFFFFFFFF. The value is stored unmasked, and me1000DIGetLong narrows it to
    // int.
    zenstub::Log("me1000DOSetLong(%ld,%ld,0x%lX)", board, port, value & 0xFFFFFFFFL);
    Boards()[board].lastWord = value;
    return 0;
}
ZEN_STUB_EXPORT int me1000DIOSetPortDirection(long board, long port, long direction) {
    zenstub::Log("me1000DIOSetPortDirection(%ld,%ld,%ld)", board, port, direction);
    return 0;
}
#endif
