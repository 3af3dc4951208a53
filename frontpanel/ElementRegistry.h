#pragma once
// The front-panel element kinds. One registration per kind gives the element class, the name
// streams store for it, whether it is decor (placed in the designer directly and kept in the
// design part) and the component classes whose components own such an element. The designer
// creates elements through it; every element knows the kind it was created as, which is what
// streams store and what decides "decor"; the component classes of the front panel are
// registered with the sheet's class registry from it. Each element family registers its kinds
// in one function; registerPanelElementClasses lists the families.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/sheet/ClassRegistry.h"

class QWidget;
class TFP_Element;

class ElementKind {
public:
    // A new element with `owner` as its owner and parent widget.
    using Factory = std::function<TFP_Element*(QWidget* owner)>;
    // A component class owning an element of this kind, by the name streams store.
    struct Component {
        QString Name;
        ClassRegistry::Factory Create;
    };

    ElementKind(QString streamName, Factory factory);

    template <class T>
    static ElementKind Of(const QString& streamName) {
        return ElementKind(streamName, [](QWidget* owner) -> TFP_Element* { return new T(owner); });
    }
    // Marks the kind as decor.
    ElementKind& AsDecor() {
        decor_ = true;
        return *this;
    }
    // Adds a component class whose components own an element of this kind.
    template <class C>
    ElementKind& OwnedBy(const QString& componentClass) {
        components_.push_back({componentClass, [] { return std::unique_ptr<TBauteil>(MakeObject<C>()); }});
        return *this;
    }

    const QString& StreamName() const { return streamName_; }
    bool Decor() const { return decor_; }
    const std::vector<Component>& Components() const { return components_; }
    // A new element of this kind owned by `owner`; it reports this kind.
    TFP_Element* Create(QWidget* owner) const;

private:
    QString streamName_;
    Factory factory_;
    bool decor_ = false;
    std::vector<Component> components_;
};

class ElementRegistry {
public:
    // Registers a kind. A stream name may be registered once: a second registration (in any
    // letter case) is a programming error and throws std::logic_error.
    void Register(ElementKind kind);

    // A kind of element class T with no component and no decor (the designer, test classes).
    template <class T>
    void Register(const QString& name) {
        Register(ElementKind::Of<T>(name));
    }

    // Names a component class of a library built on the panel as a further owner of a kind
    // registered before; an unknown kind is a programming error and throws std::logic_error.
    template <class C>
    void AddOwner(const QString& kindName, const QString& componentClass) {
        KindToExtend(kindName).OwnedBy<C>(componentClass);
    }

    // Letter case is ignored, as stored names may differ in case from the registered ones.
    bool Knows(const QString& name) const { return byKey_.contains(Key(name)); }
    const ElementKind* Find(const QString& name) const { return byKey_.value(Key(name)); }
    // A new element of the named kind owned by `owner`; null for an unknown name.
    TFP_Element* Create(const QString& name, QWidget* owner) const;
    // Every kind, in registration order.
    std::vector<const ElementKind*> Kinds() const;

private:
    static QString Key(const QString& name) { return name.toUpper(); }
    ElementKind& KindToExtend(const QString& name);

    // Owned one by one, so that the kinds elements point to never move.
    std::vector<std::unique_ptr<ElementKind>> kinds_;
    QHash<QString, const ElementKind*> byKey_;
};

// A class name that no part of the program registered.
class UnknownElementClass : public std::runtime_error {
public:
    explicit UnknownElementClass(const QString& name);
    const QString& name() const { return name_; }

private:
    QString name_;
};

// The program's element kinds: every family's, registered on first use.
ElementRegistry& ElementClasses();

// Registers the element kinds of every family of the front panel: the one list a new family
// joins.
void registerPanelElementClasses(ElementRegistry& registry);

// Registers the designer itself ("TDesign"), which every macro places as a nested design.
void registerDesignClasses(ElementRegistry& registry);
