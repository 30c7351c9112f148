/*
 * Provides test fixtures for the updater: a fresh signing key pair, tar.gz archives built in
 * memory from typed entries, feed XML for a list of releases, an installed version tree, and a
 * sorted text listing of a directory tree. A test can sign an archive with SigningKey, put the
 * signature and length into makeFeed, and give the public key to the code under test.
 * makeInstalledTree sets up an existing installation, and treeListing captures the tree so that it
 * can be compared before and after an update.
 */
#include "updatefixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <memory>
#include <unistd.h>

// Each instance makes a new random libsodium key pair, so signatures from one key never verify
// with another.
SigningKey::SigningKey()
    : m_public(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized)
    , m_secret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized)
{
    // sodium_init returns a negative value only on failure. Repeated calls after a successful one
    // are allowed, so constructing several keys is fine.
    if (sodium_init() < 0) {
        qFatal("libsodium unavailable");
    }
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(m_public.data()), reinterpret_cast<unsigned char *>(m_secret.data()));
}

QString SigningKey::publicBase64() const
{
    return QString::fromLatin1(m_public.toBase64());
}

QString SigningKey::sign(const QByteArray &bytes) const
{
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // Makes a detached signature over the whole byte array. crypto_sign_BYTES is 64, which matches
    // the signature length the feed parser accepts.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), reinterpret_cast<const unsigned char *>(m_secret.constData()));
    return QString::fromLatin1(signature.toBase64());
}

// data holds file content for regular files and the UTF-8 link target for symbolic and hard links.
ArchiveEntry ArchiveEntry::file(const QString &path, const QByteArray &content, int mode)
{
    return ArchiveEntry { Kind::File, path, content, mode };
}

ArchiveEntry ArchiveEntry::program(const QByteArray &content)
{
    return file(QStringLiteral("bin/tamsel"), content, 0755);
}

ArchiveEntry ArchiveEntry::directory(const QString &path)
{
    return ArchiveEntry { Kind::Directory, path, {}, 0755 };
}

ArchiveEntry ArchiveEntry::symlink(const QString &path, const QString &target)
{
    // Links get mode 0777 and FIFOs 0644, and the archive writer stores those permissions as
    // given.
    return ArchiveEntry { Kind::Symlink, path, target.toUtf8(), 0777 };
}

ArchiveEntry ArchiveEntry::hardlink(const QString &path, const QString &target)
{
    return ArchiveEntry { Kind::Hardlink, path, target.toUtf8(), 0644 };
}

ArchiveEntry ArchiveEntry::fifo(const QString &path)
{
    return ArchiveEntry { Kind::Fifo, path, {}, 0644 };
}

QByteArray makeTarGz(const QList<ArchiveEntry> &entries)
{
    // Uses the gzip filter and restricted pax format, writing into memory.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    // The archive is written into this fixed 8 MiB buffer. libarchive keeps 'used' updated with
    // the number of bytes written so far.
    QByteArray buffer(8 * 1024 * 1024, '\0');
    size_t used = 0;
    archive_write_open_memory(writer.get(), buffer.data(), size_t(buffer.size()), &used);
    for (const ArchiveEntry &item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        const QByteArray path = item.path.toUtf8();
        archive_entry_set_pathname(entry.get(), path.constData());
        archive_entry_set_perm(entry.get(), mode_t(item.mode));
        // Every entry gets the same fixed mtime, so archives with the same entries have identical
        // headers.
        archive_entry_set_mtime(entry.get(), 1'797'000'000, 0);
        switch (item.kind) {
        case ArchiveEntry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), item.data.size());
            break;
        case ArchiveEntry::Kind::Directory:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ArchiveEntry::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.data.constData());
            break;
        case ArchiveEntry::Kind::Hardlink:
            // A hard link is written as a regular entry that names its target, and it carries no
            // data.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), item.data.constData());
            break;
        case ArchiveEntry::Kind::Fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            break;
        }
        archive_write_header(writer.get(), entry.get());
        // Only regular files with content get a data block. Directories, links and FIFOs stop at
        // the header.
        if (item.kind == ArchiveEntry::Kind::File && !item.data.isEmpty()) {
            archive_write_data(writer.get(), item.data.constData(), size_t(item.data.size()));
        }
    }
    // Closing flushes the gzip trailer into the buffer and finalises 'used', so truncation has to
    // come afterwards.
    archive_write_close(writer.get());
    buffer.truncate(qsizetype(used));
    return buffer;
}

QByteArray makeFeed(const QList<FeedRelease> &releases)
{
    // Values are put into the XML without escaping, so callers must pass URLs, versions and
    // signatures without quotes, ampersands or angle brackets.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<rss version=\"2.0\" xmlns:tamsel=\"urn:tamsel:update:1\">\n<channel>\n<title>Tamsel</title>\n";
    for (const FeedRelease &release : releases) {
        xml += "<item>\n<title>Tamsel " + release.version.toUtf8() + "</title>\n";
        xml += "<tamsel:version>" + QByteArray::number(release.build) + "</tamsel:version>\n";
        xml += "<tamsel:shortVersionString>" + release.version.toUtf8() + "</tamsel:shortVersionString>\n";
        xml += "<enclosure url=\"" + release.url.toUtf8() + "\" length=\"" + QByteArray::number(release.length)
            + "\" type=\"application/gzip\" tamsel:edSignature=\"" + release.signature.toLatin1() + "\"/>\n";
        xml += "</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

// Creates root/<prefix>-<build>/bin/ containing the program file with the owner execute bit set.
// It then points root/current at that directory through a relative symlink, so the link stays
// valid if root is moved.
void makeInstalledTree(const QString &root, qint64 build, const QByteArray &content)
{
    const QString version = QStringLiteral("tamsel-") + QString::number(build);
    QDir().mkpath(root + QLatin1Char('/') + version + QStringLiteral("/bin"));
    QFile program(root + QLatin1Char('/') + version + QStringLiteral("/bin/tamsel"));
    if (!program.open(QIODevice::WriteOnly)) {
        qFatal("cannot write the installed tree");
    }
    program.write(content);
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    // symlink fails if 'current' already exists, so this can only be called once per root.
    if (::symlink(QFile::encodeName(version).constData(), QFile::encodeName(root + QStringLiteral("/current")).constData()) != 0) {
        qFatal("cannot link the installed tree");
    }
}

QStringList treeListing(const QString &root)
{
    QStringList listing;
    // Hidden and system entries such as FIFOs are listed too. Symlinks are not followed, so a
    // linked directory shows up once as a link and its contents are not listed.
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        // The symlink check comes first, because isDir on a link to a directory would report the
        // directory it points to.
        if (info.isSymLink()) {
            listing << relative + QStringLiteral(" -> ") + QFile::symLinkTarget(info.filePath());
        } else if (info.isDir()) {
            listing << relative + QLatin1Char('/');
        } else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            // The SHA-256 of the contents stands for each regular file, so matching listings mean
            // the same content and not only the same names.
            listing << relative + QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
    }
    // Sorting removes the iterator's order, so two listings of the same tree compare equal.
    listing.sort();
    return listing;
}
