#include "models/inbox/inbox_list_model.h"

#include "core/ui_text.h"

#include <algorithm>
#include <limits>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"InboxList"};

} // namespace

QString inboxFilterLabel(InboxFilter filter)
{
    switch (filter) {
    case InboxFilter::all:
        return uiText("全部");
    case InboxFilter::pending:
        return uiText("待人工");
    case InboxFilter::unread:
        return uiText("未讀");
    case InboxFilter::open:
        return uiText("進行中");
    case InboxFilter::closed:
        return uiText("已結案");
    }
    return {};
}

QList<InboxFilter> inboxFilters()
{
    return {InboxFilter::all, InboxFilter::pending, InboxFilter::unread, InboxFilter::open, InboxFilter::closed};
}

QueryPairs inboxFilterQuery(InboxFilter filter, const QString &query, const std::optional<QString> &tag)
{
    QueryPairs q;
    switch (filter) {
    case InboxFilter::all:
        q.append({u"status"_s, u"all"_s});
        break;
    case InboxFilter::pending:
        q.append({u"status"_s, u"pending"_s});
        break;
    case InboxFilter::unread:
        q.append({u"status"_s, u"all"_s});
        q.append({u"unread"_s, u"1"_s});
        break;
    case InboxFilter::open:
        q.append({u"status"_s, u"open"_s});
        break;
    case InboxFilter::closed:
        q.append({u"status"_s, u"closed"_s});
        break;
    }
    if (!query.isEmpty())
        q.append({u"q"_s, query});
    if (tag && !tag->isEmpty())
        q.append({u"tag"_s, *tag});
    return q;
}

bool inboxMatches(const Conversation &c, InboxFilter filter, const QString &query, const std::optional<QString> &tag)
{
    switch (filter) {
    case InboxFilter::all:
        break;
    case InboxFilter::pending:
        if (c.status != u"pending")
            return false;
        break;
    case InboxFilter::unread:
        if (c.unread < 1)
            return false;
        break;
    case InboxFilter::open:
        if (c.status != u"open")
            return false;
        break;
    case InboxFilter::closed:
        if (c.status != u"closed")
            return false;
        break;
    }
    if (tag && !c.tags.contains(*tag))
        return false;
    if (!query.isEmpty()) {
        // Lower-case forms on both sides, as a plain substring test.
        const QString q = query.toLower();
        if (!c.name().toLower().contains(q) && !c.lastMessage.toLower().contains(q))
            return false;
    }
    return true;
}

namespace {

qint64 sortKey(const Conversation &c)
{
    return c.lastMessageAt ? c.lastMessageAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

bool inboxOrderBefore(const Conversation &a, const Conversation &b)
{
    const qint64 ka = sortKey(a);
    const qint64 kb = sortKey(b);
    return ka != kb ? ka > kb : a.id > b.id;
}

namespace {

// Puts `list` in order and gives each one's key in the new order. The keys are taken once per
// element: a local date-time's epoch milliseconds are not free.
std::vector<qint64> sortWithKeys(QList<Conversation> &list)
{
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keys.emplace_back(sortKey(list.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(), [&list](const auto &x, const auto &y) {
        return x.first != y.first ? x.first > y.first : list.at(x.second).id > list.at(y.second).id;
    });
    QList<Conversation> out;
    out.reserve(list.size());
    std::vector<qint64> sortedKeys;
    sortedKeys.reserve(keys.size());
    for (const auto &k : keys) {
        out.append(std::move(list[k.second]));
        sortedKeys.push_back(k.first);
    }
    list = std::move(out);
    return sortedKeys;
}

} // namespace

void sortConversations(QList<Conversation> &list) { sortWithKeys(list); }

SortedConversationList readSortedConversationList(const Json &reply)
{
    SortedConversationList out{readConversationList(reply), {}, {}};
    out.keys = sortWithKeys(out.reply.items);
    for (const Conversation &c : std::as_const(out.reply.items))
        for (const QString &tag : c.tags)
            out.tags.insert(tag);
    return out;
}

QString relativeTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime t = time->toLocalTime();
    const QDateTime n = now.toLocalTime();
    const qint64 secs = t.secsTo(n);
    if (secs >= 0 && secs <= 59)
        return uiText("剛剛");
    if (secs >= 0 && secs / 60 <= 59)
        return QString::number(secs / 60) + uiText(" 分鐘前");
    if (t.date() == n.date())
        return t.toString(u"HH:mm"_s);
    if (t.date() == n.addSecs(-24 * 3600).date())
        return uiText("昨天");
    if (t.date().year() == n.date().year())
        return u"%1/%2"_s.arg(t.date().month()).arg(t.date().day());
    return u"%1/%2/%3"_s.arg(t.date().year()).arg(t.date().month()).arg(t.date().day());
}

QString conversationPreview(const QString &lastMessage)
{
    if (lastMessage.isEmpty())
        return uiText("（尚無訊息）");
    QString out = lastMessage;
    out.replace(u"\r\n"_s, u" "_s);
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    out.replace(QChar(0x2028), u' ');
    out.replace(QChar(0x2029), u' ');
    return out;
}

// ---- ConversationListModel ----

ConversationListModel::ConversationListModel(QObject *parent) : QAbstractListModel(parent) {}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation &c = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.name();
    case ConversationRole:
        return QVariant::fromValue(c);
    case IdRole:
        return c.id;
    case PictureUrlRole:
        return c.pictureUrl;
    default:
        return {};
    }
}

