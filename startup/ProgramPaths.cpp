#include "ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

QString ExecutableDir() {
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

namespace {

// Whether the user may write the INI beside the executable (or make it, while it is not there).
bool MayWriteBeside(const QFileInfo& beside) {
#ifdef Q_OS_WIN
    // Who may write a file or folder on Windows is in its access list, which QFileInfo does not read (a
    // program folder under "Program Files" looks writable to it): trying is the one sure answer.
    if (beside.exists()) {
        QFile file(beside.filePath());
        return file.open(QIODevice::ReadWrite);  // neither truncates nor changes the file
    }
    QTemporaryFile probe(beside.absolutePath() + QStringLiteral("/arfolyam-XXXXXX.tmp"));
    return probe.open();  // removed again at once
#else
    return beside.exists() ? beside.isWritable() : QFileInfo(beside.absolutePath()).isWritable();
#endif
}

// The file the program's own files are named after. The console twin of the Windows program
// (arfolyam-console.exe) is the same program and shares the window program's files.
QString ProgramFilePath() {
    QString path = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    const QString twin = QStringLiteral("-console.exe");
    if (path.endsWith(twin, Qt::CaseInsensitive))
        path = path.left(path.size() - twin.size()) + QStringLiteral(".exe");
#endif
    return path;
}

}  // namespace

QString ProgramIniPathFor(const QString& executablePath, const QString& userDataDir) {
    const QFileInfo exe(executablePath);
    const QString name = exe.completeBaseName() + QStringLiteral(".ini");
    const QFileInfo beside(exe.dir().filePath(name));
    if (MayWriteBeside(beside)) return beside.filePath();

    const QString own = QDir(userDataDir).filePath(name);
    if (beside.exists() && !QFileInfo::exists(own)) {
        // A failed copy leaves the user's file to be made on the first save, without those settings.
        if (QDir().mkpath(userDataDir) && QFile::copy(beside.filePath(), own))
            QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return own;
}

QString ProgramIniPath() {
    const QString userDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = ProgramIniPathFor(ProgramFilePath(), userDataDir);
    // The folder must be there for the first save (and for anything else put beside the INI).
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString ExecutableFileNameLower() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
}
