#pragma once
// Macro files (".mak"): one sheet with its macro pins and its front-panel design, saved so that
// it can be imported into any sheet as one macro block.
#include <QByteArray>
#include <QString>

class FrontPanelLink;
class TMakro;
class TPlatine;

// A name whose upper-cased extension is ".MAK" is written as a macro, every other as a project.
bool IsMacroFileName(const QString& fileName);
// The name a macro imported from `fileName` gets: the base name ("\" and "/" both separate
// folders, the last extension goes), cut to the block's 10 characters.
QString MacroNameFromFile(const QString& fileName);

// The bytes of a macro file of `sheet`: header, its sheet part, then the design part of its
// macro's nested design (an inner sheet) or the main design and the window record (the main
// sheet). Without a front panel an empty design part stands in, so the file can be imported.
QByteArray MacroFileBytes(TPlatine& sheet, FrontPanelLink& panel);

// Reads a macro file's bytes into a new macro block named after `fileName`, appended last to
// `target` with its pin stubs and its number. A file that cannot be read raises StreamError
// and leaves `target` as it was.
TMakro& ImportMacroBytes(const QByteArray& bytes, const QString& fileName, TPlatine& target);

// Why a sheet cannot be saved as a macro, in the current language.
QString MacroSaveCaption(const QString& tabCaption);
QString NoMacroPinsText();
QString MoreThanOnePanelText();
