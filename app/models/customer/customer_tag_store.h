// The shop's customer tags with their use counts, shared by every tag menu and picker of the
// console. It asks the cloud service at most once a minute and learns new names locally.
#pragma once

#include "models/customer/customer_models.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class Clock;
class CustomerApi;

class CustomerTagStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFreshMs = 60000;

    // `clock` outlives the store; none reads the system clock.
    explicit CustomerTagStore(const Clock *clock = nullptr, QObject *parent = nullptr);

    const QList<CustomerTag> &tags() const { return m_tags; }
    const std::optional<QDateTime> &loadedAt() const { return m_loadedAt; }
    bool loading() const { return m_loading; }
    QStringList names() const;

    // Refreshes the tags (most used first, then by name) unless a load runs or the last good one is
    // less than a minute old. Never fails: a failure keeps the list and tells nobody.
    QCoro::Task<void> load(CustomerApi api);
    // Adds the names not known yet, each with a count of 1, after the known ones.
    void remember(const QStringList &names);

Q_SIGNALS:
    void changed();

private:
    QDateTime now() const;

    const Clock *m_clock;
    QList<CustomerTag> m_tags;
    std::optional<QDateTime> m_loadedAt;
    bool m_loading = false;
};

} // namespace tovalia
