#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One process per data directory: two on one "workspace.json" would overwrite each other's
// edits. The first holds a lock file in the directory and listens on a local socket; a later
// launch finds the lock taken, asks the first to show its window and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // We hold the lock and listen for show requests.
        Primary,
        // Another process holds the lock and was asked to show its window: end this one.
        Secondary,
        // The lock could not be taken for another reason (no usable directory); run unguarded.
        Unguarded,
        // Something other than a lock file holds the lock's name, so whether another launch runs
        // cannot be told: end after showing problem().
        Blocked,
    };

    explicit SingleInstance(const QString &dataDirectory, QObject *parent = nullptr);
    ~SingleInstance() override;

    Role start();
    // Why the launch is Blocked, for the user; empty otherwise.
    [[nodiscard]] const QString &problem() const { return m_problem; }
    // The socket name for a data directory: the same directory always gives the same name,
    // however it is spelled ("dir/", a symbolic link).
    [[nodiscard]] static QString serverName(const QString &dataDirectory);

Q_SIGNALS:
    // Another launch asked for the main window.
    void showRequested();

private:
    void onNewConnection();
    bool sendShowRequest();

    QString m_directory;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
