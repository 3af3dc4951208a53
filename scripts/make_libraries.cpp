// Writes the palette's category libraries: one ".bib" file per category file name, holding one
// default object of each class of that category the program has built, so the palette shows
// every built class and nothing that cannot be created.
//
// make_libraries <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cstdio>

#include "app/ClassRegistration.h"
#include "app/Palette.h"
#include "core/model/IOBauteil.h"
#include "core/sheet/ClassRegistry.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "platform/NumberLocale.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object takes the C locale from the environment: the libraries' numbers
    // are the same whatever it is.
    PinNumberLocale();
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_libraries <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_libraries: cannot create %s\n", argv[1]);
        return 1;
    }
    ClassRegistry registry;
    registerProgramClasses(registry);

    QSet<QString> written;
    QSet<QString> placed;
    for (const PaletteCategory& category : PaletteCategories()) {
        if (written.contains(category.FileName)) continue;
        written.insert(category.FileName);
        const QStringList classes = CategoryLibraryClasses().value(category.FileName);
        for (const QString& name : classes) placed.insert(name);
        QFile file(QDir(folder).filePath(category.FileName));
        const QByteArray bytes = GenerateLibraryBytes(
            classes, registry, nullptr, [](const QString& name) { return CreateHardwareComponent(name); });
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_libraries: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    // A built component class in no category could never be placed from the palette.
    for (const QString& name : RegisteredClassesInOrder(registry)) {
        if (placed.contains(name)) continue;
        const auto object = registry.Create(name);
        if (object && object->ClassName() == name && dynamic_cast<const TIOBauteil*>(object.get()) &&
            name != QLatin1String("TIOBauteil") && name != QLatin1String("TGrundBT") &&
            name != QLatin1String("TMakro"))
            std::fprintf(stderr, "make_libraries: %s is in no category\n", qPrintable(name));
    }
    // Nor could a built hardware interface class.
    for (const QString& name : ProgramInterfaces().Names())
        if (!placed.contains(name)) std::fprintf(stderr, "make_libraries: %s is in no category\n", qPrintable(name));
    return 0;
}
