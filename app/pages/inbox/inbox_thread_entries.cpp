/*
 * Turns a conversation's messages into list rows and brings a list model to a new set of rows by
 * small changes. buildThreadEntries() makes a fresh list, oldest first;
 * ThreadEntriesModel::setEntries() reverses it, adds the top marker and compares it with the rows
 * it holds. ThreadEntry::key() ties the two together: an equal key means the same row, and
 * operator== then tells whether that row has changed.
 */
#include "pages/inbox/inbox_thread_entries.h"

#include <QSet>
#include <cstdlib>

namespace tovalia {

using namespace Qt::StringLiterals;

QString ThreadEntry::key() const
{
    switch (kind) {
    case Kind::day:
        return u"d-"_s + date.toString(Qt::ISODate);
    case Kind::top:
        return QStringLiteral("top");
    case Kind::message:
        break;
    }
    // A server message with id 42 gives "m-42". A message in a local state, or without a positive
    // id, uses its request key, or its id when it has none. Once the server's copy replaces a
    // local message the key is different, so the model swaps the row instead of updating it.
    if (message.localState != LocalSendState::none || message.id <= 0)
        return u"l-"_s + message.requestKey.value_or(QString::number(message.id));
    return u"m-"_s + QString::number(message.id);
}

QList<ThreadEntry> buildThreadEntries(const QList<Message> &messages, const QList<Message> &pending,
                                      const QDateTime &now)
{
    QList<ThreadEntry> out;
    const Message *previous = nullptr;
    QDateTime previousTime;
    QDate previousDate;
    auto add = [&](const Message &m) {
        const QDateTime time = m.createdAt.value_or(now);
        // The day is the one on the device: 16:30 UTC is already the next date at UTC+8.
        const QDate date = time.toLocalTime().date();
        if (!previousDate.isValid() || date != previousDate) {
            ThreadEntry day;
            day.kind = ThreadEntry::Kind::day;
            day.date = date;
            out.append(day);
            previous = nullptr;
        }
        previousDate = date;
        const bool chat = m.direction == QLatin1String("in") || m.direction == QLatin1String("out");
        bool starts = true;
        // A group goes on while the direction stays the same, less than five minutes lie between
        // and, for outgoing messages, the sender is the same. Whole minutes count: 4 min 59 s
        // gives 4 and goes on, 5 min gives 5 and starts a group. A time that runs backwards is
        // judged by its size.
        if (chat && previous && previous->direction == m.direction &&
            (m.direction != QLatin1String("out") || previous->sender == m.sender)) {
            const qint64 minutes = (time.toMSecsSinceEpoch() - previousTime.toMSecsSinceEpoch()) / 60'000;
            starts = std::llabs(minutes) >= 5;
        }
        ThreadEntry e;
        e.kind = ThreadEntry::Kind::message;
        e.message = m;
        e.startsGroup = starts;
        out.append(e);
        if (chat) {
            // This points into the caller's list, which outlives the loops below; a pointer to a
            // copy made in here would not stay valid.
            previous = &m;
            previousTime = time;
        } else {
            // A message that is neither in nor out breaks the group, so the next chat message
            // starts a new one.
            previous = nullptr;
        }
    };
    for (const Message &m : messages)
        add(m);
    for (const Message &m : pending)
        add(m);
    return out;
}

ThreadEntriesModel::ThreadEntriesModel(QObject *parent) : QAbstractListModel(parent) {}

int ThreadEntriesModel::rowOf(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key() == key)
            return i;
    return -1;
}

void ThreadEntriesModel::setEntries(const QList<ThreadEntry> &oldestFirst, bool topBusy)
{
    QList<ThreadEntry> next(oldestFirst.crbegin(), oldestFirst.crend());
    if (!next.isEmpty()) {
        ThreadEntry top;
        top.kind = ThreadEntry::Kind::top;
        top.topBusy = topBusy;
        next.append(top);
    }
    QSet<QString> nextKeys;
    for (const ThreadEntry &e : next)
        nextKeys.insert(e.key());

    // Rows that go, from the end so that the rows before stay where they are.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(m_rows[i].key()))
            continue;
        // Neighbouring rows that go are removed in one step: with rows A B C D and B and C gone, i
        // is 2, first becomes 1, and the loop goes on at A.
        int first = i;
        while (first > 0 && !nextKeys.contains(m_rows[first - 1].key()))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }

    // Walk the new order: keep, update or insert; a row found further down moves up.
    int row = 0;
    for (int i = 0; i < next.size(); ++i) {
        const QString key = next[i].key();
        if (row < m_rows.size() && m_rows[row].key() == key) {
            if (!(m_rows[row] == next[i])) {
                m_rows[row] = next[i];
                Q_EMIT dataChanged(index(row), index(row));
            }
        } else {
            for (int j = row + 1; j < m_rows.size(); ++j) {
                if (m_rows[j].key() != key)
                    continue;
                beginRemoveRows({}, j, j); // it moves up to this row
                m_rows.removeAt(j);
                endRemoveRows();
                break;
            }
            beginInsertRows({}, row, row);
            m_rows.insert(row, next[i]);
            endInsertRows();
        }
        ++row;
    }
    // The keys still held are all in the new list, so a row left over here can only repeat a key
    // already placed.
    if (row < m_rows.size()) {
        beginRemoveRows({}, row, m_rows.size() - 1);
        m_rows.resize(row);
        endRemoveRows();
    }
}

int ThreadEntriesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ThreadEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ThreadEntry &e = m_rows[index.row()];
    switch (role) {
    case KeyRole:
        return e.key();
    case KindRole:
        return int(e.kind);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return e.kind == ThreadEntry::Kind::message ? e.message.text : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ThreadEntriesModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names[KeyRole] = "key";
    names[KindRole] = "kind";
    return names;
}

} // namespace tovalia

#include "moc_inbox_thread_entries.cpp"
