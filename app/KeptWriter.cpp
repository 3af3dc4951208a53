#include "app/KeptWriter.h"

#include "platform/FileIO.h"

KeptWriter::~KeptWriter() {
    if (worker_.joinable()) worker_.join();
}

void KeptWriter::Start(const QString& path, QByteArray bytes, Done done) {
    Finish();
    done_ = std::move(done);
    const unsigned number = ++number_;
    worker_ = std::thread([this, number, path, bytes = std::move(bytes)] {
        error_ = WriteOwnFile(path, bytes);
        // Dropped when the object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, number] { Ended(number); }, Qt::QueuedConnection);
    });
}

void KeptWriter::Ended(unsigned number) {
    // A write finished early may be followed by another under way: that one tells its own end.
    if (number == number_) Finish();
}

void KeptWriter::Finish() {
    if (!worker_.joinable()) return;
    worker_.join();
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(error_);
}
