// The rows of an item model brought to a newly loaded list by the records' ids: rows whose id
// leaves are removed, rows that stay keep their place or move to their new one, new ones are
// inserted, and the rows that show differently are reported changed, each step in runs of
// neighbours, never a reset (but for a list that holds an id twice). A view over such a model
// keeps its current row, its selection and its scroll position through a load, and repaints only
// what changed.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <algorithm>
#include <type_traits>

namespace tovalia {

// `Base` is QAbstractListModel or QAbstractTableModel; the records are anything with an `id`.
template <typename Base>
class KeyedRows : public Base {
public:
    using Base::Base;

    // The row of an id, or -1.
    int rowOf(qint64 id) const { return int(m_ids.indexOf(id)); }
    const QList<qint64> &ids() const { return m_ids; }

protected:
    // What a list whose remaining rows stand in another order does: the rows move, or the list
    // is taken whole in one reset.
    enum class Reorder { move, reset };

    // Brings `rows` (whose ids this keeps beside them) to `next`; `same` tells whether a row
    // shows alike before and after.
    template <typename T, typename Same>
    void mergeRows(QList<T> &rows, const QList<T> &next, Same same, Reorder reorder = Reorder::move);

    // Reports rows `first` to `last` changed in every column.
    void changedRows(int first, int last, const QList<int> &roles = {})
    {
        int lastColumn = 0;
        if constexpr (std::is_base_of_v<QAbstractTableModel, Base>)
            lastColumn = std::max(0, this->columnCount({}) - 1);
        Q_EMIT this->dataChanged(this->index(first, 0), this->index(last, lastColumn), roles);
    }

    QList<qint64> m_ids;
};

template <typename Base>
template <typename T, typename Same>
void KeyedRows<Base>::mergeRows(QList<T> &rows, const QList<T> &next, Same same, Reorder reorder)
{
    const auto takeWhole = [&] {
        this->beginResetModel();
        rows = next;
        m_ids.clear();
        m_ids.reserve(next.size());
        for (const T &item : rows)
            m_ids << item.id;
        this->endResetModel();
    };
    QSet<qint64> nextIds;
    nextIds.reserve(next.size());
    for (const T &item : next)
        nextIds.insert(item.id);
    if (nextIds.size() != next.size())
        return takeWhole();
    // Rows that leave, in runs from the bottom.
    for (int end = int(m_ids.size()) - 1; end >= 0;) {
        if (nextIds.contains(m_ids.at(end))) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !nextIds.contains(m_ids.at(start - 1)))
            --start;
        this->beginRemoveRows({}, start, end);
        rows.remove(start, end - start + 1);
        m_ids.remove(start, end - start + 1);
        this->endRemoveRows();
        end = start - 1;
    }
    const QSet<qint64> kept(m_ids.cbegin(), m_ids.cend());
    if (reorder == Reorder::reset) {
        // The rows that stay must stand in the same order in `next`.
        qsizetype at = 0;
        for (const T &item : next)
            if (at < m_ids.size() && item.id == m_ids.at(at))
                ++at;
        if (at != m_ids.size())
            return takeWhole();
    }
    QList<int> changed;
    for (int i = 0; i < next.size(); ++i) {
        const qint64 id = next.at(i).id;
        if (i < m_ids.size() && m_ids.at(i) == id) {
            if (!same(rows.at(i), next.at(i))) {
                rows[i] = next.at(i);
                changed << i;
            }
            continue;
        }
        if (!kept.contains(id)) {
            // A run of new rows goes in at once.
            int last = i;
            while (last + 1 < next.size() && !kept.contains(next.at(last + 1).id))
                ++last;
            this->beginInsertRows({}, i, last);
            rows.insert(i, last - i + 1, T());
            m_ids.insert(i, last - i + 1, 0);
            for (int k = i; k <= last; ++k) {
                rows[k] = next.at(k);
                m_ids[k] = next.at(k).id;
            }
            this->endInsertRows();
            i = last;
            continue;
        }
        // A kept row further down comes up to its new place.
        const int from = int(m_ids.indexOf(id, i + 1));
        this->beginMoveRows({}, from, from, {}, i);
        rows.move(from, i);
        m_ids.move(from, i);
        this->endMoveRows();
        if (!same(rows.at(i), next.at(i))) {
            rows[i] = next.at(i);
            changed << i;
        }
    }
    // Changed rows, in runs.
    for (int k = 0; k < changed.size();) {
        int end = k;
        while (end + 1 < changed.size() && changed.at(end + 1) == changed.at(end) + 1)
            ++end;
        changedRows(changed.at(k), changed.at(end));
        k = end + 1;
    }
}

} // namespace tovalia
