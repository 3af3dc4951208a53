#include "platform/PendingEvents.h"

#include <glib.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "platform/Clock.h"

namespace {
// Qt puts its sources on the context when the dispatcher is made, before anything else of
// the program runs: they have the first numbers.
constexpr guint kHighestSourceId = 4096;
constexpr int64_t kTicksPerMs = Clock::kPerfFrequency / 1000;
}  // namespace

PendingEvents::PendingEvents() = default;

PendingEvents::~PendingEvents() {
    Release();
}

void PendingEvents::Release() {
    for (GSource* s : sources_) g_source_unref(s);
    sources_.clear();
    polled_.clear();
    glib_ = false;
}

int64_t PendingEvents::Now() {
    return CurrentClock().PerfCounter();
}

// A source's own question, as the context asks it before it polls: ready now, or ready
// without waiting. A timer's time left is not a yes.
bool PendingEvents::Ready(GSource* s) {
    if (g_source_is_destroyed(s)) return false;
    gint timeout = -1;
    return s->source_funcs->prepare(s, &timeout) || timeout == 0;
}

void PendingEvents::Find() {
    searched_ = true;
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // The main thread's dispatcher runs on the default context; another dispatcher (no glib,
    // or the unix one asked for by the environment) leaves every check a yes.
    if (!app || QThread::currentThread() != app->thread() || !dispatcher ||
        !dispatcher->inherits("QEventDispatcherGlib"))
        return;
    GMainContext* context = g_main_context_default();
    for (guint id = 1; id <= kHighestSourceId; ++id) {
        GSource* s = g_main_context_find_source_by_id(context, id);
        if (!s || !s->source_funcs || !s->source_funcs->prepare) continue;
        const char* name = g_source_get_name(s);
        if (!name || std::strncmp(name, "[Qt] ", 5) != 0) continue;
        sources_.push_back(g_source_ref(s));
    }
    glib_ = !sources_.empty();
}

void PendingEvents::Restart() {
    if (!searched_) Find();
    if (!glib_) return;
    const int64_t now = Now();
    int64_t deadline = now + int64_t(std::max(boundMs_, 0)) * kTicksPerMs;
    polled_.clear();
    for (GSource* s : sources_) {
        if (g_source_is_destroyed(s)) continue;
        gint timeout = -1;
        if (s->source_funcs->prepare(s, &timeout) || timeout == 0) {
            // Work is waiting already: the first check says so.
            deadline = now;
        } else if (timeout > 0) {
            // A timer source: its next timer is due then, and asking it again before would
            // only walk its timers.
            deadline = std::min(deadline, now + int64_t(timeout) * kTicksPerMs);
        } else {
            polled_.push_back(s);
        }
    }
    deadline_ = deadline;
}
