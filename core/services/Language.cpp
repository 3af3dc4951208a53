/*
 * Supplies texts in the language that LanguageIndex names at the moment of the call, either from a
 * table keyed by the German text or from three literals. Texts already fetched do not follow a
 * later change of the index.
 */
#include "core/services/Language.h"

#include "core/services/Globals.h"
#include "platform/IniFile.h"

namespace {
std::vector<TTranslation> gTranslations;
}

int ReadLanguageSetting(const QString& folder) {
    const IniFile ini(ResolvePath(WithTrailingSeparator(folder), QStringLiteral("SPRACHE.INI")),
                      IniFile::Links::Followed);
    return ini.ReadInteger(QStringLiteral("Sprache"), QStringLiteral("Sprache"), 0);
}

// Duplicate keys are not refused; Translate stops at the first match, so a later entry with the
// same German text is not reached.
void AddTranslation(const QString& german, const QString& english, const QString& french) {
    gTranslations.push_back({german, english, french});
}

void FreeTranslationTable() {
    gTranslations.clear();
    gTranslations.shrink_to_fit();
}

const std::vector<TTranslation>& TranslationTable() {
    return gTranslations;
}

QString Translate(const QString& german) {
    for (const TTranslation& t : gTranslations) {
        if (t.German != german) continue;
        switch (LanguageIndex) {
            case 0:
                return t.German;
            case 1:
                return t.English;
            case 2:
                return t.French;
            default:
                return QStringLiteral("???");
        }
    }
    return QStringLiteral("???");
}

QString tr3(const char* de, const char* en, const char* fr) {
    switch (LanguageIndex) {
        case 1:
            return QString::fromUtf8(en);
        case 2:
            return QString::fromUtf8(fr);
        default:
            return QString::fromUtf8(de);
    }
}

QString WithoutAccelerators(const QString& caption) {
    // The last character always stays.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // In "A&&B" the first "&" is kept because another follows, and the second is dropped
        // before "B", which leaves "A&B".
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size() && caption[i + 1] != QLatin1Char('&'))
            continue;
        shown += caption[i];
    }
    return shown;
}
