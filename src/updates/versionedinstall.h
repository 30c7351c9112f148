#pragma once

#include <QString>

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

    explicit VersionedInstall(QString root);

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
    // out of the tree are refused, as is an archive without the program. Nothing is left
    // behind on failure. Throws UpdateFailure(InstallationFailed).
    [[nodiscard]] QString unpack(const QString &archivePath, qint64 buildNumber) const;
    // Makes `versionName` current by renaming a fresh link over "current". Throws
    // UpdateFailure(InstallationFailed); the old link then stays.
    void switchCurrent(const QString &versionName) const;
    // Removes version directories other than the current one and `keep`.
    void removeOtherVersions(const QString &keep) const;
    // Removes a version directory unless it is current.
    void discard(const QString &versionName) const;

private:
    QString m_root;
};
