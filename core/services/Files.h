#pragma once
// Data files named by components and elements, and file names made from free texts.
#include <QString>

// A name as a project stores it, as a path here: a backslash separates folders as "/" does,
// and a relative name ("Data\rel.bin") lies in the project's folder, matched without case.
QString StoredNameAsPath(const QString& name);

// Where the file a component or element stored as `name` (possibly with a Windows or Linux
// folder) is found: AppFolder's "Data" folder first, then the project folder, then `name`
// itself (as StoredNameAsPath reads it); when none exists, AppFolder's "Data" folder, where new files go. Only the file
// part of `name` is looked for in the two folders.
QString FindDataFile(const QString& name);

// Where a file a component writes under the stored `name` goes: the name as a path
// (StoredNameAsPath) when its folder exists; otherwise (a name from another machine, a bare
// file name, a relative folder the project does not have) FindDataFile(name), in the
// program's "Data" folder.
QString DataFileToWrite(const QString& name);

// `text` with each of  " * / : < > ? \ |  replaced by "_".
QString MakeValidFileName(const QString& text);

// Why a file could not be read or written, from the system's error number (errno), short and
// in the user's language: "Der Datenträger ist voll." for ENOSPC.
QString FileErrorText(int error);
