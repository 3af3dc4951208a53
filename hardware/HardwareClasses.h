#pragma once
// The hardware library's classes for the class registry: every old hardware component class
// name (with "TBTHardware", the name this program writes) creates a hardware component, and
// the interface classes a hardware component's record may name.
#include <QString>
#include <memory>

class ClassRegistry;
class InterfaceRegistry;
class TBauteil;

// The program's interface classes, registered once at their first use. Tests add their own.
InterfaceRegistry& ProgramInterfaces();

// Registers the hardware component under every old hardware class name; its records create
// their interfaces from `interfaces`.
void registerHardwareClasses(ClassRegistry& registry, const InterfaceRegistry& interfaces = ProgramInterfaces());

// A new, complete hardware component holding a new interface of class `interfaceClass`; null
// when `interfaces` does not know the class.
std::unique_ptr<TBauteil> CreateHardwareComponent(const QString& interfaceClass,
                                                  const InterfaceRegistry& interfaces = ProgramInterfaces());
