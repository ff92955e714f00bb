// The conversation list of the inbox as data: its filters and the query of a full load, the
// membership test of a changed conversation, the order, the short relative time of the rows, and
// the list model that merges a delta of changed conversations with row-level inserts, removals and
// changes and one change of the order for rows that move (never a reset); rows are found by their
// place in the order, so a merge costs with its changes, not with the length of the list.
#pragma once

#include "core/form_encoding.h"
#include "models/inbox/inbox_models.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tovalia {

enum class InboxFilter { all, pending, unread, open, closed };

// 全部, 待人工, 未讀, 進行中, 已結案.
QString inboxFilterLabel(InboxFilter filter);
QList<InboxFilter> inboxFilters();

// The query of a full load: the filter's status (and "unread"), then "q" and "tag" when not empty.
QueryPairs inboxFilterQuery(InboxFilter filter, const QString &query, const std::optional<QString> &tag);

// Whether a changed conversation belongs in a list under the filter, the tag and the (trimmed)
// search text. The open conversation always belongs; the caller tests that.
bool inboxMatches(const Conversation &c, InboxFilter filter, const QString &query, const std::optional<QString> &tag);

// Newest last message first, a conversation without one last; equal times by id, higher first.
bool inboxOrderBefore(const Conversation &a, const Conversation &b);
void sortConversations(QList<Conversation> &list);

// A full load's reply as the list takes it, read where it does not hold up the UI (a list of
// thousands): the conversations in list order and every tag they carry.
struct SortedConversationList {
    ConversationListReply reply;
    std::vector<qint64> keys; // each conversation's place in the order, as the model keeps it
    QSet<QString> tags;
};
// Throws as readConversationList.
SortedConversationList readSortedConversationList(const Json &reply);

// "剛剛", "N 分鐘前", "HH:mm" (same day, also in the future), "昨天", "M/d" (same year) or
// "yyyy/M/d", all in the computer's own time zone; "" for no time.
QString relativeTime(const std::optional<QDateTime> &time, const QDateTime &now);

// The second line of a row: the last message on one line, or "（尚無訊息）".
QString conversationPreview(const QString &lastMessage);

class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ConversationRole = Qt::UserRole + 1, IdRole, PictureUrlRole };

    // Decides whether a changed conversation stays in (or joins) the list; `inList` tells whether
    // the list holds its id at that point of the merge.
    using Keep = std::function<bool(const Conversation &c, bool inList)>;

    explicit ConversationListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the whole list (a full load) in one reset; `list` need not be sorted.
    void setConversations(QList<Conversation> list);
    // The same for a list read by readSortedConversationList: already in order, with its keys, so
    // that the UI thread only takes it.
    void setConversations(SortedConversationList &&read);
    // Merges changed conversations in their order: one already in the list is replaced in place
    // when `keep` holds, else removed; a new one joins when `keep` holds. A change of a lower
    // version than the row's, or than an earlier change of the same id, is skipped. The list
    // stays sorted; rows that change place do so in one change of the order (persistent indexes
    // follow them), changed rows are reported, new rows inserted.
    void merge(const QList<Conversation> &changed, const Keep &keep);

    // The picture of `address` arrived: the rows that show it are reported changed (PictureUrlRole).
    void pictureArrived(const QString &address);

    int size() const { return int(m_order.size()); }
    const Conversation &at(int row) const { return m_slots[size_t(m_order[size_t(row)])].conv; }
    // The row of a conversation, or -1.
    int rowOf(qint64 id) const;
    const Conversation *find(qint64 id) const;
    QList<Conversation> conversations() const;
    // Counts over the list as shown.
    int pendingCount() const;
    int unreadCount() const;

private:
    struct Slot {
        Conversation conv;
        bool used = false;
    };
    // What the order compares, beside the slots so that a search through the order stays in a
    // small array: the sort time in ms (the lowest value without one), then the id.
    struct SortKey {
        qint64 time = 0;
        qint64 id = 0;
    };
    static qint64 keyOf(const Conversation &c);
    bool before(int slotA, int slotB) const;
    int allocate(Conversation c, qint64 key);
    void fill(QList<Conversation> &sorted, const std::vector<qint64> &keys);
    void release(int slot);
    // The row where `slot` stands, or would stand, in the order; its row, or -1.
    int insertionRow(int slot) const;
    int rowOfSlot(int slot) const;
    void reorder(std::vector<int> &movers);

    std::deque<Slot> m_slots; // a slot never moves in memory once made
    std::vector<SortKey> m_keys; // slot → its key
    std::vector<int> m_free;
    std::vector<int> m_order;  // row → slot, always in order
    std::vector<int> m_spareOrder; // the order before the last reorder, kept for its buffer
    QHash<qint64, int> m_slotOf; // id → slot
};

} // namespace tovalia
