#pragma once
// Paths of the program folder. Paths inside the program are written with "\" separators
// ("Settings\VELQAR.INI"); this layer turns them into real paths on a case-sensitive
// file system.
#include <QString>

// Folder of the running executable, always ending in "/"; empty before start-up sets it.
extern QString AppFolder;
// Folder of the current project: where the names a project gives lie (the gate of
// platform/FileIO.h judges them by it); empty while there is none.
extern QString ProjectFolder;

// `base` joined with `relative`: "\" and "/" both separate, and each component is matched
// case-insensitively against the entries that exist. A component that exists in no spelling
// keeps the spelling given, so new files get the canonical name.
QString ResolvePath(const QString& base, const QString& relative);

// ResolvePath(AppFolder, relative).
QString ProgramPath(const QString& relative);

// The file part of a stored name, split at both "\" and "/" (projects made on Windows store
// "C:\dir\file.wav").
QString FilePart(const QString& storedName);

// Ensures the trailing "/".
QString WithTrailingSeparator(const QString& folder);

// Where `path` really leads, as the system resolves it (OpenedName): made absolute, every
// symbolic link followed, a dangling one to the path it names, and ".." taken after the link
// before it ("lnk/.." is the folder above the one `lnk` leads to). From the first folder that
// is not there on, the rest follows as written. A loop of links stops after 40 of them.
QString RealPath(const QString& path);
