/*
 * A test HTTP server that listens on a free local port and, for each connection, gathers the
 * request until the blank line ending its head, records that head, and then plays the current
 * script once. play() copies the script when it starts, so a later setScript() only affects
 * requests that arrive after it.
 */
#include "support/local_http_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent)
{
    // No port is given, so the system picks a free one, which url() reads back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::acceptConnections);
}

void LocalHttpServer::setScript(const Script &script)
{
    m_script = script;
}

QUrl LocalHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/Varrel.txt").arg(m_server.serverPort()));
}

QUrl LocalHttpServer::refusingUrl()
{
    // The port is taken by listening and then freed by closing, so nothing listens there
    // afterwards.
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return QUrl();
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/Varrel.txt").arg(port));
}

QByteArray LocalHttpServer::httpHead(qint64 contentLength, const QByteArray &status)
{
    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return head + "\r\n";
}

QByteArray LocalHttpServer::httpResponse(const QByteArray &body, const QByteArray &status)
{
    return httpHead(body.size(), status) + body;
}

void LocalHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Requests may arrive in pieces, so the bytes so far are kept on the socket itself.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            const qsizetype end = request.indexOf("\r\n\r\n");
            // "playing" keeps any bytes after the head from starting the script a second time.
            if (end < 0 || socket->property("playing").toBool())
                return;
            socket->setProperty("playing", true);
            m_lastRequestHead = request.left(end);
            play(socket);
        });
    }
}

void LocalHttpServer::play(QTcpSocket *socket)
{
    const Script script = m_script;
    // For example, with a 100-byte response and upFront 40, bytes 0 to 39 go now, then bytes 40 to
    // 99 one per tick, and finish runs after byte 99.
    const qsizetype upFront = script.upFront < 0 ? script.response.size() : script.upFront;
    socket->write(script.response.left(upFront));
    auto finish = [socket, script] {
        if (script.closeWhenSpent)
            socket->disconnectFromHost();
    };
    if (upFront >= script.response.size()) {
        finish();
        return;
    }
    if (script.trickleMs <= 0)
        return;
    auto *trickle = new QTimer(socket);
    // Shared, so every timer tick advances the same position.
    auto sent = std::make_shared<qsizetype>(upFront);
    connect(trickle, &QTimer::timeout, socket, [socket, script, sent, trickle, finish] {
        socket->write(script.response.mid((*sent)++, 1));
        if (*sent < script.response.size())
            return;
        trickle->stop();
        finish();
    });
    trickle->start(script.trickleMs);
}
