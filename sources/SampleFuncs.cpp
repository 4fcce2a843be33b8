/*
 * Checks the text of a bank's cell against a field descriptor and turns such text into a typed
 * value. Both entry points look the descriptor up by name and branch on its field type, leaving
 * the parsing to the TryStrTo functions. They share no state and neither calls the other, so a
 * caller that wants the length and precision limits enforced must check before converting.
 */
#include "SampleFuncs.h"

namespace {

bool LengthWithin(const QString& text, const TCurrencySampleProperies& s) {
    return text.size() >= s.MinLength && text.size() <= s.MaxLength;
}

}  // namespace

// The result points into the caller's list, so it is valid only while that list lives unchanged.
const TCurrencySampleProperies* FindCurrencySample(const TCurrencySampleList& list, const QString& name) {
    for (const auto& sample : list)
        if (sample.FieldName.compare(name, Qt::CaseInsensitive) == 0) return &sample;
    return nullptr;
}

bool CheckCurrencySample(const QString& name, const QString& text, const TCurrencySampleList& list) {
    const TCurrencySampleProperies* s = FindCurrencySample(list, name);
    if (!s) return false;
    switch (s->FieldType) {
        case cftInteger: {
            int value = 0;
            return TryStrToInt(text, value) && LengthWithin(text, *s);
        }
        case cftString:
            return LengthWithin(text, *s);
        case cftDouble: {
            double value = 0;
            // MinLength 0 admits texts that are no numbers (an empty or "-" price cell).
            if (!TryStrToFloat(text, value, s->DecimalSeparator) && s->MinLength != 0) return false;
            if (!LengthWithin(text, *s)) return false;
            // A null separator means no fraction is looked for. With '.', "12.345" has its
            // separator at 2 and 6 - 2 - 1 = 3 characters after it, so it needs a FieldPrecision
            // of at least 3.
            const qsizetype sep = s->DecimalSeparator.isNull() ? -1 : text.indexOf(s->DecimalSeparator);
            return sep < 0 || text.size() - sep - 1 <= s->FieldPrecision;
        }
        case cftDate: {
            TDateTime value = 0;
            return TryStrToDate(text, value, s->DecimalSeparator);
        }
        case cftTime: {
            TDateTime value = 0;
            return TryStrToTime(text, value, s->DecimalSeparator);
        }
    }
    return false;
}

SampleValue ConvertCurrencySample(const QString& name, const QString& text, const TCurrencySampleList& list) {
    const TCurrencySampleProperies* s = FindCurrencySample(list, name);
    if (!s) return std::monostate{};
    switch (s->FieldType) {
        case cftInteger: {
            int value = 0;
            if (TryStrToInt(text, value)) return value;
            return std::monostate{};
        }
        case cftString:
            return text;
        case cftDouble: {
            double value = 0;
            if (TryStrToFloat(text, value, s->DecimalSeparator)) return value;
            return 0.0;
        }
        case cftDate: {
            TDateTime value = 0;
            if (TryStrToDate(text, value, s->DecimalSeparator)) return SampleDateTime{value};
            // Integer 0, not a SampleDateTime, marks a date that could not be read.
            return 0;
        }
        case cftTime: {
            TDateTime value = 0;
            if (TryStrToTime(text, value, s->DecimalSeparator)) return SampleDateTime{value};
            return 0;
        }
    }
    return std::monostate{};
}
