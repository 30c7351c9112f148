#pragma once

#include "updateengine.h"
#include "updatefeed.h"
#include "versionedinstall.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkReply;
class QTemporaryDir;
class UserDefaults;

// The updater: fetches the feed and its detached signature over https, checks the signature
// over the exact feed bytes before reading it, picks the release with the highest build
// number, asks the person, streams the archive into a private staging directory, checks its
// length and signature before anything else touches it, unpacks it into a new version of the
// installed tree, and switches to it when its delegate lets the relaunch go ahead.
class SignedFeedUpdater final : public UpdateEngine
{
    Q_OBJECT

public:
    // Asks whether to download and install `item`; the answer may come later.
    using InstallConfirmation = std::function<void(const UpdateItem &item, std::function<void(bool install)> answer)>;
    // Starts the program at the given path once this process has ended, and ends this one.
    using Relaunch = std::function<void(const QString &launcherPath)>;

    struct Options
    {
        // Base64 of the Ed25519 key that signs the feed and every archive.
        QString publicKey;
        qint64 currentBuild = 0;
        QString architecture;
        // Where archives are downloaded, each into a fresh private directory removed afterwards.
        QString stagingDirectory;
        std::optional<VersionedInstall> install;
        // The certificate authorities https connections trust.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QString userAgent = QStringLiteral("Tamsel");
        InstallConfirmation confirmInstall;
        Relaunch relaunch;
        std::function<QDateTime()> now;
        // A transfer ends when the server says nothing for transferTimeout, and in any case
        // after the deadline of its kind.
        std::chrono::milliseconds transferTimeout = std::chrono::seconds(30);
        std::chrono::milliseconds feedDeadline = std::chrono::minutes(1);
        std::chrono::milliseconds archiveDeadline = std::chrono::hours(1);
        // A transfer ends, too, when a window passes that brought less than the floor's worth:
        // one byte a second would otherwise hold it until the deadline.
        std::chrono::milliseconds rateWindow = std::chrono::minutes(1);
        qint64 minimumBytesPerSecond = 1024;
        std::chrono::milliseconds checkInterval = std::chrono::hours(24);
        // How often the schedule looks whether a check is due, and when it looks first.
        std::chrono::milliseconds schedulePoll = std::chrono::hours(1);
        std::chrono::milliseconds firstScheduledLook = std::chrono::minutes(1);
    };

    // The daily-check setting and the last check's time live in `defaults` under these keys.
    static constexpr char kAutomaticChecksKey[] = "automaticallyChecksForUpdates";
    static constexpr char kLastCheckKey[] = "lastUpdateCheckDate";

    SignedFeedUpdater(UpdateEngineDelegate &delegate, UserDefaults &defaults, Options options, QObject *parent = nullptr);
    ~SignedFeedUpdater() override;

    [[nodiscard]] std::optional<QString> startUpdater() override;
    [[nodiscard]] bool canCheckForUpdates() const override { return m_canCheck; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    [[nodiscard]] std::optional<QDateTime> lastUpdateCheckDate() const override;
    void checkForUpdates() override;

private:
    using Fetched = std::function<void(const std::optional<QString> &failure, const QByteArray &body)>;

    void runCycle(UpdateCheckKind kind);
    void lookAtSchedule();
    void get(const QUrl &url, qint64 limit, std::chrono::milliseconds deadline, QIODevice *sink, Fetched done);
    void onFeed(const QUrl &feedUrl, const QByteArray &feed);
    void onFeedVerified(const QByteArray &feed);
    void download(const UpdateFeedItem &item);
    void onDownloaded(const UpdateFeedItem &item);
    void install(const QString &versionName);
    void fail(qint64 code, const QString &description);
    void finish(const std::optional<UpdateError> &error);
    void setCanCheck(bool canCheck);

    UpdateEngineDelegate &m_delegate;
    UserDefaults &m_defaults;
    Options m_options;
    QNetworkAccessManager m_network;
    QTimer m_schedule;
    bool m_started = false;
    bool m_canCheck = false;
    UpdateCheckKind m_kind = UpdateCheckKind::UserInitiated;
    std::unique_ptr<QTemporaryDir> m_staging;
    QPointer<QNetworkReply> m_reply;
};
