/*
 * Keeps a conversation list in step with a server by mixing two kinds of request: a full load
 * replaces the rows and sets the cursor, and a poll merges the changes since it. Each full load
 * raises a generation number, and a coroutine that wakes to find another number drops its answer.
 * Changes of filter, tag or search end in a full load, while the timer tick polls and then arms
 * the next tick. The selected conversation has its own controller, which gets news from the polls
 * and hands back what it adopts through onConversation().
 */
#include "models/inbox/inbox_list_state.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "core/workspace_models.h"
#include "models/inbox/inbox_conv_controller.h"
#include "models/inbox/inbox_failure_text.h"
#include "models/inbox/server_clock.h"

#include <QGuiApplication>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

InboxListState::InboxListState(WorkspaceController *ws, WorkerApi *api, QObject *parent)
    : QObject(parent),
      m_ws(ws),
      m_api(api),
      m_clock(new ServerClock(ws && ws->clock() ? ws->clock() : SystemClock::instance(), this))
{
    // Single shot, because pollTick() arms the next tick itself once its request has ended; a
    // repeating timer would fire into a slow request.
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &InboxListState::onPollTimer);
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &InboxListState::onSearchTimer);
    // qGuiApp is only a cast of the application object: under a plain QCoreApplication it is not a
    // QGuiApplication at all, and there is no application state to follow.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &InboxListState::setApplicationState);
}

InboxListState::~InboxListState()
{
    // Set before anything is torn down, so that a callback arriving from here on returns early.
    m_ended = true;
    OpenRequests::phoneThreadOpen().set(false);
    m_pollTimer.stop();
    m_searchTimer.stop();
    m_selected = nullptr;
    // The open controller and the ones waiting for their release.
    for (ConvController *c : findChildren<ConvController *>(Qt::FindDirectChildrenOnly)) {
        // Deleted here, while the model member still exists; QObject's own removal of children
        // would run only after this class's members are gone.
        c->dispose();
        delete c;
    }
}

void InboxListState::start()
{
    if (m_started || m_ended)
        return;
    m_started = true;
    // Queued, so that the first changed() signal of the load is not emitted from inside the
    // caller's start().
    QTimer::singleShot(0, this, [this] { startFullLoad(); });
    scheduleListPoll();
    connect(&OpenRequests::conversation(), &OpenRequest::changed, this,
            [this] { startDetached(onOpenRequest(), "inbox open request"); });
    // A request left before the connection above was made gave no signal here, so it is looked for
    // once by hand.
    if (OpenRequests::conversation().pending())
        QTimer::singleShot(0, this, [this] { startDetached(onOpenRequest(), "inbox open request"); });
    if (m_ws && !m_ws->cloud())
        startDetached(m_ws->refreshCloud(), "inbox cloud status");
}

// ---- Activity ----

void InboxListState::setApplicationState(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    if (active == m_appActive)
        return;
    m_appActive = active;
    notify();
    if (active)
        resumeNow();
}

void InboxListState::setShown(bool shown)
{
    // An unchanged value returns before resumeNow(), so repeated calls cause no extra polls.
    if (shown == m_shown)
        return;
    m_shown = shown;
    notify();
    if (shown)
        resumeNow();
}

bool InboxListState::isActive() const { return !m_ended && m_appActive && m_shown; }

bool InboxListState::lineOk() const
{
    if (!m_ws || !m_ws->cloud() || !m_ws->cloud()->ok)
        return true;
    return m_ws->cloud()->lineConfigured;
}

// ---- The list ----

QStringList InboxListState::knownTags() const
{
    // The set is only ever added to, so a tag stays on offer when the current filter hides every
    // conversation that has it.
    QStringList tags(m_knownTags.begin(), m_knownTags.end());
    std::sort(tags.begin(), tags.end());
    return tags;
}

bool InboxListState::unfiltered() const
{
    return m_filter == InboxFilter::all && m_query.isEmpty() && !m_tag;
}

