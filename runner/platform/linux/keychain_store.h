// Secure storage over QtKeychain (the Secret Service on Linux). No plaintext fallback: without a
// keychain service every operation fails with a message the console can show.
#pragma once

#include "core/platform_services.h"

namespace tovalia {

class KeychainStore final : public SecureKeyStore {
public:
    explicit KeychainStore(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

} // namespace tovalia