qint64 ConversationListModel::keyOf(const Conversation &c) { return sortKey(c); }

bool ConversationListModel::before(int a, int b) const
{
    const SortKey &x = m_keys[size_t(a)];
    const SortKey &y = m_keys[size_t(b)];
    return x.time != y.time ? x.time > y.time : x.id > y.id;
}

int ConversationListModel::allocate(Conversation c, qint64 key)
{
    int slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = int(m_slots.size());
        m_slots.emplace_back();
        m_keys.emplace_back();
    }
    m_keys[size_t(slot)] = {key, c.id};
    m_slotOf.insert(c.id, slot);
    Slot &s = m_slots[size_t(slot)];
    s.conv = std::move(c);
    s.used = true;
    return slot;
}

void ConversationListModel::release(int slot)
{
    Slot &s = m_slots[size_t(slot)];
    m_slotOf.remove(s.conv.id);
    s = Slot{};
    m_free.push_back(slot);
}

int ConversationListModel::insertionRow(int slot) const
{
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), slot,
                                     [this](int a, int b) { return before(a, b); });
    return int(it - m_order.begin());
}

int ConversationListModel::rowOfSlot(int slot) const
{
    // The rows are always in order, and no two rows are equal in it (ids differ).
    const int row = insertionRow(slot);
    return row < size() && m_order[size_t(row)] == slot ? row : -1;
}

void ConversationListModel::setConversations(QList<Conversation> list)
{
    const std::vector<qint64> keys = sortWithKeys(list);
    fill(list, keys);
}

void ConversationListModel::setConversations(SortedConversationList &&read)
{
    if (read.keys.size() != size_t(read.reply.items.size()))
        read.keys = sortWithKeys(read.reply.items);
    fill(read.reply.items, read.keys);
}

void ConversationListModel::fill(QList<Conversation> &sorted, const std::vector<qint64> &keys)
{
    beginResetModel();
    m_slots.clear();
    m_keys.clear();
    m_free.clear();
    m_order.clear();
    m_slotOf.clear();
    // Room for the conversations that arrive after a full load, so that the first of them grows
    // neither the arrays nor the id table (growing the table rehashes every id, the arrays copy
    // every key into fresh memory).
    const size_t room = keys.size() + keys.size() / 4 + 64;
    m_keys.reserve(room);
    m_slotOf.reserve(qsizetype(room));
    m_order.reserve(room);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (m_slotOf.contains(sorted.at(i).id))
            continue; // one row per id
        m_order.push_back(allocate(std::move(sorted[i]), keys[size_t(i)]));
    }
    endResetModel();
}

