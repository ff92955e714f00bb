// What the shop hours tab knows of its closures, shared with the closures card: the list of the
// coming year (none until a load has answered), the last load's failure, whether a load runs, and
// the groups whose deletion runs. The tab runs the loads and feeds the results in; the card reads
// them, marks its deletions and asks the tab for loads and for the add-closure action.
#pragma once

#include "models/booking/booking_models.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace tovalia {

class ClosureListState : public QObject {
    Q_OBJECT
public:
    explicit ClosureListState(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<QList<Closure>> &closures() const { return m_closures; }
    // The failure of the last load, as the text to show; none after a successful load.
    const std::optional<QString> &error() const { return m_error; }
    bool isLoading() const { return m_loading; }
    const QSet<QString> &deleting() const { return m_deleting; }
    bool isDeleting(const QString &key) const { return m_deleting.contains(key); }

    // A load starts; a load that is not silent clears the failure shown.
    void loadStarted(bool silent);
    // A load answered: the list replaces the old one and the failure clears.
    void loaded(QList<Closure> closures);
    // A load failed: the previous list (if any) stays.
    void loadFailed(const QString &error);

    void setDeleting(const QString &key, bool deleting);

    // What the card asks of the tab.
    void requestLoad(bool silent) { Q_EMIT loadRequested(silent); }
    void requestAdd() { Q_EMIT addRequested(); }

Q_SIGNALS:
    void changed();
    void loadRequested(bool silent);
    void addRequested();

private:
    std::optional<QList<Closure>> m_closures;
    std::optional<QString> m_error;
    bool m_loading = false;
    QSet<QString> m_deleting;
};

} // namespace tovalia
