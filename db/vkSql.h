#pragma once
// Statements and buffered results over a TvkConnection.
//
// API contract used by import/ (keep it stable; add, don't rename):
//   TvkQuery q; q.setDatabase(&db); q.setTransaction(&db);
//   q.setSQL("SELECT ... WHERE KOD = :kod"); q.ParamByName("kod").setAsString("MNB");
//   q.open(); for (q.First(); !q.Eof(); q.Next()) q.FieldByName("KOD").AsString(); q.Close();
//   q.execSQL(false); q.clearSQL();
// Named parameters (":name", one name may occur several times) become positional ones. A statement text
// is prepared once per connection and reused. Errors are AppError with the server's message.

#include <QString>
#include <QVariant>
#include <memory>

#include "FormatSettings.h"
#include "VkConnection.h"

class TvkParam {
  public:
    void setAsString(const QString& value);
    void setAsFloat(double value);
    void setAsDateTime(TDateTime value);
    void setAsInteger(int value);
    void clear();  // NULL
    const QVariant& value() const { return value_; }
    bool isDateTime() const { return isDateTime_; }

  private:
    QVariant value_;
    bool isDateTime_ = false;
};

// A column of the current row.
class TvkField {
  public:
    TvkField(QString name, QVariant value) : name_(std::move(name)), value_(std::move(value)) {}
    const QString& name() const { return name_; }
    bool IsNull() const { return value_.isNull(); }
    QString AsString() const;  // NULL as empty; strings lose trailing blanks and control characters
    int AsInteger() const;     // floats rounded half to even; other text trimmed and read (empty: 0)
    double AsFloat() const;
    TDateTime AsDateTime() const;

  private:
    QString name_;
    QVariant value_;
};

class TvkQuery {
  public:
    TvkQuery();
    ~TvkQuery();
    TvkQuery(const TvkQuery&) = delete;
    TvkQuery& operator=(const TvkQuery&) = delete;

    void setDatabase(TvkConnection* connection);
    void setTransaction(TvkConnection* connection);

    void setSQL(const QString& text);
    void clearSQL();
    QString sqlText() const;

    TvkParam& ParamByName(const QString& name);  // AppError when the text has no such parameter

    void open();  // a SELECT opens a result; anything else is executed
    int execSQL(bool execDirect = false);

    void First();
    void Last();
    void Next();
    bool Eof() const;
    void Close();
    bool Active() const;
    int RowsAffected() const;
    // AppError "Field '%s' not found" in the standard texts of the query's connection (English without one).
    TvkField FieldByName(const QString& name) const;

    class Impl;

  private:
    // The statement work of the connection the query runs on (its own, not part of its interface).
    static TvkConnection::Impl& ConnectionOf(TvkConnection* connection);
    std::unique_ptr<Impl> d;
};
