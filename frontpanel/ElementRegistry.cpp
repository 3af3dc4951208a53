#include "frontpanel/ElementRegistry.h"

#include "frontpanel/Design.h"

void ElementRegistry::Register(const QString& name, Factory factory) {
    if (factories_.contains(Key(name)))
        throw std::logic_error("element class registered twice: " + name.toStdString());
    factories_.insert(Key(name), std::move(factory));
}

TFP_Element* ElementRegistry::Create(const QString& name, QWidget* owner) const {
    const auto it = factories_.constFind(Key(name));
    return it == factories_.constEnd() ? nullptr : (*it)(owner);
}

UnknownElementClass::UnknownElementClass(const QString& name)
    : std::runtime_error("unknown front-panel element class: " + name.toStdString()), name_(name) {}

ElementRegistry& ElementClasses() {
    static ElementRegistry registry;
    return registry;
}

void registerDesignClasses(ElementRegistry& registry) {
    registry.Register<TDesign>(QStringLiteral("TDesign"));
}
