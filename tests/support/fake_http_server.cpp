/*
 * Every request is recorded, matched to a route by the subclass's routeOf, and given one reply:
 * the next scripted one, else the handler's, else the fallback. The fields of that reply then
 * decide its delivery in handleRequest: never, when a gate opens, after a delay, or at once.
 * Delivery ends in respond, which drops the reply when the client's socket is gone. Scripts,
 * handlers, held replies and opened gates are kept by the server object, so they outlast a single
 * request.
 */
#include "fake_http_server.h"

#include <utility>

#include <QHttpServerRequest>
#include <QFile>
#include <QMetaEnum>
#include <QSslCertificate>
#include <QSslKey>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

namespace tovalia::test {

// Names compare without regard to case and the first match wins. An absent header and an empty one
// both give an empty array; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Unlike headers, query names must match exactly. Of a repeated name the first value is returned.
QString RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &[k, v] : query)
        if (k == name)
            return v;
    return {};
}

bool RecordedRequest::hasQuery(const QString &name) const
{
    for (const auto &p : query)
        if (p.first == name)
            return true;
    return false;
}

FakeReply FakeReply::json(const Json &v, int status)
{
    FakeReply r;
    r.status = status;
    r.body = dumpJson(v);
    return r;
}

FakeReply FakeReply::redirect(const QUrl &to, int status)
{
    FakeReply r;
    r.status = status;
    r.contentType = "text/plain";
    r.location = to.toEncoded();
    return r;
}

FakeReply FakeReply::raw(QByteArray body, int status, QByteArray contentType)
{
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

// The members are written after "ok", so a member named "ok" replaces the true set here.
FakeReply FakeReply::ok(Json members)
{
    Json v = Json::object();
    v["ok"] = true;
    for (auto it = members.begin(); it != members.end(); ++it)
        v[it.key()] = std::move(it.value());
    return json(v);
}

FakeReply FakeReply::error(int status, const QString &code, const QString &message)
{
    Json v = {{"ok", false}, {"error", code.toStdString()}};
    if (!message.isEmpty())
        v["message"] = message.toStdString();
    return json(v, status);
}

FakeReply FakeReply::hang()
{
    FakeReply r;
    r.neverAnswer = true;
    return r;
}

// Works on a copy, as heldUntil and afterWorkDone do, so one reply can be reused and the calls
// chained.
FakeReply FakeReply::after(int ms) const
{
    FakeReply r = *this;
    r.delayMs = ms;
    return r;
}

FakeReply FakeReply::heldUntil(const QString &name) const
{
    FakeReply r = *this;
    r.gate = name;
    return r;
}

FakeReply FakeReply::afterWorkDone() const
{
    FakeReply r = *this;
    r.afterWork = true;
    return r;
}

FakeReply FakeReply::answerLost()
{
    return raw("<html><body>504 Gateway Time-out</body></html>", 504).afterWorkDone();
}

QueryPairs decodeFormQuery(const QByteArray &raw)
{
    QueryPairs out;
    if (raw.isEmpty())
        return out;
    for (const QByteArray &piece : raw.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        QByteArray name = eq < 0 ? piece : piece.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        // The plus signs must become blanks before percent decoding, or an encoded plus would be
        // lost: "a%2Bb+c" gives "a+b c".
        name.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QAbstractHttpServer(parent) {}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::start(quint16 port)
{
    // Port 0 lets the system pick a free port; a failed listen returns 0, which start reports as
    // false.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

bool FakeHttpServer::startWithUntrustedTls()
{
    QFile certFile(QStringLiteral(TOVALIA_TEST_DATA "/untrusted-cert.pem"));
    QFile keyFile(QStringLiteral(TOVALIA_TEST_DATA "/untrusted-key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    sslSetup(QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa));
    m_tls = true;
    return start();
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port));
}

void FakeHttpServer::script(const QString &route, FakeReply reply) { m_scripts[route].push_back(std::move(reply)); }

// A second handler for the same route replaces the first, while scripted replies queue up.
void FakeHttpServer::on(const QString &route, FakeHandler handler) { m_handlers.insert(route, std::move(handler)); }

QList<RecordedRequest> FakeHttpServer::requestsFor(const QString &route) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (routeOf(r) == route)
            out.append(r);
    return out;
}

FakeReply FakeHttpServer::fallback(const RecordedRequest &) const
{
    return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    // The enum key reads "Get" or "Post"; upper case makes it fit route names such as "GET
    // /v1/customers".
    rec.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                static_cast<int>(request.method())))
                     .toUpper();
    const QUrl url = request.url();
    rec.path = url.path();
    // Taken still encoded, so that decodeFormQuery can tell "+" from "%2B" and a separator from an
    // encoded "&".
    rec.rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    rec.query = decodeFormQuery(rec.rawQuery);
    for (const auto &h : request.headers())
        rec.headers.append({h.first, h.second});
    rec.body = request.body();
    if (!rec.body.isEmpty())
        rec.json = parseJson(rec.body);

    const QString route = routeOf(rec);
    // Recorded before any handler runs, so a handler already finds its own request in the list.
    m_requests.append(rec);

    FakeReply reply;
    auto script = m_scripts.find(route);
    // A used-up script leaves an empty queue in the table, hence the second test.
    if (script != m_scripts.end() && !script->empty()) {
        reply = script->front();
        // Removed before the handler runs, because a handler may script more replies and so
        // invalidate this iterator.
        script->pop_front();
        if (reply.afterWork)
            if (auto h = m_handlers.constFind(route); h != m_handlers.constEnd()) {
                const FakeHandler handler = *h; // a copy, as below
                handler(rec);
            }
    } else if (auto h = m_handlers.constFind(route); h != m_handlers.constEnd()) {
        // A copy: a handler may add routes, and the table may move its entries while it runs.
        const FakeHandler handler = *h;
        reply = handler(rec);
    } else {
        reply = fallback(rec);
    }

    // Shared, because a responder can only be moved, while the timer's lambda and the held list
    // need copies that outlive this call.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // Emitted before the gate is checked: a directly connected slot that calls release lets this
    // very reply through.
    Q_EMIT requestRecorded(route);
    if (reply.neverAnswer) {
        m_parked.append(responder);
        return true;
    }
    // The gate comes before the delay. A reply that waits here goes out at release without its
    // delayMs; one whose gate is already open still waits for it.
    if (!reply.gate.isEmpty() && !m_released.contains(reply.gate)) {
        m_held.append({responder, QPointer<QTcpSocket>(socket), reply});
        return true;
    }
    if (reply.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        // The guard turns null if the socket is deleted meanwhile, and the timer is dropped with
        // the server, its context object.
        QTimer::singleShot(reply.delayMs, this, [this, responder, guard, reply] { respond(responder, guard, reply); });
        return true;
    }
    respond(responder, socket, reply);
    return true;
}

void FakeHttpServer::release(const QString &gate)
{
    // A gate stays open for the life of the server, since nothing takes names out of this set.
    m_released.insert(gate);
    // The list is emptied first and the replies of other gates are put back in their old order.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &h : held) {
        if (h.reply.gate == gate)
            respond(h.responder, h.socket, h.reply);
        else
            m_held.append(h);
    }
}

void FakeHttpServer::respond(std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket,
                             const FakeReply &reply)
{
    if (!socket)
        return;
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    if (!reply.location.isEmpty())
        responder->write(reply.body, {{"Content-Type", reply.contentType}, {"Location", reply.location}}, status);
    else
        responder->write(reply.body, reply.contentType, status);
}

// Qt calls this when handleRequest returns false, which it does not do here; the base class
// requires an override.
void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}

} // namespace tovalia::test
