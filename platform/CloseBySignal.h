#pragma once
// A close that a signal asked for (SIGTERM, SIGINT, SIGHUP): nobody may be there to answer a
// box, so from then on no box opens. Whatever shows a message asks here first; the message
// then goes to the error output instead.
#include <QEventLoop>
#include <QString>

// Whether the program is closing because of a signal.
bool ClosingBySignal();
// The program closes by signal from now on; every wait in ExecUnlessClosing ends.
void BeginClosingBySignal();
// The window that closed by signal is gone (a program builds only one; tests build more).
void EndClosingBySignal();

// While the program closes by signal: writes the caption and the text to the error output and
// returns true, and the caller shows no box. Otherwise returns false and writes nothing.
bool MessageToErrorOutput(const QString& caption, const QString& text);

// Runs `loop` until it quits, or until a close by signal begins (a wait never starts while one
// is under way): the close must not wait for what the loop waits for. False when the close
// ended it; the caller then gives up what it waited for.
bool ExecUnlessClosing(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
