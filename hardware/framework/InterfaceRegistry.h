#pragma once
// The hardware interface classes a hardware component's record may name, by class name. The
// hardware component creates its interface here when it reads its record, and the palette and
// the main window create new hardware components from an interface class name.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TIOInterface;

class InterfaceRegistry {
public:
    using Factory = std::function<std::unique_ptr<TIOInterface>()>;

    // A name may be registered once (in any letter case); a second time throws std::logic_error.
    void Register(const QString& name, Factory factory);
    template <class T>
    void Register(const QString& name) {
        Register(name, [] { return std::unique_ptr<TIOInterface>(std::make_unique<T>()); });
    }

    // Stored names are looked up regardless of letter case.
    bool Knows(const QString& name) const { return factories_.contains(name.toUpper()); }
    // A new interface of the named class; null for an unknown name.
    std::unique_ptr<TIOInterface> Create(const QString& name) const;
    // The names as registered, in registration order.
    const QStringList& Names() const { return names_; }

private:
    QHash<QString, Factory> factories_;
    QStringList names_;
};
