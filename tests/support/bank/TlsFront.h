#pragma once
// HTTPS for the stand-ins of the Windows build's tests. Wine's TLS (Schannel over GnuTLS) speaks only as a
// client, so a stand-in in a test under Wine serves plain HTTP on 127.0.0.1 and a front on the build
// machine (bankfixture --tls-front, a Linux program) takes the TLS side: it listens with the test
// certificates and passes every connection's bytes to the stand-in and back.
//
// The front's control port takes one line per connection, "<set> <port>\n" (set: a folder of the
// certificates' folder, none, expired or wrongname), opens an HTTPS port for it and answers "<https port>\n";
// the HTTPS port closes with the control connection.

#include <QString>
#include <QtGlobal>
#include <memory>

class QTcpSocket;

namespace bankfixture {

// The front itself (on the build machine). Throws std::runtime_error when it cannot listen.
class TlsFront {
  public:
    explicit TlsFront(const QString& certificatesDir);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;
    quint16 port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// An HTTPS port of the front for a plain stand-in, held while this lives (on the thread that made it).
// The front's control port comes from ARFOLYAM_TEST_TLS_FRONT. Throws std::runtime_error.
class TlsFrontLease {
  public:
    TlsFrontLease(const QString& certificateSet, quint16 plainPort);
    ~TlsFrontLease();
    TlsFrontLease(const TlsFrontLease&) = delete;
    TlsFrontLease& operator=(const TlsFrontLease&) = delete;
    quint16 port() const { return port_; }

  private:
    std::unique_ptr<QTcpSocket> control_;
    quint16 port_ = 0;
};

}  // namespace bankfixture
