#pragma once
// Waiting for a media stream (frontpanel/MediaStream.h), whose thread nobody waits for: a test
// asks its state until it is ready or failed.
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QThread>
#include <functional>

#include "frontpanel/MediaStream.h"

// Waits until `done` holds or `ms` have passed: whether it holds.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

// The stream's state once it is ready or failed (or after `ms`).
inline MediumStream::State Settled(const MediumStream& stream, int ms = 20000) {
    WaitFor(
        [&] {
            const MediumStream::State s = stream.Snapshot();
            return s.Ready || s.Failure != MediumFailure::None;
        },
        ms);
    return stream.Snapshot();
}

// The settings of the media player's stream for `file` of the project in `projectFolder`, its
// pictures made at 32 x 24.
inline MediumStream::Settings MediumSettings(const QString& file, const QString& projectFolder) {
    MediumStream::Settings settings;
    settings.File = file;
    settings.ProjectFolder = projectFolder;
    settings.Display = QSize(32, 24);
    return settings;
}
