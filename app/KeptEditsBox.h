#pragma once
// The box that tells, at the editor's start, where the kept edits of several copies are: one
// box lists them all, each with the choices the box of one copy offers.
#include <QStringList>
#include <vector>

class QWidget;

// What the user chose for one copy listed.
enum class KeptChoice { Open, Drop, Later };

// Shows `texts` (where each copy's kept edits are) in one modal box over `parent`, each with a
// choice of Open, Drop and Later, and returns one choice a text. Every copy starts at Later, and
// Open is chosen for one copy at most (the window shows one project). Closed any other way than
// by its OK button (Escape, a close by signal), the box leaves every copy for later.
std::vector<KeptChoice> AskKeptEditsInOneBox(QWidget* parent, const QStringList& texts);
