#pragma once
// Thin owners of the Firebird OO API objects the access layer uses. Every failure becomes DatabaseError with
// the server's text and codes. A transaction that is neither committed nor rolled back is rolled back when
// its owner goes away; statements are freed and attachments detached the same way. Each of them is given
// the loaded client library (FbClientLoader.h) it works through.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "AppError.h"
#include "FbClientLoader.h"

// A failure the database reported. The message is the server's text as the client formats it (what the
// user reads); the error codes of the status vector and the SQLSTATE are kept beside it, so that callers
// decide by them, never by the wording.
class DatabaseError : public AppError {
  public:
    DatabaseError(QString message, std::vector<long> codes, QByteArray sqlState)
        : AppError(std::move(message)), codes_(std::move(codes)), sqlState_(std::move(sqlState)) {}
    // The first error code (isc_...), 0 when the status carried none.
    long code() const { return codes_.empty() ? 0 : codes_.front(); }
    // Whether the status vector carries this error code anywhere.
    bool has(long code) const;
    const std::vector<long>& codes() const { return codes_; }
    const QByteArray& sqlState() const { return sqlState_; }

  private:
    std::vector<long> codes_;
    QByteArray sqlState_;
};

namespace fbc {

Firebird::IUtil* Util(const FbClientLibrary& client);
// The formatted status of a failed call, lines joined by newlines.
QString StatusText(const FbClientLibrary& client, const Firebird::FbException& e);
// The failure as the layer raises it: text, error codes and SQLSTATE.
DatabaseError ErrorOf(const FbClientLibrary& client, const Firebird::FbException& e);

// Status wrapper for one call site; disposes its status object.
class Status {
  public:
    explicit Status(const FbClientLibrary& client);
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

  private:
    Firebird::ThrowStatusWrapper wrapper_;
};

// Runs f, turning a Firebird failure into DatabaseError carrying the server's text and codes.
template <typename F>
auto Call(const FbClientLibrary& client, F&& f) -> decltype(f());

enum class TxKind { Write, Read };
// ReadCommittedNoRecordVersion: a read of a row whose latest version another transaction has not committed
// yet fails (at once: the transactions do not wait) instead of reading the committed version before it.
enum class TxIsolation { ReadCommitted, Snapshot, Serializable, ReadCommittedNoRecordVersion };

class Transaction {
  public:
    Transaction(const FbClientLibrary& client, Firebird::ITransaction* t) : client_(client), t_(t) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Firebird::ITransaction* get() const { return t_; }
    bool active() const { return t_ != nullptr; }
    void commit();
    void rollback();
    void execute(Firebird::IAttachment* att, const QByteArray& sql);

  private:
    const FbClientLibrary& client_;
    Firebird::ITransaction* t_;
};

class Attachment {
  public:
    // Attaches with a DPB built by the caller (the buffer of an IXpbBuilder).
    Attachment(const FbClientLibrary& client, const QByteArray& connectionString, const unsigned char* dpb,
               unsigned dpbLength);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    Firebird::IAttachment* get() const { return a_; }
    std::unique_ptr<Transaction> start(TxKind kind, TxIsolation isolation);
    void detach();

  private:
    const FbClientLibrary& client_;
    Firebird::IAttachment* a_ = nullptr;
};

// A prepared statement with its metadata.
class Statement {
  public:
    Statement(const FbClientLibrary& client, Firebird::IAttachment* att, Firebird::ITransaction* tra,
              const QByteArray& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Firebird::IStatement* get() const { return s_; }
    Firebird::IMessageMetadata* input() const { return in_; }
    Firebird::IMessageMetadata* output() const { return out_; }
    unsigned type() const { return type_; }
    const FbClientLibrary& client() const { return client_; }

  private:
    void release();

    const FbClientLibrary& client_;
    Firebird::IStatement* s_ = nullptr;
    Firebird::IMessageMetadata* in_ = nullptr;
    Firebird::IMessageMetadata* out_ = nullptr;
    unsigned type_ = 0;
};

// Owner of one IMessageMetadata reference.
class Metadata {
  public:
    explicit Metadata(Firebird::IMessageMetadata* m = nullptr) : m_(m) {}
    ~Metadata() {
        if (m_) m_->release();
    }
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;
    Metadata(Metadata&& o) noexcept : m_(o.m_) { o.m_ = nullptr; }
    Metadata& operator=(Metadata&& o) noexcept {
        if (this != &o) {
            if (m_) m_->release();
            m_ = o.m_;
            o.m_ = nullptr;
        }
        return *this;
    }
    Firebird::IMessageMetadata* get() const { return m_; }

  private:
    Firebird::IMessageMetadata* m_;
};

class Cursor {
  public:
    Cursor(const FbClientLibrary& client, Firebird::IResultSet* rs) : client_(client), rs_(rs) {}
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    bool fetch(unsigned char* row);
    void close();

  private:
    const FbClientLibrary& client_;
    Firebird::IResultSet* rs_;
};

}  // namespace fbc

#include "FbClient.inl"
