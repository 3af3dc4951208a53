#include <gtest/gtest.h>

#include "app/ClassRegistration.h"
#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/sheet/ClassRegistry.h"

// Every component class the program registers names itself in German, English and French:
// the palette, the default user name and the hint all show that caption.
TEST(ClassTexts, EveryRegisteredComponentHasACaptionInEachLanguage) {
    ClassRegistry registry;
    registerProgramClasses(registry);
    const QStringList bases = {"TBauteil", "TIOBauteil", "TGrundBT"};
    int checked = 0;
    for (const QString& name : RegisteredClassesInOrder(registry)) {
        if (bases.contains(name)) continue;
        for (uint8_t language = 0; language < 3; ++language) {
            LanguageIndex = language;
            const auto object = registry.Create(name);
            const auto* component = dynamic_cast<const TIOBauteil*>(object.get());
            if (!component) break;  // wires and labels have no caption
            EXPECT_FALSE(component->GetDefaultCaption().trimmed().isEmpty())
                << name.toStdString() << " in language " << int(language);
            ++checked;
        }
    }
    LanguageIndex = 0;
    EXPECT_GT(checked, 0);
}
