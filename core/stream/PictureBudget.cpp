#include "core/stream/PictureBudget.h"

#include <QHash>
#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// One decoded picture. Every image handed out is a read-only view of `pixels` whose last copy
// gives its user back; the last user gives the bytes back.
struct Held {
    QImage pixels;
    qint64 bytes = 0;
    QByteArray key;
    int users = 0;
};

struct Ledger {
    std::mutex mutex;
    qint64 budget = kPictureBudgetBytes;
    qint64 held = 0;
    qint64 reserved = 0;
    QHash<QByteArray, Held*> shared;
};

Ledger& TheLedger() {
    // Never torn down: a thread that decodes pictures (a medium's) may give its bytes back
    // while the program ends.
    static Ledger* const ledger = new Ledger;
    return *ledger;
}

// Called when the last copy of a view is gone, in whatever thread that is.
void GiveBack(void* info) {
    auto* held = static_cast<Held*>(info);
    Ledger& ledger = TheLedger();
    {
        const std::lock_guard<std::mutex> lock(ledger.mutex);
        if (--held->users > 0) return;
        if (!held->key.isEmpty()) ledger.shared.remove(held->key);
        ledger.held -= held->bytes;
    }
    delete held;
}

// A new view of `held`; under the ledger's lock.
QImage View(Held& held) {
    const QImage& p = held.pixels;
    QImage view(p.constBits(), p.width(), p.height(), p.bytesPerLine(), p.format(), GiveBack, &held);
    if (view.isNull()) return p;
    ++held.users;
    // What the picture says beside its pixels: its colours and its resolution.
    view.setColorTable(p.colorTable());
    view.setDotsPerMeterX(p.dotsPerMeterX());
    view.setDotsPerMeterY(p.dotsPerMeterY());
    return view;
}

}  // namespace

qint64 SetPictureBudget(qint64 bytes) {
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    return std::exchange(ledger.budget, bytes);
}

qint64 PictureBudget() {
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    return ledger.budget;
}

qint64 PictureBytesInUse() {
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    return ledger.held + ledger.reserved;
}

QImage SharedPicture(const QByteArray& key) {
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    Held* held = key.isEmpty() ? nullptr : ledger.shared.value(key);
    return held ? View(*held) : QImage();
}

PictureReservation::~PictureReservation() {
    if (taken_ == 0) return;
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    ledger.reserved -= taken_;
}

bool PictureReservation::Take(qint64 bytes) {
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    free_ = std::max<qint64>(0, ledger.budget - ledger.held - ledger.reserved);
    if (bytes > free_) return false;
    ledger.reserved += bytes;
    taken_ += bytes;
    return true;
}

QImage PictureReservation::Keep(QImage image, const QByteArray& key) {
    if (image.isNull()) return image;
    Ledger& ledger = TheLedger();
    const std::lock_guard<std::mutex> lock(ledger.mutex);
    // The reservation becomes the picture's: what it keeps is held, the rest goes back.
    ledger.reserved -= taken_;
    taken_ = 0;
    // Decoded twice at once: the decoding that is shared already stays the only one.
    if (Held* shared = key.isEmpty() ? nullptr : ledger.shared.value(key)) return View(*shared);
    auto* held = new Held;
    held->bytes = image.sizeInBytes();
    held->pixels = std::move(image);
    const QImage view = View(*held);
    if (held->users == 0) {
        // No view could be made: the picture is handed out itself and not counted.
        delete held;
        return view;
    }
    ledger.held += held->bytes;
    if (!key.isEmpty()) {
        held->key = key;
        ledger.shared.insert(key, held);
    }
    return view;
}
