#include "OtpReader.h"

#include <QRegularExpression>

namespace {

const QString kOtpHost = QStringLiteral("https://www.otpbank.hu");
const QString kOtpPath = QStringLiteral(
    "/apps/exchangerate/api/downloads/csv/###TODAY###/###TODAY###"
    "?currencies=EUR,USD,GBP,AUD,BGN,CAD,CHF,CNY,CZK,DKK,HRK,JPY,NOK,PLN,RON,RSD,RUB,SEK,TRY,UAH,ZAR&lang="
    "HU");

enum class Target {
    Code,
    PriceQty,
    Middle,
    CashBuy,
    CashSale,
    ChequeBuy,
    ChequeSale,
    CurrencyBuy,
    CurrencySale
};

struct ColumnDef {
    const char* header;  // UTF-8
    const QString& sample;
    Target target;
};

const ColumnDef kColumns[] = {
    {"Név", kSampleCurrencyCode, Target::Code},
    {"Egység", kSampleCurrencyPriceQty, Target::PriceQty},
    {"Közép", kSampleCurrencyPrice, Target::Middle},
    {"Valuta vételi", kSampleCurrencyPrice, Target::CashBuy},
    {"Valuta eladási", kSampleCurrencyPrice, Target::CashSale},
    {"Csekk vételi", kSampleCurrencyPrice, Target::ChequeBuy},
    {"Csekk eladási", kSampleCurrencyPrice, Target::ChequeSale},
    {"Deviza vételi", kSampleCurrencyPrice, Target::CurrencyBuy},
    {"Deviza eladási", kSampleCurrencyPrice, Target::CurrencySale},
};

double* PriceField(TOTPCurrencyRecord& r, Target t) {
    switch (t) {
        case Target::Middle:
            return &r.Middle;
        case Target::CashBuy:
            return &r.CashBuy;
        case Target::CashSale:
            return &r.CashSale;
        case Target::ChequeBuy:
            return &r.ChequeBuy;
        case Target::ChequeSale:
            return &r.ChequeSale;
        case Target::CurrencyBuy:
            return &r.CurrencyBuy;
        case Target::CurrencySale:
            return &r.CurrencySale;
        default:
            return nullptr;
    }
}

}  // namespace

QString OtpReader::Address(TDateTime today) {
    const QByteArray overridden = qgetenv("ARFOLYAM_OTP_URL");
    QString address = overridden.isEmpty() ? kOtpHost + kOtpPath : QString::fromUtf8(overridden);
    address.replace(QStringLiteral("###TODAY###"), FormatDateTime(QStringLiteral("yyyy-mm-dd"), today),
                    Qt::CaseInsensitive);
    return address;
}

QString OtpReader::PublicRatesPage() {
    return kOtpHost + QStringLiteral("/portal/hu/Arfolyamok/OTP");
}

TCurrencySampleList OtpReader::SampleList() {
    return {
        {kSampleCurrencyCode, cftString, 0, QChar(), 3, 3},
        {kSampleCurrencyPriceQty, cftInteger, 0, QChar(), 1, 4},
        {kSampleCurrencyPrice, cftDouble, 2, QLatin1Char(','), 0, 6},
    };
}

QString OtpReader::ReducedName(const QString& name) {
    QString reduced;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) reduced += c;
    }
    return reduced.trimmed().toUpper();
}

int OtpReader::FindColumn(const QString& name) const {
    if (FTable.isEmpty()) return -1;
    const QString wanted = ReducedName(name);
    const QStringList& header = FTable.first();
    for (int i = 0; i < header.size(); ++i)
        if (ReducedName(header[i]) == wanted) return i;
    return -1;
}

void OtpReader::LoadTable(const QStringList& lines) {
    FTable.clear();
    FColumnCount = 0;
    for (const QString& line : lines) {
        QStringList cells = line.split(QLatin1Char(';'));
        if (cells.size() > 1 && cells.last().isEmpty()) cells.removeLast();  // a line ending in ";"
        for (QString& cell : cells) {
            cell.replace(QStringLiteral("<#13>"), QStringLiteral("\r"));
            cell.replace(QStringLiteral("<#10>"), QStringLiteral("\n"));
        }
        FColumnCount = std::max(FColumnCount, static_cast<int>(cells.size()));
        FTable.append(cells);
    }
    for (QStringList& row : FTable)
        while (row.size() < FColumnCount) row.append(QString());
}

OtpReader::DateResult OtpReader::ReadDate(const QStringList& lines, TDateTime today) {
    qsizetype first = 0;
    while (first < lines.size() && lines[first].count(QLatin1Char(';')) < 3) ++first;
    const QStringList kept = lines.mid(first);
    LoadTable(kept);

    DateResult result;
    const QDate d = DateOf(today);
    const QString wanted = QString::asprintf("%d.%.2d.%.2d", d.year(), d.month(), d.day());
    const QString text = kept.join(QStringLiteral("\r\n"));
    const qsizetype p = text.indexOf(wanted);
    if (p < 0) return result;
    result.current = true;
    TDateTime date = 0;
    if (TryStrToDate(text.mid(p, 10), date, QLatin1Char('.'))) result.dateTime = date;
    // The time stands 14 characters after the date's start; the download's validity column
    // ("yyyy.MM.dd HH:mm") has it right after one blank instead.
    auto readTime = [&](qsizetype at, TDateTime& time) {
        QString timeText = text.mid(at, 5);
        if (timeText.size() > 1 && timeText[1] == QLatin1Char(':')) timeText.chop(1);  // one-digit hour
        return TryStrToTime(timeText, time, QLatin1Char(':'));
    };
    TDateTime time = 0;
    if (readTime(p + 14, time) || (text.mid(p + 10, 1) == QLatin1String(" ") && readTime(p + 11, time)))
        result.dateTime += time;
    return result;
}

void OtpReader::ReadRows(const TCurrencySampleList& samples, TDateTime rateDateTime,
                         TOTPCurrencyList& list) const {
    struct Column {
        int index;
        const ColumnDef* def;
    };
    QList<Column> columns;
    for (const ColumnDef& def : kColumns) columns.append({FindColumn(QString::fromUtf8(def.header)), &def});

    for (qsizetype row = 1; row < FTable.size(); ++row) {
        TOTPCurrencyRecord record;
        record.DateTime = rateDateTime;
        for (const Column& column : columns) {
            if (column.index < 0) continue;
            const QString& cell = FTable[row][column.index];
            const QString& sample = column.def->sample;
            if (!CheckCurrencySample(sample, cell, samples)) continue;
            const SampleValue value = ConvertCurrencySample(sample, cell, samples);
            switch (column.def->target) {
                case Target::Code:
                    if (auto* s = std::get_if<QString>(&value)) record.Code = s->toUpper();
                    break;
                case Target::PriceQty:
                    // A unit outside 1..65535 would wrap around in the 16-bit field and give absurd rates.
                    if (auto* i = std::get_if<int>(&value); i && *i > 0 && *i <= 0xFFFF)
                        record.PriceQty = static_cast<uint16_t>(*i);
                    break;
                default:
                    if (auto* f = std::get_if<double>(&value)) *PriceField(record, column.def->target) = *f;
                    break;
            }
        }
        if (!record.Code.isEmpty() && record.PriceQty != 0) list.append(record);
    }
}
