// The rows of the AI page's two long lists as item models: the knowledge documents that pass the
// filter and the search, and the unanswered questions of one status. A new list is merged into
// the rows by id with row-level removals, moves, inserts and changes (never a reset), so that a
// store change costs the rows it touches; the per-row marks the views keep (a switch in flight, a
// question in flight, the question shown beside the list) change only their rows.
#pragma once

#include "models/ai/ai_models.h"
#include "models/keyed_rows.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <optional>

namespace tovalia {

// Asked 3 times or more and still open.
bool missIsHot(const AiMiss &miss);

// What the two models share: the merge of a new list into the rows.
class AiRowsModel : public KeyedRows<QAbstractListModel> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, BusyRole, SelectedRole, ActiveRole };

    using KeyedRows::KeyedRows;
    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // Reports the rows of `ids` changed.
    void changedIds(const QSet<qint64> &ids, const QList<int> &roles);
};

class KbDocListModel : public AiRowsModel {
    Q_OBJECT
public:
    using AiRowsModel::AiRowsModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setDocs(const QList<KbDoc> &docs);
    const QList<KbDoc> &docs() const { return m_docs; }
    const KbDoc &docAt(int row) const { return m_docs.at(row); }
    // Documents whose switch waits for its reply: their switch and menu item are disabled.
    void setToggling(const QSet<qint64> &ids);
    bool isToggling(qint64 id) const { return m_toggling.contains(id); }
    // A delete or the sample runs: every switch is disabled, and no row opens.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QList<KbDoc> m_docs;
    QSet<qint64> m_toggling;
    bool m_busy = false;
};

class AiMissListModel : public AiRowsModel {
    Q_OBJECT
public:
    using AiRowsModel::AiRowsModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setMisses(const QList<AiMiss> &misses);
    const QList<AiMiss> &misses() const { return m_misses; }
    const AiMiss &missAt(int row) const { return m_misses.at(row); }
    // The question shown beside the list (none: no row is selected).
    void setSelectedId(std::optional<qint64> id);
    std::optional<qint64> selectedId() const { return m_selected; }
    // Questions whose request is in flight.
    void setBusy(const QSet<qint64> &ids);
    bool isBusy(qint64 id) const { return m_busy.contains(id); }

private:
    QList<AiMiss> m_misses;
    std::optional<qint64> m_selected;
    QSet<qint64> m_busy;
};

} // namespace tovalia
