#pragma once
// What the number-format dialog holds: its controls' values, how a format is loaded into them
// and written back, which controls are enabled, and the two example texts. The Qt dialog
// only mirrors this state, so the rules are tested without widgets.
#include <QString>
#include <cstdint>

#include "core/services/props/Format.h"

struct TFormatDlgState {
    // Spin limits of the digit controls.
    static constexpr int kVKMin = 1, kVKMax = 12, kNKMin = 0, kNKMax = 12, kStellenMin = 2, kStellenMax = 12;

    uint8_t Flags = 0;
    int VK = 4;        // digits before the comma (fixed)
    int NK = 2;        // digits after the comma (fixed)
    int fStellen = 4;  // digits of the other kinds
    bool Plus = false;
    QString Prefix;
    QString Suffix;

    // The digit counts go to the controls of the format's kind only: fixed loads VK and NK,
    // floating, exponential, binary and hexadecimal load fStellen; the spins clamp them.
    void Load(const TFormat& format);
    // Writes everything back by the same rule, for the kind chosen now.
    void Store(TFormat& format) const;

    // A radio button: the flags become that kind, keeping bit 1 and bit 7.
    void ChooseKind(uint8_t kind);
    void SetSuppressZeros(bool on);
    bool SuppressZeros() const { return Flags & fmt::kSuppressZeros; }

    // The kind whose radio button is checked after showing: of several set kind bits the one
    // checked last (fixed, floating, hexadecimal, binary, exponential, unformatted).
    uint8_t CheckedKind() const;
    bool FixedControlsEnabled() const;  // VK, NK, Zero
    bool StellenEnabled() const;        // fStellen
    bool PlusEnabled() const;           // cbPlus

    // The examples of the smallest and the largest value ("von" and "bis").
    QString ExampleFrom() const;
    QString ExampleTo() const;

private:
    void Examples(QString& from, QString& to) const;
};
