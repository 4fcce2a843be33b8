#pragma once
// OTP Bank's semicolon-separated rate download: its address, its field descriptors, and the reading of the
// header, the rate date and the data rows into TOTPCurrencyRecords.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

#include "CurrencyObjects.h"
#include "RateSource.h"
#include "SampleFuncs.h"

class OtpReader {
  public:
    // OTP's own download address, ARFOLYAM_OTP_URL replacing it when set.
    static SourceAddress OwnAddress();
    // The download address for today's rates of a download address in OTP's format: its "###TODAY###"
    // placeholders become today's date.
    static QString Address(const QString& pattern, TDateTime today);
    static QString Address(TDateTime today) { return Address(OwnAddress().Resolved(), today); }
    static QString Address() { return Address(Today()); }
    // The download address for the rates of a range of days: the first "###TODAY###" becomes the first day,
    // every later one the last day.
    static QString RangeAddress(const QString& pattern, TDateTime first, TDateTime last);
    static QString RangeAddress(TDateTime first, TDateTime last) {
        return RangeAddress(OwnAddress().Resolved(), first, last);
    }
    // The bank's public rates page, for a user who wants to look at the rates in a browser.
    static QString PublicRatesPage();
    // OTPCurrencySampleList: the descriptors of the download's fields.
    static TCurrencySampleList SampleList();

    struct DateResult {
        bool current = false;  // today's date occurs in the download
        TDateTime dateTime = 0;
    };
    // Finds the header row, builds the table kept for ReadRows and looks for today's date in the text.
    DateResult ReadDate(const QStringList& lines, TDateTime today);
    DateResult ReadDate(const QStringList& lines) { return ReadDate(lines, Today()); }
    // The same for a download read from device (UTF-8, a leading byte-order mark dropped; CRLF, LF and CR
    // each end a line, a final break adds no empty line), line by line without a copy of the whole text.
    // Nothing, and the table left as it was, when the text has no line.
    std::optional<DateResult> ReadDate(QIODevice& download, TDateTime today);
    // Whether the text of the last ReadDate from a device ended inside a row: its last line has no line
    // break, or a data row has fewer cells than the header. A download that only the server's close
    // ended is then cut short.
    bool EndsInsideRow() const { return FEndsInsideRow; }
    // Appends one record per usable table row to list (which is not emptied).
    void ReadRows(const TCurrencySampleList& samples, TDateTime rateDateTime, TOTPCurrencyList& list) const;

    // The table of the last ReadDate; row 0 is the header, every row has ColumnCount() cells.
    QList<QStringList> Table() const;
    qsizetype RowCount() const { return FLines.size(); }
    QStringList Row(qsizetype index) const;
    int ColumnCount() const { return FColumnCount; }
    // Index of the first column whose header matches name once both are reduced to ASCII letters and
    // digits, upper-cased; -1 when none does.
    int FindColumn(const QString& name) const;
    static QString ReducedName(const QString& name);

  private:
    class Loader;
    static QStringList SplitRow(const QString& line);
    static int CellCount(const QString& line);

    // The kept lines, split into cells when a row is wanted: a table of cells held at once would take
    // about fifteen times the size of the download.
    QStringList FLines;
    QStringList FHeader;
    int FColumnCount = 0;
    bool FEndsInsideRow = false;
};
