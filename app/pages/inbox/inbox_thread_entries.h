// The entries of the open conversation's message list: day separators and messages with their
// grouping, and the list model that holds them newest first (row 0 at the bottom of the thread),
// changed row by row as the conversation changes.
#pragma once

#include "models/inbox/inbox_models.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QList>

namespace tovalia {

struct ThreadEntry {
    enum class Kind { day, message, top };
    Kind kind = Kind::message;
    QDate date;             // day entries
    Message message;        // message entries
    bool startsGroup = true; // message entries
    bool topBusy = false;   // the top marker: a spinner (older messages may follow) or the start text

    // "d-" and the date, "m-" and the id of a server message, "l-" and the request key of a local
    // one, "top" for the marker.
    QString key() const;
    bool operator==(const ThreadEntry &) const = default;
};

// Messages followed by pending ones, oldest first: a day entry before the first message of each
// local date, and whether each message starts a group. `now` stands in for a missing time.
QList<ThreadEntry> buildThreadEntries(const QList<Message> &messages, const QList<Message> &pending,
                                      const QDateTime &now);

class ThreadEntriesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole };

    explicit ThreadEntriesModel(QObject *parent = nullptr);

    // Takes the entries (oldest first) and the top marker's state; rows that stay keep their place
    // and only changed rows are announced. Without entries there is no marker either.
    void setEntries(const QList<ThreadEntry> &oldestFirst, bool topBusy);

    const ThreadEntry &entry(int row) const { return m_rows.at(row); }
    // Row of a key, -1 when absent.
    int rowOf(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ThreadEntry> m_rows; // newest first, the marker last
};

} // namespace tovalia
