#pragma once
// One memory budget for all the pictures the program holds decoded: each picture is bounded on
// its own (platform/PictureSize.h), but a project may name any number of them, each a file of
// a few bytes. A decoding takes its bytes from the budget before it allocates them, and gives
// them back when the last copy of its picture is gone. Files that are the same file (device,
// inode, time of change and size) share one decoding.
#include <QByteArray>
#include <QImage>
#include <QtGlobal>

// All pictures together: two of the largest a picture may be.
inline constexpr qint64 kPictureBudgetBytes = qint64(512) << 20;

// The budget in force; tests set a smaller one. Returns the one it replaces.
qint64 SetPictureBudget(qint64 bytes);
qint64 PictureBudget();
// The bytes held by the pictures decoded now, and reserved by decodings under way.
qint64 PictureBytesInUse();

// The decoding of the file `key` names that is held now (a null image when none is): a copy
// of the same picture, which takes nothing more from the budget.
QImage SharedPicture(const QByteArray& key);

// The bytes of one decoding under way, taken from the budget before it allocates them. What
// the picture does not keep goes back when the reservation ends.
class PictureReservation {
public:
    PictureReservation() = default;
    ~PictureReservation();
    PictureReservation(const PictureReservation&) = delete;
    PictureReservation& operator=(const PictureReservation&) = delete;

    // Takes `bytes` more from the budget: false, and nothing taken, when they do not fit beside
    // what is held and reserved. `Free` then tells what was left.
    bool Take(qint64 bytes);
    qint64 Taken() const { return taken_; }
    qint64 Free() const { return free_; }

    // The picture decoded: it holds its bytes from the budget until its last copy is gone, and
    // the rest of the reservation goes back. The image returned shares `image`'s pixels; a
    // change to a copy of it makes the copy its own (as any shared image does). With a `key`,
    // later decodings of the same file share it (see SharedPicture).
    QImage Keep(QImage image, const QByteArray& key = {});

private:
    qint64 taken_ = 0;
    qint64 free_ = 0;
};
