// A year of central-bank history written into a business database, two ways, alternating:
//
//   program  the program's own history import (import/ and db/), as the wizard runs it;
//   minimal  the same rows with the same statements through the Firebird OO API alone: each statement
//            prepared once, values bound straight into fixed messages, one transaction.
//
// 33 currencies x 250 banking days, book-keeping currency EUR, cross and reversed rates. Each run gets a
// fresh database on the private server named by $ARFOLYAM_FB_DIR (bench/run.py starts one). Prints the
// median wall time, rows per second and process CPU per statement of both, and their ratios.
//
//   bench_history_import [--runs N] [--days D] [--only program|minimal]
//   bench_history_import --catchup [--runs N] [--days D]
//                          the catch-up import (InsertCatchUpRates) against the same minimal writer: the
//                          whole year into an empty database, and the last missing week (with the week
//                          before it, which a catch-up asks for again) into the rest of the year
//
// For the process benchmarks of bench/run.py:
//   --write-year FILE      the year as the central bank's rates document
//   --prepare DIR          a fresh database for a run of the program copied into DIR (with its settings
//   file);
//                          prints db=, connection=, user= and password= lines
//   --minimal-on DB        the minimal program alone, writing into that database
//   --prepare-list DIR     the program copied into DIR and --count company databases (DEVIZA EUR, USD, JPY,
//                          HUF; the central bank's rates of those stored on the weekdays from 22 to 8 days
//                          ago, the last week missing); prints a db= line for each

#include <firebird/Interface.h>
#include <ibase.h>
#include <time.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "AppError.h"
#include "BankingCalendar.h"
#include "CatchUpImport.h"
#include "CurrencyObjects.h"
#include "FbClientLoader.h"
#include "FbTestServer.h"
#include "FormatSettings.h"
#include "HistoryImport.h"
#include "MnbSource.h"
#include "WizardWork.h"
#include "vkNoDBServerSettings.h"

using namespace Firebird;

namespace {

// EUR has to stay in this list: it is the book-keeping currency, and without its rate no cross
// rates would be written. The list fills both DEVIZA and the generated rates, so each rate finds
// its currency in the database.
const char* const kCodes[] = {"AUD", "BGN", "BRL", "CAD", "CHF", "CNY", "CZK", "DKK", "EUR", "GBP", "HKD",
                              "IDR", "ILS", "INR", "ISK", "JPY", "KRW", "MXN", "MYR", "NOK", "NZD", "PHP",
                              "PLN", "RON", "RSD", "RUB", "SEK", "SGD", "THB", "TRY", "UAH", "USD", "ZAR"};
const QString kUser = QStringLiteral("BENCHUSER");
const QString kPassword = QStringLiteral("Bench-jelszo-1");
const QString kBook = QStringLiteral("EUR");

// The year as the central-bank client leaves it: one object per currency and banking day, from the first
// banking day of 2024 on, a year that is whole whatever today is (bench/run.py sets the measured program's
// clock on its last day).
std::unique_ptr<TCurrencyObjectList> HistoryYear(int days) {
    auto list = std::make_unique<TCurrencyObjectList>();
    QDate day(2024, 1, 2);
    for (int n = 0; n < days && day.year() == 2024; day = day.addDays(1)) {
        const TDateTime d = FromQDate(day);
        if (!IsBankingDay(d)) continue;
        int k = 0;
        for (const char* code : kCodes) {
            const double middle = 100 + k * 7 + n % 13 + (k % 2 ? 0.12 : 0.34567);
            auto rate = std::make_unique<TCurrencyObject>();
            const QString c = QString::fromLatin1(code);
            rate->FillWithData(c, c.toLower(), QStringLiteral("Budapest"), d, 1, middle, middle, middle);
            list->AddCurrency(std::move(rate));
            ++k;
        }
        ++n;
    }
    return list;
}

// A fresh company database: the currencies, the bank, EUR as book-keeping currency.
QString MakeDatabase() {
    const QString path = fbtest::CreateBusinessDatabase(QStringLiteral("bench.fdb"));
    // RunMinimal attaches as kUser, so that user needs rights on the tables.
    fbtest::GrantAll(path, kUser);
    fbtest::Exec(path, QStringLiteral("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')"));
    // HUF isn't in kCodes, yet it stands on one side of each direct and reversed rate, so it gets
    // its own row here.
    fbtest::Exec(path, QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'forint', 2)"));
    for (const char* code : kCodes)
        fbtest::Exec(path, QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                               .arg(QLatin1String(code), QString::fromLatin1(code).toLower()));
    fbtest::Exec(path,
                 QStringLiteral("INSERT INTO CNFKOZOS (ID, CEGNEV, KONYVDEV) VALUES (1, 'Bench', 'EUR')"));
    return path;
}

// Processor time of this process over all its threads; the work of a separate server process isn't
// in it. Just the difference of two calls is used.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Figures {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of this process
};

