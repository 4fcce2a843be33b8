/*
 * Gives the Firebird client's transactions, attachments, statements and result sets C++ owners,
 * and turns FbException into DatabaseError. Each operation makes its own Status, which throws when
 * the client call it was passed to fails; Call or a local catch then goes through ErrorOf for the
 * text, codes and SQLSTATE. The destructors try the regular ending call and fall back to release()
 * when it fails. An Attachment has to outlive the transactions, statements and cursors made on it.
 */
#include "FbClient.h"

#include <ibase.h>

using namespace Firebird;

bool DatabaseError::has(long code) const {
    for (long c : codes_)
        if (c == code) return true;
    return false;
}

namespace fbc {

IUtil* Util(const FbClientLibrary& client) {
    return client.master->getUtilInterface();
}

QString StatusText(const FbClientLibrary& client, const FbException& e) {
    // A text longer than the buffer is cut to fit; the bytes are read in the system's local
    // encoding.
    char buf[4096];
    Util(client)->formatStatus(buf, sizeof buf, e.getStatus());
    return QString::fromLocal8Bit(buf).trimmed();
}

DatabaseError ErrorOf(const FbClientLibrary& client, const FbException& e) {
    std::vector<long> codes;
    const intptr_t* v = e.getStatus()->getErrors();
    // The vector is a list of (kind, value) pairs; strings and numbers belong to the error before them.
    for (const intptr_t* p = v; p && *p != isc_arg_end;) {
        // A counted string takes three slots (kind, length, pointer); a step of two would land on
        // its pointer and read that as a kind.
        if (*p == isc_arg_cstring) {
            p += 3;
            continue;
        }
        // The slots gds, A, cstring, 3, p, gds, B, end give the codes A and B.
        if (*p == isc_arg_gds) codes.push_back(static_cast<long>(p[1]));
        p += 2;
    }
    char state[FB_SQLSTATE_SIZE] = {};
    client.sqlState(state, v);
    return DatabaseError(StatusText(client, e), std::move(codes), QByteArray(state));
}

Status::Status(const FbClientLibrary& client) : wrapper_(client.master->getStatus()) {}
Status::~Status() {
    wrapper_.dispose();
}

// --- Transaction --------------------------------------------------------------------------------------

Transaction::~Transaction() {
    // Null after a commit or rollback that succeeded, so just work left open is rolled back here.
    if (!t_) return;
    Status st(client_);
    try {
        t_->rollback(&st);
    } catch (const FbException&) {
        t_->release();
    }
}

void Transaction::commit() {
    Status st(client_);
    Call(client_, [&] { t_->commit(&st); });
    // Reached on success alone, when the client has already released the handle. If the commit
    // throws, t_ stays set and the destructor rolls back.
    t_ = nullptr;
}

void Transaction::rollback() {
    Status st(client_);
    Call(client_, [&] { t_->rollback(&st); });
    t_ = nullptr;
}

void Transaction::execute(IAttachment* att, const QByteArray& sql) {
    Status st(client_);
    // Length 0 means the text ends at its zero byte, and 3 is the SQL dialect. No parameters go in
    // and no row comes out, which suits statements such as SAVEPOINT.
    Call(client_, [&] { att->execute(&st, t_, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr); });
}

// --- Attachment ---------------------------------------------------------------------------------------

Attachment::Attachment(const FbClientLibrary& client, const QByteArray& connectionString,
                       const unsigned char* dpb, unsigned dpbLength)
    : client_(client) {
    Status st(client_);
    IProvider* provider = client_.master->getDispatcher();
    try {
        a_ = provider->attachDatabase(&st, connectionString.constData(), dpbLength, dpb);
        provider->release();
    } catch (const FbException& e) {
        // getDispatcher hands over a reference, so it is given back on the failing path too.
        provider->release();
        throw ErrorOf(client_, e);
    }
}

Attachment::~Attachment() {
    if (!a_) return;
    Status st(client_);
    try {
        a_->detach(&st);
    } catch (const FbException&) {
        a_->release();
    }
}

void Attachment::detach() {
    if (!a_) return;
    Status st(client_);
    try {
        a_->detach(&st);
        a_ = nullptr;
    } catch (const FbException& e) {
        // Unlike the destructor this reports the failure, but the handle is dropped first, so the
        // destructor finds nothing left to detach.
        a_->release();
        a_ = nullptr;
        throw ErrorOf(client_, e);
    }
}

std::unique_ptr<Transaction> Attachment::start(TxKind kind, TxIsolation isolation) {
    Status st(client_);
    return Call(client_, [&] {
        // The builder has no owning object here, hence the dispose() both after the start and in
        // the catch-all.
        IXpbBuilder* tpb = Util(client_)->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        try {
            tpb->insertTag(&st, kind == TxKind::Read ? isc_tpb_read : isc_tpb_write);
            switch (isolation) {
                case TxIsolation::ReadCommitted:
                    tpb->insertTag(&st, isc_tpb_read_committed);
                    tpb->insertTag(&st, isc_tpb_rec_version);
                    break;
                case TxIsolation::ReadCommittedNoRecordVersion:
                    tpb->insertTag(&st, isc_tpb_read_committed);
                    tpb->insertTag(&st, isc_tpb_no_rec_version);
                    break;
                case TxIsolation::Snapshot:
                    tpb->insertTag(&st, isc_tpb_concurrency);
                    break;
                case TxIsolation::Serializable:
                    tpb->insertTag(&st, isc_tpb_consistency);
                    break;
            }
            // A lock conflict fails at once instead of waiting for the other program.
            tpb->insertTag(&st, isc_tpb_nowait);
            ITransaction* t = a_->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
            tpb->dispose();
            return std::make_unique<Transaction>(client_, t);
        } catch (...) {
            tpb->dispose();
            throw;
        }
    });
}

// --- Statement ----------------------------------------------------------------------------------------

Statement::Statement(const FbClientLibrary& client, IAttachment* att, ITransaction* tra,
                     const QByteArray& sql)
    : client_(client) {
    Status st(client_);
    try {
        s_ = att->prepare(&st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        type_ = s_->getType(&st);
        in_ = s_->getInputMetadata(&st);
        out_ = s_->getOutputMetadata(&st);
    } catch (const FbException& e) {
        DatabaseError error = ErrorOf(client_, e);
        // No destructor runs for a constructor that throws: if getInputMetadata fails, the
        // statement already prepared has to be freed here.
        release();
        throw error;
    }
}

Statement::~Statement() {
    release();
}

void Statement::release() {
    if (in_) in_->release();
    if (out_) out_->release();
    // Cleared, as s_ is below, so that a second call does nothing.
    in_ = out_ = nullptr;
    if (!s_) return;
    Status st(client_);
    try {
        s_->free(&st);
    } catch (const FbException&) {
        s_->release();
    }
    s_ = nullptr;
}

// --- Cursor -------------------------------------------------------------------------------------------

Cursor::~Cursor() {
    if (!rs_) return;
    Status st(client_);
    try {
        rs_->close(&st);
    } catch (const FbException&) {
        rs_->release();
    }
}

bool Cursor::fetch(unsigned char* row) {
    Status st(client_);
    // False means there are no more rows; a failure throws. The row buffer must hold a whole
    // message of the result's output format.
    return Call(client_, [&] { return rs_->fetchNext(&st, row) == IStatus::RESULT_OK; });
}

void Cursor::close() {
    if (!rs_) return;
    Status st(client_);
    Call(client_, [&] { rs_->close(&st); });
    // Left set when close fails, so the destructor tries again.
    rs_ = nullptr;
}

}  // namespace fbc
