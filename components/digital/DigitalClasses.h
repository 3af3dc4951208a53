#pragma once
// The digital component library's classes, registered once at start-up.
class ClassRegistry;

void registerDigitalClasses(ClassRegistry& registry);
