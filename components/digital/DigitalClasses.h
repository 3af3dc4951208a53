#pragma once
// The digital component library's classes, registered once at start-up.
class ClassRegistry;
class ElementRegistry;

void registerDigitalClasses(ClassRegistry& registry);
// The panel's clock and timer element kinds, owned by the digital library's clock components.
void registerDigitalElementClasses(ElementRegistry& registry);
// Adds them to the program's element registry, once.
void registerDigitalElements();
