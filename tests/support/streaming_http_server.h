// A bare HTTP server on 127.0.0.1 that answers every request with a JSON body of a given length,
// streamed in pieces without a Content-Length (read until the connection closes), as a hostile
// or broken service might. It stops writing as soon as the client hangs up, and can cut the reply
// short itself.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tovalia::test {

class StreamingHttpServer : public QObject {
    Q_OBJECT
public:
    explicit StreamingHttpServer(qint64 bodyBytes, QObject *parent = nullptr);
    ~StreamingHttpServer() override;

    bool start();
    QUrl baseUrl() const;

    // The body's text before and after its padding of bodyBytes "x".
    QByteArray prefix = "{\"ok\":true,\"pad\":\"";
    QByteArray suffix = "\"}";
    // When set, only a request for this path gets the body; any other is answered 404.
    QByteArray path;
    // When not negative, the connection is reset once this many padding bytes were sent: a reply
    // cut short in the middle.
    qint64 cutAfter = -1;
    // Body bytes handed to the socket so far.
    qint64 sent() const { return m_sent; }

Q_SIGNALS:
    // The client closed the connection before the whole body was sent.
    void clientHungUp();

private:
    void onConnection();
    void onRequest(QTcpSocket *socket);
    void pump();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    qint64 m_bodyBytes = 0;
    qint64 m_sent = 0;
    bool m_headerSent = false;
};

} // namespace tovalia::test
