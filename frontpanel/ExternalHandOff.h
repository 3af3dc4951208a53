#pragma once
// How the table hands its text to other programs: a spreadsheet and a word processor started
// with a file of their own, and the desktop's program for text files. Every program is started
// with an argument list, never through a shell; a program that is missing is told, and its
// file goes again.
#include <QString>
#include <QStringList>

class ExternalHandOff {
public:
    virtual ~ExternalHandOff() = default;
    // Starts `program` with `arguments`, detached; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens `file` with the desktop's program for its type; false when none took it.
    virtual bool OpenWithDesktop(const QString& file) = 0;
    // Tells the user that a hand-off found no program.
    virtual void Tell(const QString& message) = 0;
};

// The hand-off in use: QProcess and QDesktopServices unless a test installed its own.
ExternalHandOff& CurrentHandOff();
// Installs `handOff` (not owned) or, with nullptr, the real one again.
void SetHandOff(ExternalHandOff* handOff);

// A new file in the system's temporary folder holding `bytes`, named with `suffix` ("csv");
// empty when it could not be written. The program it is handed to keeps it open after we
// return, so it is left in place.
QString WriteHandOffFile(const QString& suffix, const QByteArray& bytes);

// Hands `file` to `program`, started with `arguments` and the file's name after them, or, with
// no program named, to the desktop's program for the file's type. When no program takes it,
// the file is removed and the user told.
void HandOffFile(const QString& program, const QStringList& arguments, const QString& file);