bool InboxListState::hasFilter() const
{
    // Counts the text still waiting for the search delay too. Just after a first letter is typed
    // with no other filter, unfiltered() and hasFilter() are both true.
    return m_filter != InboxFilter::all || !m_query.isEmpty() || !m_searchText.trimmed().isEmpty() || m_tag;
}

QueryPairs InboxListState::filterQuery() const { return inboxFilterQuery(m_filter, m_query, m_tag); }

void InboxListState::notify() { Q_EMIT changed(); }

void InboxListState::addTags(const QStringList &tags)
{
    for (const QString &t : tags)
        m_knownTags.insert(t);
}

void InboxListState::refreshList() { startFullLoad(); }

void InboxListState::startFullLoad()
{
    if (!m_ended)
        startDetached(loadList(), "inbox list load");
}

QCoro::Task<void> InboxListState::loadList()
{
    QPointer self(this);
    // Makes every request already under way stale. If load 4 is waiting when a new filter starts
    // load 5, the answer to 4 finds 5 here and leaves without touching m_loading, which load 5
    // will clear.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    notify();
    SortedConversationList read;
    std::exception_ptr failure;
    try {
        WorkerApi *api = m_api;
        if (!api)
            throw NetworkException(tr("無法連線到雲端客服，請檢查網路"));
        const QueryPairs query = filterQuery();
        // Thousands of conversations are parsed, read and put in order away from the UI thread;
        // the model takes them in one reset.
        read = co_await api->getReadAway(u"/v1/conversations"_s, query, &readSortedConversationList);
    } catch (...) {
        // Kept rather than handled here, so that the stale check comes first and an old load
        // cannot show its error over a newer one.
        failure = std::current_exception();
    }
    // The pointer is tested first: the state may have been destroyed during the wait, and the
    // other two tests read its members.
    if (!self || m_ended || generation != m_generation)
        co_return;
    if (failure) {
        m_loading = false;
        m_error = inboxFailureText(failure);
        notify();
        co_return;
    }
    m_clock->sync(read.reply.serverTime);
    // Tags and cursor are taken out before the result is moved into the model.
    m_knownTags.unite(read.tags);
    m_cursor = read.reply.cursor;
    m_model.setConversations(std::move(read));
    m_loading = false;
    m_loaded = true;
    m_failures = 0;
    notify();
}

QCoro::Task<void> InboxListState::pollList(bool force)
{
    QPointer self(this);
    if (m_ended || (!force && !isActive()))
        co_return;
    // m_loading starts out true, so no poll can run before the first full load has ended.
    if (m_loading || m_polling)
        co_return;
    if (!m_cursor) {
        // After a failed full load every tick tries the full load again.
        if (m_error) {
            auto load = loadList();
            co_await load;
        }
        co_return;
    }
    m_polling = true;
    // Only read, not raised: a poll yields to a full load that starts meanwhile, never the other
    // way round.
    const int generation = m_generation;
    const qint64 since = *m_cursor;
    ConversationListReply reply;
    bool ok = false;
    try {
        WorkerApi *api = m_api;
        if (!api)
            throw NetworkException(tr("無法連線到雲端客服，請檢查網路"));
        // Asks for every status whatever the filter is, so that a conversation which has just left
        // the filter is reported too and matches() can judge it.
        const QueryPairs query{{u"status"_s, u"all"_s}, {u"since"_s, QString::number(since)}};
        const Json body = co_await api->get(u"/v1/conversations"_s, query);
        reply = readConversationList(body);
        ok = true;
    } catch (...) {
        // The list and the cursor stay: the next poll asks for the same changes again.
    }
    if (!self)
        co_return;
    // Cleared before the stale check; a poll overtaken by a full load would otherwise leave the
    // flag set and block all later polls.
    m_polling = false;
    if (m_ended || generation != m_generation)
        co_return;
    if (!ok) {
        ++m_failures;
        notify();
        co_return;
    }
    m_clock->sync(reply.serverTime);
    // The cursor never moves back: a lower one comes from behind the changes already merged.
    const qint64 next = std::max(since, reply.cursor.value_or(since));
    if (!reply.items.isEmpty()) {
        for (const Conversation &c : std::as_const(reply.items))
            addTags(c.tags);
        m_model.merge(reply.items, [this](const Conversation &c, bool) { return matches(c); });
        // The open conversation's news go to its controller, which may hand back what it adopts.
        for (const Conversation &c : std::as_const(reply.items)) {
            if (m_selected && m_selected->conversation().id == c.id)
                m_selected->updateFromList(c);
        }
    }
    // Moved on only after the merge; a failed or stale poll has returned above with the old cursor
    // in place.
    m_cursor = next;
    // A poll that brought nothing after one that worked changes nothing anybody sees: it stays
    // silent, so that an idle inbox draws nothing every few seconds.
    const bool news = !reply.items.isEmpty() || m_failures != 0;
    m_failures = 0;
    if (news)
        notify();
}

