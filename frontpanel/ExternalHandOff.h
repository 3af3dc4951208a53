#pragma once
// How the table hands its text to other programs: a spreadsheet and a word processor started
// with a file of their own, and the desktop's program for text files. Every program is started
// with an argument list, never through a shell; a program that is missing does nothing.
#include <QString>
#include <QStringList>

class ExternalHandOff {
public:
    virtual ~ExternalHandOff() = default;
    // Starts `program` with `arguments`, detached; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens `file` with the desktop's program for its type; false when none took it.
    virtual bool OpenWithDesktop(const QString& file) = 0;
};

// The hand-off in use: QProcess and QDesktopServices unless a test installed its own.
ExternalHandOff& CurrentHandOff();
// Installs `handOff` (not owned) or, with nullptr, the real one again.
void SetHandOff(ExternalHandOff* handOff);

// A new file in the system's temporary folder holding `bytes`, named with `suffix` ("csv");
// empty when it could not be written. The program it is handed to keeps it open after we
// return, so it is left in place.
QString WriteHandOffFile(const QString& suffix, const QByteArray& bytes);
