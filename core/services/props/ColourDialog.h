#pragma once
// The colour picker: the colour dialog with sixteen custom colours that are kept across runs
// in "Settings\Colors.dat", one line "ColorA=BBGGRR" to "ColorP=..." per colour (the Windows
// colour value in six upper-case hexadecimal digits).
#include <QString>
#include <array>

#include "core/services/Colors.h"

constexpr int kCustomColourCount = 16;
using CustomColours = std::array<TColor, kCustomColourCount>;

// Unset custom colours are white.
constexpr TColor kUnsetCustomColour = 0xFFFFFF;

// The custom colours of the file; entries that are missing or unreadable, or a missing file,
// give white.
CustomColours ReadCustomColours(const QString& path);
// All sixteen lines, CRLF-terminated; false when the file could not be written.
bool WriteCustomColours(const QString& path, const CustomColours& colours);

// The dialog itself; the program installs the desktop's, tests a fake.
class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    // Shows the dialog with `colour` and the custom colours; on OK returns true with both updated.
    virtual bool Choose(TColor& colour, CustomColours& custom) = 0;
};

void SetColourChooser(ColourChooser* chooser);  // not owned; nullptr removes it

// Opens the colour dialog on `colour` with the custom colours of "Settings\Colors.dat".
// OK returns the chosen colour and writes the custom colours back; Cancel returns `colour`
// and leaves the file alone. Without an installed dialog it answers as Cancel.
TColor pickColour(TColor colour);
