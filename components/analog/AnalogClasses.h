#pragma once
// The analog library's classes, registered once at start-up.
class ClassRegistry;

void registerAnalogClasses(ClassRegistry& registry);
