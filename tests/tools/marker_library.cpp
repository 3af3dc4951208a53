// A user library of someone else's for whole-program runs: loading it is all it takes, since its
// constructor writes the file named by ZEN_MARKER_FILE. A case that must not load it sees that
// file stay absent.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void WriteMarker() {
    const char* path = std::getenv("ZEN_MARKER_FILE");
    if (!path) return;
    if (FILE* f = std::fopen(path, "w")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
    }
}

}  // namespace
