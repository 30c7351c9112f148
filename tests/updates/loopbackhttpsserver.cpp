/*
 * Runs a local HTTPS server for update tests. It listens on a loopback port picked by the OS,
 * using a certificate and key from the test data directory, and clients trust it through
 * caConfiguration. Each request's path is recorded and answered from per-path tables that are read
 * at request time. serve gives a body, stall cuts a response short after a byte count, trickle
 * sends a served body one byte per interval, and any other path gets 404. A one-minute timer stops
 * listening in case a test hangs.
 */
#include "loopbackhttpsserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <memory>

namespace {

// A request whose headers have not ended within 16 KiB is aborted.
constexpr qsizetype kMaximumRequestBytes = 16 * 1024;

QByteArray readData(const char *name)
{
    // TAMSEL_UPDATE_TEST_DATA is a string literal pasted in front of "/". A missing file ends the
    // whole run through qFatal.
    QFile file(QStringLiteral(TAMSEL_UPDATE_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing test data %s", name);
    }
    return file.readAll();
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(QObject *parent)
    : QObject(parent)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(readData("loopback-cert.pem"), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(readData("loopback-key.pem"), QSsl::Ec, QSsl::Pem));
    // The server does not ask the client for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpsServer::onConnection);
    // Port 0 lets the OS choose a free port, which url() reads back through serverPort.
    m_server.listen(QHostAddress::LocalHost, 0);

    // Never outlives a stuck test by much.
    m_stop.setSingleShot(true);
    connect(&m_stop, &QTimer::timeout, this, [this] { m_server.close(); });
    m_stop.start(std::chrono::minutes(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    m_server.close();
}

QUrl LoopbackHttpsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(m_server.serverPort()) + path);
}

QSslConfiguration LoopbackHttpsServer::caConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Clients given this configuration trust the loopback certificate as their only CA.
    configuration.setCaCertificates({ QSslCertificate(readData("loopback-cert.pem"), QSsl::Pem) });
    return configuration;
}

void LoopbackHttpsServer::serve(const QString &path, const QByteArray &body)
{
    m_routes.insert(path, body);
}

void LoopbackHttpsServer::stall(const QString &path, int bytes)
{
    // The byte count covers the whole response, headers included. The stalled header "HTTP/1.1 200
    // OK\r\nContent-Length: 1024\r\n\r\n" is 41 bytes, so stall(path, 41) sends the headers and
    // then none of the body.
    m_stalls.insert(path, bytes);
}

void LoopbackHttpsServer::trickle(const QString &path, std::chrono::milliseconds interval)
{
    m_trickles.insert(path, interval);
}

void LoopbackHttpsServer::onConnection()
{
    // Drains every connection queued so far, not just one per signal.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting ties each socket to the server object, and the socket deletes itself once it
        // disconnects.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The request is read whole before answering; it is small and bounded.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaximumRequestBytes) {
                socket->abort();
                return;
            }
            // Only the end of the headers is awaited; a request body is never read.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            // Splits the request line into method, path and version. A malformed line gives an
            // empty path.
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = line.size() >= 2 ? QString::fromLatin1(line.at(1)) : QString();
            m_requests.append(path);
            QByteArray response;
            // A stall takes precedence over trickle and serve, applies to any method and leaves
            // the connection open.
            if (m_stalls.contains(path)) {
                const QByteArray body(1024, 'x');
                response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
                socket->write(response.left(m_stalls.value(path)));
                return;
            }
            // A trickle needs a served body as well. The headers go out at once, without
            // Connection: close.
            if (m_trickles.contains(path) && m_routes.contains(path)) {
                const QByteArray body = m_routes.value(path);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                auto *drip = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                // Each tick writes one byte, and the tick after the last byte stops the timer and
                // disconnects, so a 3-byte body takes four ticks.
                connect(drip, &QTimer::timeout, socket, [socket, drip, body, sent] {
                    if (*sent == body.size()) {
                        drip->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid((*sent)++, 1));
                });
                drip->start(m_trickles.value(path));
                return;
            }
            // Only GET requests are answered from the routes. Any other method, or an unknown
            // path, gets 404.
            if (line.value(0) == "GET" && m_routes.contains(path)) {
                const QByteArray body = m_routes.value(path);
                response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nConnection: close\r\n\r\n" + body;
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            socket->write(response);
            // disconnectFromHost waits for pending writes before closing, so the whole response is
            // sent.
            socket->disconnectFromHost();
        });
    }
}
