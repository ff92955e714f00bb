/*
 * Feeds the document list and the question list to their views and keeps change signals down to
 * the rows affected. New lists go through mergeRows with a comparison that decides whether a row
 * counts as changed, while the busy and selected marks live beside the rows as ids. Each mark
 * setter stores the new state and then reports only BusyRole or SelectedRole, and data() works the
 * mark out again from the stored ids.
 */
#include "models/ai/ai_list_models.h"

#include "core/ui_text.h"

#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"AiListModels"};

// The id is not compared because the merge pairs the rows by it; this only decides whether a
// paired row has to be reported as changed.
bool sameDoc(const KbDoc &a, const KbDoc &b)
{
    return a.title == b.title && a.source == b.source && a.fileName == b.fileName && a.mime == b.mime
        && a.chars == b.chars && a.status == b.status && a.excerpt == b.excerpt && a.createdAt == b.createdAt
        && a.updatedAt == b.updatedAt;
}

bool sameMiss(const AiMiss &a, const AiMiss &b)
{
    return a.question == b.question && a.reply == b.reply && a.reason == b.reason && a.count == b.count
        && a.status == b.status && a.answer == b.answer && a.createdAt == b.createdAt && a.lastAt == b.lastAt
        && a.updatedAt == b.updatedAt && a.lineUserId == b.lineUserId && a.conversationId == b.conversationId;
}

} // namespace

bool missIsHot(const AiMiss &miss) { return miss.count >= 3 && miss.status == QLatin1String("open"); }

// ---- AiRowsModel

int AiRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

Qt::ItemFlags AiRowsModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void AiRowsModel::changedIds(const QSet<qint64> &ids, const QList<int> &roles)
{
    if (ids.isEmpty())
        return;
    // Walking the rows rather than the ids means that an id without a row is simply passed over.
    for (int row = 0; row < m_ids.size(); ++row)
        if (ids.contains(m_ids.at(row)))
            Q_EMIT dataChanged(index(row), index(row), roles);
}

// ---- KbDocListModel

QVariant KbDocListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KbDoc &doc = m_docs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return doc.title.isEmpty() ? uiText("（未命名）") : doc.title;
    case Qt::AccessibleTextRole: {
        QString text = doc.title.isEmpty() ? uiText("（未命名）") : doc.title;
        // A file without a name has no extension either, so label() gives its general word: an
        // untitled active one reads "（未命名），檔案，AI 參考：啟用中".
        text += u"，"_s + (doc.isFile() ? (doc.fileName.isEmpty() ? KbFileType::label(doc.fileExt()) : doc.fileName)
                                        : uiText("文字"));
        text += u"，"_s + (doc.active() ? uiText("AI 參考：啟用中") : uiText("AI 參考：已停用"));
        return text;
    }
    case IdRole:
        return doc.id;
    case ActiveRole:
        return doc.active();
    case BusyRole:
        return m_busy || m_toggling.contains(doc.id);
    default:
        return {};
    }
}

void KbDocListModel::setDocs(const QList<KbDoc> &docs) { mergeRows(m_docs, docs, sameDoc); }

void KbDocListModel::setToggling(const QSet<qint64> &ids)
{
    if (ids == m_toggling)
        return;
    const QSet<qint64> before = m_toggling;
    m_toggling = ids;
    if (m_busy)
        return; // every row shows busy either way
    QSet<qint64> moved = before;
    // Union minus intersection leaves the ids found in just one set: going from {1, 2} to {2, 3}
    // reports 1 and 3, while 2 stays busy and needs no signal.
    moved.unite(ids).subtract(QSet<qint64>(before).intersect(ids));
    changedIds(moved, {BusyRole});
}

void KbDocListModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // An empty list would give a last row of -1, so nothing is reported. When busy ends, rows
    // still in m_toggling go on reading as busy.
    if (!m_docs.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_docs.size()) - 1), {BusyRole});
}

// ---- AiMissListModel

QVariant AiMissListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AiMiss &miss = m_misses.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return miss.question;
    case Qt::AccessibleTextRole:
        return miss.question + u"，"_s + AiMiss::reasonLabel(miss.reason) + u"，"_s + uiText("被問 ")
            + QString::number(miss.count) + uiText(" 次");
    case IdRole:
        return miss.id;
    case BusyRole:
        return m_busy.contains(miss.id);
    case SelectedRole:
        // An unset m_selected equals no id, so no row reads as selected then.
        return m_selected == miss.id;
    case ActiveRole:
        return miss.status == QLatin1String("open");
    default:
        return {};
    }
}

void AiMissListModel::setMisses(const QList<AiMiss> &misses) { mergeRows(m_misses, misses, sameMiss); }

void AiMissListModel::setSelectedId(std::optional<qint64> id)
{
    if (id == m_selected)
        return;
    // Both the row losing the selection and the one gaining it must repaint; an unset side adds
    // nothing.
    QSet<qint64> touched;
    if (m_selected)
        touched.insert(*m_selected);
    if (id)
        touched.insert(*id);
    m_selected = id;
    changedIds(touched, {SelectedRole});
}

void AiMissListModel::setBusy(const QSet<qint64> &ids)
{
    if (ids == m_busy)
        return;
    // Worked out before m_busy is overwritten, since the old set is needed to find the ids that
    // left it as well as those that joined.
    QSet<qint64> moved = m_busy;
    moved.unite(ids).subtract(QSet<qint64>(m_busy).intersect(ids));
    m_busy = ids;
    changedIds(moved, {BusyRole});
}

} // namespace tovalia

#include "moc_ai_list_models.cpp"
