/*
 * Holds pictures in a hash with a running byte total and a use clock that insert and touch
 * advance. Inserting, changing the kept pages or changing the budget ends in trim, which removes
 * the pictures with the lowest clock values first. Kept pages do not count towards the budget, so
 * the total held may exceed it.
 */
#include "models/richmenu/rich_menu_pictures.h"

#include <vector>
#include <algorithm>

namespace tovalia {

QByteArray RmPictureCache::value(qint64 pageId) const
{
    const auto it = m_items.constFind(pageId);
    return it == m_items.cend() ? QByteArray() : it->bytes;
}

const QByteArray *RmPictureCache::find(qint64 pageId) const
{
    const auto it = m_items.constFind(pageId);
    return it == m_items.cend() ? nullptr : &it->bytes;
}

void RmPictureCache::insert(qint64 pageId, const QByteArray &picture)
{
    // Takes a replaced picture's bytes off the total, which would otherwise count both.
    remove(pageId);
    m_items.insert(pageId, Item{picture, ++m_clock});
    m_bytes += picture.size();
    trim();
}

void RmPictureCache::touch(qint64 pageId)
{
    if (const auto it = m_items.find(pageId); it != m_items.end())
        it->used = ++m_clock;
}

void RmPictureCache::remove(qint64 pageId)
{
    if (const auto it = m_items.find(pageId); it != m_items.end()) {
        m_bytes -= it->bytes.size();
        m_items.erase(it);
    }
}

void RmPictureCache::keep(const QSet<qint64> &pageIds)
{
    m_kept = pageIds;
    trim();
}

void RmPictureCache::setBudget(qint64 budget)
{
    m_budget = budget;
    trim();
}

void RmPictureCache::trim()
{
    qint64 loose = 0;
    std::vector<std::pair<quint64, qint64>> byUse; // (last use, page id) of the pictures not kept
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (!m_kept.contains(it.key())) {
            loose += it->bytes.size();
            byUse.emplace_back(it->used, it.key());
        }
    if (loose <= m_budget)
        return;
    // Pairs sort by last use first, so the oldest come first.
    std::sort(byUse.begin(), byUse.end());
    for (const auto &[used, pageId] : byUse) {
        if (loose <= m_budget)
            break;
        // Subtracted before remove(), while the size can still be read.
        loose -= m_items.value(pageId).bytes.size();
        remove(pageId);
    }
}

} // namespace tovalia