// The window's progress sink minus the widgets: events are processed as the window's page does it, after
// every step mark, and while the bar advances every 32 rows or sooner when 50 ms have passed.
class BenchSink : public ProgressSink {
  public:
    // The timer must be running before the first StepProgress asks whether 50 ms have passed.
    BenchSink() { sinceEvents_.start(); }
    void ShowStepRunning(int) override { QCoreApplication::processEvents(); }
    void ShowStepDone(int) override { QCoreApplication::processEvents(); }
    void SetProgressRange(int) override { QCoreApplication::processEvents(); }
    void StepProgress() override {
        // The count goes up first, so the 32nd row since the last pass lets events through even if
        // no 50 ms have gone by. Slow rows get there sooner by the timer. Both limits start again
        // afterwards.
        if (++rows_ < 32 && !sinceEvents_.hasExpired(50)) return;
        QCoreApplication::processEvents();
        rows_ = 0;
        sinceEvents_.restart();
    }
    // Message texts are dropped; RunProgram and RunCatchUp learn of failures from the report
    // instead.
    void MessageDlg(const QString&, MessageKind) override {}

  private:
    QElapsedTimer sinceEvents_;
    int rows_ = 0;
};

// The benchmark server's login on its database, as start-up would hand it to the import.
ConnectionTarget BenchTarget(const TvkRunServerSettings& serverSettings, const QString& path) {
    return {QString(),
            path,
            QStringLiteral("SYSDBA"),
            QStringLiteral("x"),
            GetDefaultFBServerSpecificConnectSettings(serverSettings),
            {},
            {},
            fbtest::Client()};
}

// Wall and CPU time of one import.
template <typename Import>
Figures Timed(Import&& import) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    import();
    return {wall.nsecsElapsed() / 1e9, CpuSeconds() - cpu0};
}

Figures RunProgram(const TvkRunServerSettings& serverSettings, const QString& path,
                   const TCurrencyObjectList& rates) {
    BenchSink progress;
    WorkResult report;
    HistoryImportChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = QStringLiteral("MNB");
    choices.dateOffset = 0;
    choices.rates = MnbSource::RatesOf(rates);
    choices.createCrossRates = true;
    choices.createReversedRates = true;
    const ConnectionTarget target = BenchTarget(serverSettings, path);
    const Figures f = Timed([&] {
        InsertHistoryRates(target, progress, report, choices,
                           {QStringLiteral("MNB"), QStringLiteral("Magyar Nemzeti Bank")});
    });
    if (!report.ok()) throw AppError(report.errors.join(QLatin1Char('\n')));
    return f;
}

Figures RunCatchUp(const TvkRunServerSettings& serverSettings, const QString& path,
                   const TCurrencyObjectList& rates, WrittenRows& written) {
    BenchSink progress;
    WorkResult report;
    CatchUpImportChoices choices;
    choices.bank = QStringLiteral("MNB");
    choices.bankCode = QStringLiteral("MNB");
    choices.rates = MnbSource::RatesOf(rates);
    choices.createCrossRates = true;
    choices.createReversedRates = true;
    const ConnectionTarget target = BenchTarget(serverSettings, path);
    const Figures f = Timed([&] {
        InsertCatchUpRates(target, progress, report, choices,
                           {QStringLiteral("MNB"), QStringLiteral("Magyar Nemzeti Bank")});
    });
    if (!report.ok()) throw AppError(report.errors.join(QLatin1Char('\n')));
    written = report.written;
    return f;
}

