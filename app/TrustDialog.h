#pragma once
// The question before a project that acts outside its circuit runs: how many entries, one row of
// a list for everything it will do, and "Run" or "Cancel" (Cancel is the default: Return starts
// nothing).
#include <QString>
#include <QStringList>
#include <vector>

#include "core/sheet/ActiveContent.h"

class QWidget;

// The dialog's title, its text above the list of `entries` entries and below it, in the
// language in use.
QString TrustDialogTitle();
QString TrustDialogIntro(qsizetype entries);
QString TrustDialogAdvice();
// One line per item, in the language in use: the component, what it does and with what, every
// name, host, path and argument with its control and invisible characters and every blank but
// the space escaped (a line break as "\n", a no-break space as "\u{00a0}").
QStringList ActiveContentLines(const std::vector<ActiveItem>& items);

// Shows the dialog modally over `parent`; true when the user chose "Run".
bool AskToRunProject(QWidget* parent, const std::vector<ActiveItem>& items);
