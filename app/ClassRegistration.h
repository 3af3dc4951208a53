#pragma once
// The classes a project file may name, in the order the program registers them: the base
// classes, then every component and hardware-interface class. Each library registers the
// classes it has built; a file that names a class not built yet fails to open with an error
// that names the class.
#include <QStringList>

class ClassRegistry;

// The 344 class names in registration order.
const QStringList& ProgramClassOrder();

// Registers the base classes and the classes of every library of the program.
void registerProgramClasses(ClassRegistry& registry);

// The names of ProgramClassOrder that `registry` knows, in that order: the classes built so far.
QStringList RegisteredClassesInOrder(const ClassRegistry& registry);
