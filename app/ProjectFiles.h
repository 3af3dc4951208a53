#pragma once
// Names and small rules of the project files: the file header, the component-state side file,
// the command line, the program's role and the step-rate text.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

class ClassRegistry;
class ValueReader;
class ValueWriter;

// The 5-byte raw header: bytes 0 to 2 carry nothing, bytes 3 and 4 the format version as a
// little-endian word.
constexpr int kProjectHeaderSize = 5;
// What the stand-alone application's "comp.mod" carries before its header; no other file has it.
QByteArray CompModPrefix();

// Writes the header, after the "comp.mod" prefix when `withPrefix` is set.
void WriteProjectHeader(ValueWriter& writer, bool withPrefix);
// Skips the prefix when `withPrefix` is set and reads the header; the version is byte 3. The
// header is never rejected; a file too short for it is a read error, and so is a prefix that is
// not the one "comp.mod" carries.
uint8_t ReadProjectHeader(ValueReader& reader, bool withPrefix);
// Whether `start`, the first bytes of a file, read as the beginning of a project: the header,
// then the sheet's object count and, for a sheet that holds objects, the class name of the
// first, one that `registry` knows. A text file, a picture or a settings file does not.
bool StartsAsProject(const QByteArray& start, const ClassRegistry& registry);
// True when `bytes` begin with the "comp.mod" prefix: a project written for the stand-alone
// application, not an ordinary project renamed.
bool HasCompModPrefix(const QByteArray& bytes);
// The message for a "comp.mod" without that prefix, in the language in use.
QString NotARuntimeProjectText();

// The file name without folder ("\" and "/" both separate) and without its last extension,
// upper-cased letter by letter.
QString ProjectBaseName(const QString& fileName);
// The component-state file of a project: its folder, its base name and "_Default.set";
// an unnamed project counts as `appFolder` + "UNSAVED.PRJ".
QString ComponentStateFileName(const QString& projectFileName, const QString& appFolder);

// The command line: all parameters joined by single blanks form one file name; a parameter
// "/RUN" (any letter case) after the first is taken out and asks for a start after loading.
struct CommandLine {
    QString FileName;
    bool Run = false;
};
CommandLine ParseCommandLine(const QStringList& parameters);

// The editor runs under its own name; under any other the program is a stand-alone application.
bool IsEditorExecutable(const QString& executablePath);

// The examples folder of the program folder `appFolder`: the one named in language `language`
// ("Beispiele", "Examples", "Exemples") when it exists, else the first of those names that
// exists in that order, else the name of that language (the dialog then starts elsewhere).
QString ExamplesFolder(const QString& appFolder, int language);

// The step rate: "n Hz" below 10000, else thousands with one decimal and " kHz".
QString StepRateText(int32_t stepsPerSecond, QChar decimalSeparator);