// The rates of the days from first on.
std::unique_ptr<TCurrencyObjectList> RatesFrom(const TCurrencyObjectList& rates, TDateTime first) {
    // The source list keeps its objects, so the new list gets its own copies. Order is kept, and
    // the day equal to first is included.
    auto list = std::make_unique<TCurrencyObjectList>();
    for (int i = 0; i < rates.ListCount(); ++i) {
        const TCurrencyObject& r = *rates.GetCurrency(i);
        if (r.Day() < first) continue;
        auto copy = std::make_unique<TCurrencyObject>();
        copy->FillWithData(r.Code(), r.Name(), r.Place(), r.Day(), r.CurrencyUnit(), r.Sell(), r.Buy(),
                           r.Middle());
        list->AddCurrency(std::move(copy));
    }
    return list;
}

// --- the minimal program ---------------------------------------------------------------------------------

// One statement, prepared once, with its input message laid out by the server's own metadata.
class Prepared {
  public:
    Prepared(IAttachment* att, ITransaction* tra, ThrowStatusWrapper* st, const char* sql) : st_(st) {
        // Length 0 makes Firebird read sql up to its terminating zero; 3 is the SQL dialect, the
        // same as in the attach options. Prefetching the metadata brings the parameter and column
        // layout along with the prepare.
        s_ = att->prepare(st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        in_ = s_->getInputMetadata(st);
        out_ = s_->getOutputMetadata(st);
        buffer_.assign(in_->getMessageLength(st), 0);
        // The extra byte keeps row_ from being empty for statements that return no columns.
        row_.assign(out_->getMessageLength(st) + 1, 0);
    }
    // Freeing the statement needs a live attachment and status object, so a Prepared must be gone
    // before the detach.
    ~Prepared() {
        in_->release();
        out_->release();
        s_->free(st_);
    }
    // Binds a VARCHAR parameter, counted from 0: a two-byte length, then the bytes without a
    // terminator. "MNB" takes five bytes, the length 3 and three letters. The value must fit the
    // length the server described, as it isn't compared with it here.
    void text(unsigned i, const QByteArray& value) {
        unsigned char* p = at(i);
        const auto len = static_cast<unsigned short>(value.size());
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + sizeof len, value.constData(), len);
    }
    // Copies the raw eight bytes, so the parameter must be described by the server as DOUBLE
    // PRECISION.
    void number(unsigned i, double value) { std::memcpy(at(i), &value, sizeof value); }
    void timestamp(unsigned i, TDateTime value) {
        ISC_TIMESTAMP ts;
        // Firebird counts days from 17 November 1858 and TDateTime from 30 December 1899, which is
        // 15018 days later. 2 January 2024 is 45293 as TDateTime and becomes 60311. The cast drops
        // the time of day.
        ts.timestamp_date = static_cast<ISC_DATE>(static_cast<int>(value) + 15018);
        ts.timestamp_time = 0;
        std::memcpy(at(i), &ts, sizeof ts);
    }
    void execute(ITransaction* tra) { s_->execute(st_, tra, in_, buffer_.data(), nullptr, nullptr); }
    // Fetches at most one row and closes the cursor, so the statement can be run again with new
    // values.
    bool hasRow(ITransaction* tra) {
        IResultSet* rs = s_->openCursor(st_, tra, in_, buffer_.data(), out_, 0);
        const bool found = rs->fetchNext(st_, row_.data()) == IStatus::RESULT_OK;
        rs->close(st_);
        return found;
    }

  private:
    // Marks parameter i as not null and returns the place of its value in the message. The message
    // outlives an execution, so a parameter that isn't bound again keeps its last value.
    unsigned char* at(unsigned i) {
        *reinterpret_cast<short*>(buffer_.data() + in_->getNullOffset(st_, i)) = 0;
        return buffer_.data() + in_->getOffset(st_, i);
    }
    // Borrowed from RunMinimal, which disposes of it after all statements are gone.
    ThrowStatusWrapper* st_;
    IStatement* s_ = nullptr;
    IMessageMetadata* in_ = nullptr;
    IMessageMetadata* out_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> row_;
};

