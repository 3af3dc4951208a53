#pragma once
// A test's hold on a stand-in for a vendor library (tests/hardware/stubs): the folders the
// build puts them in, and the log and script of the one a driver has loaded.
#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/VendorLibraries.h"

// The stand-ins with every entry; LD_LIBRARY_PATH of whole-program cases points here.
inline QString StubFolder() {
    return QStringLiteral(ZEN_STUB_DIR);
}
// A variant lacking one entry: "without_cbDOut".
inline QString StubVariantFolder(const char* variant) {
    return QDir(StubFolder()).filePath(QString::fromLatin1(variant));
}

// The stand-in of `library` as loaded from `folder`. The calls reach the instance the driver
// loaded (a library opened twice is one instance); while none is loaded they do nothing.
class StubLibrary {
public:
    // `file`: the library's other Linux file name, where the stand-in carries that one.
    StubLibrary(const VendorLibrary& library, const QString& folder, const char* file = nullptr)
        : path_(QDir(folder).filePath(QString::fromLatin1(file ? file : library.File().LinuxFile))) {}

    // The calls since the last time, one line each.
    QStringList TakeLog() const {
        QStringList lines;
        Use([&](void* h) {
            if (auto take = reinterpret_cast<const char* (*)()>(dlsym(h, "zen_stub_take_log")))
                lines = QString::fromLatin1(take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        });
        return lines;
    }
    void Script(const char* entry, double value) const {
        Use([&](void* h) {
            if (auto script = reinterpret_cast<void (*)(const char*, double)>(dlsym(h, "zen_stub_script")))
                script(entry, value);
        });
    }
    // Calls of `entries` (comma-separated) are held `ms` milliseconds (-1: for ever).
    void Hold(const char* entries, long ms) const {
        Use([&](void* h) {
            if (auto hold = reinterpret_cast<void (*)(const char*, long)>(dlsym(h, "zen_stub_hold")))
                hold(entries, ms);
        });
    }
    void Reset() const {
        Use([&](void* h) {
            if (auto reset = reinterpret_cast<void (*)()>(dlsym(h, "zen_stub_reset"))) reset();
        });
    }
    bool Loaded() const {
        bool loaded = false;
        Use([&](void*) { loaded = true; });
        return loaded;
    }

private:
    template <class F>
    void Use(F f) const {
        void* h = dlopen(QFile::encodeName(path_).constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!h) return;
        f(h);
        dlclose(h);
    }
    QString path_;
};

// For one test: every vendor library is looked for in `folder`, and the libraries the test
// loaded are freed at its end.
struct StubFolderScope {
    explicit StubFolderScope(const QString& folder) {
        UnloadAll();
        SetVendorLibraryFolder(folder);
    }
    ~StubFolderScope() {
        UnloadAll();
        SetVendorLibraryFolder({});
    }
    static void UnloadAll() {
        for (const VendorLibraryFile& row : VendorLibraryFiles()) VendorLibraryNamed(row.VendorName).Unload();
    }
};
