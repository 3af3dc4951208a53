#pragma once
// Names of the files that the instruments export without asking: into the program's "Data"
// folder, named after a prefix and the moment of the export.
#include <QString>

// " <date> <time>": now in the system's short date and long time formats, each made a valid
// file-name part (the time's ":" become "_").
QString DateTimeNameSuffix();

// The program's "Data" folder with a trailing "/", created when missing (a fresh program
// folder has none).
QString ExportFolder();
