/*
 * Passes on a link problem only if its text is not in a set that lasts until ForgetLinkProblems.
 */
#include "hardware/links/LinkNotices.h"

#include <QSet>
#include <QTextStream>

std::function<void(const QString& text)> ShowLinkProblem;

namespace {
QSet<QString>& ToldLinkProblems() {
    static QSet<QString> told;
    return told;
}
}  // namespace

void TellLinkProblem(const QString& text) {
    if (ToldLinkProblems().contains(text)) return;
    // Before the callback, so a repeat from inside it returns.
    ToldLinkProblems().insert(text);
    QTextStream(stderr) << text << '\n';
    if (ShowLinkProblem) ShowLinkProblem(text);
}

void ForgetLinkProblems() {
    ToldLinkProblems().clear();
}
