#pragma once
// Everything in a folder tree, so that a test can tell exactly what a write changed: each entry
// by its path below the root, with what it is (a file's bytes, a link's text, a folder, a FIFO
// or another kind), never following a link and never opening what is no regular file.
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

using TreeSnapshot = QMap<QString, QByteArray>;

inline TreeSnapshot SnapshotOf(const QString& root) {
    TreeSnapshot tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        QByteArray what;
        if (::lstat(name.constData(), &st) != 0) {
            what = "gone";
        } else if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
            what = "link " + target.left(n < 0 ? 0 : n);
        } else if (S_ISDIR(st.st_mode)) {
            what = "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            what = "FIFO";
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            what = file.open(QIODevice::ReadOnly) ? "file " + file.readAll() : "unreadable";
        } else {
            what = "other " + QByteArray::number(st.st_mode & S_IFMT, 8);
        }
        tree.insert(path.mid(root.size()), what);
    }
    return tree;
}

// The entries that differ between two snapshots, each as "path: before -> after".
inline QStringList ChangesBetween(const TreeSnapshot& before, const TreeSnapshot& after) {
    QStringList changes;
    QStringList paths = before.keys() + after.keys();
    paths.removeDuplicates();
    paths.sort();
    for (const QString& path : paths)
        if (before.value(path, "none") != after.value(path, "none"))
            changes << path + QStringLiteral(": ") + QString::fromLatin1(before.value(path, "none")) +
                           QStringLiteral(" -> ") + QString::fromLatin1(after.value(path, "none"));
    return changes;
}
