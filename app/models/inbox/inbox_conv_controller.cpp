/*
 * Runs one conversation: its stored messages, the messages still being sent, and its detail.
 * start() loads the newest page, marks it read and begins polling; fetched messages pass through
 * merge(), which keeps them unique and ordered by id. Unsent messages live apart in m_pending,
 * found by request key, until post() gets an answer. Changes to the conversation itself are
 * filtered by version where they come from the server and are mostly stored through setConv(),
 * which also reports them to the owner's callback. After each wait the coroutines check that the
 * object still exists, and dispose() silences it before destruction.
 */
#include "models/inbox/inbox_conv_controller.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_models.h"
#include "models/inbox/inbox_failure_text.h"
#include "models/inbox/server_clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A missing time counts as 0, so in updateFromList() a first real timestamp compares as newer.
qint64 msOf(const std::optional<QDateTime> &t) { return t ? t->toMSecsSinceEpoch() : 0; }

} // namespace

// Without a server clock the system clock serves as the device clock, so m_device does not depend
// on m_clock being set.
ConvController::ConvController(WorkerApi *api, ServerClock *clock, Conversation conversation,
                               std::function<bool()> isActive, std::function<void(const Conversation &)> onConversation,
                               QObject *parent)
    : QObject(parent),
      m_api(api),
      m_clock(clock),
      m_device(clock ? clock->deviceClock() : SystemClock::instance()),
      m_id(conversation.id),
      m_conv(std::move(conversation)),
      m_isActive(std::move(isActive)),
      m_onConversation(std::move(onConversation))
{
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ConvController::onPollTimer);
}

ConvController::~ConvController() = default;

// Most callers call this inside their try, which turns a missing client into an ordinary request
// failure; in patch() the exception reaches the caller.
WorkerApi *ConvController::api() const
{
    // The page that owns the client has gone: nothing is sent any more.
    if (!m_api)
        throw NetworkException(tr("無法連線到雲端客服，請檢查網路"));
    return m_api;
}

QString ConvController::base() const { return u"/v1/conversations/"_s + QString::number(m_id); }

void ConvController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// The load and the read mark run side by side. The timer may tick while the first load is still
// out, but poll() returns as long as m_loading is set.
void ConvController::start()
{
    startDetached(loadInitial(), "conversation first load");
    startDetached(markRead(), "conversation read mark");
    m_pollTimer.start();
}

void ConvController::onPollTimer() { startDetached(poll(false), "conversation poll"); }

QCoro::Task<void> ConvController::retryInitial() { return loadInitial(); }

