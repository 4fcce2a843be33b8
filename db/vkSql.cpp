#include "vkSql.h"

#include <ibase.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <cstring>
#include <limits>

#include "AppError.h"
#include "StandardTexts.h"
#include "VkConnectionImpl.h"

using namespace Firebird;

namespace {

// 1899-12-30, day 0 of TDateTime, as a Firebird date (days since 1858-11-17).
constexpr int kTDateTimeEpoch = 15018;
constexpr qint64 kMsPerDay = 86400000;

// TDateTime keeps the time of day as a positive fraction also before 1899-12-30.
void SplitDateTime(TDateTime value, qint64& days, qint64& ms) {
    const double whole = std::trunc(value);
    days = static_cast<qint64>(whole);
    ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
}

ISC_TIMESTAMP ToIscTimestamp(TDateTime value) {
    qint64 days = 0, ms = 0;
    SplitDateTime(value, days, ms);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(days + kTDateTimeEpoch);
    ts.timestamp_time = static_cast<ISC_TIME>(ms * 10);
    return ts;
}

QDate FromIscDate(ISC_DATE date) {
    return QDate(1858, 11, 17).addDays(date);
}
QTime FromIscTime(ISC_TIME time) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

TDateTime FromDateAndTime(const QDate& date, const QTime& time) {
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(kMsPerDay) : 0.0;
    return days < 0 ? days - fraction : days + fraction;
}

bool IsTrailingJunk(QChar c) {
    return c.unicode() <= 0x20;
}

QString TrimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsTrailingJunk(text[end - 1])) --end;
    return text.left(end);
}

QString DateTimeText(const QDateTime& dt) {
    const FormatSettingsData& fs = FormatSettings::Current();
    const TDateTime value = FromDateAndTime(dt.date(), dt.time());
    QString text = FormatDateTime(fs.shortDateFormat, value);
    if (dt.time() != QTime(0, 0)) text += QLatin1Char(' ') + FormatDateTime(fs.longTimeFormat, value);
    return text;
}

}  // namespace

// --- Parameters and fields ----------------------------------------------------------------------------

void TvkParam::setAsString(const QString& value) {
    value_ = value;
    isDateTime_ = false;
}
void TvkParam::setAsFloat(double value) {
    value_ = value;
    isDateTime_ = false;
}
void TvkParam::setAsDateTime(TDateTime value) {
    value_ = value;
    isDateTime_ = true;
}
void TvkParam::setAsInteger(int value) {
    value_ = value;
    isDateTime_ = false;
}
void TvkParam::clear() {
    value_ = QVariant();
    isDateTime_ = false;
}

QString TvkField::AsString() const {
    if (value_.isNull()) return {};
    switch (value_.typeId()) {
        case QMetaType::QString:
            return TrimRight(value_.toString());
        case QMetaType::Double:
            return QString::number(value_.toDouble(), 'g', 15);
        case QMetaType::QDateTime:
            return DateTimeText(value_.toDateTime());
        case QMetaType::QDate:
            return DateToStr(FromQDate(value_.toDate()));
        case QMetaType::QTime:
            return FormatDateTime(FormatSettings::Current().longTimeFormat,
                                  FromDateAndTime(QDate(1899, 12, 30), value_.toTime()));
        case QMetaType::Bool:
            return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QByteArray:
            return QString::fromLatin1(value_.toByteArray());
        default:
            return value_.toString();
    }
}

int TvkField::AsInteger() const {
    if (value_.isNull()) return 0;
    if (value_.typeId() == QMetaType::Double) {
        const double rounded = std::nearbyint(value_.toDouble());  // ties to even
        if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
            throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(AsString()));
        return static_cast<int>(rounded);
    }
    const QString text = AsString().trimmed();
    if (text.isEmpty()) return 0;
    int out = 0;
    if (!TryStrToInt(text, out))
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return out;
}

double TvkField::AsFloat() const {
    if (value_.isNull()) return 0;
    switch (value_.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return value_.toDouble();
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return AsDateTime();
        default: {
            double out = 0;
            const QString text = AsString().trimmed();
            if (text.isEmpty()) return 0;
            if (!TryStrToFloat(text, out, QLatin1Char('.')))
                throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
            return out;
        }
    }
}

