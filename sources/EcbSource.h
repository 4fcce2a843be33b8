#pragma once
// The European Central Bank (EKB) as a rate source: its euro reference rates of the day and of a range of
// days, downloaded as its XML files and turned into forint per one unit; one rate type, the reference rate,
// written as sell, buy and middle alike.

#include "EcbReader.h"
#include "RateSource.h"

class EcbSource : public RateSource {
  public:
    EcbSource();

    const SourceInfo& Info() const override { return info_; }
    SourceAnswer FetchCurrent(FetchTools& tools, const CurrentRequest& request) const override;
    // From the file that holds the range's days (the last 90 days' file, or the whole history when that
    // one does not reach back to the range's start), the range's days of the asked currencies.
    SourceAnswer FetchRange(FetchTools& tools, const RangeRequest& request) const override;
    // The newest day of the day's file; nothing when it cannot be read.
    std::optional<TDateTime> LastPublishedDay(FetchTools& tools) const override;
    TDateTime FirstPublishedDay() const override;

  private:
    // Downloads one of the bank's files and reads it; nothing when the download or the reading failed
    // (the reason is in answer's errors, or was shown as a box).
    std::optional<EcbRates> Fetch(FetchTools& tools, EcbReader::File file, std::optional<EcbDays> days,
                                  SourceAnswer& answer) const;
    SourceInfo info_;
};
