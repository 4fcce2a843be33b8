#include "OtpReader.h"

#include <QIODevice>
#include <cmath>
#include <limits>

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

// What OTP writes where a rate type has no price.
bool IsNoPrice(const QString& text) {
    return text.isEmpty() || text == QStringLiteral("-");
}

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

SourceAddress OtpReader::OwnAddress() {
    return {kOtpHost + kOtpPath, QStringLiteral("ARFOLYAM_OTP_URL")};
}

QString OtpReader::Address(const QString& pattern, TDateTime today) {
    QString address = pattern;
    address.replace(QStringLiteral("###TODAY###"), FormatDateTime(QStringLiteral("yyyy-mm-dd"), today),
                    Qt::CaseInsensitive);
    return address;
}

QString OtpReader::RangeAddress(const QString& pattern, TDateTime first, TDateTime last) {
    QString address = pattern;
    const QString placeholder = QStringLiteral("###TODAY###");
    const QString format = QStringLiteral("yyyy-mm-dd");
    const qsizetype at = address.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0) return address;
    address.replace(at, placeholder.size(), FormatDateTime(format, first));
    address.replace(placeholder, FormatDateTime(format, last), Qt::CaseInsensitive);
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
    if (FLines.isEmpty()) return -1;
    const QString wanted = ReducedName(name);
    const QStringList& header = FHeader;
    for (int i = 0; i < header.size(); ++i)
        if (ReducedName(header[i]) == wanted) return i;
    return -1;
}

QStringList OtpReader::SplitRow(const QString& line) {
    QStringList cells = line.split(QLatin1Char(';'));
    if (cells.size() > 1 && cells.last().isEmpty()) cells.removeLast();  // a line ending in ";"
    for (QString& cell : cells) {
        cell.replace(QStringLiteral("<#13>"), QStringLiteral("\r"));
        cell.replace(QStringLiteral("<#10>"), QStringLiteral("\n"));
    }
    return cells;
}

int OtpReader::CellCount(const QString& line) {
    const int cells = static_cast<int>(line.count(QLatin1Char(';'))) + 1;
    return cells > 1 && line.endsWith(QLatin1Char(';')) ? cells - 1 : cells;
}

QStringList OtpReader::Row(qsizetype index) const {
    QStringList cells = SplitRow(FLines.at(index));
    while (cells.size() < FColumnCount) cells.append(QString());
    return cells;
}

QList<QStringList> OtpReader::Table() const {
    QList<QStringList> table;
    table.reserve(FLines.size());
    for (qsizetype i = 0; i < FLines.size(); ++i) table.append(Row(i));
    return table;
}

// Takes the lines of a download one at a time: drops the preamble, keeps the rows, and looks for today's
// date in the kept lines as if they were one text joined with CRLF.
class OtpReader::Loader {
  public:
    Loader(OtpReader& reader, TDateTime today) : reader_(reader) {
        reader_.FLines.clear();
        reader_.FHeader.clear();
        reader_.FColumnCount = 0;
        reader_.FEndsInsideRow = false;
        const QDate d = DateOf(today);
        wanted_ = QString::asprintf("%d.%.2d.%.2d", d.year(), d.month(), d.day());
    }

    void Add(const QString& line) {
        if (reader_.FLines.isEmpty() && line.count(QLatin1Char(';')) < 3) return;  // preamble
        const int cells = CellCount(line);
        if (reader_.FLines.isEmpty())
            reader_.FHeader = SplitRow(line);
        else if (!line.isEmpty() && cells < reader_.FHeader.size())
            shortRow_ = true;
        reader_.FColumnCount = std::max(reader_.FColumnCount, cells);
        reader_.FLines.append(line);
        // The date and the time after it are read from the text around the first hit; 20 characters
        // from the hit's start are enough, whichever lines they come from.
        if (!found_) {
            const qsizetype p = line.indexOf(wanted_);
            if (p < 0) return;
            around_ = line.mid(p);
            found_ = true;
        } else if (around_.size() < 20) {
            around_ += QStringLiteral("\r\n") + line;
        }
    }

    DateResult Finish(bool endsWithBreak) {
        while (reader_.FHeader.size() < reader_.FColumnCount) reader_.FHeader.append(QString());
        reader_.FEndsInsideRow = shortRow_ || !endsWithBreak;

        DateResult result;
        if (!found_) return result;
        result.current = true;
        TDateTime date = 0;
        if (TryStrToDate(around_.left(10), date, QLatin1Char('.'))) result.dateTime = date;
        // The time stands 14 characters after the date's start; the download's validity column
        // ("yyyy.MM.dd HH:mm") has it right after one blank instead.
        auto readTime = [&](qsizetype at, TDateTime& time) {
            QString timeText = around_.mid(at, 5);
            if (timeText.size() > 1 && timeText[1] == QLatin1Char(':')) timeText.chop(1);  // one-digit hour
            return TryStrToTime(timeText, time, QLatin1Char(':'));
        };
        TDateTime time = 0;
        if (readTime(14, time) || (around_.mid(10, 1) == QLatin1String(" ") && readTime(11, time)))
            result.dateTime += time;
        return result;
    }

