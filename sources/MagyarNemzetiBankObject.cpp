#include "MagyarNemzetiBankObject.h"

#include <QXmlStreamReader>
#include <cmath>
#include <vector>

#include "AppError.h"
#include "XmlReasonText.h"

TMagyarNemzetiBankObject::TMagyarNemzetiBankObject()
    : TMagyarNemzetiBankObject(std::make_unique<MNBArfolyamServiceSoap>()) {}

TMagyarNemzetiBankObject::TMagyarNemzetiBankObject(std::unique_ptr<MNBArfolyamServiceSoap> api)
    : MNBAPI(std::move(api)) {}

TMagyarNemzetiBankObject::~TMagyarNemzetiBankObject() = default;

QString TMagyarNemzetiBankObject::GetCurrentExchangeRates() {
    CurrencyObjectList.Clear();
    if (!MNBAPI) return {};
    const QString operation = QStringLiteral("GetCurrentExchangeRates");
    const QString xml = MNBAPI->GetCurrentExchangeRates();
    ParseRates(operation, xml, CurrencyObjectList);
    return xml;
}

QString TMagyarNemzetiBankObject::GetExchangeRates(TDateTime StartDate, TDateTime EndDate,
                                                   const QString& Currencies) {
    CurrencyObjectList.Clear();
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
    // An empty result holds no rates; the fetch step and the history query report the empty list.
    if (xml.trimmed().isEmpty()) return;
    // Read as a stream: a tree of a year's rates would take many times the size of the text. The rates
    // are appended only once the whole text has proved well-formed.
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    std::vector<std::unique_ptr<TCurrencyObject>> parsed;
    const QString place = QStringLiteral("MNB");
    int depth = 0;  // 1: the document element, 2: a day, 3: a rate
    TDateTime date = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth == 2) {
            if (!TryStrToDate(reader.attributes().value(QStringLiteral("date")).toString(), date,
                              QLatin1Char('-')))
                date = 0;
        } else if (depth == 3) {
            const QXmlStreamAttributes attributes = reader.attributes();
            int unit = 0;
            // A unit beyond the 16-bit field would wrap around; it counts as unreadable.
            if (!TryStrToInt(attributes.value(QStringLiteral("unit")).toString(), unit) || unit < 0 ||
                unit > 0xFFFF)
                unit = 0;
            const QString code = attributes.value(QStringLiteral("curr")).toString();
            double value = 0;
            // The rate's text with that of anything nested in it; this reads up to its end tag.
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
            // A rate that does not read as a number ("NaN", "1,2,3") is never taken for one the bank did
            // not give: the answer is refused.
            if (!TryStrToFloat(text, value, QLatin1Char(',')) || !std::isfinite(value))
                throw AppError(
                    QStringLiteral("Az MNB válaszában a(z) %1 %2 napi árfolyama („%3”) nem olvasható "
                                   "számként, ezért az árfolyamok nem írhatók be. Az adatbázis nem "
                                   "változott.")
                        .arg(code, date != 0 ? DateToStr(date) : QStringLiteral("ismeretlen nap"),
                             text.left(40)),
                    FailureKind::Data);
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
                .arg(XmlReasonText(reader))));
    for (auto& object : parsed) list.AddCurrency(std::move(object));
}
