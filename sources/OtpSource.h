#pragma once
// A bank whose rates come as a download in OTP Bank's semicolon-separated format: today's download, read by
// OtpReader, priced with the pair of the asked rate type. Of the versions of a day's rate only the latest
// of each currency is kept. What the bank is and where its download lives are the table row's; OTP itself
// is the default.

#include "CurrencyObjects.h"
#include "RateSource.h"

class OtpSource : public RateSource {
  public:
    // OTP Bank itself, at its own address.
    OtpSource();
    // Another bank in OTP's format: info and address from its row of the sources' table, and the page of
    // its rates that an error points the user at (empty: the address its download was asked from).
    OtpSource(SourceInfo info, SourceAddress address, QString ratesPage = {});
    // What OTP Bank is.
    static SourceInfo OtpBank();

    const SourceInfo& Info() const override { return info_; }
    SourceAnswer FetchCurrent(FetchTools& tools, const CurrentRequest& request) const override;
    // The download of the range's days, each row dated by its own validity; the latest version of each
    // currency and day, priced with the request's rate type. A row whose validity does not read as a date
    // and time refuses the answer (AppError, a data failure naming the currency and the cell).
    SourceAnswer FetchRange(FetchTools& tools, const RangeRequest& request) const override;
    TDateTime FirstPublishedDay() const override;

    // The latest version of each currency, in the place of the currency's first row: the highest
    // "Verzió"; with equal or missing versions, the later row. Two rows of one version and validity with
    // different prices contradict each other: AppError (a data failure naming the currency, the day and
    // the prices that differ).
    static TOTPCurrencyList LatestVersions(const TOTPCurrencyList& rows);
    // The same for each day of a range: one record per currency and day.
    static TOTPCurrencyList LatestVersionsPerDay(const TOTPCurrencyList& rows);
    // The record of a row for a rate type (an item of Info().rateTypes; another gives no sell and buy).
    FetchedRate RateOf(const TOTPCurrencyRecord& row, const CurrentRequest& request) const;

  private:
    // Downloads address into the temporary file and reads its rows; errors go into answer.
    TOTPCurrencyList Download(FetchTools& tools, const QString& address, SourceAnswer& answer) const;
    SourceInfo info_;
    SourceAddress address_;
    QString ratesPage_;
};
