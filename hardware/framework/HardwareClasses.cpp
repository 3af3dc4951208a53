/*
 * Connects the hardware drivers to the two registries that create objects by name.
 * ProgramInterfaces builds the table of interface classes, registerHardwareClasses lets old
 * hardware names create components that draw on such a table, and CreateHardwareComponent wraps
 * one newly created interface in a component.
 */
#include "hardware/framework/HardwareClasses.h"

#include "core/sheet/ClassRegistry.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/ComLines.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/Joystick.h"
#include "hardware/serial/SerialRelays.h"

namespace {
// The interface classes of the drivers join here as they are built.
void registerHardwareInterfaces(InterfaceRegistry& interfaces) {
    interfaces.Register<TCOM_D>(QStringLiteral("TCOM_D"));
    interfaces.Register<TSerRelais>(QStringLiteral("TSerRelais"));
    interfaces.Register<TJoystick>(QStringLiteral("TJoystick"));
    interfaces.Register<TGamePad>(QStringLiteral("TGamePad"));
    interfaces.Register<TDMMInterface>(QStringLiteral("TDMMInterface"));
    interfaces.Register<THygrotecInterface>(QStringLiteral("THygrotecInterface"));
    interfaces.Register<TSartoriusInterface>(QStringLiteral("TSartoriusInterface"));
}
}  // namespace

InterfaceRegistry& ProgramInterfaces() {
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are set up.
    static InterfaceRegistry interfaces = [] {
        InterfaceRegistry r;
        registerHardwareInterfaces(r);
        return r;
    }();
    return interfaces;
}

void registerHardwareClasses(ClassRegistry& registry, const InterfaceRegistry& interfaces) {
    // The creator holds `interfaces` by reference, so that registry must live as long as the
    // creator can be called.
    RegisterOldHardwareNames(registry, [&interfaces](const QString& name) -> std::unique_ptr<TBauteil> {
        return TBTHardware::CreateFromName(name, interfaces);
    });
}

std::unique_ptr<TBauteil> CreateHardwareComponent(const QString& interfaceClass, const InterfaceRegistry& interfaces) {
    std::unique_ptr<TIOInterface> in = interfaces.Create(interfaceClass);
    // An unknown class name ends here with null, before a component is made.
    if (!in) return nullptr;
    std::unique_ptr<TBTHardware> component = TBTHardware::CreateFromName(QStringLiteral("TBTHardware"), interfaces);
    // Ownership of the interface moves to the component; `in` is empty afterwards.
    component->SetInterface(std::move(in));
    return component;
}
