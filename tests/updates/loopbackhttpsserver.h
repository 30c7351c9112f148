#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>

// A small https server on 127.0.0.1 for the updater's tests: it answers GET requests from a
// table of paths with a committed test-only certificate, and closes itself after a minute at
// the latest. Clients trust it through caConfiguration(), never by ignoring errors.
class LoopbackHttpsServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackHttpsServer(QObject *parent = nullptr);
    ~LoopbackHttpsServer() override;

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    // https://127.0.0.1:<port><path>
    [[nodiscard]] QUrl url(const QString &path) const;
    // A client configuration that trusts only this server's certificate.
    [[nodiscard]] static QSslConfiguration caConfiguration();

    void serve(const QString &path, const QByteArray &body);
    // Requests for `path` get the first `bytes` of an answer and then silence, until the
    // server closes.
    void stall(const QString &path, int bytes);
    // Requests for `path` get the served answer's head at once and its body one byte every
    // `interval`.
    void trickle(const QString &path, std::chrono::milliseconds interval);
    // Paths asked for, in order.
    [[nodiscard]] const QStringList &requests() const { return m_requests; }

private:
    void onConnection();

    QSslServer m_server;
    QTimer m_stop;
    QHash<QString, QByteArray> m_routes;
    QHash<QString, int> m_stalls;
    QHash<QString, std::chrono::milliseconds> m_trickles;
    QStringList m_requests;
};
