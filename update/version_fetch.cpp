#include "update/version_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {

// Keeps Qt from buffering more than this ahead of us, so the size cap holds in memory too.
constexpr qint64 kReadPiece = 16 * 1024;

class BoundedBody
{
public:
    BoundedBody(QNetworkReply *reply, qint64 maxBytes) : m_reply(reply), m_maxBytes(maxBytes) {}

    // Returns true once the cap is reached.
    bool takeAvailable()
    {
        while (m_body.size() < m_maxBytes && m_reply->bytesAvailable() > 0)
            m_body += m_reply->read(std::min(kReadPiece, m_maxBytes - m_body.size()));
        return m_body.size() >= m_maxBytes;
    }

    QByteArray body() const { return m_body; }

private:
    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
};

} // namespace

QByteArray fetchVersionFile(const QUrl &url, const FetchLimits &limits)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Restarted by every piece that arrives, so it bounds silence, not the whole request.
    request.setTransferTimeout(limits.noProgressMs);

    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(std::min(kReadPiece, std::max<qint64>(limits.maxBytes, 1)));
    BoundedBody body(reply, limits.maxBytes);

    QEventLoop loop;
    // A time-out leaves readAll() empty, so what arrived is taken piece by piece as it comes.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [reply, &body] {
        if (body.takeAvailable())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, reply, &QNetworkReply::abort);
    overall.start(limits.overallMs);

    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    body.takeAvailable();
    delete reply;
    return body.body();
}
