#pragma once

// An HTTP/1.1 server on 127.0.0.1 that stands in for the chat-completions service: it records
// every request and answers each from a scripted reply. Header-only so every voice test can
// use it; it stops itself after `lifetime` so a hung test cannot keep it open.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class FakeChatServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = QByteArrayLiteral("OK");
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Sent as given instead of an HTTP answer (a server that does not speak HTTP).
        std::optional<QByteArray> raw;
        // Content-Length to announce; by default the body's size. Absent header when negative.
        std::optional<qint64> announcedLength;
        // Close the connection after this many bytes of the body.
        std::optional<qint64> cutAfter;
        // Never answer (the connection stays open until the server stops).
        bool silent = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
        // The request line and headers as received.
        QByteArray head;
        QByteArray body;
    };

    // An HTTP answer with the given status, body and extra headers.
    static Reply reply(int status, const QByteArray &body, const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        Reply reply;
        reply.status = status;
        reply.reason = QByteArrayLiteral("Reason");
        reply.headers = headers;
        reply.body = body;
        return reply;
    }

    explicit FakeChatServer(std::chrono::milliseconds lifetime = std::chrono::seconds(60))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                accept(socket);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
        m_stop.setSingleShot(true);
        QObject::connect(&m_stop, &QTimer::timeout, &m_server, [this] { stop(); });
        m_stop.start(lifetime);
    }

    ~FakeChatServer() { stop(); }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QUrl url(const QString &path = QStringLiteral("/chat/completions")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // The reply to every request from now on.
    void setReply(Reply reply) { m_reply = std::move(reply); }
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    // Connections that were accepted, answered or not.
    [[nodiscard]] int connections() const { return m_connections; }
    // How many body bytes were written before the client went away (the last answer).
    [[nodiscard]] qint64 bytesWritten() const { return m_bytesWritten; }

    void stop()
    {
        m_stop.stop();
        m_server.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket) {
                socket->abort();
                socket->deleteLater();
            }
        }
        m_sockets.clear();
    }

private:
    void accept(QTcpSocket *socket)
    {
        ++m_connections;
        socket->setParent(&m_server);
        m_sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            Request request;
            request.head = buffer->left(end + 2);
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer->size() < end + 4 + length) {
                return;
            }
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            m_requests.append(request);
            answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        const Reply &reply = m_reply;
        if (reply.silent) {
            return;
        }
        if (reply.raw) {
            socket->write(*reply.raw);
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &[name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        const qint64 announced = reply.announcedLength.value_or(reply.body.size());
        if (announced >= 0) {
            head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        const QByteArray body = reply.cutAfter ? reply.body.left(*reply.cutAfter) : reply.body;
        m_bytesWritten = 0;
        // Written in pieces so a client that stops reading is seen as a short count.
        QPointer<QTcpSocket> guard(socket);
        writeFrom(guard, body, 0);
    }

    void writeFrom(QPointer<QTcpSocket> socket, QByteArray body, qsizetype offset)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        constexpr qsizetype piece = 16384;
        if (offset >= body.size()) {
            socket->disconnectFromHost();
            return;
        }
        const QByteArray chunk = body.mid(offset, piece);
        socket->write(chunk);
        m_bytesWritten += chunk.size();
        QTimer::singleShot(0, socket, [this, socket, body, offset] { writeFrom(socket, body, offset + piece); });
    }

    QTcpServer m_server;
    QTimer m_stop;
    Reply m_reply;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connections = 0;
    qint64 m_bytesWritten = 0;
};
