#pragma once
// Real short writes for tests of the file writer: a lowered file-size limit of the test
// process, and a tiny file system where the right to mount one is given.
#include <sys/mount.h>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

// Lowers the file-size limit of this process for the life of the object: a write past it
// fails with EFBIG after writing what fits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// A file system of 16 KiB mounted on a fresh folder, when this process may mount one.
class TinyDisk {
public:
    TinyDisk() { mounted_ = ::mount("tmpfs", Folder8().constData(), "tmpfs", 0, "size=16k") == 0; }
    ~TinyDisk() {
        if (mounted_) ::umount2(Folder8().constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool Mounted() const { return mounted_; }
    QString Folder() const { return dir_.path(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QByteArray Folder8() const { return QFile::encodeName(dir_.path()); }
    QTemporaryDir dir_;
    bool mounted_ = false;
};
