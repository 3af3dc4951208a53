#pragma once
// Every file the media library opens passes the gate of platform/FileIO.h: the medium itself
// and every file it leads to (an HLS playlist's segments, keys and maps, a DASH manifest's
// segments, a list's entries), whatever the library's own reading of them finds. The library
// asks one function of its own for each such open; that function is ours while media are
// played, so no name is opened that the gate refused (a FIFO, a device, a link out of the
// project's folder, a hidden file), nothing waits at an open, and no protocol but local files
// is used (no network, no pipe, no nested protocol).
#include <QString>

// Makes the gate stand for the opens of media from now on, for a project lying in
// `projectFolder`. False when the media library of this system cannot be held to the gate:
// then no medium may be opened.
bool GateMediaOpens(const QString& projectFolder);
