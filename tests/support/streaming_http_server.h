// A bare HTTP server on 127.0.0.1 that answers every request with a JSON body of a given length,
// streamed in pieces without a Content-Length (read until the connection closes), as a hostile
// or broken service might. It stops writing as soon as the client hangs up.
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

    bool start();
    QUrl baseUrl() const;
    // Body bytes handed to the socket so far.
    qint64 sent() const { return m_sent; }

Q_SIGNALS:
    // The client closed the connection before the whole body was sent.
    void clientHungUp();

private:
    void onConnection();
    void pump();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    qint64 m_bodyBytes = 0;
    qint64 m_sent = 0;
    bool m_headerSent = false;
};

} // namespace tovalia::test