TDateTime TvkField::AsDateTime() const {
    if (value_.isNull()) return 0;
    switch (value_.typeId()) {
        case QMetaType::QDateTime:
            return FromDateAndTime(value_.toDateTime().date(), value_.toDateTime().time());
        case QMetaType::QDate:
            return FromDateAndTime(value_.toDate(), QTime());
        case QMetaType::QTime:
            return FromDateAndTime(QDate(1899, 12, 30), value_.toTime());
        case QMetaType::Double:
            return value_.toDouble();
        default:
            throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(AsString()));
    }
}

// --- Statement execution on a connection --------------------------------------------------------------

QByteArray TvkConnection::Impl::encode(const QString& text) const {
    QStringEncoder enc(codecName.constData());
    QByteArray bytes = enc.encode(text);
    if (enc.hasError())
        throw AppError(QStringLiteral("Text cannot be stored in the connection's character set: ") + text);
    return bytes;
}

QString TvkConnection::Impl::decode(const char* data, qsizetype size) const {
    QStringDecoder dec(codecName.constData());
    return dec.decode(QByteArrayView(data, size));
}

fbc::TxIsolation TvkConnection::Impl::txIsolation() const {
    switch (isolation) {
        case TvkTransactionIsolationLevel::VkTrRepeatableRead:
            return fbc::TxIsolation::Snapshot;
        case TvkTransactionIsolationLevel::VkTrSerializable:
            return fbc::TxIsolation::Serializable;
        default:
            return fbc::TxIsolation::ReadCommitted;
    }
}

std::shared_ptr<fbc::Statement> TvkConnection::Impl::prepare(const QString& text, ITransaction* tra) {
    auto it = prepared.constFind(text);
    if (it != prepared.cend()) return *it;
    auto stmt = std::make_shared<fbc::Statement>(attachment->get(), tra, encode(text));
    // Texts with literal values differ every time; keep the server's statement handles bounded.
    if (prepared.size() >= 256) prepared.clear();
    prepared.insert(text, stmt);
    return stmt;
}

