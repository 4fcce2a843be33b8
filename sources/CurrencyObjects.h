#pragma once
// Rate records of both banks and the one rule by which every consumer takes sell, buy and middle of one
// unit of currency from them.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "FetchedRate.h"
#include "FormatSettings.h"

// One central-bank rate; the prices are already per one unit.
class TCurrencyObject {
  public:
    TCurrencyObject() = default;
    virtual ~TCurrencyObject() = default;

    void FillWithData(const QString& ACode, const QString& AName, const QString& APlace, TDateTime ADay,
                      uint16_t AUnit, double ABuy, double ASell, double AMiddle);

    const QString& Code() const { return FCode; }
    const QString& Name() const { return FName; }
    const QString& Place() const { return FPlace; }
    uint16_t CurrencyUnit() const { return FUnit; }
    double Buy() const { return FBuy; }
    double Sell() const { return FSell; }
    double Middle() const { return FMiddle; }
    TDateTime Day() const { return FDay; }

  private:
    QString FCode;
    QString FName;
    QString FPlace;
    TDateTime FDay = 0;
    uint16_t FUnit = 0;
    double FBuy = 0;
    double FSell = 0;
    double FMiddle = 0;
};

// Owning list of the rates of one query.
class TCurrencyObjectList {
  public:
    int AddCurrency(std::unique_ptr<TCurrencyObject> AObject);
    void Clear() { FObjectList.clear(); }
    // The object at Index, or nullptr when Index is not below the count.
    const TCurrencyObject* GetCurrency(int Index) const;
    int ListCount() const { return static_cast<int>(FObjectList.size()); }

  private:
    std::vector<std::unique_ptr<TCurrencyObject>> FObjectList;
};

// One row of OTP's download; prices are per PriceQty units, exactly as the bank gave them.
struct TOTPCurrencyRecord {
    TDateTime DateTime = 0;  // the row's own validity ("Érvényesség") where it reads as one, else the file's
    bool OwnValidity = false;    // DateTime is the row's own validity
    QString ValidityCell;        // the validity cell as written, when it did not read as a date and time
    std::optional<int> Version;  // "Verzió", where the row gives one
    QString Code;
    QString Name;
    uint16_t PriceQty = 0;
    double Middle = 0;
    double CashBuy = 0;
    double CashSale = 0;
    double ChequeBuy = 0;
    double ChequeSale = 0;
    double CurrencyBuy = 0;
    double CurrencySale = 0;
};

using TOTPCurrencyList = QList<TOTPCurrencyRecord>;

// Rate types of OTP, the items of the "Árfolyam-típus" group.
enum RateType { kRateDeviza = 0, kRateValuta = 1, kRateCsekk = 2 };

// OTP's selling and buying rate of a rate type, per PriceQty units as quoted; an unknown type gives zeros.
struct QuotedPair {
    double sell = 0;
    double buy = 0;
};
QuotedPair QuotedPairOf(const TOTPCurrencyRecord& record, int rateType);

// Sell, buy and middle of one unit. MNB objects are per unit already; OTP records are divided by PriceQty,
// with the pair of the rate type, or the middle rate thrice when only middle rates are asked for.
// An unknown rate type gives no sell and buy.
UnitRates RatesOfUnit(const TCurrencyObject& rate);
UnitRates RatesOfUnit(const TOTPCurrencyRecord& record, int rateType, bool onlyMiddle);