int InboxListState::nextPollDelayMs() const
{
    if (!isActive())
        return kIdlePollMs;
    if (m_failures == 0)
        return kPollMs;
    // Doubles the wait with each failure in a row: 6, 12 and 24 seconds, then 48, which the clamp
    // cuts to 30. The limit of 4 keeps the shift small however long the failures go on.
    const int factor = 1 << std::min(m_failures, 4);
    return std::clamp(kPollMs * factor, kPollMs, kIdlePollMs);
}

void InboxListState::scheduleListPoll(std::optional<int> delayMs)
{
    m_pollTimer.stop();
    if (m_ended)
        return;
    m_pollTimer.start(delayMs ? std::max(0, *delayMs) : nextPollDelayMs());
}

void InboxListState::onPollTimer() { startDetached(pollTick(), "inbox list poll"); }

QCoro::Task<void> InboxListState::pollTick()
{
    QPointer self(this);
    if (m_ended)
        co_return;
    // Forced when inactive, since pollList() would otherwise refuse; this keeps the slow
    // background poll going.
    auto poll = pollList(!isActive());
    co_await poll;
    if (!self || m_ended)
        co_return;
    // Armed after the poll, so the delay already reflects its success or failure.
    scheduleListPoll();
}

bool InboxListState::matches(const Conversation &c) const
{
    // The open conversation passes whatever the filter says, so a change made while its thread is
    // open does not count it out.
    if (m_selected && m_selected->conversation().id == c.id)
        return true;
    return inboxMatches(c, m_filter, m_query, m_tag);
}

// ---- The open conversation ----

std::optional<qint64> InboxListState::selectedId() const
{
    if (!m_selected)
        return std::nullopt;
    return m_selected->conversation().id;
}

void InboxListState::onConversation(const Conversation &c)
{
    if (m_ended)
        return;
    addTags(c.tags);
    // Looser than the poll's test: a row already in the list stays even if the change takes it out
    // of the filter, and a new one must match.
    m_model.merge({c}, [this](const Conversation &x, bool inList) { return inList || matches(x); });
    notify();
}

void InboxListState::select(const Conversation &chosen)
{
    const Conversation c = chosen; // `chosen` may be a row of the list, which changes below
    if (m_ended || selectedId() == c.id)
        return;
    ConvController *old = m_selected;
    QPointer self(this);
    m_selected = new ConvController(
        m_api.data(), m_clock, c, [self] { return self && self->isActive(); },
        [self](const Conversation &adopted) {
            if (self)
                self->onConversation(adopted);
        },
        this);
    // The unread count drops to zero in the list at once, without waiting for the server.
    if (const Conversation *inList = m_model.find(c.id); inList && inList->unread >= 1) {
        Conversation read = *inList;
        read.unread = 0;
        m_model.merge({read}, [](const Conversation &, bool) { return true; });
    }
    notify();
    Q_EMIT selectionChanged();
    m_selected->start();
    releaseLater(old);
}

void InboxListState::releaseLater(ConvController *old)
{
    if (!old)
        return;
    // After the frame, once the old thread pane has ended and kept its unsent text.
    QTimer::singleShot(0, old, [old] {
        // The timer is bound to the old controller, so this does not run if the destructor has
        // deleted it first.
        old->dispose();
        old->deleteLater();
    });
}

