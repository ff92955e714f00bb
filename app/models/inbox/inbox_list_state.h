// The state of the inbox's conversations section: the list under the current filter, kept current
// by delta polls since a cursor on one chain of poll timers; the inbox's server clock; the
// controller of the one open conversation; the unsent texts of every conversation; the filters,
// the delayed search and the open requests that other places leave for the inbox. The views of
// the section read it and call its operations; everything it decides can be driven without a window.
#pragma once

#include "models/inbox/inbox_list_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class ConvController;
class ServerClock;
class WorkerApi;
class WorkspaceController;

class InboxListState : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;
    static constexpr int kIdlePollMs = 30000;
    static constexpr int kSearchDelayMs = 400;

    // `ws` and `api` outlive the state (the page owns them and ends the state first).
    InboxListState(WorkspaceController *ws, WorkerApi *api, QObject *parent = nullptr);
    ~InboxListState() override;

    // The start after the first build: a full load, the poll chain (its first tick after 3 s),
    // the pending open request and, when the workspace has no cloud status yet, its refresh.
    void start();

    // ---- Activity ----
    // In the foreground: Active or Inactive (a window that lost the focus still polls).
    void setApplicationState(Qt::ApplicationState state);
    // Whether the section is the one shown.
    void setShown(bool shown);
    bool appActive() const { return m_appActive; }
    bool shown() const { return m_shown; }
    bool isActive() const;
    // No cloud status yet, or a status that is not ok, counts as a configured LINE channel.
    bool lineOk() const;

    // ---- The list ----
    ConversationListModel *model() { return &m_model; }
    const ConversationListModel *model() const { return &m_model; }
    ServerClock *clock() const { return m_clock; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<qint64> &cursor() const { return m_cursor; }
    int generation() const { return m_generation; }
    bool polling() const { return m_polling; }
    int failures() const { return m_failures; }
    // Every tag seen, sorted by text.
    QStringList knownTags() const;
    InboxFilter filter() const { return m_filter; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &tag() const { return m_tag; }
    // The search box's text as typed (the query is its trimmed form once the delay has passed).
    const QString &searchText() const { return m_searchText; }
    // Filter all, no search text, no tag.
    bool unfiltered() const;
    bool hasFilter() const;

    QueryPairs filterQuery() const;
    QCoro::Task<void> loadList();
    // Starts a full load (refresh and retry buttons).
    void refreshList();
    QCoro::Task<void> pollList(bool force);
    // Restarts the poll timer with `delayMs`, or the delay that activity and failures give.
    void scheduleListPoll(std::optional<int> delayMs = std::nullopt);
    int nextPollDelayMs() const;
    const QTimer &pollTimer() const { return m_pollTimer; }
    const QTimer &searchTimer() const { return m_searchTimer; }
    bool matches(const Conversation &c) const;

    // ---- The open conversation ----
    ConvController *selected() const { return m_selected; }
    std::optional<qint64> selectedId() const;
    void select(const Conversation &c);
    void selectRelative(int step);
    void closeThread();
    // Puts a conversation adopted by the open controller into the list.
    void onConversation(const Conversation &c);
    QCoro::Task<void> onOpenRequest();
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool open);
    int panelReloadToken() const { return m_panelReloadToken; }
    void reloadPanel();
    QHash<qint64, QString> *drafts() { return &m_drafts; }

    // ---- Filters and search ----
    void setFilter(InboxFilter filter);
    void setTag(std::optional<QString> tag);
    void clearFilters();
    void onSearchChanged(const QString &text);

    // Polls the list at once and asks the open controller to poll.
    void resumeNow();

public Q_SLOTS:
    void onPollTimer();
    void onSearchTimer();

Q_SIGNALS:
    void changed();
    // The open conversation changed (another controller, or none).
    void selectionChanged();
    void panelChanged();
    void snackRequested(const QString &text);
    // The search box is to be emptied.
    void searchCleared();

private:
    void notify();
    void addTags(const QStringList &tags);
    void startFullLoad();
    void releaseLater(ConvController *old);
    QCoro::Task<void> pollTick();

    QPointer<WorkspaceController> m_ws;
    QPointer<WorkerApi> m_api;
    ServerClock *m_clock;
    ConversationListModel m_model;
    bool m_loading = true;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<qint64> m_cursor;
    int m_generation = 0;
    bool m_polling = false;
    int m_failures = 0;
    QSet<QString> m_knownTags;
    InboxFilter m_filter = InboxFilter::all;
    QString m_query;
    std::optional<QString> m_tag;
    QString m_searchText;
    QTimer m_searchTimer;
    QTimer m_pollTimer;
    bool m_appActive = true;
    bool m_shown = true;
    bool m_started = false;
    bool m_ended = false;
    ConvController *m_selected = nullptr;
    bool m_panelOpen = false;
    int m_panelReloadToken = 0;
    QHash<qint64, QString> m_drafts;
};

} // namespace tovalia
