#include "core/worker_api.h"
#include "core/memory_release.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/http_client.h"
#include "core/json_member_stream.h"
#include "core/paths.h"
#include "core/ui_text.h"
#include "core/worker_envelope.h"
#include "core/workspace_controller.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <fstream>
#include <memory>
#include <utility>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"WorkerApi"};

const QByteArray kJson = "application/json"_ba;

// A reply at least this large leaves enough freed memory after its parse to be worth giving back.
constexpr qsizetype kLargeReplyBytes = 1 << 20;

// Waits for `task` at most `limit`. None when the time ran out first; the task itself runs on
// and its result is dropped.
template <typename T>
QCoro::Task<std::optional<T>> withinDeadline(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::coroutine_handle<> waiter; // while the deadline runs

        // Resumes the waiter once, by the task's end or by the deadline, whichever comes first.
        void wake()
        {
            if (const std::coroutine_handle<> w = std::exchange(waiter, {}))
                w.resume();
        }
    };
    struct Settled {
        State &state;
        bool await_ready() const noexcept { return state.done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state.waiter = waiter; }
        void await_resume() const noexcept {}
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            s->value.emplace(co_await std::move(inner));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        // At once, not from the event loop: the task may end where none runs any more (its
        // network manager destroyed at the end of the program).
        s->wake();
    };
    {
        // Dropping the handle does not stop the runner; QCoro keeps a started coroutine alive.
        auto running = runner(std::move(task), state);
        Q_UNUSED(running);
    }
    if (!state->done) {
        QTimer deadline;
        deadline.setSingleShot(true);
        State *s = state.get();
        QObject::connect(&deadline, &QTimer::timeout, &deadline, [s] { s->wake(); });
        deadline.start(std::max(limit, std::chrono::milliseconds(0)));
        Settled settled{*state};
        co_await settled;
    }
    if (!state->done)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

QString base36(quint64 n) { return QString::number(n, 36); }

// 30-bit FNV-1a of the text's UTF-8 bytes.
quint32 hash30(const QString &text)
{
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return (h ^ (h >> 30)) & 0x3FFFFFFFu;
}

} // namespace

QString newRequestKey(const Clock &clock)
{
    // The clock reads milliseconds; a key made within the same tick as the last one moves on by
    // one microsecond, so that no two keys of a process are alike.
    static qint64 last = 0;
    qint64 t1 = clock.nowMs() * 1000;
    if (t1 <= last)
        t1 = last + 1;
    last = t1;
    const QString s = base36(static_cast<quint64>(std::max<qint64>(t1, 0)));
    const qint64 t2 = clock.nowMs() * 1000;
    const quint64 m = static_cast<quint64>(t2 ^ (t2 >> 30)) & 0x3FFFFFFFu;
    return u"rk_"_s + s + u'_' + base36(static_cast<quint64>(hash30(s)) ^ m);
}

WorkerApi::WorkerApi(WorkspaceController *ws, QNetworkAccessManager *nam, QObject *parent)
    : QObject(parent), m_ws(ws), m_nam(nam)
{
}

std::unique_ptr<WorkerApi> WorkerApi::at(WorkspaceController *ws, QNetworkAccessManager *nam, const QString &url)
{
    auto api = std::make_unique<WorkerApi>(ws, nam);
    QString base = url;
    if (base.endsWith(u'/'))
        base.chop(1);
    api->m_explicitBase = base;
    return api;
}

WorkerApi::~WorkerApi() = default;

WorkspaceController *WorkerApi::workspaceController() const { return m_ws.data(); }

QString WorkerApi::baseUrl() const
{
    if (m_explicitBase)
        return *m_explicitBase;
    if (m_ws && m_ws->workspace() && m_ws->workspace()->workerUrl && !m_ws->workspace()->workerUrl->isEmpty())
        return *m_ws->workspace()->workerUrl;
    throw ApiException(u"not_deployed"_s, uiText("尚未完成雲端部署"), 409);
}