namespace {

// The input message: every value travels in a type of its own kind and the server converts it to the
// parameter's type, so a too long text or a bad number is refused by the server, not cut by the client.
struct InputMessage {
    fbc::Metadata meta;
    QByteArray buffer;
};

InputMessage BuildInput(TvkConnection::Impl& conn, fbc::Statement& stmt, const ParsedSql& sql,
                        const std::vector<TvkParam>& values) {
    fbc::Status st;
    IMessageMetadata* in = stmt.input();
    const unsigned count = fbc::Call([&] { return in->getCount(&st); });
    if (count != static_cast<unsigned>(sql.markers.size()))
        throw AppError(QStringLiteral("Parameter count mismatch: the server expects %1, the text has %2")
                           .arg(count)
                           .arg(sql.markers.size()));
    InputMessage msg;
    if (count == 0) return msg;
    std::vector<QByteArray> texts(count);
    fbc::Call([&] {
        IMetadataBuilder* b = in->getBuilder(&st);
        try {
            for (unsigned k = 0; k < count; ++k) {
                const TvkParam& p = values[static_cast<size_t>(sql.markers[static_cast<int>(k)])];
                const QVariant& v = p.value();
                if (v.isNull()) continue;
                const unsigned original = in->getType(&st, k) & ~1u;
                unsigned type = 0;
                unsigned length = 0;
                if (p.isDateTime()) {
                    type = original == SQL_TYPE_DATE || original == SQL_TYPE_TIME ? original : SQL_TIMESTAMP;
                    length = type == SQL_TIMESTAMP ? sizeof(ISC_TIMESTAMP) : sizeof(ISC_DATE);
                } else if (v.typeId() == QMetaType::QString) {
                    texts[k] = conn.encode(v.toString());
                    if (texts[k].size() > 32765)
                        throw AppError(QStringLiteral("Parameter value too long: ") +
                                       sql.names[sql.markers[k]]);
                    type = SQL_VARYING;
                    length = static_cast<unsigned>(std::max<qsizetype>(texts[k].size(), 1));
                    const bool octets =
                        (original == SQL_TEXT || original == SQL_VARYING) && in->getCharSet(&st, k) == 1;
                    b->setCharSet(&st, k, octets ? 1u : conn.charSetId);
                } else if (v.typeId() == QMetaType::Double) {
                    type = SQL_DOUBLE;
                    length = sizeof(double);
                } else {
                    type = SQL_INT64;
                    length = sizeof(ISC_INT64);
                }
                b->setType(&st, k, type);
                b->setLength(&st, k, length);
                b->setScale(&st, k, 0);
                b->setSubType(&st, k, 0);
            }
            msg.meta = fbc::Metadata(b->getMetadata(&st));
            b->release();
        } catch (...) {
            b->release();
            throw;
        }
        IMessageMetadata* m = msg.meta.get();
        msg.buffer = QByteArray(static_cast<qsizetype>(m->getMessageLength(&st)), '\0');
        auto* base = reinterpret_cast<unsigned char*>(msg.buffer.data());
        for (unsigned k = 0; k < count; ++k) {
            const TvkParam& p = values[static_cast<size_t>(sql.markers[static_cast<int>(k)])];
            const QVariant& v = p.value();
            auto* null = reinterpret_cast<short*>(base + m->getNullOffset(&st, k));
            unsigned char* data = base + m->getOffset(&st, k);
            *null = v.isNull() ? -1 : 0;
            if (v.isNull()) continue;
            switch (m->getType(&st, k) & ~1u) {
                case SQL_VARYING: {
                    const auto len = static_cast<unsigned short>(texts[k].size());
                    std::memcpy(data, &len, sizeof len);
                    std::memcpy(data + sizeof len, texts[k].constData(), len);
                    break;
                }
                case SQL_DOUBLE: {
                    const double d = v.toDouble();
                    std::memcpy(data, &d, sizeof d);
                    break;
                }
                case SQL_INT64: {
                    const ISC_INT64 n = v.toLongLong();
                    std::memcpy(data, &n, sizeof n);
                    break;
                }
                case SQL_TIMESTAMP: {
                    const ISC_TIMESTAMP ts = ToIscTimestamp(v.toDouble());
                    std::memcpy(data, &ts, sizeof ts);
                    break;
                }
                case SQL_TYPE_DATE: {
                    const ISC_DATE date = ToIscTimestamp(v.toDouble()).timestamp_date;
                    std::memcpy(data, &date, sizeof date);
                    break;
                }
                case SQL_TYPE_TIME: {
                    const ISC_TIME time = ToIscTimestamp(v.toDouble()).timestamp_time;
                    std::memcpy(data, &time, sizeof time);
                    break;
                }
            }
        }
    });
    return msg;
}

bool IsPlainOutputType(unsigned type) {
    switch (type) {
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
        case SQL_BOOLEAN:
        case SQL_BLOB:
            return true;
        default:
            return false;
    }
}

// Output metadata with the types this layer does not read itself turned into text by the server.
fbc::Metadata OutputMetadata(IMessageMetadata* out, unsigned charSetId) {
    fbc::Status st;
    return fbc::Call([&] {
        IMetadataBuilder* b = out->getBuilder(&st);
        try {
            const unsigned count = out->getCount(&st);
            for (unsigned i = 0; i < count; ++i) {
                if (IsPlainOutputType(out->getType(&st, i) & ~1u)) continue;
                b->setType(&st, i, SQL_VARYING);
                b->setLength(&st, i, 200);
                b->setCharSet(&st, i, charSetId);
                b->setScale(&st, i, 0);
            }
            fbc::Metadata m(b->getMetadata(&st));
            b->release();
            return m;
        } catch (...) {
            b->release();
            throw;
        }
    });
}

QVariant ReadBlob(TvkConnection::Impl& conn, ITransaction* tra, const ISC_QUAD& id, bool text) {
    fbc::Status st;
    return fbc::Call([&]() -> QVariant {
        IBlob* blob = conn.attachment->get()->openBlob(&st, tra, const_cast<ISC_QUAD*>(&id), 0, nullptr);
        QByteArray data;
        try {
            char chunk[16384];
            for (;;) {
                unsigned len = 0;
                const int rc = blob->getSegment(&st, sizeof chunk, chunk, &len);
                if (rc == IStatus::RESULT_NO_DATA) break;
                data.append(chunk, len);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        if (text) return conn.decode(data.constData(), data.size());
        return data;
    });
}

QVariant ReadColumn(TvkConnection::Impl& conn, ITransaction* tra, IMessageMetadata* m, unsigned i,
                    const unsigned char* row) {
    fbc::Status st;
    return fbc::Call([&]() -> QVariant {
        if (*reinterpret_cast<const short*>(row + m->getNullOffset(&st, i))) return QVariant();
        const unsigned char* p = row + m->getOffset(&st, i);
        const int scale = m->getScale(&st, i);
        auto scaled = [&](qint64 n) -> QVariant {
            if (scale == 0) return QVariant(n);
            // Dividing by the exact power of ten gives the double nearest to the stored decimal.
            return QVariant(scale < 0 ? static_cast<double>(n) / std::pow(10.0, -scale)
                                      : static_cast<double>(n) * std::pow(10.0, scale));
        };
        const bool octets = m->getCharSet(&st, i) == 1;
        switch (m->getType(&st, i) & ~1u) {
            case SQL_TEXT: {
                const auto* c = reinterpret_cast<const char*>(p);
                const auto len = static_cast<qsizetype>(m->getLength(&st, i));
                if (octets) return QByteArray(c, len);
                return conn.decode(c, len);
            }
            case SQL_VARYING: {
                unsigned short len = 0;
                std::memcpy(&len, p, sizeof len);
                const auto* c = reinterpret_cast<const char*>(p + sizeof len);
                if (octets) return QByteArray(c, len);
                return conn.decode(c, len);
            }
            case SQL_SHORT:
                return scaled(*reinterpret_cast<const ISC_SHORT*>(p));
            case SQL_LONG:
                return scaled(*reinterpret_cast<const ISC_LONG*>(p));
            case SQL_INT64: {
                ISC_INT64 n = 0;
                std::memcpy(&n, p, sizeof n);
                return scaled(n);
            }
            case SQL_FLOAT:
                return static_cast<double>(*reinterpret_cast<const float*>(p));
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double d = 0;
                std::memcpy(&d, p, sizeof d);
                return d;
            }
            case SQL_BOOLEAN:
                return *p != 0;
            case SQL_TYPE_DATE:
                return FromIscDate(*reinterpret_cast<const ISC_DATE*>(p));
            case SQL_TYPE_TIME:
                return FromIscTime(*reinterpret_cast<const ISC_TIME*>(p));
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, p, sizeof ts);
                // Zone-free date and time fields: no local-time shift, no daylight-saving gap.
                return QDateTime(FromIscDate(ts.timestamp_date), FromIscTime(ts.timestamp_time), Qt::UTC);
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                return ReadBlob(conn, tra, id, m->getSubType(&st, i) == 1);
            }
            default:
                throw AppError(QStringLiteral("Unsupported column type %1").arg(m->getType(&st, i)));
        }
    });
}

