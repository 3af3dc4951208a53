/*
 * Holds the state of a format dialog between Load, which copies a TFormat in, and Store, which
 * writes it back. The digit counts live in separate fields for the fixed kind and for the others,
 * so switching kinds does not overwrite either. The enabling queries follow from the kind flags,
 * and the example texts are built from the current state.
 */
#include "core/services/props/FormatDialogModel.h"

#include <algorithm>

namespace {

// Fixed is absent because it uses VK and NK; unformatted has no digit count at all.
constexpr uint8_t kDigitKinds = fmt::kFloating | fmt::kExponential | fmt::kBinary | fmt::kHexadecimal;
constexpr uint8_t kSignedKinds = fmt::kFixed | fmt::kFloating | fmt::kExponential;

// n zeros whose last one reads "1": the smallest value with n decimals.
QString ZerosEndingInOne(int n) {
    QString s(std::max(n, 0), u'0');
    if (!s.isEmpty()) s[s.size() - 1] = u'1';
    return s;
}

}  // namespace

// Digits goes to VK or to fStellen depending on the kind. Fields that the kind does not use keep
// their earlier values.
void TFormatDlgState::Load(const TFormat& format) {
    Flags = format.Flags;
    if (Flags & fmt::kFixed) {
        VK = std::clamp(format.Digits, kVKMin, kVKMax);
        NK = std::clamp(format.Decimals, kNKMin, kNKMax);
    }
    if (Flags & kDigitKinds) fStellen = std::clamp(format.Digits, kStellenMin, kStellenMax);
    Suffix = format.Suffix;
    Prefix = format.Prefix;
    Plus = format.PlusSign;
}

void TFormatDlgState::Store(TFormat& format) const {
    format.Flags = Flags;
    if (Flags & fmt::kFixed) {
        format.Digits = VK;
        format.Decimals = NK;
    }
    // Runs after the fixed branch, so fStellen wins if flags of both groups are set. For
    // unformatted alone neither branch runs and the digit counts of `format` stay untouched.
    if (Flags & kDigitKinds) format.Digits = fStellen;
    format.Suffix = Suffix;
    format.Prefix = Prefix;
    format.PlusSign = Plus;
}

void TFormatDlgState::ChooseKind(uint8_t kind) {
    // Replaces the kind but keeps zero suppression and bit 7: flags 0x03 with kind 0x20 become
    // 0x22. `kind` should be a single kind bit.
    Flags = uint8_t(kind | (Flags & (fmt::kSuppressZeros | 0x80)));
}

void TFormatDlgState::SetSuppressZeros(bool on) {
    Flags = on ? uint8_t(Flags | fmt::kSuppressZeros) : uint8_t(Flags & ~fmt::kSuppressZeros);
}

// Reduces the flags to one kind, the last match in the list, so that the enabling queries below
// agree on it even when several bits are set.
uint8_t TFormatDlgState::CheckedKind() const {
    uint8_t checked = 0;
    for (uint8_t kind :
         {fmt::kFixed, fmt::kFloating, fmt::kHexadecimal, fmt::kBinary, fmt::kExponential, fmt::kUnformatted})
        if (Flags & kind) checked = kind;
    return checked;
}

bool TFormatDlgState::FixedControlsEnabled() const {
    return CheckedKind() == fmt::kFixed;
}

bool TFormatDlgState::StellenEnabled() const {
    return CheckedKind() & kDigitKinds;
}

bool TFormatDlgState::PlusEnabled() const {
    return CheckedKind() & kSignedKinds;
}

void TFormatDlgState::Examples(QString& from, QString& to) const {
    // Only the example shortens the prefix; Store writes it in full.
    from = to = Prefix.left(10);
    if (Plus && (Flags & kSignedKinds)) {
        from += u'-';
        to += u'+';
    }
    const int m = fStellen;
    QString low, high;
    // These tests are not exclusive: with several kind bits set, a later one replaces the texts of
    // an earlier one.
    if (Flags & fmt::kUnformatted) low = high = QStringLiteral("\"String\"");
    // Three digits give "0,01E-99" and "9,99E+99".
    if (Flags & fmt::kExponential) {
        low = QStringLiteral("0,") + ZerosEndingInOne(m - 1) + QStringLiteral("E-99");
        high = QStringLiteral("9,") + QString(m - 1, u'9') + QStringLiteral("E+99");
    }
    if (Flags & fmt::kFloating) {
        // Three digits give "0,01" and "999".
        low = QStringLiteral("0,") + ZerosEndingInOne(m - 1);
        high = QString(m, u'9');
    }
    if (Flags & fmt::kFixed) {
        // VK = 3 and NK = 2 give "000,01" to "999,99", or "0,01" as the lower text with zeros
        // suppressed.
        low = SuppressZeros() ? QStringLiteral("0") : QString(VK, u'0');
        high = QString(VK, u'9');
        if (NK > 0) {
            low += u',' + ZerosEndingInOne(NK);
            high += u',' + QString(NK, u'9');
        }
    }
    if (Flags & fmt::kHexadecimal) {
        low = QString(m, u'0');
        high = QString(m, u'F');
    }
    if (Flags & fmt::kBinary) {
        low = QString(m, u'0');
        high = QString(m, u'1');
    }
    from += low + Suffix;
    to += high + Suffix;
}

QString TFormatDlgState::ExampleFrom() const {
    QString from, to;
    Examples(from, to);
    return from;
}

QString TFormatDlgState::ExampleTo() const {
    QString from, to;
    Examples(from, to);
    return to;
}
