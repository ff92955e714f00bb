#include "streaming_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tovalia::test {

namespace {
constexpr qint64 kPiece = 256 * 1024;
constexpr qint64 kMaxQueued = 1024 * 1024;
} // namespace

StreamingHttpServer::StreamingHttpServer(qint64 bodyBytes, QObject *parent)
    : QObject(parent), m_bodyBytes(bodyBytes)
{
    connect(&m_server, &QTcpServer::newConnection, this, &StreamingHttpServer::onConnection);
}

StreamingHttpServer::~StreamingHttpServer()
{
    // The open connections go with the listening server, after this object's members: a socket
    // that says it disconnected then must not reach a handler that reads them.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool StreamingHttpServer::start() { return m_server.listen(QHostAddress::LocalHost); }

QUrl StreamingHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void StreamingHttpServer::onConnection()
{
    QTcpSocket *socket = m_server.nextPendingConnection();
    if (!socket)
        return;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void StreamingHttpServer::onRequest(QTcpSocket *socket)
{
    // The request itself does not matter (but for its path, when one is set); answer once its
    // header is in.
    if (socket == m_socket)
        return;
    const QByteArray head = socket->peek(1 << 16);
    if (!head.contains("\r\n\r\n"))
        return;
    socket->readAll();
    const QByteArray line = head.left(head.indexOf("\r\n"));
    if (!path.isEmpty() && !line.contains(" " + path + " ") && !line.contains(" " + path + "?")) {
        const QByteArray body = "{\"ok\":false,\"error\":\"not_found\",\"message\":\"not here\"}";
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        return;
    }
    // One body at a time, each from the start.
    if (m_socket) {
        socket->close();
        return;
    }
    m_socket = socket;
    m_headerSent = true;
    m_sent = 0;
    connect(socket, &QTcpSocket::bytesWritten, this, &StreamingHttpServer::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_socket != socket)
            return; // cut by this server
        m_socket = nullptr;
        if (m_sent < m_bodyBytes)
            Q_EMIT clientHungUp();
    });
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    socket->write(prefix);
    pump();
}

void StreamingHttpServer::pump()
{
    if (!m_socket || !m_headerSent || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_sent < m_bodyBytes && m_socket->bytesToWrite() < kMaxQueued) {
        if (cutAfter >= 0 && m_sent >= cutAfter) {
            // Reset on the next turn: not from inside the socket's own signal.
            QTcpSocket *cut = m_socket;
            m_socket = nullptr;
            QMetaObject::invokeMethod(cut, &QAbstractSocket::abort, Qt::QueuedConnection);
            return;
        }
        const qint64 n = std::min(kPiece, m_bodyBytes - m_sent);
        m_socket->write(QByteArray(n, 'x'));
        m_sent += n;
    }
    if (m_sent >= m_bodyBytes && m_socket->bytesToWrite() == 0) {
        m_socket->write(suffix);
        m_socket->disconnectFromHost();
    }
}

} // namespace tovalia::test