void ConversationListModel::merge(const QList<Conversation> &changed, const Keep &keep)
{
    if (changed.isEmpty())
        return;
    // What becomes of each id, in the order the changes came; a later change of an id wins unless
    // its version is lower than one already known (the row's, or an earlier change's): that copy
    // was read before a newer one and changes nothing, not even the row's membership.
    QHash<qint64, std::optional<Conversation>> outcome;
    QHash<qint64, qint64> newest; // id → the highest version seen
    QList<qint64> touched;
    for (const Conversation &c : changed) {
        auto known = newest.find(c.id);
        if (known == newest.end()) {
            const auto slot = m_slotOf.constFind(c.id);
            known = newest.insert(c.id, slot != m_slotOf.constEnd() ? m_slots[size_t(*slot)].conv.version : c.version);
        }
        if (c.version < *known)
            continue;
        *known = c.version;
        const auto it = outcome.constFind(c.id);
        const bool inList = it != outcome.constEnd() ? it->has_value() : m_slotOf.contains(c.id);
        if (it == outcome.constEnd())
            touched.append(c.id);
        if (keep(c, inList))
            outcome.insert(c.id, c);
        else
            outcome.insert(c.id, std::nullopt);
    }

    // Every step below costs with the changes, not with the rows: rows are found by their place in
    // the order, and the list is walked once only when rows change places.

    // Removals, from the bottom up, a run of neighbouring rows at a time. The keys are still the
    // ones the rows are ordered by.
    std::vector<int> removeRows;
    for (qint64 id : std::as_const(touched)) {
        if (outcome.value(id))
            continue;
        if (const auto slot = m_slotOf.constFind(id); slot != m_slotOf.constEnd())
            removeRows.push_back(rowOfSlot(*slot));
    }
    std::sort(removeRows.begin(), removeRows.end(), std::greater<>());
    for (std::size_t i = 0; i < removeRows.size();) {
        std::size_t j = i + 1;
        while (j < removeRows.size() && removeRows[j] == removeRows[j - 1] - 1)
            ++j;
        const int first = removeRows[j - 1];
        const int last = removeRows[i];
        beginRemoveRows({}, first, last);
        for (int row = first; row <= last; ++row)
            release(m_order[size_t(row)]);
        m_order.erase(m_order.begin() + first, m_order.begin() + last + 1);
        endRemoveRows();
        i = j;
    }

    // Replacements in place, and the new ones in slots outside the list.
    std::vector<int> movers; // rows whose sort key changed
    std::vector<int> arrivals;
    QList<int> changedSlots;
    for (qint64 id : std::as_const(touched)) {
        const std::optional<Conversation> &c = outcome[id];
        if (!c)
            continue;
        const auto it = m_slotOf.constFind(id);
        if (it == m_slotOf.constEnd()) {
            arrivals.push_back(allocate(*c, keyOf(*c)));
            continue;
        }
        Slot &s = m_slots[size_t(*it)];
        s.conv = *c;
        changedSlots.append(*it);
        if (keyOf(*c) != m_keys[size_t(*it)].time)
            movers.push_back(*it);
    }

    if (!movers.empty())
        reorder(movers);

    // The new rows, a run at a time where they land next to each other.
    if (!arrivals.empty()) {
        std::sort(arrivals.begin(), arrivals.end(), [this](int a, int b) { return before(a, b); });
        std::vector<int> places; // the row of each in the list without them
        places.reserve(arrivals.size());
        for (int slot : arrivals)
            places.push_back(insertionRow(slot));
        for (std::size_t i = 0; i < arrivals.size();) {
            std::size_t j = i + 1;
            while (j < arrivals.size() && places[j] == places[i])
                ++j;
            const int row = places[i] + int(i);
            beginInsertRows({}, row, row + int(j - i) - 1);
            m_order.insert(m_order.begin() + row, arrivals.begin() + qsizetype(i), arrivals.begin() + qsizetype(j));
            endInsertRows();
            i = j;
        }
    }

    // Changed rows, a run of neighbouring rows a report.
    std::vector<int> changedRows;
    changedRows.reserve(size_t(changedSlots.size()));
    for (int slot : std::as_const(changedSlots))
        if (const int row = rowOfSlot(slot); row >= 0)
            changedRows.push_back(row);
    std::sort(changedRows.begin(), changedRows.end());
    for (std::size_t i = 0; i < changedRows.size();) {
        std::size_t j = i + 1;
        while (j < changedRows.size() && changedRows[j] == changedRows[j - 1] + 1)
            ++j;
        Q_EMIT dataChanged(index(changedRows[i]), index(changedRows[j - 1]));
        i = j;
    }
}

