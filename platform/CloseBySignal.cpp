#include "platform/CloseBySignal.h"

#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {
std::atomic<bool> gClosing{false};
// The waits of ExecUnlessClosing under way, innermost last (user-interface thread only).
std::vector<QEventLoop*> gWaits;
}  // namespace

bool ClosingBySignal() {
    return gClosing.load(std::memory_order_relaxed);
}

void BeginClosingBySignal() {
    gClosing.store(true, std::memory_order_relaxed);
    for (QEventLoop* wait : gWaits) wait->quit();
}

void EndClosingBySignal() {
    gClosing.store(false, std::memory_order_relaxed);
}

bool MessageToErrorOutput(const QString& caption, const QString& text) {
    if (!ClosingBySignal()) return false;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextStream err(stderr);
    if (!caption.isEmpty()) err << caption << ": ";
    err << line << '\n';
    return true;
}

bool ExecUnlessClosing(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags) {
    if (ClosingBySignal()) return false;
    gWaits.push_back(&loop);
    loop.exec(flags);
    gWaits.erase(std::find(gWaits.begin(), gWaits.end(), &loop));
    return !ClosingBySignal();
}
