#pragma once
// Writes a window's kept copy beside the user-interface thread, through the program's one
// writer, one write at a time: the window makes the bytes, the disk's time is not the user's.
// The copy lies in the program folder and nowhere else (WriteOwnFile: a link at its name is
// replaced, never written through).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <thread>

class KeptWriter : public QObject {
public:
    // Runs in this object's thread once the write has ended: 0 or the errno of the write.
    using Done = std::function<void(int error)>;

    KeptWriter() = default;
    // Waits for a write under way; its `done` does not run.
    ~KeptWriter() override;
    KeptWriter(const KeptWriter&) = delete;
    KeptWriter& operator=(const KeptWriter&) = delete;

    // Writes `bytes` as the new content of `path` (WriteOwnFile). A write still under way
    // is finished first.
    void Start(const QString& path, QByteArray bytes, Done done);
    bool Busy() const { return worker_.joinable(); }
    // Waits for the write under way, if any, and runs its `done` now.
    void Finish();

private:
    // The end of write `number`, told in this object's thread.
    void Ended(unsigned number);

    std::thread worker_;
    unsigned number_ = 0;
    int error_ = 0;
    Done done_;
};
