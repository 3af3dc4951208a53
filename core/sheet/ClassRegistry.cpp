/*
 * Turns class names into new sheet objects through a table of factories keyed by the upper-cased
 * name, which registerCoreClasses fills with the sheet's basic classes.
 */
#include "core/sheet/ClassRegistry.h"

#include <stdexcept>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"

void ClassRegistry::Register(const QString& name, Factory factory) {
    const QString key = Key(name);
    // Tested before inserting, because QHash::insert would silently replace the earlier factory;
    // "TText" and "TTEXT" share one key.
    if (factories_.contains(key)) throw std::logic_error("class registered twice: " + name.toStdString());
    factories_.insert(key, std::move(factory));
}

std::unique_ptr<TBauteil> ClassRegistry::Create(const QString& name) const {
    const auto it = factories_.constFind(Key(name));
    if (it == factories_.constEnd()) return nullptr;
    return (*it)();
}

void registerCoreClasses(ClassRegistry& registry) {
    registry.Register<TSegment>(QStringLiteral("TSegment"));
    registry.Register<TText>(QStringLiteral("TText"));
    registry.Register<TMakro>(QStringLiteral("TMakro"));
    registry.Register<TBTPin>(QStringLiteral("TBTPin"));
}
