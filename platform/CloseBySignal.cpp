#include "platform/CloseBySignal.h"

#include <QTextStream>
#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> gClosing{false};
}  // namespace

bool ClosingBySignal() {
    return gClosing.load(std::memory_order_relaxed);
}

void BeginClosingBySignal() {
    gClosing.store(true, std::memory_order_relaxed);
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
