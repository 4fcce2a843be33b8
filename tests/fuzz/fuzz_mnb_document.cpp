// The central bank's answer: the SOAP envelope around the result, and the rates document inside it.
// The first byte chooses the operation whose result is looked for.

#include <cmath>
#include <cstdio>

#include "AppError.h"
#include "FuzzSupport.h"
#include "MagyarNemzetiBankObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString operation = (size > 0 && (data[0] & 1)) ? QStringLiteral("GetExchangeRates")
                                                          : QStringLiteral("GetCurrentExchangeRates");
    // The envelope as it came over the wire.
    QString result;
    try {
        result = MNBArfolyamServiceSoap::ResultOfEnvelope(operation, bytes);
    } catch (const AppError&) {
    }
    // The rates document, both as the result of the envelope and as the raw bytes.
    for (const QString& xml : {result, QString::fromUtf8(bytes)}) {
        TCurrencyObjectList list;
        try {
            TMagyarNemzetiBankObject::ParseRates(operation, xml, list);
        } catch (const AppError&) {
        }
        for (int i = 0; i < list.ListCount(); ++i) {
            const TCurrencyObject* rate = list.GetCurrency(i);
            (void)FormatDateTime(QStringLiteral("yyyy.mm.dd"), rate->Day());
            (void)RatesOfUnit(*rate);
        }
    }
    return 0;
}
