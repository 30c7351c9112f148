#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Builders for the updater's tests: signing keys, tar.gz archives, feeds and installed trees.

// An Ed25519 key pair made for one test.
class SigningKey
{
public:
    SigningKey();

    [[nodiscard]] QString publicBase64() const;
    // The detached signature of `bytes`, in base64.
    [[nodiscard]] QString sign(const QByteArray &bytes) const;

private:
    QByteArray m_public;
    QByteArray m_secret;
};

struct ArchiveEntry
{
    enum class Kind {
        File,
        Directory,
        Symlink,
        Hardlink,
        Fifo,
    };
    Kind kind = Kind::File;
    QString path;
    // File content, or the target of a link.
    QByteArray data;
    int mode = 0644;

    static ArchiveEntry file(const QString &path, const QByteArray &content, int mode = 0644);
    static ArchiveEntry program(const QByteArray &content);
    static ArchiveEntry directory(const QString &path);
    static ArchiveEntry symlink(const QString &path, const QString &target);
    static ArchiveEntry hardlink(const QString &path, const QString &target);
    static ArchiveEntry fifo(const QString &path);
};

// A gzip-compressed tar of the entries, in order.
[[nodiscard]] QByteArray makeTarGz(const QList<ArchiveEntry> &entries);

struct FeedRelease
{
    qint64 build = 0;
    QString version;
    QString url;
    qint64 length = 0;
    QString signature;
};

[[nodiscard]] QByteArray makeFeed(const QList<FeedRelease> &releases);

// <root>/tamsel-<build>/bin/tamsel holding `content`, and <root>/current naming it.
void makeInstalledTree(const QString &root, qint64 build, const QByteArray &content);
// Every entry below `root`: its relative path, kind, link target or content hash, sorted.
[[nodiscard]] QStringList treeListing(const QString &root);
