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

bool StreamingHttpServer::start() { return m_server.listen(QHostAddress::LocalHost); }

QUrl StreamingHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void StreamingHttpServer::onConnection()
{
    QTcpSocket *socket = m_server.nextPendingConnection();
    if (!socket || m_socket) {
        if (socket)
            socket->close();
        return;
    }
    m_socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // The request itself does not matter; answer once its header is in.
        if (!m_headerSent && socket->peek(1 << 16).contains("\r\n\r\n")) {
            socket->readAll();
            m_headerSent = true;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            socket->write("{\"ok\":true,\"pad\":\"");
            pump();
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, this, &StreamingHttpServer::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_sent < m_bodyBytes)
            Q_EMIT clientHungUp();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void StreamingHttpServer::pump()
{
    if (!m_socket || !m_headerSent || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_sent < m_bodyBytes && m_socket->bytesToWrite() < kMaxQueued) {
        const qint64 n = std::min(kPiece, m_bodyBytes - m_sent);
        m_socket->write(QByteArray(n, 'x'));
        m_sent += n;
    }
    if (m_sent >= m_bodyBytes && m_socket->bytesToWrite() == 0) {
        m_socket->write("\"}");
        m_socket->disconnectFromHost();
    }
}

} // namespace tovalia::test
