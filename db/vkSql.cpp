/*
 * Runs SQL texts on a connection and keeps the whole result in memory, to be walked row by row and
 * read through converting fields. Setting the text parses it and creates its parameters, so values
 * are given after that; opening or executing then connects when needed, runs the statement and
 * stores rows and position in the query's Impl. The Impl is registered with the connections it
 * uses, and through that link a query can be closed or made to forget a connection.
 */
#include "vkSql.h"

#include <ibase.h>

#include <cmath>
#include <limits>

#include "AppError.h"
#include "VkConnectionImpl.h"

namespace {

// Counts whole days from 30 December 1899, so 1 January 1900 is day 2; an invalid time stands for
// midnight.
TDateTime FromDateAndTime(const QDate& date, const QTime& time) {
    return JoinDateTime(QDate(1899, 12, 30).daysTo(date), time.isValid() ? time.msecsSinceStartOfDay() : 0);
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
// The flag marks the number as a date; the other setters and clear reset it, so a parameter used
// again with another kind of value is not taken for one.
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
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well.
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

// Only date, time and floating-point values convert; text and integers throw. NULL gives 0, which
// is also the number of 30 December 1899, so callers that must tell them apart ask IsNull first.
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

// --- TvkQuery -----------------------------------------------------------------------------------------

TvkConnection::Impl& TvkQuery::ConnectionOf(TvkConnection* connection) {
    return connection->impl();
}

// State of one query. The connection pointers are not owned; current runs from 0 to the number of
// rows, and that last value means past the end.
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
    bool returning = false;  // the text has "RETURNING"
    qint64 rowsAffected = 0;
    // The last execution of a statement without a result set, asked for its count when wanted.
    std::shared_ptr<TvkPrepared> executed;
    quint64 execution = 0;

    // The transaction's connection wins when it differs from the database, so statements run there
    // and not on database.
    TvkConnection* effective() const {
        return transaction && transaction != database ? transaction : database;
    }

    void bind(TvkConnection* c) {
        if (c) ConnectionOf(c).queries.insert(this);
    }
    // Call it only after the pointer in question has been changed: a connection that still serves
    // in the other role stays registered. With A in both roles, replacing database by B keeps A
    // registered through transaction.
    void unbind(TvkConnection* c) {
        if (c && c != database && c != transaction) ConnectionOf(c).queries.remove(this);
    }
    // Leaves executed and rowsAffected alone, so RowsAffected still answers after the rows are
    // dropped.
    void close() {
        active = false;
        result = TvkResult();
        current = 0;
    }
    void connect(TvkConnection* c) {
        // The automatic connect: a statement that needs the connection makes it connect again.
        if (!c->Connected()) c->setConnected(true);
    }
    // Runs a SELECT and, if the server reports a conversion error, once more with 0 in place of
    // each parameter whose text is empty, NULL included. The zeros stay in the parameters
    // afterwards, and an error of the second run goes to the caller.
    void openSelect(TvkConnection* c) {
        try {
            result = ConnectionOf(c).run(parsed, params, true, returning);
        } catch (const DatabaseError& e) {
            if (!e.has(isc_convert_error) || params.empty()) throw;
            bool changed = false;
            for (TvkParam& p : params) {
                if (p.value().toString().isEmpty()) {
                    p.setAsInteger(0);
                    changed = true;
                }
            }
            if (!changed) throw AppError(e.message());
            result = ConnectionOf(c).run(parsed, params, true, returning);
        }
        active = true;
        current = 0;
        rowsAffected = result.rows.size();
        executed.reset();
    }
};

void TvkQuery_CloseForConnection(TvkQuery::Impl* query) {
    query->close();
    query->executed.reset();  // its statement goes with the connection
}

// After this neither pointer leads to the connection, so the query's destructor does not reach for
// it.
void TvkQuery_ForgetConnection(TvkQuery::Impl* query, TvkConnection* connection) {
    TvkQuery_CloseForConnection(query);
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

// Takes the Impl out of both connections' sets, which would otherwise keep a pointer to a
// destroyed object.
TvkQuery::~TvkQuery() {
    TvkConnection* db = d->database;
    TvkConnection* tr = d->transaction;
    d->database = d->transaction = nullptr;
    if (db) ConnectionOf(db).queries.remove(d.get());
    if (tr) ConnectionOf(tr).queries.remove(d.get());
}

// Closes the open result, which setTransaction does not do. The new pointer is stored before
// unbind, because unbind looks at both roles.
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

// Starts afresh even for the same text: each parameter becomes NULL, and references from
// ParamByName are no longer valid.
void TvkQuery::setSQL(const QString& text) {
    d->close();
    d->sqlText = text;
    d->returning = text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
    d->parsed = ParseNamedParameters(text);
    d->params.assign(static_cast<size_t>(d->parsed.names.size()), TvkParam());
}

void TvkQuery::clearSQL() {
    setSQL(QString());
}

QString TvkQuery::sqlText() const {
    return d->sqlText;
}

// The reference points into params and holds until the next setSQL.
TvkParam& TvkQuery::ParamByName(const QString& name) {
    const QStringList& names = d->parsed.names;
    // Callers nearly always spell the name as the text does; that comparison is the cheap one.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == name) return d->params[static_cast<size_t>(i)];
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return d->params[static_cast<size_t>(i)];
    throw AppError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// The database must be set even when the transaction's connection does the work.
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

// Also accepts a SELECT and then opens its result. The return value is 0 in either case; the count
// comes from RowsAffected.
int TvkQuery::execSQL(bool /*execDirect*/) {
    if (!d->database) throw AppError(QStringLiteral("TvkSql : database missing! \r") + d->sqlText);
    TvkConnection* c = d->effective();
    d->close();
    d->connect(c);
    if (c->isSelectSql(d->sqlText)) {
        d->openSelect(c);
        return 0;
    }
    d->result = ConnectionOf(c).run(d->parsed, d->params, false, d->returning);
    d->rowsAffected = d->result.rowsAffected;
    // Moved out of result, since close replaces result and the count must outlive it.
    d->executed = std::move(d->result.executed);
    d->execution = d->result.execution;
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

// Stops one past the last row: with 3 rows current goes 0, 1, 2, 3 and then stays at 3.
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

// Asks the statement kept by execSQL, naming the run by its number; after a SELECT there is none
// and the number of rows is returned.
int TvkQuery::RowsAffected() const {
    if (d->executed) return static_cast<int>(d->executed->affectedRecords(d->execution));
    return static_cast<int>(d->rowsAffected);
}

// Returns a copy, so the field keeps its value when the query moves on. Off a row, for example
// past the end, the value is NULL; after Close the names are gone too and the lookup throws.
TvkField TvkQuery::FieldByName(const QString& name) const {
    const QStringList& names = d->result.fieldNames;
    auto find = [&](const QString& wanted) -> qsizetype {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    qsizetype index = find(name);
    // A name ending in a digit or one of + , - . is tried again with an underscore before that
    // last character: NEV1 becomes NEV_1, and NEV12 becomes NEV1_2.
    if (index < 0 && !name.isEmpty()) {
        const QChar last = name.back();
        if (last.isDigit() || QStringLiteral("+,-.").contains(last))
            index = find(name.left(name.size() - 1) + QLatin1Char('_') + last);
    }
    if (index < 0) {
        // A query on no connection has no run's texts: English.
        const TvkConnection* connection = d->effective();
        const QString english = QStringLiteral("Field '%s' not found");
        // The placeholder is filled in after the lookup, because the English text with %s is the
        // key.
        QString text = connection ? connection->standardTexts().ResourceString(english) : english;
        text.replace(QLatin1String("%s"), name);
        throw AppError(text);
    }
    const bool onRow = d->active && d->current < d->result.rows.size();
    return TvkField(names[index], onRow ? d->result.rows[d->current][index] : QVariant());
}
