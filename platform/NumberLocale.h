#pragma once
// The program's number texts (files, settings, displays) always use the point of the C locale,
// whatever locale the user's environment gives the C library: the decimal separator the user
// sees is put in by our own code where it belongs.
#include <locale.h>

// Sets the C library's number category of the whole process to "C". Called right after the
// application object is made: that object takes every category from the environment.
void PinNumberLocale();

// The "C" locale for the *_l functions (strtold_l): a reader of a file format uses it, so the
// file reads right whatever the process locale is.
locale_t CNumberLocale();
