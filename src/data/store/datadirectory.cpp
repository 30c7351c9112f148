/*
 * Locates the data directory and clears the temporary files that interrupted writes left there.
 * path prefers a non-empty VELMO_DATA_DIR over the generic data location. removeLeftovers keeps
 * only the names that AtomicFile::isLeftover or the legacy pattern match, and unlinks those that
 * lstat shows as regular files. It logs each failure and the list of removed names.
 */
#include "data/store/datadirectory.h"

#include "data/core/atomicfile.h"
#include "data/core/logging.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Earlier versions wrote through QSaveFile, whose temporary file is the target's name, a dot
// and six random ASCII letters.
bool isLegacyLeftover(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:workspace\\.json|list-preferences\\.json|last-launch-backup\\.json|(?:升级前备份|恢复前备份|读取失败备份)-[0-9]{8}-[0-9]{6}-[0-9]{3}\\.json)"
        "\\.([A-Za-z]{6})\\z"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) {
        return false;
    }
    const QString suffix = match.captured(1);
    // A suffix counts as generated only with a capital past its first letter and some lower-case
    // letter: "qWxyzt" goes, while "backup", "Backup" and "ABCDEF" stay.
    bool capitalInside = false;
    bool lower = false;
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        capitalInside = capitalInside || (i > 0 && suffix.at(i).isUpper());
        lower = lower || suffix.at(i).isLower();
    }
    return capitalInside && lower;
}

} // namespace

namespace DataDirectory {

QString path()
{
    const QString overridden = qEnvironmentVariable("VELMO_DATA_DIR");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmo");
}

// Unlike path, an empty value counts as set here.
bool isOverridden()
{
    return qEnvironmentVariableIsSet("VELMO_DATA_DIR");
}

QStringList removeLeftovers(const QString &directory)
{
    QStringList removed;
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!AtomicFile::isLeftover(name) && !isLegacyLeftover(name)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(directory + QLatin1Char('/') + name);
        struct stat info = {};
        // lstat does not follow links, so a link or a directory under a matching name is left
        // alone.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (::unlink(path.constData()) == 0) {
            removed.append(name);
        } else {
            qCWarning(lcData) << "could not remove a temporary file:" << name << qt_error_string(errno);
        }
    }
    if (!removed.isEmpty()) {
        qCInfo(lcData) << "removed temporary files of interrupted writes:" << removed;
    }
    return removed;
}

} // namespace DataDirectory
