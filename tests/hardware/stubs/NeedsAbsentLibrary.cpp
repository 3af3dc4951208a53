// A stand-in that the loader refuses although its file is there: it needs a library of ours
// (built from this source with ZEN_STUB_THE_NEEDED_LIBRARY) that lies where no search of the
// loader looks, as a vendor library whose own dependency is not installed.
#include "StubCore.h"

#ifdef ZEN_STUB_THE_NEEDED_LIBRARY
ZEN_STUB_EXPORT int zen_stub_needed_answer() {
    return 42;
}
#else
extern "C" int zen_stub_needed_answer();
ZEN_STUB_EXPORT int zen_stub_needs_answer() {
    return zen_stub_needed_answer();
}
#endif