QStringList FieldNames(const TvkConnection::Impl& conn, IMessageMetadata* m) {
    fbc::Status st;
    QStringList names;
    const unsigned count = fbc::Call([&] { return m->getCount(&st); });
    for (unsigned i = 0; i < count; ++i) {
        const char* alias = fbc::Call([&] { return m->getAlias(&st, i); });
        QString name = conn.decode(alias, static_cast<qsizetype>(std::strlen(alias))).trimmed();
        if (name.isEmpty()) name = QStringLiteral("COLUMN%1").arg(i + 1);
        // Repeated names (a join's "*") get a number, as a data set would name them.
        QString unique = name;
        for (int n = 1; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = name + QStringLiteral("_%1").arg(n);
        names << unique;
    }
    return names;
}

}  // namespace

TvkResult TvkConnection::Impl::run(const ParsedSql& sql, const std::vector<TvkParam>& values, bool select,
                                   bool returning) {
    fbc::Transaction* tx = nullptr;
    std::unique_ptr<fbc::Transaction> own;
    bool usesRead = false;
    if (defaultTransaction) {
        tx = defaultTransaction.get();
    } else if (select && !returning) {
        if (!readTransaction)
            readTransaction = attachment->start(fbc::TxKind::Read, fbc::TxIsolation::ReadCommitted);
        ++readTransactionDependencyCount;
        usesRead = true;
        tx = readTransaction.get();
    } else {
        own = attachment->start(fbc::TxKind::Write, txIsolation());
        tx = own.get();
    }
    auto releaseRead = [&] {
        if (!usesRead) return;
        usesRead = false;
        if (--readTransactionDependencyCount == 0 && readTransaction) {
            auto done = std::move(readTransaction);
            try {
                done->commit();
            } catch (const AppError&) {
                // A read-only transaction has nothing to keep; the handle is gone either way.
            }
        }
    };

    try {
        TvkResult result;
        std::shared_ptr<fbc::Statement> stmt = prepare(sql.positional, tx->get());
        InputMessage input = BuildInput(*this, *stmt, sql, values);
        fbc::Status st;
        const unsigned outCount = fbc::Call([&] { return stmt->output()->getCount(&st); });
        fbc::Metadata out = outCount ? OutputMetadata(stmt->output(), charSetId) : fbc::Metadata();
        QByteArray row(
            out.get() ? static_cast<qsizetype>(fbc::Call([&] { return out.get()->getMessageLength(&st); }))
                      : 0,
            '\0');
        auto* rowData = reinterpret_cast<unsigned char*>(row.data());
        auto takeRow = [&] {
            QList<QVariant> values;
            for (unsigned i = 0; i < outCount; ++i)
                values << ReadColumn(*this, tx->get(), out.get(), i, rowData);
            result.rows << values;
        };
        const unsigned type = stmt->type();
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            result.hasRows = true;
            result.fieldNames = FieldNames(*this, out.get());
            fbc::Cursor cursor(fbc::Call([&] {
                return stmt->get()->openCursor(&st, tx->get(), input.meta.get(), input.buffer.data(),
                                               out.get(), 0);
            }));
            while (cursor.fetch(rowData)) takeRow();
            cursor.close();
            result.rowsAffected = result.rows.size();
        } else {
            fbc::Call([&] {
                stmt->get()->execute(&st, tx->get(), input.meta.get(), input.buffer.data(), out.get(),
                                     outCount ? rowData : nullptr);
            });
            if (outCount) {
                result.hasRows = true;
                result.fieldNames = FieldNames(*this, out.get());
                takeRow();
            }
            result.rowsAffected =
                static_cast<qint64>(fbc::Call([&] { return stmt->get()->getAffectedRecords(&st); }));
        }
        if (own) own->commit();
        releaseRead();
        return result;
    } catch (...) {
        releaseRead();
        throw;  // an own transaction is rolled back by its owner; the failed statement changed nothing
    }
}

