// The stored background pictures of rich-menu pages downloaded so far, by page id. Each may be up
// to 10 MB, and a member browses many groups: the pictures beyond the byte budget go, least
// recently used first, except those of the pages it is told to keep (the open group's). A page
// whose picture went downloads it again when it is shown.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

namespace tovalia {

class RmPictureCache {
public:
    // What the pictures of other groups may hold together.
    static constexpr qint64 kDefaultBudget = 40LL * 1024 * 1024;

    explicit RmPictureCache(qint64 budget = kDefaultBudget) : m_budget(budget) {}

    bool contains(qint64 pageId) const { return m_items.contains(pageId); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The picture, or empty bytes when none is held.
    QByteArray value(qint64 pageId) const;
    // The picture, or null when none is held.
    const QByteArray *find(qint64 pageId) const;
    // The bytes of every picture held.
    qint64 bytes() const { return m_bytes; }
    qint64 budget() const { return m_budget; }

    // Holds the picture as the one used last, then trims to the budget.
    void insert(qint64 pageId, const QByteArray &picture);
    // Marks the picture as used now.
    void touch(qint64 pageId);
    void remove(qint64 pageId);
    // The pages whose pictures always stay (the open group's); trims to the budget.
    void keep(const QSet<qint64> &pageIds);
    void setBudget(qint64 budget);

private:
    struct Item {
        QByteArray bytes;
        quint64 used = 0;
    };
    // Drops the least recently used pictures not kept until those not kept fit the budget.
    void trim();

    QHash<qint64, Item> m_items;
    QSet<qint64> m_kept;
    qint64 m_budget;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
};

} // namespace tovalia
