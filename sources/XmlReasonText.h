#pragma once
// The reason a bank's XML answer could not be read, in Hungarian, for the error texts. Qt's own texts are
// English; an answer cut short (the commonest fault) is said in Hungarian, any other keeps Qt's detail.

#include <QString>
#include <QXmlStreamReader>

inline QString XmlReasonText(const QXmlStreamReader& reader) {
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("a szöveg idő előtt véget ér, a válasz csonka");
    return reader.errorString();
}
