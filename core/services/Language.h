#pragma once
// The user-interface language: the setting file, the German/English/French dictionary of
// shared texts, and the picker for texts given as three literals at their place of use.
#include <QString>
#include <vector>

#include "platform/AppPaths.h"

// The language chosen in "SPRACHE.INI" of `folder` (the executable's folder): section
// "Sprache", key "Sprache"; 0 (German) when the file or key is missing. Never written.
int ReadLanguageSetting(const QString& folder = AppFolder);

// One dictionary entry; the German text is the key.
struct TTranslation {
    QString German;
    QString English;
    QString French;
};

// Creates the dictionary with all its entries in their fixed order; a second call rebuilds it.
void BuildTranslationTable();
void AddTranslation(const QString& german, const QString& english, const QString& french);
void FreeTranslationTable();
// The entries in lookup order (empty before BuildTranslationTable).
const std::vector<TTranslation>& TranslationTable();

// The text of the first entry whose German key equals `german` exactly (case counts), in the
// language of LanguageIndex; "???" for an unknown key or a language index outside 0..2.
QString Translate(const QString& german);

// The literal for LanguageIndex (UTF-8); German for an index outside 0..2.
QString tr3(const char* de, const char* en, const char* fr);

// A caption as it reads without its keyboard accelerators: every "&" before another character
// goes, "&&" stays as one "&". For places that show a button's caption as plain text (a file
// dialog's title, a painted button).
QString WithoutAccelerators(const QString& caption);