Figures RunMinimal(const QString& path, const TCurrencyObjectList& rates, long& statements) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    IMaster* master = fbtest::Client()->master;
    ThrowStatusWrapper st(master->getStatus());
    try {
        IUtil* util = master->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, kUser.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, fbtest::DerivedFb40Password(kPassword).toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1250");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        IProvider* prov = master->getDispatcher();
        IAttachment* att =
            prov->attachDatabase(&st, fbtest::Server::Get().connectionString(path).toUtf8().constData(),
                                 dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
        ITransaction* tra = att->startTransaction(&st, sizeof tpb, tpb);
        {
            Prepared codes(att, tra, &st, "SELECT KOD FROM DEVIZA");
            Prepared book(att, tra, &st, "SELECT KONYVDEV FROM CNFKOZOS");
            Prepared bank(att, tra, &st, "SELECT COUNT(*) FROM VHELY WHERE KOD = ?");
            Prepared del(att, tra, &st,
                         "DELETE FROM ARFOLYAM WHERE DAT = ? AND BANK = ? AND DKOD = ? AND DKKOD = ?");
            Prepared has(att, tra, &st,
                         "SELECT 1 FROM ARFOLYAM WHERE DAT >= ? AND DAT < ? AND BANK || '' = ? AND DKOD = ? "
                         "AND DKKOD = ? AND ELAD = ? AND VESZ = ? AND KOZEP = ?");
            Prepared ins(att, tra, &st,
                         "INSERT INTO ARFOLYAM (DAT,BANK,DKOD,DKKOD,ELAD,VESZ,KOZEP) VALUES (?,?,?,?,?,?,?)");
            // Replaces one row; with check, a row of the same day and values keeps it from being inserted.
            auto write = [&](TDateTime d, const QByteArray& dkod, const QByteArray& dkkod, double sale,
                             double buy, double middle, bool check) {
                del.timestamp(0, d), del.text(1, "MNB"), del.text(2, dkod), del.text(3, dkkod);
                del.execute(tra);
                ++statements;
                if (check) {
                    has.timestamp(0, d), has.timestamp(1, d + 1), has.text(2, "MNB"), has.text(3, dkod);
                    has.text(4, dkkod), has.number(5, sale), has.number(6, buy), has.number(7, middle);
                    ++statements;
                    if (has.hasRow(tra)) return;
                }
                ins.timestamp(0, d), ins.text(1, "MNB"), ins.text(2, dkod), ins.text(3, dkkod);
                ins.number(4, sale), ins.number(5, buy), ins.number(6, middle);
                ins.execute(tra);
                ++statements;
            };
            Prepared zero(att, tra, &st, "DELETE FROM ARFOLYAM WHERE DAT = ?");

            codes.hasRow(tra);
            book.hasRow(tra);
            bank.text(0, "MNB");
            bank.hasRow(tra);
            statements += 3;
            const QByteArray huf = "HUF";
            const QByteArray eur = kBook.toLatin1();
            QHash<TDateTime, double> crossBaseOfDay;
            for (int i = rates.ListCount() - 1; i >= 0; --i) {
                const TCurrencyObject& b = *rates.GetCurrency(i);
                if (b.Code() == kBook && b.Middle() != 0) crossBaseOfDay.insert(b.Day(), b.Middle());
            }
            for (int i = 0; i < rates.ListCount(); ++i) {
                const TCurrencyObject& r = *rates.GetCurrency(i);
                const QByteArray code = r.Code().toLatin1();
                const TDateTime d = FormRateDate(r.Day(), 0);
                const double crossBase = crossBaseOfDay.value(r.Day());
                write(d, code, huf, r.Sell(), r.Buy(), r.Middle(), false);
                if (crossBase != 0 && r.Code() != kBook) {
                    const double m = r.Middle() / crossBase;
                    write(d, code, eur, m, m, m, true);
                }
                const double m = 1 / r.Middle();
                write(d, huf, code, m, m, m, true);
            }
            zero.timestamp(0, 0);
            zero.execute(tra);
            ++statements;
        }
        tra->commit(&st);
        att->detach(&st);
        prov->release();
    } catch (const FbException& e) {
        char buf[1024];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        st.dispose();
        throw AppError(QString::fromLocal8Bit(buf));
    }
    st.dispose();
    return {wall.nsecsElapsed() / 1e9, CpuSeconds() - cpu0};
}

long CountRows(const QString& path) {
    return fbtest::Query(path, QStringLiteral("SELECT COUNT(*) FROM ARFOLYAM")).value(0).value(0).toLong();
}