QUrl WorkerApi::uri(const QString &path, const std::optional<QueryPairs> &query) const
{
    QUrl url(baseUrl() + path);
    if (query) {
        QueryPairs kept;
        for (const auto &pair : *query)
            if (!pair.second.isEmpty())
                kept.append(pair);
        if (!kept.isEmpty())
            url.setQuery(QString::fromLatin1(formEncode(kept)), QUrl::StrictMode);
    }
    return url;
}

QString WorkerApi::newRequestKey() const
{
    return tovalia::newRequestKey(m_ws && m_ws->clock() ? *m_ws->clock() : *SystemClock::instance());
}

QCoro::Task<WorkerApi::Exchange> WorkerApi::send(Call call)
{
    QPointer<WorkerApi> self(this);
    QElapsedTimer elapsed;
    elapsed.start();
    // The address first: without one nothing is sent and no token is fetched.
    const QUrl url = uri(call.path, call.query);
    requireWorkerBearerTarget(url);
    // A write counts from here to its answer, so that the owner of the client can let it finish.
    const bool write = call.verb != "GET";
    if (write)
        ++m_writesInFlight;
    const auto settle = qScopeGuard([self, write] {
        if (write && self && --self->m_writesInFlight == 0)
            Q_EMIT self->writesSettled();
    });
    QPointer<WorkspaceController> ws = m_ws;
    QNetworkAccessManager *nam = m_nam;
    if (!ws)
        throw workerConnectionFailure();

    std::optional<QString> token = co_await withinDeadline(ws->workerToken(), call.timeout);
    if (!token)
        throw workerTimeoutFailure();
    if (!self)
        throw workerConnectionFailure();
    const auto remaining = call.timeout - std::chrono::milliseconds(elapsed.elapsed());
    if (remaining <= std::chrono::milliseconds(0))
        throw workerTimeoutFailure();

    HttpCall http;
    http.verb = call.verb;
    http.request = QNetworkRequest(url);
    http.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    http.request.setRawHeader("Accept", kJson);
    if (call.contentType)
        http.request.setRawHeader("Content-Type", *call.contentType);
    for (const auto &[name, value] : call.extraHeaders)
        http.request.setRawHeader(name, value);
    if (call.body) {
        http.body = *call.body;
        http.hasBody = true;
    }
    http.deadline = remaining;
    http.maxReplyBytes = call.maxReplyBytes;
    http.owner = this;
    http.sink = std::move(call.sink);
    http.progress = std::move(call.progress);

    const HttpOutcome out = co_await sendHttp(nam, std::move(http));
    if (out.failure == HttpOutcome::Failure::Refused)
        co_return Exchange{out.status, {}, true, true};
    throwWorkerTransportFailure(out.failure);
    co_return Exchange{out.status, out.body, out.streamed, false};
}

Json WorkerApi::readEnvelope(const Exchange &reply)
{
    Json obj = workerObjectOrFailure(reply.status, reply.body);
    const Json &ok = member(obj, "ok");
    if (ok.is_boolean() && ok.get<bool>())
        return obj;
    const Json &code = member(obj, "error");
    const Json &message = member(obj, "message");
    ApiException failure(code.is_string() ? jsonString(code) : u"error"_s,
                         message.is_string() ? jsonString(message) : uiText("發生錯誤"), reply.status);
    if (failure.isRetired() && !m_explicitBase && m_ws)
        m_ws->onWorkerRetired();
    throw failure;
}

QCoro::Task<Json> WorkerApi::sendJson(Call call)
{
    QPointer<WorkerApi> self(this);
    const Exchange reply = co_await send(std::move(call));
    if (!self)
        throw workerConnectionFailure();
    co_return readEnvelope(reply);
}

