#pragma once
// The European Central Bank's euro reference rates ("eurofxref" XML files): which of its files holds the
// days of a query, and the reading of a file, as a stream, into rates in forint per one unit.
//
// The bank quotes units of each currency per one euro. With its forint rate H and a currency's rate X of
// the same day, one euro is H forints and one unit of that currency H / X forints. The quotient is kept
// as the double it is computed to; nothing is rounded here (the imports write it as they write the other
// banks' rates), so a rate is exact to far below a fillér.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "AppError.h"
#include "FormatSettings.h"

class QIODevice;

// One reference rate: forint per one unit of code on day.
struct EcbRate {
    TDateTime day = 0;
    QString code;
    double middle = 0;
};

// The days wanted of a file, both ends included.
struct EcbDays {
    TDateTime from = 0;
    TDateTime to = 0;
};

struct EcbRates {
    // Oldest day first; on each day EUR first, then the currencies in the file's order.
    QList<EcbRate> rates;
    // One text per wanted day that has no forint rate (such a day gives no rates).
    QStringList errors;
    // The newest and the oldest day in the file, wanted or not; 0 when it has no day.
    TDateTime newestDay = 0;
    TDateTime oldestDay = 0;
};

// A file that ends before its document does (its last elements never closed): refused as Read refuses
// every file that is not well-formed, and told apart so that a download the server's close cut short can be
// reported as a download that did not arrive whole.
class EcbFileEndsEarly : public AppError {
  public:
    using AppError::AppError;
};

class EcbReader {
  public:
    enum class File { Daily, Last90Days, Full };

    // The folder of the bank's files: ARFOLYAM_ECB_URL when set, else the bank's own; it ends in "/".
    static QString Folder();
    // The file that holds the days of a query: the day's file without a range, the last 90 days' file for
    // a range starting on one of the 90 days up to today (today included), the whole history otherwise.
    static File FileFor(std::optional<TDateTime> rangeStart, TDateTime today);
    static QString FileName(File file);
    static QString Address(File file) { return Folder() + FileName(file); }

    // Reads a file from device as it arrives. With days, only the days in that range are taken; the others
    // are passed over (a file is no answer to a range). A file that is not well-formed, not the bank's
    // envelope, or that holds a value nobody can trust (a rate that is not a positive number, a code that
    // is not three capital letters, a currency twice on a day with different rates, a day that is no date
    // or comes twice) is refused whole: AppError of kind Data, naming what and where.
    static EcbRates Read(QIODevice& device, std::optional<EcbDays> days = std::nullopt);
    // The day's file, read as Read does; it holds one day, and a file of more (a history in its place) is
    // refused at its second day, before the rest is read.
    static EcbRates ReadDaily(QIODevice& device);

    // The text of a day without a forint rate.
    static QString NoForintText(TDateTime day);
    // The text of a day's file that holds a second day.
    static QString DailyFileOfManyDaysText(TDateTime first, TDateTime second);
    // The text of a file whose elements are not nested as the bank's are (a day inside a day).
    static QString MalformedText(qint64 line, qint64 column, const QString& what);

  private:
    static EcbRates ReadFile(QIODevice& device, std::optional<EcbDays> days, bool daily);
};
