#pragma once
// Where the program's own files lie: everything sits beside the executable.

#include <QString>

// Folder of the running executable, with a trailing separator.
QString ExecutableDir();
// The program's own INI file: the executable's path with its extension replaced by ".ini"
// (proxy settings and the remembered currency ticks).
QString ProgramIniPath();
// Lower-cased file name of the running executable (for messages).
QString ExecutableFileNameLower();
