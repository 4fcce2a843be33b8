#include "ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString ExecutableDir() {
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString ProgramIniPathFor(const QString& executablePath, const QString& userDataDir) {
    const QFileInfo exe(executablePath);
    const QString name = exe.completeBaseName() + QStringLiteral(".ini");
    const QFileInfo beside(exe.dir().filePath(name));
    if (beside.exists() ? beside.isWritable() : QFileInfo(exe.absolutePath()).isWritable())
        return beside.filePath();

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
    const QString path = ProgramIniPathFor(QCoreApplication::applicationFilePath(), userDataDir);
    // The folder must be there for the first save (and for anything else put beside the INI).
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString ExecutableFileNameLower() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
}
