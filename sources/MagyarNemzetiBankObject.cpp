#include "MagyarNemzetiBankObject.h"

#include <QXmlStreamReader>
#include <vector>

#include "AppError.h"

TMagyarNemzetiBankObject::TMagyarNemzetiBankObject()
    : TMagyarNemzetiBankObject(std::make_unique<MNBArfolyamServiceSoap>()) {}

TMagyarNemzetiBankObject::TMagyarNemzetiBankObject(std::unique_ptr<MNBArfolyamServiceSoap> api)
    : MNBAPI(std::move(api)) {}

TMagyarNemzetiBankObject::~TMagyarNemzetiBankObject() = default;

QString TMagyarNemzetiBankObject::GetCurrentExchangeRates() {
    if (!MNBAPI) return {};
    const QString operation = QStringLiteral("GetCurrentExchangeRates");
    const QString xml = MNBAPI->GetCurrentExchangeRates();
    ParseRates(operation, xml, CurrencyObjectList);
    return xml;
}

QString TMagyarNemzetiBankObject::GetExchangeRates(TDateTime StartDate, TDateTime EndDate,
                                                   const QString& Currencies) {
    if (!MNBAPI) return {};
    const QString operation = QStringLiteral("GetExchangeRates");
    const QString pattern = QStringLiteral("yyyy-mm-dd");
    const QString xml = MNBAPI->GetExchangeRates(FormatDateTime(pattern, StartDate),
                                                 FormatDateTime(pattern, EndDate), Currencies);
    ParseRates(operation, xml, CurrencyObjectList);
    return xml;
}

void TMagyarNemzetiBankObject::ParseRates(const QString& operation, const QString& xml,
                                          TCurrencyObjectList& list) {
    // An empty result holds no rates; the fetch step reports the empty list.
    if (xml.trimmed().isEmpty()) return;
    // Read as a stream: a year of history is tens of thousands of elements, and a document tree of them
    // would hold many times the text's size at once. Nothing is added to the list unless the whole text
    // is well-formed.
    std::vector<std::unique_ptr<TCurrencyObject>> parsed;
    const QString place = QStringLiteral("MNB");
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    TDateTime date = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth == 2) {  // a day: every child element of the document element
            if (!TryStrToDate(reader.attributes().value(QLatin1String("date")).toString(), date,
                              QLatin1Char('-')))
                date = 0;
        } else if (depth == 3) {  // a rate: every child element of a day, its text with that of its children
            int unit = 0;
            // A unit beyond the 16-bit field would wrap around; it counts as unreadable.
            if (!TryStrToInt(reader.attributes().value(QLatin1String("unit")).toString(), unit) || unit < 0 ||
                unit > 0xFFFF)
                unit = 0;
            const QString code = reader.attributes().value(QLatin1String("curr")).toString();
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;  // readElementText consumed the end of the element
            double value = 0;
            if (!TryStrToFloat(text, value, QLatin1Char(','))) value = 0;
            auto object = std::make_unique<TCurrencyObject>();
            object->FillWithData(code, QString(), place, date, static_cast<uint16_t>(unit), value, value,
                                 value);
            parsed.push_back(std::move(object));
        }
    }
    if (reader.hasError())
        throw AppError(MNBArfolyamServiceSoap::CallErrorText(
            operation,
            QStringLiteral("az árfolyamokat tartalmazó XML nem jól formált (%1. sor, %2. oszlop: %3)")
                .arg(reader.lineNumber())
                .arg(reader.columnNumber())
                .arg(reader.errorString())));
    for (auto& object : parsed) list.AddCurrency(std::move(object));
}
