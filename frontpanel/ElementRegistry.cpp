/*
 * Turns stored class names into panel elements. A name is folded to upper case and looked up in a
 * hash; the kind found there runs its factory and leaves a pointer to itself in the new element.
 * Hash and elements both point at kinds the registry owns, so a kind has to stay at its address
 * once registered. The shared registry is filled on first access, family by family.
 */
#include "frontpanel/ElementRegistry.h"

#include "frontpanel/Bars.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/Lamp.h"
#include "frontpanel/Leds.h"
#include "frontpanel/Joystick.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/PanelCounter.h"
#include "frontpanel/HexElements.h"
#include "frontpanel/NumEingabe.h"
#include "frontpanel/TextLedDisplays.h"
#include "frontpanel/Meter.h"
#include "frontpanel/Poti.h"
#include "frontpanel/Raendel.h"
#include "frontpanel/SevenSegment.h"
#include "frontpanel/Slider.h"
#include "frontpanel/Switches.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/SwitchTimers.h"
#include "frontpanel/Projektor.h"
#include "frontpanel/MediaPlayer.h"
#include "frontpanel/StrEdit.h"
#include "frontpanel/AsciiElements.h"
#include "frontpanel/Lists.h"
#include "frontpanel/Tabelle.h"

ElementKind::ElementKind(QString streamName, Factory factory)
    : streamName_(std::move(streamName)), factory_(std::move(factory)) {}

TFP_Element* ElementKind::Create(QWidget* owner) const {
    TFP_Element* element = factory_(owner);
    // Set after the factory has returned, so an element's constructor cannot ask for its kind yet.
    element->kind_ = this;
    return element;
}

void ElementRegistry::Register(ElementKind kind) {
    // The key is taken before the move below empties the name. The duplicate check comes before
    // both containers change, so a refused kind leaves the registry as it was.
    const QString key = Key(kind.StreamName());
    if (byKey_.contains(key))
        throw std::logic_error("element class registered twice: " + kind.StreamName().toStdString());
    kinds_.push_back(std::make_unique<ElementKind>(std::move(kind)));
    byKey_.insert(key, kinds_.back().get());
}

// Searches the vector because the hash gives out only const kinds. The kind is extended in place,
// so elements already created from it see the added component class too.
ElementKind& ElementRegistry::KindToExtend(const QString& name) {
    for (const std::unique_ptr<ElementKind>& kind : kinds_)
        if (Key(kind->StreamName()) == Key(name)) return *kind;
    throw std::logic_error("no element class to extend: " + name.toStdString());
}

TFP_Element* ElementRegistry::Create(const QString& name, QWidget* owner) const {
    const ElementKind* kind = Find(name);
    return kind ? kind->Create(owner) : nullptr;
}

std::vector<const ElementKind*> ElementRegistry::Kinds() const {
    std::vector<const ElementKind*> list;
    list.reserve(kinds_.size());
    for (const auto& kind : kinds_) list.push_back(kind.get());
    return list;
}

UnknownElementClass::UnknownElementClass(const QString& name)
    : std::runtime_error("unknown front-panel element class: " + name.toStdString()), name_(name) {}

ElementRegistry& ElementClasses() {
    static ElementRegistry registry;
    // The comma expression makes the filling part of a static's initialisation, which runs once. A
    // register function has to use the reference it is given: calling ElementClasses() from inside
    // would re-enter that initialisation.
    static const bool filled = (registerPanelElementClasses(registry), true);
    (void)filled;
    return registry;
}

// The order of the calls is the order in which Kinds() lists the kinds.
void registerPanelElementClasses(ElementRegistry& registry) {
    registerDesignClasses(registry);
    registerDecorClasses(registry);
    registerLedClasses(registry);
    registerLampClasses(registry);
    register7SegmentClasses(registry);
    registerBarClasses(registry);
    registerMeterClasses(registry);
    registerSwitchClasses(registry);
    registerPotiClasses(registry);
    registerSliderClasses(registry);
    registerRaendelClasses(registry);
    registerJoystickClasses(registry);
    registerNumDisplayClasses(registry);
    registerCounterClasses(registry);
    registerHexClasses(registry);
    registerNumEingabeClasses(registry);
    registerTextLedDisplayClasses(registry);
    // The clock and timer kinds come with the digital library, which owns their components.
    registerProjektorClasses(registry);
    registerMediaPlayerClasses(registry);
    registerStrEditClasses(registry);
    registerAsciiClasses(registry);
    registerListClasses(registry);
    registerTableClasses(registry);
}

void registerDesignClasses(ElementRegistry& registry) {
    registry.Register<TDesign>(QStringLiteral("TDesign"));
}
