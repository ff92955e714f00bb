// Secure storage that lives only in this process's memory: for tests and for a demo run that must
// leave nothing behind. Nothing is written to disk.
#pragma once

#include "core/platform_services.h"

#include <QMap>

namespace tovalia {

class MemoryKeyStore : public SecureKeyStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> values;
};

} // namespace tovalia