  private:
    OtpReader& reader_;
    QString wanted_;
    QString around_;  // the kept text from the first hit on, as far as it has been needed
    bool found_ = false;
    bool shortRow_ = false;
};

OtpReader::DateResult OtpReader::ReadDate(const QStringList& lines, TDateTime today) {
    Loader loader(*this, today);
    for (const QString& line : lines) loader.Add(line);
    return loader.Finish(true);
}

std::optional<OtpReader::DateResult> OtpReader::ReadDate(QIODevice& download, TDateTime today) {
    std::optional<Loader> loader;
    bool first = true;  // no line taken yet
    QByteArray pending;
    auto take = [&](QByteArray bytes) {
        if (!loader) loader.emplace(*this, today);
        first = false;
        loader->Add(QString::fromUtf8(bytes));
    };
    bool bomChecked = false;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray chunk = download.read(64 * 1024);
        atEnd = chunk.isEmpty();
        pending += chunk;
        if (!bomChecked && (pending.size() >= 3 || atEnd)) {
            bomChecked = true;
            if (pending.startsWith("\xEF\xBB\xBF")) pending.remove(0, 3);
        }
        if (!bomChecked) continue;
        qsizetype from = 0;
        for (;;) {
            qsizetype i = from;
            while (i < pending.size() && pending[i] != '\n' && pending[i] != '\r') ++i;
            if (i == pending.size()) break;
            // A CR at the end of what has arrived may be the first half of a CRLF.
            if (pending[i] == '\r' && i + 1 == pending.size() && !atEnd) break;
            take(pending.mid(from, i - from));
            from = i + (pending[i] == '\r' && i + 1 < pending.size() && pending[i + 1] == '\n' ? 2 : 1);
        }
        pending.remove(0, from);
    }
    const bool endsWithBreak = pending.isEmpty();
    if (!endsWithBreak) take(pending);  // the last line, without its break
    if (first) return std::nullopt;
    return loader->Finish(endsWithBreak);
}

void OtpReader::ReadRows(const TCurrencySampleList& samples, TDateTime rateDateTime,
                         TOTPCurrencyList& list) const {
    struct Column {
        int index;
        const ColumnDef* def;
    };
    QList<Column> columns;
    for (const ColumnDef& def : kColumns) columns.append({FindColumn(QString::fromUtf8(def.header)), &def});

    const int validityColumn = FindColumn(QStringLiteral("Érvényesség"));
    const int versionColumn = FindColumn(QStringLiteral("Verzió"));
    for (qsizetype row = 1; row < FLines.size(); ++row) {
        const QStringList cells = Row(row);
        TOTPCurrencyRecord record;
        record.DateTime = rateDateTime;
        // Each version of a day's rates is dated by its own validity, "yyyy.MM.dd HH:mm".
        if (validityColumn >= 0) {
            const QString validity = cells[validityColumn].trimmed();
            TDateTime date = 0, time = 0;
            if (validity.size() == 16 && validity[10] == QLatin1Char(' ') &&
                TryStrToDate(validity.left(10), date, QLatin1Char('.')) &&
                TryStrToTime(validity.mid(11), time, QLatin1Char(':'))) {
                record.DateTime = date + time;
                record.OwnValidity = true;
            } else {
                record.ValidityCell = validity;
            }
        }
        if (versionColumn >= 0) {
            bool ok = false;
            const int version = cells[versionColumn].trimmed().toInt(&ok);
            if (ok) record.Version = version;
        }
        // A row as wide as the header is a row of the table, whatever its cells hold.
        const bool tableRow = CellCount(FLines[row]) >= FHeader.size();
        for (const Column& column : columns) {
            if (column.index < 0) continue;
            const QString& cell = cells[column.index];
            const QString& sample = column.def->sample;
            if (!CheckCurrencySample(sample, cell, samples)) {
                // What the bank wrote but cannot be read is kept as such, so that a ticked currency is
                // refused rather than passed over as one the bank did not price: a code as written (no
                // currency code, which refuses the answer), a price as not a number.
                const QString text = cell.trimmed();
                if (column.def->target == Target::Code) {
                    if (tableRow && !text.isEmpty()) record.Code = text.toUpper();
                } else if (column.def->target != Target::PriceQty && !IsNoPrice(text)) {
                    *PriceField(record, column.def->target) = std::numeric_limits<double>::quiet_NaN();
                }
                continue;
            }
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
                    if (auto* f = std::get_if<double>(&value)) {
                        double price = *f;
                        // A text the check lets through that is no number ("1,2,3" is cut by the length):
                        // an empty cell or "-" is no price, anything else cannot be read.
                        double read = 0;
                        if (!IsNoPrice(cell.trimmed()) &&
                            (!TryStrToFloat(cell.trimmed(), read, QLatin1Char(',')) || !std::isfinite(read)))
                            price = std::numeric_limits<double>::quiet_NaN();
                        *PriceField(record, column.def->target) = price;
                    }
                    break;
            }
        }
        // A row of the table without a readable unit stays, its rates unreadable.
        if (!record.Code.isEmpty() && (record.PriceQty != 0 || tableRow)) list.append(record);
    }
}
