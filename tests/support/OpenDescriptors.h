#pragma once
// How many descriptors the test process holds open: a reader that drops a close leaves one
// more behind each time it runs.
#include <QDir>

inline int OpenDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}
