#pragma once
// A web proxy on 127.0.0.1 for tests: CONNECT tunnels (https targets) and plain-http forwarding, with an
// optional Basic login that it asks for with "407 Proxy Authentication Required". It records every request
// it was sent itself (the tunnels' contents pass through unread).

#include <QByteArray>
#include <QList>
#include <memory>

#include "BankFixture.h"

namespace bankfixture {

class ProxyFixtureServer {
  public:
    // With a user, every request without "Proxy-Authorization: Basic <user:password>" is refused with 407.
    explicit ProxyFixtureServer(const QByteArray& user = {}, const QByteArray& password = {});
    ~ProxyFixtureServer();
    ProxyFixtureServer(const ProxyFixtureServer&) = delete;
    ProxyFixtureServer& operator=(const ProxyFixtureServer&) = delete;

    quint16 port() const;
    // Requests as the proxy received them: "CONNECT host:port" and absolute-form requests, 407-refused
    // ones included.
    QList<RecordedRequest> requests() const;
    // Requests the proxy let through (tunnels opened, requests forwarded).
    int forwardedCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace bankfixture
