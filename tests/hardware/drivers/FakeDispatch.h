#pragma once
// A recording stand-in for the makers' device controls: installed for one scope, it makes a
// control for every class id (or for the ones it is told), writes each call as a line of text
// and answers with a script.
//
// A call's line: the kind ("method", "get", "put"), the dispatch number and the arguments with
// their types: "get 13(i2 0, i2 3)", "put 10(i4 1, r4 5)", "method 1(s im:10.0.0.1)";
// i2/i4 16- and 32-bit integers, r4/r8 single and double floats, b a Boolean, s a text; "&"
// marks an argument passed by reference. A line "~" is a millisecond of waiting (see
// LogWaits); "new {class id}" and "free {class id}" the making and freeing of a control.
#include <QStringList>
#include <functional>
#include <memory>

#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/IoPorts.h"
#include "platform/Clock.h"

inline QString DispatchValueText(const DispatchValue& v) {
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return QStringLiteral("-");
            else if constexpr (std::is_same_v<T, int16_t>) return QStringLiteral("i2 %1").arg(x);
            else if constexpr (std::is_same_v<T, int32_t>) return QStringLiteral("i4 %1").arg(x);
            else if constexpr (std::is_same_v<T, float>) return QStringLiteral("r4 %1").arg(double(x));
            else if constexpr (std::is_same_v<T, double>) return QStringLiteral("r8 %1").arg(x);
            else if constexpr (std::is_same_v<T, bool>) return x ? QStringLiteral("b true") : QStringLiteral("b false");
            else return QStringLiteral("s ") + x;
        },
        v);
}

inline QString DispatchCallText(int32_t dispid, DispatchKind kind, const DispatchArgs& args) {
    QStringList parts;
    for (const DispatchArg& a : args) parts << (a.byRef ? QStringLiteral("&") : QString()) + DispatchValueText(a.value);
    const char* k = kind == DispatchKind::Method ? "method" : kind == DispatchKind::PropertyGet ? "get" : "put";
    return QStringLiteral("%1 %2(%3)").arg(QLatin1String(k)).arg(dispid).arg(parts.join(QStringLiteral(", ")));
}

struct FakeDispatch {
    // The answer of a call; it may also set the arguments passed by reference. Nothing (an
    // empty optional) stands for an error the control raised. Unset: every call answers an
    // empty value.
    using Reply = std::function<std::optional<DispatchValue>(const QString& classId, int32_t dispid, DispatchKind kind,
                                                             DispatchArgs& args)>;
    Reply reply;
    // The class ids that get a control; empty: every class id.
    QStringList makes;
    QStringList log;

    class Control : public DispatchControl {
    public:
        Control(FakeDispatch& owner, QString classId) : owner_(owner), classId_(std::move(classId)) {}
        ~Control() override { owner_.log << QStringLiteral("free ") + classId_; }
        std::optional<DispatchValue> invoke(int32_t dispid, DispatchKind kind, DispatchArgs& args) override {
            owner_.log << DispatchCallText(dispid, kind, args);
            if (!owner_.reply) return DispatchValue{};
            return owner_.reply(classId_, dispid, kind, args);
        }

    private:
        FakeDispatch& owner_;
        QString classId_;
    };

    FakeDispatch() {
        setDispatchControlFactory([this](const QString& classId) -> std::unique_ptr<DispatchControl> {
            if (!makes.isEmpty() && !makes.contains(classId)) return nullptr;
            log << QStringLiteral("new ") + classId;
            return std::make_unique<Control>(*this, classId);
        });
    }
    ~FakeDispatch() { setDispatchControlFactory({}); }
    FakeDispatch(const FakeDispatch&) = delete;
    FakeDispatch& operator=(const FakeDispatch&) = delete;

    QStringList Take() {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
    // The calls taken, without the waits.
    QStringList TakeCalls() {
        QStringList calls;
        for (const QString& line : Take())
            if (line != QLatin1String("~")) calls << line;
        return calls;
    }
};

// Each wait of a port of `in` moves `clock` one millisecond and logs "~" into `fake`.
inline void LogWaits(TIOInterface& in, FakeClock& clock, FakeDispatch& fake) {
    const auto wait = [&clock, &fake] {
        fake.log << QStringLiteral("~");
        clock.AdvanceMs(1);
    };
    in.OnWait = wait;
    for (const auto& port : in.ports) port->OnWait = wait;
}

// A scripted answer by call line: the first entry whose line the call's starts with answers.
inline FakeDispatch::Reply AnswerByLine(std::vector<std::pair<QString, DispatchValue>> answers) {
    return [answers = std::move(answers)](const QString&, int32_t dispid, DispatchKind kind,
                                          DispatchArgs& args) -> std::optional<DispatchValue> {
        const QString line = DispatchCallText(dispid, kind, args);
        for (const auto& [prefix, value] : answers)
            if (line.startsWith(prefix)) return value;
        return DispatchValue{};
    };
}
