/*
 * Keeps the user's chosen sync folder in a small JSON settings file and turns it into the
 * transport's identity and folder lookup. The constructor reads the file once. setRoot writes the
 * file atomically before it changes the in-memory root and emits identityChanged. accountIdentity
 * hashes the root. syncFolder returns a lookup holding its own copy of the root, so the lookup can
 * run on the worker without touching the transport, and needsUpload answers false for every file.
 */
#include "sync/foldersynctransport.h"

#include "sync/cloudconnectionissue.h"
#include "sync/syncfolderfiles.h"

#include "data/core/error.h"
#include "data/core/json.h"
#include "data/core/jsonwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFolderTransport, "tamsel.sync.transport")

namespace {
constexpr QLatin1StringView kFolderKey("folder");

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

QString FolderSyncTransport::settingsFileName()
{
    return QStringLiteral("sync-folder.json");
}

FolderSyncTransport::FolderSyncTransport(const QString &dataDirectory, QObject *parent)
    : CloudSyncTransport(parent)
    , m_dataDirectory(dataDirectory)
{
    const QString path = QDir(dataDirectory).filePath(settingsFileName());
    if (!QFileInfo::exists(path)) {
        return;
    }
    try {
        // The read is capped at 1 << 20 bytes. Any Error from reading, parsing or the checks below
        // is only logged and leaves m_root empty, so a damaged file counts as no choice.
        const QJsonDocument document = QJsonDocument::fromJson(SyncFolderFiles::readFile(path, 1 << 20));
        if (!document.isObject()) {
            throw Error(QStringLiteral("不是 JSON 对象"));
        }
        const QString folder = Json::requiredString(document.object(), kFolderKey);
        if (!QDir::isAbsolutePath(folder)) {
            throw Error(QStringLiteral("不是绝对路径"));
        }
        // The cleaned form is stored, e.g. "/mnt/share/./sync/" becomes "/mnt/share/sync", so
        // setRoot's comparison and the identity hash agree however the path was written.
        m_root = cleanAbsolute(folder);
    } catch (const Error &error) {
        qCWarning(lcFolderTransport) << path << error.message();
    }
}

void FolderSyncTransport::setRoot(const QString &path)
{
    // An empty path clears the choice; it is written to the file as an empty string, not by
    // removing the file.
    const QString root = path.isEmpty() ? QString() : cleanAbsolute(path);
    // Comparing cleaned paths keeps a re-pick of the same folder from rewriting the file and
    // restarting the controller.
    if (root == m_root) {
        return;
    }
    JsonWriter writer(JsonWriter::Format::Compact);
    writer.beginObject();
    writer.key(QString(kFolderKey));
    writer.value(QStringView(root));
    writer.endObject();
    // Writing before assigning m_root means a throw here leaves the old root and no signal.
    SyncFolderFiles::writeAtomically(m_dataDirectory, settingsFileName(), writer.take());
    m_root = root;
    Q_EMIT identityChanged();
}

QString FolderSyncTransport::identityOf(const QString &root)
{
    // Equal cleaned absolute paths always give equal identities, whether or not the folder exists
    // right now.
    const QByteArray digest = QCryptographicHash::hash(cleanAbsolute(root).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("SHA256 digest: ") + QString::fromLatin1(digest.toHex());
}

QString FolderSyncTransport::accountIdentity() const
{
    if (m_root.isEmpty()) {
        throw CloudConnectionIssue(CloudConnectionIssue::Case::unavailableAccount);
    }
    return identityOf(m_root);
}

CloudSyncTransport::FolderLookup FolderSyncTransport::syncFolder() const
{
    // The root is captured by value, so a setRoot after the lookup was handed out does not change
    // what it checks.
    return [root = m_root]() -> QString {
        if (root.isEmpty()) {
            throw CloudConnectionIssue(CloudConnectionIssue::Case::unavailableContainer);
        }
        const QByteArray path = QFile::encodeName(root);
        struct stat info = {};
        // The root itself may be a link (to a mount point); only what is inside is checked
        // against links.
        if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(path.constData(), R_OK | W_OK | X_OK) != 0) {
            // stat follows a link at the root itself. A missing path, a non-directory, or lacking
            // any of read, write and search access all give unavailableContainer.
            throw CloudConnectionIssue(CloudConnectionIssue::Case::unavailableContainer);
        }
        // The subfolder is only named here; the lookup neither checks nor creates it.
        return root + u'/' + SyncFolderFiles::folderName();
    };
}

bool FolderSyncTransport::needsUpload(const QString &file) const
{
    Q_UNUSED(file)
    return false;
}
