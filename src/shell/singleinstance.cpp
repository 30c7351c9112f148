#include "singleinstance.h"

#include "data/store/datadirectory.h"
#include "shell/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
constexpr int kConnectTimeoutMs = 1000;
// How long a second launch keeps trying to reach a first one that is still starting up.
constexpr int kRequestPatienceMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString &dataDirectory, QObject *parent)
    : QObject(parent)
    , m_directory(dataDirectory)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &dataDirectory)
{
    // Two spellings of one directory must meet on one socket, or a second launch would wait for
    // an answer that never comes and leave the first window where it is.
    const QFileInfo info(dataDirectory);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = QDir::cleanPath(info.absoluteFilePath());
    }
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("tamsel-") + QString::fromLatin1(hash);
}

SingleInstance::Role SingleInstance::start()
{
    if (!QDir().mkpath(m_directory)) {
        qCWarning(lcShell) << "data directory not created, running without the instance lock:" << m_directory;
        return Role::Unguarded;
    }
    const QString lockPath = QDir(m_directory).filePath(QStringLiteral("tamsel.lock"));
    const QFileInfo lockInfo(lockPath);
    if (lockInfo.exists() && !lockInfo.isFile()) {
        // QLockFile takes such a name for a lock held by someone else, forever.
        m_problem = QStringLiteral("数据文件夹中的“tamsel.lock”不是文件，无法确认是否已有另一个Tamsel在使用这些数据，"
                                   "为保护数据，Tamsel没有启动。请删除或重命名它后再打开Tamsel。\n")
            + QDir::toNativeSeparators(lockPath);
        qCWarning(lcShell) << "instance lock is not a file, not starting:" << lockPath;
        return Role::Blocked;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
    // The lock is held for the life of the process, however long; a crashed holder is
    // recognised by its dead process id, not by the lock's age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcShell) << "instance lock not taken, running without it:" << lockPath
                               << (m_lock->error() == QLockFile::PermissionError ? "permission denied" : "unknown error");
            m_lock.reset();
            return Role::Unguarded;
        }
        sendShowRequest();
        return Role::Secondary;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed first instance; we hold the lock, so it is nobody's now.
    QLocalServer::removeServer(serverName(m_directory));
    if (!m_server->listen(serverName(m_directory))) {
        // Still the first instance: a second launch finds the lock taken and ends on its own.
        qCWarning(lcShell) << "show requests not received:" << serverName(m_directory) << m_server->errorString();
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return Role::Primary;
}

bool SingleInstance::sendShowRequest()
{
    // The first instance listens right after taking the lock; a launch in between retries.
    const QDeadlineTimer patience(kRequestPatienceMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(serverName(m_directory));
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kShowRequest);
            const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
            return sent;
        }
        if (patience.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray line = socket->readLine();
            socket->disconnectFromServer();
            if (line == kShowRequest) {
                if (DataDirectory::isOverridden()) {
                    qInfo("[QA] show request");
                }
                Q_EMIT showRequested();
            }
        });
    }
}
