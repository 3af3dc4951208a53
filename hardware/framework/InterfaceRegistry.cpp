/*
 * Maps upper-cased class names to factories, so Register and Create agree on a key whatever the
 * letter case.
 */
#include "hardware/framework/InterfaceRegistry.h"

#include <stdexcept>

#include "hardware/framework/IoPorts.h"

void InterfaceRegistry::Register(const QString& name, Factory factory) {
    const QString key = name.toUpper();
    // Thrown before either container changes, so a rejected duplicate leaves both as they were.
    if (factories_.contains(key)) throw std::logic_error("interface class registered twice: " + name.toStdString());
    factories_.insert(key, std::move(factory));
    names_.append(name);
}

std::unique_ptr<TIOInterface> InterfaceRegistry::Create(const QString& name) const {
    const auto it = factories_.constFind(name.toUpper());
    if (it == factories_.constEnd()) return nullptr;
    return (*it)();
}