QCoro::Task<Json> WorkerApi::get(QString path, std::optional<QueryPairs> query, std::optional<Timeout> timeout)
{
    Call call{"GET"_ba, std::move(path), std::move(query), std::nullopt, std::nullopt, {},
                                     timeout.value_or(kDefaultTimeout)};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<std::any> WorkerApi::getReadAwayErased(QString path, std::optional<QueryPairs> query,
                                                   std::function<std::any(const Json &)> read, Timeout timeout,
                                                   qint64 maxBytes)
{
    QPointer<WorkerApi> self(this);
    Call call{"GET"_ba, std::move(path), std::move(query), std::nullopt, std::nullopt, {}, timeout, maxBytes};
    const Exchange reply = co_await send(std::move(call));
    if (!self)
        throw workerConnectionFailure();
    struct Read {
        std::any value;
        bool ok = false;
        std::exception_ptr error;
    };
    // The parse and the read away from the UI thread; a reply that is not "ok" is judged here, as
    // every other reply is (the retired hook belongs to this thread). What was read is handed over
    // through a box of its own, not as the future's result: a future's result is copied out, and the
    // copy would share the read lists with the result kept until the future goes, so the first
    // change of a list here would copy all of it. The job is made in a statement of its own: the
    // compiler destroys temporaries of a co_await expression twice.
    auto box = std::make_shared<Read>();
    QFuture<void> job = QtConcurrent::run([box, reply, read = std::move(read)] {
        try {
            const Json obj = workerObjectOrFailure(reply.status, reply.body);
            const Json &ok = member(obj, "ok");
            if (ok.is_boolean() && ok.get<bool>()) {
                box->value = read(obj);
                box->ok = true;
            }
        } catch (...) {
            box->error = std::current_exception();
        }
    });
    co_await job;
    Read outcome = std::move(*box);
    // The parsed document is gone by now: a large one leaves much freed memory behind.
    if (reply.body.size() >= kLargeReplyBytes)
        releaseFreedMemorySoon();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome.ok) {
        if (!self)
            throw workerConnectionFailure();
        readEnvelope(reply); // throws the reply's failure
    }
    co_return std::move(outcome.value);
}

QCoro::Task<StreamedObject> WorkerApi::getObjectToFile(QString path, QByteArray member, QList<QByteArray> capture,
                                                       QFile *file, Timeout timeout, qint64 maxBytes,
                                                       ReplyProgress progress, QObject *owner)
{
    QPointer<WorkerApi> self(this);
    // The member's object goes to the file as it comes; what is around it stays small.
    auto written = std::make_shared<qint64>(0);
    auto stream = std::make_shared<JsonMemberStream>(
        std::move(member), capture,
        [file, written](QByteArrayView piece) {
            if (file->write(piece.data(), piece.size()) != piece.size())
                return false;
            *written += piece.size();
            return true;
        },
        kDefaultMaxReplyBytes);
    Call call{"GET"_ba, std::move(path), std::nullopt, std::nullopt, std::nullopt, {}, timeout, maxBytes};
    const bool owned = owner != nullptr;
    QPointer<QObject> ownerAlive(owner);
    call.sink = [stream, owned, ownerAlive](QByteArrayView piece) {
        return !(owned && !ownerAlive) && stream->feed(piece);
    };
    call.progress = std::move(progress);
    const Exchange reply = co_await send(std::move(call));
    if (!self || (owned && !ownerAlive))
        throw workerConnectionFailure();
    if (stream->writeFailed())
        throw FileWriteError(file->errorString());
    if (reply.refused || (reply.streamed && !stream->finish())) {
        if (stream->keptTooLarge())
            throwWorkerTransportFailure(HttpOutcome::Failure::TooLarge);
        throwWorkerUnreadable(reply.status);
    }
    if (stream->writeFailed())
        throw FileWriteError(file->errorString());
    // Any other status was kept whole: the envelope reads it (and throws its failure). A
    // success whose body was empty went nowhere either.
    const Exchange kept{reply.status, reply.streamed ? stream->kept() : reply.body};
    readEnvelope(kept);
    StreamedObject out;
    out.found = reply.streamed && stream->streamed();
    if (!out.found)
        co_return out;
    if (!file->flush())
        throw FileWriteError(file->errorString());
    out.written = *written;
    // The written text is one JSON document: checked away from the UI thread, in its own
    // statement (the compiler destroys temporaries of a co_await expression twice).
    const QString name = file->fileName();
    QFuture<bool> check = QtConcurrent::run([name] {
        std::ifstream in(QFile::encodeName(name).toStdString(), std::ios::binary);
        return in.is_open() && Json::accept(in);
    });
    const bool whole = co_await check;
    if (!whole)
        throwWorkerUnreadable(reply.status);
    for (const QByteArray &name : std::as_const(capture)) {
        const auto it = stream->captures().constFind(name);
        if (it == stream->captures().cend())
            continue;
        if (std::optional<Json> value = parseJson(it.value()))
            out.captured[name.toStdString()] = std::move(*value);
    }
    co_return out;
}

