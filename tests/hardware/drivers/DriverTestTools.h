#pragma once
// What the tests of the vendor-library drivers share: the driver-missing warnings they caused,
// scripted answers of the per-pin dialogs, and the calls of a stand-in filtered by entry.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/ScriptedHost.h"
#include "hardware/framework/IoPorts.h"

// Collects the captions of the driver-missing warnings of one scope.
struct DriverWarnings {
    QStringList captions;
    DriverWarnings() {
        SetDriverMissingPresenter([this](const QString& caption, const QString&) { captions << caption; });
    }
    ~DriverWarnings() { SetDriverMissingPresenter({}); }
    QStringList Take() {
        QStringList taken;
        taken.swap(captions);
        return taken;
    }
};

// The dialogs a driver opens of its own (per-pin dialogs) answer with `script`; the captions of
// the pages shown are kept.
struct OwnDialogAnswers {
    std::function<int(PropertyPage&)> script;
    QStringList captions;
    OwnDialogAnswers() {
        SetPropertyDialogFactory([this] {
            auto host = std::make_unique<ScriptedHost>();
            host->Script = [this](PropertyPage& page, ScriptedHost&) {
                captions << page.Caption;
                return script ? script(page) : mrCancel;
            };
            return std::unique_ptr<PageHost>(std::move(host));
        });
    }
    ~OwnDialogAnswers() { SetPropertyDialogFactory(nullptr); }
};

// The lines of `log` that call `entry`.
inline QStringList CallsOf(const QStringList& log, const char* entry) {
    QStringList lines;
    const QString prefix = QString::fromLatin1(entry) + QLatin1Char('(');
    for (const QString& line : log)
        if (line.startsWith(prefix)) lines << line;
    return lines;
}

// Every pin of every port of `in` set to `value`.
inline void SetEveryPin(TIOInterface& in, Extended value) {
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) pin->value = value;
}

// The port of `in` named `name`; fails the test when there is none.
inline TIOPort& PortNamed(TIOInterface& in, const QString& name) {
    for (const auto& port : in.ports)
        if (port->name == name) return *port;
    ADD_FAILURE() << "no port " << name.toStdString();
    return *in.ports.front();
}

// Pin k of `port` high exactly where bit k of `word` is set.
inline void SetPinWord(TIOPort& port, uint32_t word) {
    for (size_t k = 0; k < port.pins.size(); ++k) port.pins[k]->value = (word >> k) & 1 ? 5.0L : 0.0L;
}