void ConversationListModel::reorder(std::vector<int> &movers)
{
    // Rows whose time changed take their new places as one change of the order, the way a sorted
    // view re-sorts: persistent indexes (the selection, the current row) follow their rows, and
    // the view lays itself out once instead of once per moved row.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> fromSlots;
    fromSlots.reserve(size_t(from.size()));
    for (const QModelIndex &i : from)
        fromSlots.push_back(m_order[size_t(i.row())]);

    std::vector<char> moving(m_slots.size(), 0);
    for (int slot : movers) {
        moving[size_t(slot)] = 1;
        m_keys[size_t(slot)].time = keyOf(m_slots[size_t(slot)].conv);
    }
    // The rows that keep their key stay in order among themselves; the movers are sorted and
    // merged in.
    std::sort(movers.begin(), movers.end(), [this](int a, int b) { return before(a, b); });
    // The new order is written into the buffer of an earlier one: fresh memory for every reorder
    // would cost more in page faults than the walk itself.
    std::vector<int> &order = m_spareOrder;
    order.clear();
    order.reserve(m_order.capacity());
    auto m = movers.begin();
    for (int slot : m_order) {
        if (moving[size_t(slot)])
            continue;
        while (m != movers.end() && before(*m, slot))
            order.push_back(*m++);
        order.push_back(slot);
    }
    order.insert(order.end(), m, movers.end());
    m_order.swap(order);

    QModelIndexList to;
    to.reserve(from.size());
    for (int slot : fromSlots)
        to.append(index(rowOfSlot(slot)));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ConversationListModel::pictureArrived(const QString &address)
{
    const QString wanted = address.trimmed();
    if (wanted.isEmpty())
        return;
    // A picture arrives once per address: one pass over the rows, each run of rows one report.
    const QList<int> roles{PictureUrlRole};
    int first = -1;
    for (int row = 0; row <= size(); ++row) {
        const bool shows = row < size() && at(row).pictureUrl.trimmed() == wanted;
        if (shows && first < 0)
            first = row;
        if (!shows && first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1), roles);
            first = -1;
        }
    }
}

int ConversationListModel::rowOf(qint64 id) const
{
    const auto it = m_slotOf.constFind(id);
    return it == m_slotOf.constEnd() ? -1 : rowOfSlot(*it);
}

const Conversation *ConversationListModel::find(qint64 id) const
{
    const auto it = m_slotOf.constFind(id);
    return it == m_slotOf.constEnd() ? nullptr : &m_slots[size_t(*it)].conv;
}

QList<Conversation> ConversationListModel::conversations() const
{
    QList<Conversation> out;
    out.reserve(size());
    for (int slot : m_order)
        out.append(m_slots[size_t(slot)].conv);
    return out;
}

int ConversationListModel::pendingCount() const
{
    int n = 0;
    for (int slot : m_order)
        n += m_slots[size_t(slot)].conv.isPending() ? 1 : 0;
    return n;
}

int ConversationListModel::unreadCount() const
{
    int n = 0;
    for (int slot : m_order)
        n += m_slots[size_t(slot)].conv.unread >= 1 ? 1 : 0;
    return n;
}

} // namespace tovalia

#include "moc_inbox_list_model.cpp"
