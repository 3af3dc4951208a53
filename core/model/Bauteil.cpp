/*
 * Gives sheet objects neutral defaults: until a subclass overrides them, an object paints nothing,
 * is never hit, does not move and ignores ticks. The base itself handles the selection flag and
 * the record version. Reading enters through ReadRecord, which calls the virtual LoadFromStream
 * and then puts the class's own version back.
 */
#include "core/model/Bauteil.h"

#include "core/stream/ValueStream.h"

TBauteil::TBauteil() = default;

TBauteil::~TBauteil() = default;

void TBauteil::Paint(QPainter&) {}

void TBauteil::SetSelected(bool flag) {
    Selected = flag;
}

bool TBauteil::GetSelected() const {
    return Selected;
}

bool TBauteil::HitTest(QPoint, const QTransform&) const {
    return false;
}

std::optional<QPoint> TBauteil::HitEndPoint(QPoint, const QTransform&) const {
    return std::nullopt;
}

bool TBauteil::HitPinRegion(QPoint, const QTransform&) const {
    return false;
}

void TBauteil::MoveBy(QPoint) {}

QRect TBauteil::GetBounds() const {
    // All four corners are 0, so by the rule l <= x < r no point lies inside; a default QRect
    // would carry -1 at right and bottom.
    return QRect(QPoint(0, 0), QPoint(0, 0));
}

void TBauteil::SaveToStream(ValueWriter& writer) const {
    writer.WriteInteger(DatenVersion);
}

void TBauteil::LoadFromStream(ValueReader& reader) {
    DatenVersion = reader.ReadInteger();
}

void TBauteil::Tick() {}

int TBauteil::ShowProperties() {
    return 0;
}

QString TBauteil::GetHint() const {
    return QString();
}

void TBauteil::SaveState(IniFile&, const QString&) const {}

void TBauteil::LoadState(const IniFile&, const QString&, int) {}

const char* TBauteil::ClassName() const {
    return "TBauteil";
}

void TBauteil::AfterConstruction() {}

void TBauteil::ReadRecord(ValueReader& reader) {
    // An object of a class at version 5 that reads a version 3 record has 3 during LoadFromStream
    // and 5 again afterwards.
    const int32_t current = DatenVersion;
    // Restored also when the read fails, so no object ever carries a half-read number.
    struct Restore {
        TBauteil& object;
        int32_t version;
        ~Restore() { object.DatenVersion = version; }
    } restore{*this, current};
    LoadFromStream(reader);
}
