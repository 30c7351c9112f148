#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An installed tree that updates itself: each version in a directory of its own under one
// root, and a "current" link naming the one that runs:
//
//   <root>/current -> tamsel-2
//   <root>/tamsel-1/bin/tamsel …
//   <root>/tamsel-2/bin/tamsel …
//
// An update is unpacked into a new version directory beside the others and only then made
// current by replacing the link in one rename; the running version is never written to.
class VersionedInstall
{
public:
    static constexpr char kCurrentLink[] = "current";
    static constexpr char kExecutable[] = "bin/tamsel";

    // An update unpacks to at most the smaller of maximumBytes and maximumRatio times the
    // archive's own size. A program tree packs a few times smaller at most; 50:1 leaves ample
    // room for a real release yet stops a few megabytes of compressed zeros long before the
    // disk fills, and 1 GiB caps what even a large archive may claim.
    struct SizeLimits
    {
        qint64 maximumBytes = qint64(1) << 30;
        qint64 maximumRatio = 50;
    };

    explicit VersionedInstall(QString root);

    void setSizeLimits(SizeLimits limits) { m_limits = limits; }

    // The tree the program at `executablePath` runs from, when it is such a tree and its root
    // can be written; none for a build run in place or a copy installed by the system.
    [[nodiscard]] static std::optional<VersionedInstall> locate(const QString &executablePath);

    [[nodiscard]] QString root() const { return m_root; }
    // The name of the directory "current" names, empty when there is no such link.
    [[nodiscard]] QString currentVersion() const;
    // The program that a relaunch starts: <root>/current/bin/tamsel.
    [[nodiscard]] QString launcherPath() const;
    [[nodiscard]] static QString versionDirectoryName(qint64 buildNumber);

    // Unpacks a verified archive into the version directory of `buildNumber` and returns its
    // name. Entries with absolute paths or "..", links, devices and symbolic links that lead
    // out of the tree are refused, as is an archive without the program, one whose files add up
    // to more than the size limits (checked on the headers first, then again on the bytes as
    // they are written) and one that would not fit in the free space of the root. Nothing is
    // left behind on failure. Throws UpdateFailure(InstallationFailed).
    [[nodiscard]] QString unpack(const QString &archivePath, qint64 buildNumber) const;
    // Makes `versionName` current by renaming a fresh link over "current". Throws
    // UpdateFailure(InstallationFailed); the old link then stays.
    void switchCurrent(const QString &versionName) const;
    // Removes version directories other than the current one and `keep`.
    void removeOtherVersions(const QString &keep) const;
    // Removes a version directory unless it is current.
    void discard(const QString &versionName) const;
    // Removes what installs interrupted by a kill left in the root, and returns the names: half
    // unpacked trees (".incoming-XXXXXX") and links never renamed over "current"
    // (".current-tamsel-N"). Never the version "current" names or the one holding
    // `runningProgram`; nothing while another process is installing into the tree.
    QStringList removeLeftovers(const QString &runningProgram) const;

private:
    [[nodiscard]] qint64 sizeLimit(const QString &archivePath) const;

    QString m_root;
    SizeLimits m_limits;
};
