#pragma once
// The front-panel element classes by the names streams store: the designer creates decor
// elements, nested designs and the elements of components through it. Each part of the program
// registers its element classes in one explicit function called at start-up.
#include <QHash>
#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;
class TFP_Element;

class ElementRegistry {
public:
    // A new element with `owner` as its owner and parent widget.
    using Factory = std::function<TFP_Element*(QWidget* owner)>;

    // Registers `factory` under the exact class name. A name may be registered once: a second
    // registration (in any letter case) is a programming error and throws std::logic_error.
    void Register(const QString& name, Factory factory);

    template <class T>
    void Register(const QString& name) {
        Register(name, [](QWidget* owner) -> TFP_Element* { return new T(owner); });
    }

    // Letter case is ignored, as stored names may differ in case from the registered ones.
    bool Knows(const QString& name) const { return factories_.contains(Key(name)); }
    // A new element of the named class owned by `owner`; null for an unknown name.
    TFP_Element* Create(const QString& name, QWidget* owner) const;

private:
    static QString Key(const QString& name) { return name.toUpper(); }

    QHash<QString, Factory> factories_;
};

// A class name that no part of the program registered.
class UnknownElementClass : public std::runtime_error {
public:
    explicit UnknownElementClass(const QString& name);
    const QString& name() const { return name_; }

private:
    QString name_;
};

// The program's element classes.
ElementRegistry& ElementClasses();

// Registers the designer itself ("TDesign"), which every macro places as a nested design.
void registerDesignClasses(ElementRegistry& registry);
