// Media files for whole-program runs, written with FFmpeg's own encoders (tests/support/
// MediaFiles.h):
//
//   media_fixture index-bomb <file>   an MP4 of a short video beside a tone whose video track's
//                                     sample tables claim 80,000,000 samples in a few bytes
//
// Exit code 0 when the file was written.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "support/MediaFiles.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "index-bomb") != 0) {
        std::fprintf(stderr, "usage: media_fixture index-bomb <file>\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    const QString file = QString::fromLocal8Bit(argv[2]);
    return WriteTestVideo(file, SmallMp4(25, true)) && MakeMp4IndexBomb(file, 80'000'000) ? 0 : 1;
}
