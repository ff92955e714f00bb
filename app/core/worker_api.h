// The client of a workspace's cloud service ("/v1/…"): base address from the workspace, the
// worker token in every request, one total deadline per request (the token fetch included), the
// reply envelope and the mapping of every failure to ApiException or NetworkException.
#pragma once

#include "core/form_encoding.h"
#include "core/http_client.h"
#include "core/json.h"
#include "core/worker_envelope.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;

namespace tovalia {

class Clock;
class WorkspaceController;

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A fresh request key: "rk_", the clock's time in microseconds in base 36, "_", and a base-36 mix
// of that time and its text. Every call in a process gives a new key, even within one tick.
QString newRequestKey(const Clock &clock);

// What a GET written into a file as it arrived left (WorkerApi::getObjectToFile).
struct StreamedObject {
    // The reply's member was an object, and the file holds it whole.
    bool found = false;
    // The direct members of that object asked for, as they stood in it (absent ones left out).
    Json captured = Json::object();
    // Bytes written to the file.
    qint64 written = 0;
};

class WorkerApi : public QObject {
    Q_OBJECT
public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout kDefaultTimeout{20000};
    static constexpr Timeout kUploadTimeout{120000};
    // `getBytes` fetches whole files (backups among them): a larger limit than a JSON reply's.
    static constexpr qint64 kMaxDownloadBytes = 128LL * 1024 * 1024;
    static constexpr char kUploadPath[] = "/v1/kb/upload";

    // A client of the workspace's own service. Requests in flight are aborted when it is destroyed.
    WorkerApi(WorkspaceController *ws, QNetworkAccessManager *nam, QObject *parent = nullptr);
    // A client of a fixed address (one trailing "/" removed), with the workspace's token. Its
    // "retired" replies do not reload the workspace.
    static std::unique_ptr<WorkerApi> at(WorkspaceController *ws, QNetworkAccessManager *nam, const QString &url);
    ~WorkerApi() override;

    // The workspace whose service and token this client uses (none once it has gone).
    WorkspaceController *workspaceController() const;

    // The fixed address when given, else the workspace's worker URL; throws ApiException
    // "not_deployed" when there is none.
    QString baseUrl() const;
    const std::optional<QString> &explicitBase() const { return m_explicitBase; }

    // The address of a request: base + path; a query whose non-empty values replace the path's.
    QUrl uri(const QString &path, const std::optional<QueryPairs> &query = std::nullopt) const;

    QCoro::Task<Json> get(QString path, std::optional<QueryPairs> query = std::nullopt,
                          std::optional<Timeout> timeout = std::nullopt);
    // The body as UTF-8 text; a status of 400 or more is judged by the envelope.
    QCoro::Task<QString> getText(QString path, std::optional<QueryPairs> query = std::nullopt);
    // The body bytes; none for 404; another status of 400 or more is judged by the envelope. A
    // body over `maxBytes` (kMaxDownloadBytes when none) is refused as soon as it is announced or
    // arrives, with the connection failure of a too-large reply.
    QCoro::Task<std::optional<QByteArray>> getBytes(QString path, std::optional<qint64> maxBytes = std::nullopt);
    // A GET whose reply may be large (a list of thousands, a backup): its body is parsed and read
    // by `read` on a pool thread, so that the UI thread only takes what was read. `read` touches
    // nothing but its argument and may throw. Failures are those of `get`; a whole backup passes
    // its long time-out and kMaxDownloadBytes.
    template <typename T>
    QCoro::Task<T> getReadAway(QString path, std::optional<QueryPairs> query, T (*read)(const Json &),
                               Timeout timeout = kDefaultTimeout, qint64 maxBytes = kDefaultMaxReplyBytes)
    {
        std::any value = co_await getReadAwayErased(std::move(path), std::move(query),
                                                    [read](const Json &reply) { return std::any(read(reply)); },
                                                    timeout, maxBytes);
        co_return std::move(*std::any_cast<T>(&value));
    }
    // A GET whose reply is too large to hold (a whole backup): the object of the reply's member
    // `member` is written into `file` (open for writing) as it arrives, never held whole; the
    // rest of the reply is kept and judged as `get` judges a reply, and the members of the object
    // named in `capture` are read on the way. The written text is checked to be one JSON document
    // (away from the UI thread) before this returns. Failures are those of `get` (a body over
    // `maxBytes` refused as it arrives); a write to the file that fails stops the reply with
    // FileWriteError. `progress` is told the bytes received and the announced length (-1 none).
    // When `owner` is given, the reply stops as soon as it has gone (a connection failure).
    QCoro::Task<StreamedObject> getObjectToFile(QString path, QByteArray member, QList<QByteArray> capture, QFile *file,
                                                Timeout timeout, qint64 maxBytes, ReplyProgress progress = {},
                                                QObject *owner = nullptr);
    QCoro::Task<Json> post(QString path, Json body = Json::object(), std::optional<Timeout> timeout = std::nullopt);
    // A POST whose body is JSON text made by the caller, sent as it is (a document that must reach
    // the service byte for byte, such as a backup being restored).
    QCoro::Task<Json> postJsonText(QString path, QByteArray jsonText, std::optional<Timeout> timeout = std::nullopt);
    QCoro::Task<Json> put(QString path, Json body, std::optional<Timeout> timeout = std::nullopt);
    QCoro::Task<Json> patch(QString path, Json body);
    QCoro::Task<Json> deleteResource(QString path, std::optional<Timeout> timeout = std::nullopt);
    QCoro::Task<Json> putBytes(QString path, QByteArray bytes, std::optional<QByteArray> contentType);
    // POST of raw bytes to "/v1/kb/upload", 120 s; `extraHeaders` go over the standard ones.
    QCoro::Task<Json> postBytes(QByteArray bytes, std::optional<QByteArray> contentType, HeaderList extraHeaders = {});

    // A request key read from the workspace controller's clock.
    QString newRequestKey() const;

    // Writes (every request but a GET) sent and not answered yet.
    int writesInFlight() const { return m_writesInFlight; }

Q_SIGNALS:
    // The last write in flight was answered (or failed).
    void writesSettled();

private:
    struct Exchange {
        int status = 0;
        QByteArray body;
        bool streamed = false; // the body went to the call's sink
        bool refused = false;  // the sink refused a piece; the reply was stopped
    };
    struct Call {
        QByteArray verb;
        QString path;
        std::optional<QueryPairs> query;
        std::optional<QByteArray> body;
        std::optional<QByteArray> contentType;
        HeaderList extraHeaders;
        Timeout timeout = kDefaultTimeout;
        qint64 maxReplyBytes = kDefaultMaxReplyBytes;
        ReplySink sink{};
        ReplyProgress progress{};
    };

    QCoro::Task<Exchange> send(Call call);
    QCoro::Task<std::any> getReadAwayErased(QString path, std::optional<QueryPairs> query,
                                            std::function<std::any(const Json &)> read, Timeout timeout,
                                            qint64 maxBytes);
    QCoro::Task<Json> sendJson(Call call);
    // The envelope: the reply object when its "ok" is true, else the failure (and the retired hook).
    Json readEnvelope(const Exchange &reply);

    QPointer<WorkspaceController> m_ws;
    QNetworkAccessManager *m_nam;
    int m_writesInFlight = 0;
    std::optional<QString> m_explicitBase;
};

} // namespace tovalia