QCoro::Task<void> ConvController::loadInitial()
{
    QPointer self(this);
    m_loading = true;
    m_error.reset();
    notify();
    QList<Message> fetched;
    // The exception is kept and handled after the try, once the controller is known to be alive.
    std::exception_ptr failure;
    try {
        const QString path = base() + u"/messages"_s;
        const Json reply = co_await api()->get(path);
        fetched = readMessages(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!m_disposed) {
        if (failure) {
            m_error = inboxFailureText(failure);
        } else {
            const qsizetype count = fetched.size();
            // Cleared only after a successful fetch, so a failed retry leaves the messages already
            // shown.
            m_messages.clear();
            merge(fetched);
            // A full page is taken to mean that older messages exist. A history of exactly kPage
            // messages costs one further fetch in loadOlder(), which then turns the flag off.
            m_hasMore = count >= kPage;
        }
    }
    m_loading = false;
    notify();
}

// force skips the activity and sending tests, but not the ones for a disposed object, a running
// poll or a running first load.
QCoro::Task<void> ConvController::poll(bool force)
{
    QPointer self(this);
    if (m_disposed || m_polling || m_loading)
        co_return;
    if (!force && ((m_isActive && !m_isActive()) || m_sendsInFlight > 0))
        co_return;
    m_polling = true;
    ++m_pollCount;
    // Most polls ask only for what follows the newest id, for example after=120. Every
    // kFullPollEvery-th one asks without "after", so that changes to messages already held, such
    // as their delivery state, can arrive too.
    const bool full = m_pollCount % kFullPollEvery == 0 || m_messages.isEmpty();
    std::optional<QueryPairs> query;
    if (!full)
        query = QueryPairs{{u"after"_s, QString::number(m_messages.last().id)}};
    QList<Message> fetched;
    bool ok = false;
    try {
        const QString path = base() + u"/messages"_s;
        const Json reply = co_await api()->get(path, query);
        fetched = readMessages(reply);
        ok = true;
    } catch (...) {
        // A failed poll is retried by the next tick.
    }
    if (!self)
        co_return;
    if (m_disposed || !ok) {
        // Every exit with a live object has to clear m_polling, or later polls would return at the
        // top.
        m_polling = false;
        co_return;
    }
    // Must be read before merge() moves the end of the list. With 120 as newest, a reply holding
    // 119 to 122 counts 121 and 122 as new.
    const qint64 newestBefore = m_messages.isEmpty() ? 0 : m_messages.last().id;
    merge(fetched);
    bool anyNew = false;
    bool anyNewIncoming = false;
    for (const Message &m : fetched) {
        if (m.id > newestBefore) {
            anyNew = true;
            anyNewIncoming = anyNewIncoming || m.direction == u"in"_s;
        }
    }
    if (anyNewIncoming && (!m_isActive || m_isActive())) {
        // markRead() ends with refreshDetail(), so this branch needs no refresh of its own.
        co_await markRead();
        if (!self)
            co_return;
        notify();
    } else {
        // A full poll refreshes the detail even without new messages, which picks up changes to
        // the contact or the bookings.
        if (anyNew || full) {
            co_await refreshDetail();
            if (!self)
                co_return;
        }
        notify();
    }
    m_polling = false;
}

QCoro::Task<void> ConvController::refreshDetail()
{
    QPointer self(this);
    Json reply;
    std::exception_ptr failure;
    try {
        const QString path = base();
        reply = co_await api()->get(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    std::optional<ConversationDetail> detail;
    if (!failure) {
        // Done before the detail is parsed, so the time is used even if the rest of the reply is
        // rejected.
        if (m_clock)
            m_clock->sync(member(reply, "server_time"));
        try {
            detail = ConversationDetail::fromJson(reply);
            // A detail of another conversation (or of none) cannot be adopted.
            if (detail->conversation.id != m_id)
                throw RecordFormatError(u"conversation"_s);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // The previous m_detail stays available beside the error.
        m_detailError = inboxFailureText(failure);
    } else {
        m_detailError.reset();
        if (isStale(detail->conversation)) {
            // Read before a change whose result is shown already: the contact and the bookings
            // still hold, the conversation does not.
            detail->conversation = m_conv;
            m_detail = std::move(detail);
        } else {
            m_detail = std::move(detail);
            setConv(m_detail->conversation);
        }
    }
    notify();
}

QCoro::Task<void> ConvController::markRead()
{
    QPointer self(this);
    try {
        const QString path = base() + u"/read"_s;
        co_await api()->post(path);
    } catch (...) {
        // The detail below still brings the server's count.
    }
    if (!self || m_disposed)
        co_return;
    // Runs after a failed post as well, so the count drops at once; the refresh that follows may
    // raise it again.
    if (m_conv.unread != 0)
        setConv(m_conv.copyWith({.unread = 0}));
    co_await refreshDetail();
}

QCoro::Task<void> ConvController::send(QString text, bool isNote)
{
    if (m_disposed)
        co_return;
    Message m;
    // Local messages count downwards, -1 then -2 when m_localSeq starts at 0, which keeps them
    // apart from positive stored ids.
    m.id = -(m_localSeq + 1);
    ++m_localSeq;
    m.direction = isNote ? u"note"_s : u"out"_s;
    m.msgType = u"text"_s;
    m.text = text;
    m.createdAt = m_device->now();
    m.localState = LocalSendState::sending;
    // The key identifies this entry in m_pending and travels in the request body; retryLocal()
    // sends the same one again.
    m.requestKey = m_api ? m_api->newRequestKey() : newRequestKey(*m_device);
    m.isNote = isNote;
    m_pending.append(m);
    notify();
    co_await post(m);
}

// The message is taken by value because m_pending can change while the request is out, and a
// reference into it could dangle.
QCoro::Task<void> ConvController::post(Message m)
{
    QPointer self(this);
    // Holds off unforced polls, which could otherwise fetch the stored copy while the pending one
    // is still shown.
    ++m_sendsInFlight;
    Json reply;
    std::exception_ptr failure;
    try {
        const QString path = base() + (m.isNote ? u"/notes"_s : u"/messages"_s);
        Json body = Json::object();
        body["text"] = toJson(m.text);
        body["request_key"] = toJson(m.requestKey.value_or(QString()));
        reply = co_await api()->post(path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Lowered before the disposed test, on success and failure alike, so the count stays balanced.
    --m_sendsInFlight;
    if (m_disposed)
        co_return;
    const QString key = m.requestKey.value_or(QString());
    if (failure) {
        const QString text = inboxFailureText(failure);
        // The failed entry stays in m_pending, where retryLocal() can resend it or discardLocal()
        // drop it.
        replacePending(key, [&text](Message &x) {
            x.error = text;
            x.localState = LocalSendState::failed;
        });
        notify();
        co_return;
    }
    // The pending entry goes before the stored one is merged, with no notify() between them, so
    // listeners do not see the message twice or not at all.
    m_pending.removeIf([&key](const Message &x) { return x.requestKey.value_or(QString()) == key; });
    const Json &stored = member(reply, "message");
    const bool hasMessage = stored.is_object();
    if (hasMessage)
        merge({Message::fromJson(stored)});
    if (!m.isNote) {
        // Shown at once as taken over by a person, with the window used; the detail brings the rest.
        setConv(m_conv.copyWith({.status = u"open"_s,
                                 .mode = u"manual"_s,
                                 .unread = 0,
                                 .lastMessage = m.text,
                                 .lastMessageAt = m_device->now(),
                                 .clearReplyWindow = true}));
    }
    notify();
    if (!hasMessage) {
        // The reply did not contain the stored message, so it is fetched now; force is needed
        // because the view may be inactive or another send under way.
        co_await poll(true);
        if (!self || m_disposed)
            co_return;
    }
    co_await refreshDetail();
}

// Reuses the existing entry and its key instead of calling send(), so the list gains no second
// copy.
QCoro::Task<void> ConvController::retryLocal(Message message)
{
    if (m_disposed || !message.requestKey)
        co_return;
    replacePending(*message.requestKey, [](Message &x) {
        x.error.clear();
        x.localState = LocalSendState::sending;
    });
    notify();
    co_await post(message);
}

QCoro::Task<void> ConvController::retryServerFailed(Message message)
{
    if (m_disposed)
        co_return;
    // The failed message is already stored on the server, so it is remembered by id while its text
    // goes out as a new message with a new key.
    m_retried.insert(message.id);
    co_await send(message.text, false);
}

void ConvController::discardLocal(const Message &message)
{
    const QString key = message.requestKey.value_or(QString());
    m_pending.removeIf([&key](const Message &x) { return x.requestKey.value_or(QString()) == key; });
    notify();
}

QCoro::Task<void> ConvController::loadOlder()
{
    QPointer self(this);
    if (m_loadingOlder || !m_hasMore || m_messages.isEmpty() || m_disposed)
        co_return;
    m_loadingOlder = true;
    notify();
    // The list is ordered by id, so first() is the oldest: with 81 at the front this asks for
    // messages before 81.
    const QueryPairs query{{u"before"_s, QString::number(m_messages.first().id)}};
    QList<Message> page;
    bool ok = false;
    try {
        const QString path = base() + u"/messages"_s;
        const Json reply = co_await api()->get(path, query);
        page = readMessages(reply);
        ok = true;
    } catch (...) {
        // The next scroll tries again.
    }
    if (!self)
        co_return;
    if (ok && !m_disposed) {
        merge(page);
        // Set only on success; after a failure m_hasMore stays true and a later call can repeat
        // the request.
        m_hasMore = page.size() >= kPage;
    }
    m_loadingOlder = false;
    notify();
}

// Unlike the polling requests this one does not catch, so the caller learns of a failure and the
// shown conversation stays unchanged.
QCoro::Task<void> ConvController::patch(Json fields)
{
    QPointer self(this);
    if (m_disposed)
        co_return;
    Json body = fields.is_object() ? fields : Json::object();
    // Tells the service which state the change is based on, and replaces any "version" the caller
    // put in.
    body["version"] = m_conv.version;
    const QString path = base();
    const Json reply = co_await api()->patch(path, body);
    if (!self || m_disposed)
        co_return;
    Json object;
    // The conversation is accepted either under "conversation" or as the reply itself, recognised
    // by its "id".
    if (member(reply, "conversation").is_object())
        object = member(reply, "conversation");
    else if (reply.is_object() && reply.contains("id"))
        object = reply;
    // With no usable conversation, or one with another id, the current state is read from the
    // service instead.
    if (object.is_null() || lenientInt(member(object, "id")) != m_id) {
        co_await refreshDetail();
        co_return;
    }
    Conversation c = Conversation::fromJson(object);
    if (isStale(c))
        co_return;
    // Missing tags mean "not mentioned", not "none", so the held ones are carried over.
    if (!object.contains("tags"))
        c = c.copyWith({.tags = m_conv.tags});
    setConv(c);
    notify();
}

void ConvController::updateFromList(const Conversation &c)
{
    if (m_disposed || c.id != m_id || isStale(c))
        return;
    // Compared before m_conv is replaced, since afterwards there would be no difference to find.
    const bool changedNow = msOf(c.lastMessageAt) > msOf(m_conv.lastMessageAt) || c.unread > 0
        || c.lastMessage != m_conv.lastMessage;
    // Assigned without setConv(), so the update is not reported back through m_onConversation.
    m_conv = adopted(c);
    notify();
    if (changedNow)
        startDetached(poll(false), "conversation poll");
}

void ConvController::applyTags(const QStringList &tags)
{
    if (m_disposed)
        return;
    setConv(m_conv.copyWith({.tags = tags}));
    notify();
}

void ConvController::applyStaff(std::optional<qint64> staffMemberId)
{
    if (m_disposed)
        return;
    // Bypasses setConv(), whose adopted() step applies keepStaffFrom() with the conversation held
    // so far, the very value being changed here.
    m_conv = m_conv.withStaff(staffMemberId);
    if (m_onConversation)
        m_onConversation(m_conv);
    notify();
}

// Requests already sent are not cancelled; their coroutines see m_disposed on resuming and leave
// the conversation alone.
void ConvController::dispose()
{
    m_disposed = true;
    m_pollTimer.stop();
    disconnect(this, &ConvController::changed, nullptr, nullptr);
}

// An equal version is accepted: with 7 held, 7 and 8 are taken and 6 is dropped.
bool ConvController::isStale(const Conversation &incoming) const { return incoming.version < m_conv.version; }

// Fills gaps in an incoming conversation from the held one, so an empty name or picture does not
// wipe a known one.
Conversation ConvController::adopted(const Conversation &incoming) const
{
    Conversation c = incoming;
    if (c.displayName.isEmpty())
        c.displayName = m_conv.displayName;
    if (c.pictureUrl.isEmpty())
        c.pictureUrl = m_conv.pictureUrl;
    return c.keepStaffFrom(m_conv);
}

// Does not test for staleness and does not notify; callers check isStale() first where the data
// comes from a server read, and emit when their whole change is in place.
void ConvController::setConv(const Conversation &incoming)
{
    m_conv = adopted(incoming);
    if (m_onConversation)
        m_onConversation(m_conv);
}

// The map drops duplicates and sorts by id: held 1, 2 and fetched 2, 3 give 1, 2, 3 with the
// fetched 2 winning. poll() and loadOlder() rely on this order for last() and first().
void ConvController::merge(const QList<Message> &fetched)
{
    std::map<qint64, Message> byId;
    for (const Message &m : std::as_const(m_messages))
        byId[m.id] = m;
    for (const Message &f : fetched) {
        auto known = byId.find(f.id);
        Message m = f;
        // A fetched copy without a delivery state must not erase one that is already known.
        if (m.delivery.isEmpty() && known != byId.end() && !known->second.delivery.isEmpty())
            m.delivery = known->second.delivery;
        byId[f.id] = std::move(m);
    }
    m_messages.clear();
    m_messages.reserve(static_cast<qsizetype>(byId.size()));
    for (auto &[id, m] : byId)
        m_messages.append(std::move(m));
}

// Does nothing when no entry has the key, for instance after discardLocal() removed it during a
// send.
void ConvController::replacePending(const QString &requestKey, const std::function<void(Message &)> &change)
{
    for (Message &m : m_pending)
        if (m.requestKey.value_or(QString()) == requestKey)
            change(m);
}

} // namespace tovalia

#include "moc_inbox_conv_controller.cpp"
