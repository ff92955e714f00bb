// A scriptable HTTP server on 127.0.0.1 for the client tests and the demo service. It records
// every request and answers each route from a one-shot script, then from the route's handler.
#pragma once

#include "core/form_encoding.h"
#include "core/json.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;
class QHttpServerResponder;

namespace tovalia::test {

struct RecordedRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;
    QueryPairs query; // decoded as an HTML form query ("+" is a blank)
    QByteArray rawQuery;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<Json> json; // the body parsed as JSON, when it is JSON

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &name) const;
    bool hasQuery(const QString &name) const;
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool neverAnswer = false;
    QString gate; // held until the server's release(gate)
    bool afterWork = false; // the route's handler runs first; its answer is replaced by this one
    QByteArray location; // sent as the "Location" header when set (redirects)

    static FakeReply json(const Json &v, int status = 200);
    static FakeReply raw(QByteArray body, int status, QByteArray contentType = "text/html");
    static FakeReply ok(Json members = Json::object()); // {"ok":true, ...members}
    static FakeReply error(int status, const QString &code, const QString &message = {});
    static FakeReply hang();
    static FakeReply redirect(const QUrl &to, int status = 302);
    FakeReply after(int ms) const;
    // Held until the test calls release(gate) on the server: an order of events without a clock.
    FakeReply heldUntil(const QString &gate) const;
    // Scripted on a route: its handler still runs (the service does the work), but the console
    // gets this reply instead of the handler's.
    FakeReply afterWorkDone() const;
    // The service did the work and its answer was lost on the way back: a gateway that gave up
    // waiting answers 504 without a body the console can read (a NetworkException for the
    // console, as when its own deadline passes after the service stored the change).
    static FakeReply answerLost();
};

using FakeHandler = std::function<FakeReply(const RecordedRequest &)>;

class FakeHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Binds to 127.0.0.1 on a free port (or the given one).
    bool start(quint16 port = 0);
    // Serves TLS with a self-signed certificate that no client trusts (for handshake failures).
    bool startWithUntrustedTls();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    // One-shot replies for a route, used in order before the route's handler.
    void script(const QString &route, FakeReply reply);
    // The standing answer of a route.
    void on(const QString &route, FakeHandler handler);

    // Answers every reply held by `gate`, and those that arrive later at once.
    void release(const QString &gate);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsFor(const QString &route) const;
    int count(const QString &route) const { return requestsFor(route).size(); }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestRecorded(const QString &route);

protected:
    // The route a request belongs to.
    virtual QString routeOf(const RecordedRequest &request) const = 0;
    virtual FakeReply fallback(const RecordedRequest &request) const;

    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void respond(std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket,
                 const FakeReply &reply);

    quint16 m_port = 0;
    bool m_tls = false;
    QList<RecordedRequest> m_requests;
    QHash<QString, std::deque<FakeReply>> m_scripts;
    QHash<QString, FakeHandler> m_handlers;
    QList<std::shared_ptr<QHttpServerResponder>> m_parked; // requests that never get an answer
    struct Held {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        FakeReply reply;
    };
    QList<Held> m_held;
    QSet<QString> m_released;
};

QueryPairs decodeFormQuery(const QByteArray &raw);

} // namespace tovalia::test
