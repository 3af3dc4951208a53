#pragma once
// Problems of the data links that the user must know of while a simulation runs (a port that
// cannot be had, peers refused): each text is said once until the next start, on the error output
// and to the user beside the run, which goes on.
#include <QString>
#include <functional>

void TellLinkProblem(const QString& text);
// A new start tells every problem again.
void ForgetLinkProblems();
// How a problem reaches the user besides the error output: the program shows it in its message
// box, tests collect it; unset, the error output alone.
extern std::function<void(const QString& text)> ShowLinkProblem;
