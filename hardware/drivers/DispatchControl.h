#pragma once
// A maker's device control reached through its dispatch interface: members are called by
// their dispatch number as a method, a property read or a property write, with typed
// arguments, some passed by reference so that the control can answer through them.
//
// Controls of this kind exist only on the system they were made for: here the program's
// factory makes none, so every interface that needs one stays on its missing-control path.
// Tests install a factory of their own.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

enum class DispatchKind { Method, PropertyGet, PropertyPut };

// The argument and result types the controls take: 16- and 32-bit integers, single and
// double floats, a Boolean (a 16-bit truth value on the wire) and a text.
using DispatchValue = std::variant<std::monostate, int16_t, int32_t, float, double, bool, QString>;

struct DispatchArg {
    DispatchValue value;
    // The control may replace the value (an argument passed by reference).
    bool byRef = false;
};
using DispatchArgs = std::vector<DispatchArg>;

class DispatchControl {
public:
    virtual ~DispatchControl() = default;
    // Calls member `dispid`. The result, or nothing when the control raised an error.
    virtual std::optional<DispatchValue> invoke(int32_t dispid, DispatchKind kind, DispatchArgs& args) = 0;

    // The same with arguments passed by value.
    std::optional<DispatchValue> call(int32_t dispid, DispatchKind kind, DispatchArgs args = {}) {
        return invoke(dispid, kind, args);
    }
    std::optional<DispatchValue> method(int32_t dispid, DispatchArgs args = {}) {
        return invoke(dispid, DispatchKind::Method, args);
    }
    std::optional<DispatchValue> get(int32_t dispid, DispatchArgs args = {}) {
        return invoke(dispid, DispatchKind::PropertyGet, args);
    }
    // A property write: the value to write is the last argument.
    void put(int32_t dispid, DispatchArgs args) { invoke(dispid, DispatchKind::PropertyPut, args); }
};

// The arguments of one call from plain values: `Args(int16_t(dev), int16_t(ch))`.
template <class... T>
DispatchArgs Args(T... values) {
    return DispatchArgs{DispatchArg{DispatchValue(values), false}...};
}

// A result or argument as a number (0 for none, a text or nothing), and as a truth value
// (a number other than 0).
double DispatchReal(const std::optional<DispatchValue>& v);
int32_t DispatchInt(const std::optional<DispatchValue>& v);
bool DispatchTrue(const std::optional<DispatchValue>& v);

using DispatchControlFactory = std::function<std::unique_ptr<DispatchControl>(const QString& classId)>;

// A new control of the class `classId` ("{XXXXXXXX-...}"); null when it cannot be made, which
// is always so here unless a test installed a factory.
std::unique_ptr<DispatchControl> createDispatchControl(const QString& classId);
// Whether any control can be made at all: false while no factory is installed.
bool dispatchControlsAvailable();
// Tests install a factory; an empty one restores the program's, which makes none.
void setDispatchControlFactory(DispatchControlFactory factory);

// Why an interface whose control of class `classId` cannot be made does nothing: the control
// exists only on Windows, so there is no driver to install here.
QString MissingControlText(const char* classId);