// --- TvkQuery -----------------------------------------------------------------------------------------

class TvkQuery::Impl {
  public:
    TvkConnection* database = nullptr;
    TvkConnection* transaction = nullptr;
    QString sqlText;
    ParsedSql parsed;
    std::vector<TvkParam> params;
    TvkResult result;
    qsizetype current = 0;
    bool active = false;
    bool lastSqlIsSelect = false;
    qint64 rowsAffected = 0;

    TvkConnection* effective() const {
        return transaction && transaction != database ? transaction : database;
    }
    bool returning() const { return sqlText.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive); }

    void bind(TvkConnection* c) {
        if (c) c->impl().queries.insert(this);
    }
    void unbind(TvkConnection* c) {
        if (c && c != database && c != transaction) c->impl().queries.remove(this);
    }
    void close() {
        active = false;
        result = TvkResult();
        current = 0;
    }
    void connect(TvkConnection* c) {
        // The automatic connect: a statement that needs the connection makes it connect again.
        if (!c->Connected()) c->setConnected(true);
    }
    void openSelect(TvkConnection* c) {
        try {
            result = c->impl().run(parsed, params, true, returning());
        } catch (const AppError& e) {
            if (!e.message().contains(QLatin1String("conversion error from string")) || params.empty()) throw;
            bool changed = false;
            for (TvkParam& p : params) {
                if (p.value().toString().isEmpty()) {
                    p.setAsInteger(0);
                    changed = true;
                }
            }
            if (!changed) throw AppError(e.message());
            result = c->impl().run(parsed, params, true, returning());
        }
        active = true;
        current = 0;
        rowsAffected = result.rows.size();
    }
};

void TvkQuery_CloseForConnection(TvkQuery::Impl* query) {
    query->close();
}

