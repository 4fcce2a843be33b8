#pragma once
// Field descriptors ("samples") of a bank's download: what text a cell may hold and how it becomes a value.

#include <QList>
#include <QString>
#include <cstdint>
#include <variant>

#include "FormatSettings.h"

enum TCurrencySampleFieldType : uint8_t {
    cftInteger = 0,
    cftString = 1,
    cftDouble = 2,
    cftDate = 3,
    cftTime = 4
};

struct TCurrencySampleProperies {
    QString FieldName;  // placeholder with braces, e.g. "{CurrencyPrice}"
    TCurrencySampleFieldType FieldType = cftString;
    uint8_t FieldPrecision = 0;  // cftDouble: most digits after the separator
    QChar DecimalSeparator;      // decimal, date or time separator by kind; null for the other kinds
    uint16_t MinLength = 0;
    uint16_t MaxLength = 0;
};

// Ordered; a name may occur more than once, the first entry wins.
using TCurrencySampleList = QList<TCurrencySampleProperies>;

inline const QString kSampleCurrencyCode = QStringLiteral("{CurrencyCode}");
inline const QString kSampleCurrencyPriceQty = QStringLiteral("{CurrencyPriceQty}");
inline const QString kSampleCurrencyPrice = QStringLiteral("{CurrencyPrice}");

// A date or time read by a descriptor; kept apart from plain floating values so callers can tell them.
struct SampleDateTime {
    TDateTime value = 0;
    bool operator==(const SampleDateTime&) const = default;
};

// Result of a conversion: nothing, an integer, a text, a floating value or a date-time.
using SampleValue = std::variant<std::monostate, int, QString, double, SampleDateTime>;

// First descriptor whose name equals Name without regard to case; nullptr when none does.
const TCurrencySampleProperies* FindCurrencySample(const TCurrencySampleList& list, const QString& name);
bool CheckCurrencySample(const QString& name, const QString& text, const TCurrencySampleList& list);
SampleValue ConvertCurrencySample(const QString& name, const QString& text, const TCurrencySampleList& list);
