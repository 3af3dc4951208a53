#pragma once
// ClassRegistry: creates sheet objects from the class names stored in streams. Each library
// registers its classes in one explicit function called at start-up; the stream reader, the
// palette and the library generator all look classes up here.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "core/model/Bauteil.h"

class ClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<TBauteil>()>;

    // Registers `factory` under the exact class name. A name may be registered once: a second
    // registration (in any letter case) is a programming error and throws std::logic_error.
    void Register(const QString& name, Factory factory);

    template <class T>
    void Register(const QString& name) {
        Register(name, [] { return std::unique_ptr<TBauteil>(MakeObject<T>()); });
    }

    // Looks a stored name up regardless of letter case.
    bool Knows(const QString& name) const { return factories_.contains(Key(name)); }
    // A new, completed object of the named class; null for an unknown name.
    std::unique_ptr<TBauteil> Create(const QString& name) const;

private:
    static QString Key(const QString& name) { return name.toUpper(); }

    QHash<QString, Factory> factories_;
};

// The sheet's own object classes: wire segments and text labels.
void registerCoreClasses(ClassRegistry& registry);
