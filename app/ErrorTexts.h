#pragma once
// The texts of the error boxes about files: the user's language throughout, the technical
// part short. The full technical detail of a damaged file goes to the error output, where a
// report can quote it.
#include <QString>
#include <exception>

#include "platform/FileIO.h"

// The technical part of a box: a damaged or cut-off file (a stream error, with the byte where reading
// stopped), a file that could not be opened (std::system_error carrying the errno), too little
// memory, or the exception's own text.
QString ErrorDetailText(const std::exception& e);

// "The file "name" cannot be read:" and the reason.
QString CannotReadText(const QString& file, const std::exception& e);
// "The file "name" cannot be written:" and the reason from the errno.
QString CannotWriteText(const QString& file, int error);
// "The objects cannot be inserted:" and the reason (copy buffer and palette).
QString CannotInsertText(const std::exception& e);
// A file read holds `count` wires that are neither horizontal nor vertical, which the editor
// cannot draw and leaves as they are.
QString SlantedWiresText(const QString& file, int count);

// Throws std::system_error for a file that cannot be read; the name passes the gate under
// `rule` (platform/FileIO.h).
QByteArray ReadFileOrThrow(const QString& file, NameRule rule = NameRule::Project);
