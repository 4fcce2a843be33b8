// A scheduled run needs no display: with neither DISPLAY nor QT_QPA_PLATFORM (as under a system service
// or a task that runs whether anyone is logged on or not) it creates no window and loads no window system,
// and still writes its rows, its record, its standard error and its exit status.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "E2eSupport.h"

namespace {

class NoDisplayTest : public ProgramRunTest {};

// No window system at all: a program that made a QApplication here would abort for want of a display.
// QT_DEBUG_PLUGINS makes Qt name every plugin folder it looks into on standard error.
QList<QPair<QString, QString>> WithoutDisplay(const QString& log) {
    return {{"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", ""},
            {"QT_DEBUG_PLUGINS", "1"},
            {"ARFOLYAM_RUN_LOG", log}};
}

QJsonObject OnlyRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 1) << "one record a run";
    return QJsonDocument::fromJson(lines.first()).object();
}

TEST_F(NoDisplayTest, ScheduledRunsEndWithTheirRowsRecordAndStatus) {
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/arfolyamok.asmx").arg(FreePort());
    const struct {
        const char* name;
        QStringList switches;
        QList<QPair<QString, QString>> more;  // environment
        int status;
        int rows;
        const char* outcome;
        const char* stderrPiece;  // empty: no error list
    } cases[] = {
        {"current, with cross and reversed rates",
         {"/bMNB", "/ct0", "/cross", "/reversed", "/createcurrency"},
         {},
         0,
         7,
         "finished",
         ""},
        {"bank unreachable",
         {"/bMNB"},
         {{"ARFOLYAM_MNB_URL", closedPort}},
         3,
         0,
         "error",
         "[Hibaüzenet sorszáma: 1]\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBusinessDatabase db(QStringLiteral("e2e_nodisplay%1").arg(++n));
        Prepare(db);
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("runs.jsonl"));
        const ProgramRun run = RunProgram(db.path(), QStringList{"/silent", "/exitcode"} + c.switches,
                                          *banks_, {nullptr, WithoutDisplay(log) + c.more, 60000});
        EXPECT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        EXPECT_EQ(RateLines(db).size(), c.rows);
        ExpectNoConnectionLeft(db);
        // Plugins it did load (TLS backends) are named; a window system's folder never is.
        EXPECT_FALSE(run.errors.contains(QStringLiteral("/platforms"))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("platform plugin"))) << run.errors.toStdString();
        if (*c.stderrPiece)
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.stderrPiece))) << run.errors.toStdString();
        else
            EXPECT_FALSE(run.errors.contains(QStringLiteral("Hibaüzenet"))) << run.errors.toStdString();

        const QJsonObject record = OnlyRecord(log);
        EXPECT_EQ(record.value("outcome").toString(), QString::fromUtf8(c.outcome));
        EXPECT_EQ(record.value("exitStatus").toInt(-1), c.status);
        EXPECT_EQ(record.value("bank").toString(), "MNB");
        EXPECT_EQ(record.value("rows").toObject().value("bank").toInt(-1), c.rows ? 3 : 0);
    }
}

}  // namespace
