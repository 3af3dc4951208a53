#pragma once
// A close that a signal asked for (SIGTERM, SIGINT, SIGHUP): nobody may be there to answer a
// box, so from then on no box opens. Whatever shows a message asks here first; the message
// then goes to the error output instead.
#include <QString>

// Whether the program is closing because of a signal.
bool ClosingBySignal();
// The program closes by signal from now on.
void BeginClosingBySignal();
// The window that closed by signal is gone (a program builds only one; tests build more).
void EndClosingBySignal();

// While the program closes by signal: writes the caption and the text to the error output and
// returns true, and the caller shows no box. Otherwise returns false and writes nothing.
bool MessageToErrorOutput(const QString& caption, const QString& text);
