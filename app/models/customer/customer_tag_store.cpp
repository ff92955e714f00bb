/*
 * Keeps one tag list in memory, which load() replaces whole and remember() extends in between.
 * Both emit changed(), load() after each successful fetch and remember() only when it added
 * something. A name learned locally therefore lasts until the next successful load, which decides
 * its count and place anew.
 */
#include "models/customer/customer_tag_store.h"

#include "core/clock.h"
#include "models/customer/customer_api.h"

#include <QPointer>
#include <algorithm>

namespace tovalia {

CustomerTagStore::CustomerTagStore(const Clock *clock, QObject *parent) : QObject(parent), m_clock(clock) {}

QDateTime CustomerTagStore::now() const { return (m_clock ? m_clock : SystemClock::instance())->now(); }

QStringList CustomerTagStore::names() const
{
    QStringList out;
    for (const CustomerTag &t : m_tags)
        out.append(t.tag);
    return out;
}

QCoro::Task<void> CustomerTagStore::load(CustomerApi api)
{
    QPointer self(this);
    if (m_loading)
        co_return;
    if (m_loadedAt && m_loadedAt->msecsTo(now()) < kFreshMs)
        co_return;
    m_loading = true;
    std::optional<QList<CustomerTag>> loaded;
    try {
        auto task = api.tags();
        loaded = co_await task;
    } catch (...) {
    }
    // The store may be destroyed while the request is awaited, so the guard is tested before any
    // member is touched.
    if (!self)
        co_return;
    m_loading = false;
    if (!loaded)
        co_return;
    std::stable_sort(loaded->begin(), loaded->end(), [](const CustomerTag &a, const CustomerTag &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.tag < b.tag;
    });
    m_tags = *loaded;
    m_loadedAt = now();
    Q_EMIT changed();
}

void CustomerTagStore::remember(const QStringList &names)
{
    QStringList known = this->names();
    bool added = false;
    for (const QString &name : names) {
        if (known.contains(name))
            continue;
        // Extending the local copy too keeps a name repeated within the argument from being added
        // twice.
        known.append(name);
        m_tags.append({name, 1});
        added = true;
    }
    if (added)
        Q_EMIT changed();
}

} // namespace tovalia

#include "moc_customer_tag_store.cpp"