QCoro::Task<QString> WorkerApi::getText(QString path, std::optional<QueryPairs> query)
{
    QPointer<WorkerApi> self(this);
    Call call{"GET"_ba, std::move(path), std::move(query), std::nullopt, std::nullopt, {}, kDefaultTimeout};
    const Exchange reply = co_await send(std::move(call));
    if (!self)
        throw workerConnectionFailure();
    if (reply.status >= 400)
        readEnvelope(reply);
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<std::optional<QByteArray>> WorkerApi::getBytes(QString path, std::optional<qint64> maxBytes)
{
    QPointer<WorkerApi> self(this);
    const qint64 limit = std::min(maxBytes.value_or(kMaxDownloadBytes), kMaxDownloadBytes);
    Call call{"GET"_ba, std::move(path), std::nullopt, std::nullopt, std::nullopt, {}, kDefaultTimeout, limit};
    const Exchange reply = co_await send(std::move(call));
    if (!self)
        throw workerConnectionFailure();
    if (reply.status == 404)
        co_return std::nullopt;
    if (reply.status >= 400)
        readEnvelope(reply);
    co_return reply.body;
}

QCoro::Task<Json> WorkerApi::post(QString path, Json body, std::optional<Timeout> timeout)
{
    Call call{"POST"_ba, std::move(path), std::nullopt, dumpJson(body), kJson, {},
                                     timeout.value_or(kDefaultTimeout)};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::postJsonText(QString path, QByteArray jsonText, std::optional<Timeout> timeout)
{
    Call call{"POST"_ba, std::move(path), std::nullopt, std::move(jsonText), kJson, {},
                                     timeout.value_or(kDefaultTimeout)};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::put(QString path, Json body, std::optional<Timeout> timeout)
{
    Call call{"PUT"_ba, std::move(path), std::nullopt, dumpJson(body), kJson, {},
                                     timeout.value_or(kDefaultTimeout)};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::patch(QString path, Json body)
{
    Call call{"PATCH"_ba, std::move(path), std::nullopt, dumpJson(body), kJson, {}, kDefaultTimeout};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::deleteResource(QString path, std::optional<Timeout> timeout)
{
    Call call{"DELETE"_ba, std::move(path), std::nullopt, std::nullopt, std::nullopt, {},
                                     timeout.value_or(kDefaultTimeout)};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::putBytes(QString path, QByteArray bytes, std::optional<QByteArray> contentType)
{
    Call call{"PUT"_ba, std::move(path), std::nullopt, std::move(bytes), std::move(contentType), {}, kDefaultTimeout};
    co_return co_await sendJson(std::move(call));
}

QCoro::Task<Json> WorkerApi::postBytes(QByteArray bytes, std::optional<QByteArray> contentType, HeaderList extraHeaders)
{
    Call call{"POST"_ba, QString::fromLatin1(kUploadPath), std::nullopt, std::move(bytes),
                                     std::move(contentType), std::move(extraHeaders), kUploadTimeout};
    co_return co_await sendJson(std::move(call));
}


} // namespace tovalia

#include "moc_worker_api.cpp"
