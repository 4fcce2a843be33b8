#include "MagyarNemzetiBankObject.h"

#include <QDomDocument>

#include "AppError.h"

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
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(xml, false, &error, &line, &column))
        throw AppError(MNBArfolyamServiceSoap::CallErrorText(
            operation,
            QStringLiteral("az árfolyamokat tartalmazó XML nem jól formált (%1. sor, %2. oszlop: %3)")
                .arg(line)
                .arg(column)
                .arg(error)));

    const QString place = QStringLiteral("MNB");
    for (QDomElement day = doc.documentElement().firstChildElement(); !day.isNull();
         day = day.nextSiblingElement()) {
        TDateTime date = 0;
        if (!TryStrToDate(day.attribute(QStringLiteral("date")), date, QLatin1Char('-'))) date = 0;
        for (QDomElement rate = day.firstChildElement(); !rate.isNull(); rate = rate.nextSiblingElement()) {
            int unit = 0;
            // A unit beyond the 16-bit field would wrap around; it counts as unreadable.
            if (!TryStrToInt(rate.attribute(QStringLiteral("unit")), unit) || unit < 0 || unit > 0xFFFF)
                unit = 0;
            const QString code = rate.attribute(QStringLiteral("curr"));
            double value = 0;
            if (!TryStrToFloat(rate.text(), value, QLatin1Char(','))) value = 0;
            auto object = std::make_unique<TCurrencyObject>();
            object->FillWithData(code, QString(), place, date, static_cast<uint16_t>(unit), value, value,
                                 value);
            list.AddCurrency(std::move(object));
        }
    }
}