void TvkQuery_ForgetConnection(TvkQuery::Impl* query, TvkConnection* connection) {
    query->close();
    if (query->database == connection) query->database = nullptr;
    if (query->transaction == connection) query->transaction = nullptr;
}

TvkQuery::TvkQuery() {
    try {
        d = std::make_unique<Impl>();
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("error during Construction of TvkQuery: ") + ExceptionMessage(e));
    }
}

TvkQuery::~TvkQuery() {
    TvkConnection* db = d->database;
    TvkConnection* tr = d->transaction;
    d->database = d->transaction = nullptr;
    if (db) db->impl().queries.remove(d.get());
    if (tr) tr->impl().queries.remove(d.get());
}

void TvkQuery::setDatabase(TvkConnection* connection) {
    if (connection == d->database) return;
    d->close();
    TvkConnection* old = d->database;
    d->database = connection;
    d->unbind(old);
    d->bind(connection);
}

void TvkQuery::setTransaction(TvkConnection* connection) {
    if (connection == d->transaction) return;
    TvkConnection* old = d->transaction;
    d->transaction = connection;
    d->unbind(old);
    d->bind(connection);
}

void TvkQuery::setSQL(const QString& text) {
    d->close();
    d->sqlText = text;
    d->parsed = ParseNamedParameters(text);
    d->params.assign(static_cast<size_t>(d->parsed.names.size()), TvkParam());
}

void TvkQuery::clearSQL() {
    setSQL(QString());
}

QString TvkQuery::sqlText() const {
    return d->sqlText;
}

TvkParam& TvkQuery::ParamByName(const QString& name) {
    for (qsizetype i = 0; i < d->parsed.names.size(); ++i)
        if (d->parsed.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return d->params[static_cast<size_t>(i)];
    throw AppError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TvkQuery::open() {
    if (!d->database) throw AppError(QStringLiteral("TvkQuery : database missing! "));
    TvkConnection* c = d->effective();
    d->close();
    d->connect(c);
    d->lastSqlIsSelect = c->isSelectSql(d->sqlText);
    if (d->lastSqlIsSelect) {
        if (!c->Connected())
            throw AppError(QStringLiteral("Nincs kapcsolat az adatbázissal!\r\nAdatkészlet objektum neve: "));
        d->openSelect(c);
    } else {
        execSQL(false);
    }
}

int TvkQuery::execSQL(bool /*execDirect*/) {
    if (!d->database) throw AppError(QStringLiteral("TvkSql : database missing! \r") + d->sqlText);
    TvkConnection* c = d->effective();
    d->close();
    d->connect(c);
    if (c->isSelectSql(d->sqlText)) {
        d->openSelect(c);
        return 0;
    }
    d->result = c->impl().run(d->parsed, d->params, false, d->returning());
    d->rowsAffected = d->result.rowsAffected;
    d->active = d->result.hasRows;
    d->current = 0;
    return 0;
}

void TvkQuery::First() {
    d->current = 0;
}

void TvkQuery::Last() {
    d->current = std::max<qsizetype>(0, d->result.rows.size() - 1);
}

void TvkQuery::Next() {
    if (d->current < d->result.rows.size()) ++d->current;
}

bool TvkQuery::Eof() const {
    return !d->active || d->current >= d->result.rows.size();
}

void TvkQuery::Close() {
    d->close();
}

bool TvkQuery::Active() const {
    return d->active;
}

int TvkQuery::RowsAffected() const {
    return static_cast<int>(d->rowsAffected);
}

TvkField TvkQuery::FieldByName(const QString& name) const {
    const QStringList& names = d->result.fieldNames;
    auto find = [&](const QString& wanted) -> qsizetype {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    qsizetype index = find(name);
    if (index < 0 && !name.isEmpty()) {
        const QChar last = name.back();
        if (last.isDigit() || QStringLiteral("+,-.").contains(last))
            index = find(name.left(name.size() - 1) + QLatin1Char('_') + last);
    }
    if (index < 0) {
        QString text = ResourceString(QStringLiteral("Field '%s' not found"));
        text.replace(QLatin1String("%s"), name);
        throw AppError(text);
    }
    const bool onRow = d->active && d->current < d->result.rows.size();
    return TvkField(names[index], onRow ? d->result.rows[d->current][index] : QVariant());
}
