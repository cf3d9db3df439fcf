#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP server on 127.0.0.1 for one test. Once a request has arrived it plays the same script to every connection.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Script
    {
        QByteArray response;
        qsizetype upFront = -1;     // bytes sent at once, -1 for all of them
        int trickleMs = 0;          // then one byte per period; 0 sends nothing more
        bool closeWhenSpent = true; // false keeps the connection open and silent
    };

    explicit LocalHttpServer(QObject *parent = nullptr);

    void setScript(const Script &script);
    QUrl url() const;
    // The same file at a port of 127.0.0.1 that was free a moment ago: a request there is refused at once. Empty when
    // no port could be had.
    static QUrl refusingUrl();
    int connections() const { return m_connections; }
    QByteArray lastRequestHead() const { return m_lastRequestHead; }

    // A contentLength of -1 sends no Content-Length: the body then ends when the connection closes.
    static QByteArray httpHead(qint64 contentLength, const QByteArray &status = "200 OK");
    static QByteArray httpResponse(const QByteArray &body, const QByteArray &status = "200 OK");

private:
    void acceptConnections();
    void play(QTcpSocket *socket);

    QTcpServer m_server;
    Script m_script;
    int m_connections = 0;
    QByteArray m_lastRequestHead;
};