void InboxListState::selectRelative(int step)
{
    const int n = m_model.size();
    if (n == 0)
        return;
    const std::optional<qint64> id = selectedId();
    const int row = id ? m_model.rowOf(*id) : -1;
    // With nothing open, or an open conversation that is not in the list, either direction starts
    // at the first row.
    if (row < 0) {
        select(m_model.at(0));
        return;
    }
    // Stops at the ends: on row 9 of 10, a step of 1 gives 9 again, and select() ignores the
    // conversation already open.
    select(m_model.at(std::clamp(row + step, 0, n - 1)));
}

void InboxListState::closeThread()
{
    ConvController *old = m_selected;
    m_selected = nullptr;
    m_panelOpen = false;
    notify();
    Q_EMIT panelChanged();
    Q_EMIT selectionChanged();
    releaseLater(old);
}

QCoro::Task<void> InboxListState::onOpenRequest()
{
    QPointer self(this);
    if (m_ended)
        co_return;
    const std::optional<qint64> id = OpenRequests::conversation().take();
    if (!id)
        co_return;
    if (const Conversation *inList = m_model.find(*id)) {
        select(*inList);
        co_return;
    }
    Conversation conv;
    std::exception_ptr failure;
    Json serverTime;
    try {
        WorkerApi *api = m_api;
        if (!api)
            throw NetworkException(tr("無法連線到雲端客服，請檢查網路"));
        const Json body = co_await api->get(u"/v1/conversations/"_s + QString::number(*id));
        // Held in a local until the state is known to be alive, because the clock belongs to it.
        serverTime = member(body, "server_time");
        conv = ConversationDetail::fromJson(body).conversation;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_ended)
        co_return;
    if (failure) {
        Q_EMIT snackRequested(tr("無法開啟這則對話：") + inboxFailureText(failure));
        co_return;
    }
    m_clock->sync(serverTime);
    // An id of 0 is what the reader gives when the reply holds no usable one.
    if (conv.id == 0)
        co_return;
    // Merged first, so that select() can find the row, if the filter admits it, and clear its
    // unread count.
    onConversation(conv);
    select(conv);
}

void InboxListState::setPanelOpen(bool open)
{
    if (open == m_panelOpen)
        return;
    m_panelOpen = open;
    notify();
    Q_EMIT panelChanged();
}

void InboxListState::reloadPanel()
{
    ++m_panelReloadToken;
    notify();
    Q_EMIT panelChanged();
}

// ---- Filters and search ----

void InboxListState::setFilter(InboxFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    notify();
    startFullLoad();
}

void InboxListState::setTag(std::optional<QString> tag)
{
    if (tag == m_tag)
        return;
    m_tag = std::move(tag);
    notify();
    startFullLoad();
}

void InboxListState::clearFilters()
{
    m_searchText.clear();
    Q_EMIT searchCleared();
    // Stopped after the signal: a search box that empties itself in response may call
    // onSearchChanged(), which starts the timer again.
    m_searchTimer.stop();
    m_filter = InboxFilter::all;
    m_query.clear();
    m_tag.reset();
    notify();
    startFullLoad();
}

void InboxListState::onSearchChanged(const QString &text)
{
    m_searchText = text;
    notify();
    // Each keystroke restarts the delay. Letters at 0, 200 and 350 ms lead to one search, at 750
    // ms.
    m_searchTimer.start();
}

void InboxListState::onSearchTimer()
{
    const QString q = m_searchText.trimmed();
    // Compared after trimming, so a trailing space, or a letter typed and removed within the
    // delay, loads nothing.
    if (q == m_query)
        return;
    m_query = q;
    notify();
    startFullLoad();
}

void InboxListState::resumeNow()
{
    if (m_ended || !m_started)
        return;
    // Replaces the pending wait, which may be up to 30 seconds, and goes through the timer so that
    // there is still one chain of ticks.
    scheduleListPoll(0);
    if (m_selected)
        startDetached(m_selected->poll(false), "conversation poll");
}

} // namespace tovalia

#include "moc_inbox_list_state.cpp"
