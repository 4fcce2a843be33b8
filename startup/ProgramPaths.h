#pragma once
// Where the program's own files lie: beside the executable, or in the user's data folder when the
// program's folder is not the user's to write (an installed package under /opt).

#include <QString>

// Folder of the running executable, with a trailing separator. On Linux this is the folder of the real
// file: a link to the executable (/usr/bin/arfolyam) leads here to the link's target's folder.
QString ExecutableDir();
// The program's own INI file (proxy settings and the remembered currency ticks; other files of the run
// go into the same folder): ProgramIniPathFor() for the running executable and the user's data folder
// (QStandardPaths::AppDataLocation), which it creates when it picks it.
QString ProgramIniPath();
// The choice behind ProgramIniPath(), for a given executable and user data folder:
//  - the INI beside the executable (its path with the extension replaced by ".ini") when that file exists
//    and may be written, or does not exist and the executable's folder may be written;
//  - otherwise the INI of that name in userDataDir. When the one beside the executable exists (read-only:
//    an administrator's proxy settings for everyone) and the user has none yet, the user's starts as a
//    copy of it, so its settings still count.
QString ProgramIniPathFor(const QString& executablePath, const QString& userDataDir);
// Lower-cased file name of the running executable (for messages).
QString ExecutableFileNameLower();
