// The demo's update server: a signed appcast on loopback whose Linux update is the version the
// update-required account asks for, so that "立即更新" downloads, verifies and saves it.
#pragma once

#include "fake_update_server.h"

namespace tovalia::demo {

class DemoUpdates {
public:
    DemoUpdates();
    // Listens on 127.0.0.1 and serves the feed and its file; false when it cannot listen.
    bool start();

    QUrl feedUrl() const;
    // Base64 of the key pair's public half, made fresh at every start.
    QString publicKey() const { return m_key.publicKeyBase64(); }
    test::FakeUpdateServer &server() { return m_server; }

private:
    test::FakeUpdateServer m_server;
    test::Ed25519TestKey m_key;
};

} // namespace tovalia::demo
