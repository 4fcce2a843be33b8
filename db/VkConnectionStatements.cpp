// The connection's own statement work: preparing a text once, binding values into its input message,
// executing it in the transaction layer its kind asks for, and buffering what it returns.

#include <ibase.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <cstring>

#include "AppError.h"
#include "VkConnectionImpl.h"
#include "Windows1250.h"

using namespace Firebird;

namespace {

// 1899-12-30, day 0 of TDateTime, as a Firebird date (days since 1858-11-17).
constexpr int kTDateTimeEpoch = 15018;

// The days Firebird accepts, 0001-01-01 to 9999-12-31, in its own count.
constexpr qint64 kFirstIscDate = -678575;
constexpr qint64 kLastIscDate = 2973483;

// Splits a TDateTime into whole days and milliseconds and shifts the days to Firebird's day count.
// A split of 1 day and 43200000 ms (1899-12-31, noon) becomes date 15019 and time 432000000.
// bind() also uses it for plain dates and times, so the range check covers those too.
ISC_TIMESTAMP ToIscTimestamp(TDateTime value) {
    const DaysAndMs split = SplitDateTime(value);
    const qint64 day = split.days + kTDateTimeEpoch;
    // A day beyond the range would wrap around in the 32-bit field and name another, valid day.
    if (day < kFirstIscDate || day > kLastIscDate)
        throw AppError(QStringLiteral("value exceeds the range for valid timestamps"));
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(day);
    // ISC_TIME counts ten-thousandths of a second, hence ten units per millisecond. The last
    // millisecond of a day gives 863999990, which still fits the 32-bit field.
    ts.timestamp_time = static_cast<ISC_TIME>(split.ms * 10);
    return ts;
}

// Inverse of the date half of ToIscTimestamp(), counted straight from Firebird's day 0: 15018
// gives 1899-12-30, and negative counts reach back before 1858.
QDate FromIscDate(ISC_DATE date) {
    return QDate(1858, 11, 17).addDays(date);
}
QTime FromIscTime(ISC_TIME time) {
    // Integer division drops what is finer than a millisecond: 12345 units become 1234 ms.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

bool IsAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The same test on raw bytes, for decode(). An empty range counts as ASCII in both overloads, so
// empty text never needs a converter.
bool IsAscii(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
    return true;
}

std::vector<TvkPrepared::Column> Columns(const FbClientLibrary& client, IMessageMetadata* m) {
    fbc::Status st(client);
    return fbc::Call(client, [&] {
        std::vector<TvkPrepared::Column> columns(m->getCount(&st));
        for (unsigned i = 0; i < columns.size(); ++i) {
            TvkPrepared::Column& c = columns[i];
            c.type = m->getType(&st, i) & ~1u;
            c.subType = m->getSubType(&st, i);
            c.length = m->getLength(&st, i);
            c.scale = m->getScale(&st, i);
            c.charSet = m->getCharSet(&st, i);
            c.offset = m->getOffset(&st, i);
            c.nullOffset = m->getNullOffset(&st, i);
        }
        return columns;
    });
}

// The types ReadColumn() can decode. The two lists must stay in step: a type added here without a
// case there is no longer turned into text and makes ReadColumn() throw.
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
fbc::Metadata OutputMetadata(const FbClientLibrary& client, IMessageMetadata* out, unsigned charSetId) {
    fbc::Status st(client);
    return fbc::Call(client, [&] {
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

QStringList FieldNames(const TvkConnection::Impl& conn, IMessageMetadata* m) {
    fbc::Status st(*conn.client);
    QStringList names;
    const unsigned count = fbc::Call(*conn.client, [&] { return m->getCount(&st); });
    for (unsigned i = 0; i < count; ++i) {
        const char* alias = fbc::Call(*conn.client, [&] { return m->getAlias(&st, i); });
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

QVariant ReadBlob(TvkConnection::Impl& conn, ITransaction* tra, const ISC_QUAD& id, bool text) {
    fbc::Status st(*conn.client);
    return fbc::Call(*conn.client, [&]() -> QVariant {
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

// A value of type T as it stands, unaligned, in a message buffer.
template <class T>
T Load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Turns one column of the fetched row buffer into a value of its own, so the buffer can be
// overwritten by the next fetch. The column must come from the metadata the row was fetched with.
QVariant ReadColumn(TvkConnection::Impl& conn, ITransaction* tra, const TvkPrepared::Column& c,
                    const unsigned char* row) {
    // A non-zero indicator means NULL and gives an invalid QVariant; the data bytes are then
    // meaningless and must not be read.
    if (*reinterpret_cast<const short*>(row + c.nullOffset)) return QVariant();
    const unsigned char* p = row + c.offset;
    auto scaled = [&](qint64 n) -> QVariant {
        // Unscaled numbers stay 64-bit integers, scaled ones become doubles: a stored 12345 with
        // scale -2 is read as 123.45.
        if (c.scale == 0) return QVariant(n);
        // Dividing by the exact power of ten gives the double nearest to the stored decimal.
        return QVariant(c.scale < 0 ? static_cast<double>(n) / std::pow(10.0, -c.scale)
                                    : static_cast<double>(n) * std::pow(10.0, c.scale));
    };
    // Character set 1 is OCTETS: such columns hold raw bytes and are returned undecoded as
    // QByteArray.
    const bool octets = c.charSet == 1;
    switch (c.type) {
        // Fixed-length text comes at its full declared length, so the padding blanks of a CHAR
        // column stay in the value.
        case SQL_TEXT: {
            const auto* text = reinterpret_cast<const char*>(p);
            if (octets) return QByteArray(text, c.length);
            return conn.decode(text, c.length);
        }
        case SQL_VARYING: {
            // A varying value starts with a two-byte length; only that many of the following bytes
            // belong to it, the rest may be left from an earlier row.
            const auto len = Load<unsigned short>(p);
            const auto* text = reinterpret_cast<const char*>(p + sizeof len);
            if (octets) return QByteArray(text, len);
            return conn.decode(text, len);
        }
        case SQL_SHORT:
            return scaled(Load<ISC_SHORT>(p));
        case SQL_LONG:
            return scaled(Load<ISC_LONG>(p));
        case SQL_INT64:
            return scaled(Load<ISC_INT64>(p));
        case SQL_FLOAT:
            return static_cast<double>(Load<float>(p));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return Load<double>(p);
        case SQL_BOOLEAN:
            return *p != 0;
        case SQL_TYPE_DATE:
            return FromIscDate(Load<ISC_DATE>(p));
        case SQL_TYPE_TIME:
            return FromIscTime(Load<ISC_TIME>(p));
        case SQL_TIMESTAMP: {
            const auto ts = Load<ISC_TIMESTAMP>(p);
            // Zone-free date and time fields: no local-time shift, no daylight-saving gap.
            return QDateTime(FromIscDate(ts.timestamp_date), FromIscTime(ts.timestamp_time), Qt::UTC);
        }
        case SQL_BLOB:
            // Blob subtype 1 is text and gets decoded; any other subtype is returned as bytes.
            return ReadBlob(conn, tra, Load<ISC_QUAD>(p), c.subType == 1);
        default:
            throw AppError(QStringLiteral("Unsupported column type %1").arg(c.type));
    }
}

}  // namespace

// --- Text ---------------------------------------------------------------------------------------------

QByteArray TvkConnection::Impl::encode(const QString& text) const {
    // Every character set the layer speaks is a superset of ASCII, and codes, numbers and most names are
    // ASCII: only other text needs a converter (a fresh one: a converter of ICU cannot be reset and reused).
    if (IsAscii(text)) return text.toLatin1();
    bool representable = true;
    QByteArray bytes;
    if (codecName == "windows-1250") {
        bytes = EncodeWindows1250(text, &representable);
    } else {
        QStringEncoder encoder(codecName.constData());
        bytes = encoder.encode(text);
        representable = encoder.isValid() && !encoder.hasError();
    }
    if (!representable)
        throw AppError(QStringLiteral("Text cannot be stored in the connection's character set: ") + text);
    return bytes;
}

QString TvkConnection::Impl::decode(const char* data, qsizetype size) const {
    if (IsAscii(data, size)) return QString::fromLatin1(data, size);
    if (codecName == "windows-1250") return DecodeWindows1250(QByteArrayView(data, size));
    QStringDecoder decoder(codecName.constData());
    return decoder.decode(QByteArrayView(data, size));
}

// --- Statements ---------------------------------------------------------------------------------------

fbc::TxIsolation TvkConnection::Impl::txIsolation() const {
    switch (isolation) {
        case TvkTransactionIsolationLevel::VkTrRepeatableRead:
            return fbc::TxIsolation::Snapshot;
        case TvkTransactionIsolationLevel::VkTrSerializable:
            return fbc::TxIsolation::Serializable;
        // Dirty read and custom also end up here, as read committed.
        default:
            return fbc::TxIsolation::ReadCommitted;
    }
}

std::shared_ptr<TvkPrepared> TvkConnection::Impl::prepare(const QString& text, ITransaction* tra) {
    auto it = prepared.constFind(text);
    if (it != prepared.cend()) return *it;
    auto stmt = std::make_shared<TvkPrepared>();
    stmt->statement = std::make_unique<fbc::Statement>(*client, attachment->get(), tra, encode(text));
    stmt->declared = Columns(*client, stmt->statement->input());
    fbc::Status st(*client);
    if (fbc::Call(*client, [&] { return stmt->statement->output()->getCount(&st); }) > 0) {
        stmt->output = OutputMetadata(*client, stmt->statement->output(), charSetId);
        stmt->outputColumns = Columns(*client, stmt->output.get());
        stmt->fieldNames = FieldNames(*this, stmt->output.get());
        stmt->row = QByteArray(static_cast<qsizetype>(fbc::Call(
                                   *client, [&] { return stmt->output.get()->getMessageLength(&st); })),
                               '\0');
    }
    // Texts with literal values differ every time; keep the server's statement handles bounded.
    if (prepared.size() >= 256) prepared.clear();
    prepared.insert(text, stmt);
    return stmt;
}

// The input message of one execution. Every value travels in a type of its own kind and the server converts
// it to the parameter's type, so a too long text or a bad number is refused by the server, not cut by the
// client. A message layout is made once per kind of values and reused while the kinds stay the same.
TvkPrepared::Input& TvkConnection::Impl::bind(TvkPrepared& stmt, const ParsedSql& sql,
                                              const std::vector<TvkParam>& values) {
    const auto count = static_cast<unsigned>(stmt.declared.size());
    if (count != static_cast<unsigned>(sql.markers.size()))
        throw AppError(QStringLiteral("Parameter count mismatch: the server expects %1, the text has %2")
                           .arg(count)
                           .arg(sql.markers.size()));
    texts.resize(count);
    valueSlots.resize(count);
    for (unsigned k = 0; k < count; ++k) {
        const TvkParam& p = values[static_cast<size_t>(sql.markers[static_cast<int>(k)])];
        const QVariant& v = p.value();
        const TvkPrepared::Column& declared = stmt.declared[k];
        InputSlot& s = valueSlots[k];
        s = InputSlot();
        if (v.isNull()) continue;
        if (p.isDateTime()) {
            s.type = declared.type == SQL_TYPE_DATE || declared.type == SQL_TYPE_TIME ? declared.type
                                                                                      : SQL_TIMESTAMP;
            s.length = s.type == SQL_TIMESTAMP ? sizeof(ISC_TIMESTAMP) : sizeof(ISC_DATE);
        } else if (v.typeId() == QMetaType::QString) {
            texts[k] = encode(v.toString());
            if (texts[k].size() > 32765)
                throw AppError(QStringLiteral("Parameter value too long: ") + sql.names[sql.markers[k]]);
            const bool textual = declared.type == SQL_TEXT || declared.type == SQL_VARYING;
            // The parameter's own length holds every value that fits it; only a longer one needs a
            // layout of its own (and is then refused by the server).
            const auto usual = textual ? std::max(declared.length, 1u) : 64u;
            const auto actual = static_cast<unsigned>(texts[k].size());
            s.type = SQL_VARYING;
            s.length = actual <= usual ? usual : actual;
            s.charSet = textual && declared.charSet == 1 ? 1u : charSetId;
        } else if (v.typeId() == QMetaType::Double) {
            s.type = SQL_DOUBLE;
            s.length = sizeof(double);
        } else {
            s.type = SQL_INT64;
            s.length = sizeof(ISC_INT64);
        }
    }

    TvkPrepared::Input* input = nullptr;
    for (TvkPrepared::Input& candidate : stmt.inputs)
        if (candidate.valueSlots == valueSlots) input = &candidate;
    if (!input) {
        if (stmt.inputs.size() >= 8) stmt.inputs.pop_front();
        TvkPrepared::Input& made = stmt.inputs.emplace_back();
        made.valueSlots = valueSlots;
        if (count) {
            fbc::Status st(*client);
            IMessageMetadata* in = stmt.statement->input();
            fbc::Call(*client, [&] {
                IMetadataBuilder* b = in->getBuilder(&st);
                try {
                    for (unsigned k = 0; k < count; ++k) {
                        const InputSlot& s = valueSlots[k];
                        if (s.type == 0) continue;
                        b->setType(&st, k, s.type);
                        b->setLength(&st, k, s.length);
                        if (s.type == SQL_VARYING) b->setCharSet(&st, k, s.charSet);
                        b->setScale(&st, k, 0);
                        b->setSubType(&st, k, 0);
                    }
                    made.meta = fbc::Metadata(b->getMetadata(&st));
                    b->release();
                } catch (...) {
                    b->release();
                    throw;
                }
            });
            made.columns = Columns(*client, made.meta.get());
            made.buffer = QByteArray(static_cast<qsizetype>(fbc::Call(
                                         *client, [&] { return made.meta.get()->getMessageLength(&st); })),
                                     '\0');
        }
        input = &made;
    }

    auto* base = reinterpret_cast<unsigned char*>(input->buffer.data());
    for (unsigned k = 0; k < count; ++k) {
        const TvkPrepared::Column& c = input->columns[k];
        const QVariant& v = values[static_cast<size_t>(sql.markers[static_cast<int>(k)])].value();
        auto* null = reinterpret_cast<short*>(base + c.nullOffset);
        unsigned char* data = base + c.offset;
        *null = v.isNull() ? -1 : 0;
        if (v.isNull()) continue;
        switch (valueSlots[k].type) {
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
    return *input;
}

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
        std::shared_ptr<TvkPrepared> stmt = prepare(sql.positional, tx->get());
        TvkPrepared::Input& input = bind(*stmt, sql, values);
        IStatement* s = stmt->statement->get();
        IMessageMetadata* out = stmt->output.get();
        auto* rowData = reinterpret_cast<unsigned char*>(stmt->row.data());
        auto takeRow = [&] {
            QList<QVariant> row;
            row.reserve(static_cast<qsizetype>(stmt->outputColumns.size()));
            for (const TvkPrepared::Column& c : stmt->outputColumns)
                row << ReadColumn(*this, tx->get(), c, rowData);
            result.rows << row;
        };
        fbc::Status st(*client);
        const unsigned type = stmt->statement->type();
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            result.hasRows = true;
            result.fieldNames = stmt->fieldNames;
            fbc::Cursor cursor(*client, fbc::Call(*client, [&] {
                return s->openCursor(&st, tx->get(), input.meta.get(), input.buffer.data(), out, 0);
            }));
            while (cursor.fetch(rowData)) takeRow();
            cursor.close();
            result.rowsAffected = result.rows.size();
        } else {
            fbc::Call(*client, [&] {
                s->execute(&st, tx->get(), input.meta.get(), input.buffer.data(), out,
                           out ? rowData : nullptr);
            });
            if (out) {
                result.hasRows = true;
                result.fieldNames = stmt->fieldNames;
                takeRow();
            }
            // Asked of the server only when someone wants it (a round trip per execution otherwise).
            result.executed = stmt;
            result.execution = ++stmt->executions;
        }
        if (own) own->commit();
        releaseRead();
        return result;
    } catch (...) {
        releaseRead();
        throw;  // an own transaction is rolled back by its owner; the failed statement changed nothing
    }
}

qint64 TvkPrepared::affectedRecords(quint64 execution) const {
    if (execution != executions)
        throw AppError(
            QStringLiteral("Rows affected are no longer known: the statement has run again since"));
    fbc::Status st(statement->client());
    return static_cast<qint64>(
        fbc::Call(statement->client(), [&] { return statement->get()->getAffectedRecords(&st); }));
}