// The same year as the central bank's GetExchangeRates document (decimal commas, units of one).
void WriteYear(const QString& file, const TCurrencyObjectList& rates) {
    QString xml = QStringLiteral("<MNBExchangeRates>");
    // No day is open yet; -1 can't equal the day of a generated rate.
    TDateTime day = -1;
    for (int i = 0; i < rates.ListCount(); ++i) {
        const TCurrencyObject& r = *rates.GetCurrency(i);
        // A new Day element starts when the day changes, so rates of one day must stand together
        // in the list.
        if (r.Day() != day) {
            if (day != -1) xml += QStringLiteral("</Day>");
            day = r.Day();
            xml += QStringLiteral("<Day date=\"%1\">").arg(DateOf(day).toString(Qt::ISODate));
        }
        // Five decimals with a comma, whatever the locale: 107.12 becomes 107,12000.
        xml += QStringLiteral("<Rate unit=\"1\" curr=\"%1\">%2</Rate>")
                   .arg(r.Code(),
                        QString::number(r.Middle(), 'f', 5).replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    // Closes the last day, so the list must hold at least one rate.
    xml += QStringLiteral("</Day></MNBExchangeRates>");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0)
        throw AppError(QStringLiteral("cannot write ") + file);
}

// The program beside its keys file and a settings file that logs in as the bench user.
void Prepare(const QString& dir, const QString& binDir, const fbtest::ZwinLocal& local) {
    QDir().mkpath(dir);
    for (const char* name : {"arfolyam", "arfolyam-keys.ini"}) {
        const QString target = dir + QLatin1Char('/') + QLatin1String(name);
        // QFile::copy doesn't overwrite, so a copy left by an earlier call has to go first.
        QFile::remove(target);
        if (!QFile::copy(binDir + QLatin1Char('/') + QLatin1String(name), target))
            throw AppError(QStringLiteral("cannot copy ") + QLatin1String(name));
    }
    // The copied program must be executable, so it takes over the mode of the built one.
    QFile::setPermissions(dir + QStringLiteral("/arfolyam"),
                          QFile::permissions(binDir + QStringLiteral("/arfolyam")));
    fbtest::WriteZwinIni(dir + QStringLiteral("/zwin2025.ini"), local);
    const QString path = MakeDatabase();
    std::printf("db=%s\nconnection=%s\nuser=%s\npassword=%s\n", qPrintable(path),
                qPrintable(fbtest::Server::Get().connectionString(path)), qPrintable(kUser),
                qPrintable(fbtest::DerivedFb40Password(kPassword)));
}

// Company databases that each miss the last week of the central bank's rates: one made, the others copies
// of its file (the server has let go of it by then).
void PrepareList(const QString& dir, const QString& binDir, const fbtest::ZwinLocal& local, int count) {
    QDir().mkpath(dir);
    for (const char* name : {"arfolyam", "arfolyam-keys.ini"}) {
        const QString target = dir + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(target);
        if (!QFile::copy(binDir + QLatin1Char('/') + QLatin1String(name), target))
            throw AppError(QStringLiteral("cannot copy ") + QLatin1String(name));
    }
    QFile::setPermissions(dir + QStringLiteral("/arfolyam"),
                          QFile::permissions(binDir + QStringLiteral("/arfolyam")));
    fbtest::WriteZwinIni(dir + QStringLiteral("/zwin2025.ini"), local);
    const QString path = fbtest::CreateBusinessDatabase(QStringLiteral("2026/CEG0.FDB"));
    fbtest::GrantAll(path, kUser);
    fbtest::Exec(path, QStringLiteral("INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank')"));
    for (const char* code : {"EUR", "USD", "JPY", "HUF"})
        fbtest::Exec(path, QStringLiteral("INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('%1', '%2', 2)")
                               .arg(QLatin1String(code), QString::fromLatin1(code).toLower()));
    fbtest::Exec(path,
                 QStringLiteral("INSERT INTO CNFKOZOS (ID, CEGNEV, KONYVDEV) VALUES (1, 'Bench', 'EUR')"));
    const QDate today = QDate::currentDate();
    for (int back = 22; back >= 8; --back) {
        const QDate day = today.addDays(-back);
        if (day.dayOfWeek() >= 6) continue;
        for (const auto& [code, value] :
             {std::pair{"EUR", 413.9}, std::pair{"USD", 399.13}, std::pair{"JPY", 2.5377}})
            fbtest::Exec(path,
                         QStringLiteral("INSERT INTO ARFOLYAM (DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP) "
                                        "VALUES ('%1', 'MNB', '%2', 'HUF', %3, %3, %3)")
                             .arg(day.toString(Qt::ISODate), QLatin1String(code))
                             .arg(value, 0, 'g', 17));
    }
    std::printf("db=%s\n", qPrintable(path));
    const QString folder = QFileInfo(path).absolutePath();
    for (int k = 1; k < count; ++k) {
        const QString copy = folder + QStringLiteral("/CEG%1.FDB").arg(k);
        if (!QFile::copy(path, copy)) throw AppError(QStringLiteral("cannot copy ") + path);
        std::printf("db=%s\n", qPrintable(copy));
    }
}

// Takes a copy, so sorting leaves the caller's runs in the order they were made. An even count
// gives the mean of the middle two: 1, 2, 3, 10 gives 2.5. The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The timing loop of every comparison here: runs rounds of the program's way and the minimal writer's,
// the round's first alternating, so that neither always meets a warmer server. measure(run, program) makes
// one and returns its figures; only ("program" or "minimal"), when given, leaves the other out.
struct Timings {
    std::vector<double> programWall, programCpu, minimalWall, minimalCpu;
};
Timings Alternate(int runs, const QString& only,
                  const std::function<Figures(int run, bool program)>& measure) {
    Timings t;
    for (int r = 0; r < runs; ++r)
        for (int k = 0; k < 2; ++k) {
            const bool program = (k == 0) == (r % 2 == 0);
            if (!only.isEmpty() && only != (program ? QLatin1String("program") : QLatin1String("minimal")))
                continue;
            const Figures f = measure(r + 1, program);
            (program ? t.programWall : t.minimalWall).push_back(f.wall);
            (program ? t.programCpu : t.minimalCpu).push_back(f.cpu);
            std::fflush(stdout);
        }
    return t;
}

// Two catch-ups, each against the minimal writer writing the same rates into a database in the same state:
// the year into an empty database, and the last five banking days missing from a full year (the rates
// from a week before the latest stored day, as a catch-up asks for them).
int BenchCatchUp(const TvkRunServerSettings& serverSettings, const TCurrencyObjectList& year, int runs) {
    // The last five banking days are missing; the catch-up asks from a week before the day stored last.
    QList<TDateTime> days;
    for (int i = 0; i < year.ListCount(); ++i)
        if (days.isEmpty() || days.last() != year.GetCurrency(i)->Day()) days << year.GetCurrency(i)->Day();
    const TDateTime firstMissing = days[days.size() - 5];
    const TDateTime latestStored = days[days.size() - 6];
    const auto asked = RatesFrom(year, CatchUpFirstDay(latestStored, days.last()));
    auto yearWithoutWeek = [&] {
        const QString path = MakeDatabase();
        long ignored = 0;
        RunMinimal(path, year, ignored);
        fbtest::Exec(path, QStringLiteral("DELETE FROM ARFOLYAM WHERE DAT >= '%1'")
                               .arg(DateOf(firstMissing).toString(Qt::ISODate)));
        return path;
    };

    struct Case {
        const char* name;
        const TCurrencyObjectList& rates;
        std::function<QString()> database;
        long rows = 0;
    };
    Case cases[] = {{"year into an empty database", year, [] { return MakeDatabase(); }},
                    {"missing week into a full year", *asked, yearWithoutWeek}};
    for (Case& c : cases) {
        const Timings t = Alternate(runs, {}, [&](int run, bool program) {
            const QString path = c.database();
            const long before = CountRows(path);
            Figures f;
            if (program) {
                WrittenRows written;
                f = RunCatchUp(serverSettings, path, c.rates, written);
                c.rows = written.rateRows();
                if (CountRows(path) - before != c.rows)
                    throw AppError(QStringLiteral("The catch-up's count differs from the rows added"));
            } else {
                long statements = 0;
                f = RunMinimal(path, c.rates, statements);
            }
            std::printf("%s, run %d %-7s %.3f s wall, %ld rows added\n", c.name, run,
                        program ? "catchup" : "minimal", f.wall, CountRows(path) - before);
            return f;
        });
        std::printf("%s: catch-up median %.3f s (%ld rows written), minimal writer %.3f s, ratio %.2fx\n",
                    c.name, Median(t.programWall), c.rows, Median(t.minimalWall),
                    Median(t.programWall) / Median(t.minimalWall));
    }
    std::printf("asked rates of the week's catch-up: %d of %d days\n",
                asked->ListCount() / int(std::size(kCodes)), int(days.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    int runs = 5;
    int days = 250;
    QString only, writeYear, prepare, minimalOn, prepareList;
    int count = 1;
    bool catchUp = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--days"))
            days = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--catchup"))
            catchUp = args[i + 1] != QLatin1String("0");
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--write-year"))
            writeYear = args[i + 1];
        else if (args[i] == QLatin1String("--prepare"))
            prepare = args[i + 1];
        else if (args[i] == QLatin1String("--minimal-on"))
            minimalOn = args[i + 1];
        else if (args[i] == QLatin1String("--prepare-list"))
            prepareList = args[i + 1];
        else if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
    }
    try {
        if (!writeYear.isEmpty()) {
            WriteYear(writeYear, *HistoryYear(days));
            return 0;
        }
        fbtest::CreateUser(kUser, fbtest::DerivedFb40Password(kPassword));
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("zwin2025.ini"));
        fbtest::ZwinLocal local;
        local.userName25 = kUser;
        local.password25 = kPassword;
        local.userName40 = kUser.toLower();
        local.password40 = kPassword;
        local.portFb40 = QString::number(fbtest::Server::Get().port);
        fbtest::WriteZwinIni(ini, local);
        TvkRunServerSettings serverSettings;
        LoadStartupServerSettings(serverSettings, ini, QString(), 2025, fbtest::Keys());

        if (!prepare.isEmpty()) {
            Prepare(prepare, QCoreApplication::applicationDirPath(), local);
            return 0;
        }
        if (!prepareList.isEmpty()) {
            PrepareList(prepareList, QCoreApplication::applicationDirPath(), local, count);
            return 0;
        }
        const auto rates = HistoryYear(days);
        if (catchUp) return BenchCatchUp(serverSettings, *rates, runs);
        if (!minimalOn.isEmpty()) {
            long count = 0;
            const Figures f = RunMinimal(minimalOn, *rates, count);
            std::printf("minimal: %.3f s wall, %.3f s cpu, %ld statements, %ld rows\n", f.wall, f.cpu, count,
                        CountRows(minimalOn));
            return 0;
        }
        long rows = 0;
        long statements = 0;
        const Timings t = Alternate(runs, only, [&](int run, bool program) {
            const QString path = MakeDatabase();
            long count = 0;
            const Figures f =
                program ? RunProgram(serverSettings, path, *rates) : RunMinimal(path, *rates, count);
            if (!program) statements = count;
            const long n = CountRows(path);
            if (rows && n != rows) throw AppError(QStringLiteral("The two wrote different row counts"));
            rows = n;
            std::printf("run %d %-7s %.3f s wall, %.3f s cpu\n", run, program ? "program" : "minimal", f.wall,
                        f.cpu);
            return f;
        });
        const std::vector<double>&pWall = t.programWall, &pCpu = t.programCpu, &mWall = t.minimalWall,
              &mCpu = t.minimalCpu;
        std::printf("rates %d, rows %ld, statements per run %ld (minimal)\n", rates->ListCount(), rows,
                    statements);
        if (!pWall.empty())
            std::printf("program: median %.3f s, %.0f rows/s, cpu %.2f us/statement\n", Median(pWall),
                        rows / Median(pWall), statements ? Median(pCpu) / statements * 1e6 : 0.0);
        if (!mWall.empty())
            std::printf("minimal: median %.3f s, %.0f rows/s, cpu %.2f us/statement\n", Median(mWall),
                        rows / Median(mWall), statements ? Median(mCpu) / statements * 1e6 : 0.0);
        if (!pWall.empty() && !mWall.empty())
            std::printf(
                "ratio program/minimal: wall %.2fx (target <= 1.5x), cpu per statement %.2fx "
                "(target <= 1.5x)\n",
                Median(pWall) / Median(mWall), Median(pCpu) / Median(mCpu));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_history_import: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
    return 0;
}
