/*
 * Runs at most one update cycle at a time, as a chain of callbacks: runCycle fetches the feed,
 * onFeed fetches and checks its detached signature, onFeedVerified picks the newest item and asks
 * through confirmInstall, download streams the archive into a fresh staging directory,
 * onDownloaded checks it and unpacks it, and install switches the tree and relaunches. Failures
 * and completions end in finish, either directly or through fail; finish drops the staging
 * directory, re-enables checks and reports to the delegate. m_canCheck stays false while a cycle
 * runs, so checkForUpdates and the schedule cannot start a second one. All network traffic goes
 * through get, which enforces https, a byte limit, a rate floor and a deadline, and m_reply tracks
 * the transfer in flight so the destructor can abort it. The schedule timer and a first
 * single-shot call lookAtSchedule, which starts a scheduled cycle once the stored last-check time
 * is older than checkInterval.
 */
#include "signedfeedupdater.h"

#include "ed25519signature.h"
#include "updatefailure.h"

#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

// This only declares the category; the qCInfo and qCWarning calls below log through it.
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

namespace {

// A detached signature is 88 characters of base64; anything much longer is not one.
constexpr qint64 kMaximumSignatureBytes = 1024;
// This is the fixed file name inside each per-download directory: download writes to this path,
// and onDownloaded reads the same path back.
const QString kArchiveName = QStringLiteral("update.archive");

// Builds an UpdateError in the updater's domain with an empty userInfo map; onFeedVerified adds
// the no-update reason to that map afterwards.
UpdateError errorOf(qint64 code, const QString &description)
{
    return UpdateError { QString::fromLatin1(UpdateErrorCode::kDomain), code, description, {} };
}

} // namespace

SignedFeedUpdater::SignedFeedUpdater(UpdateEngineDelegate &delegate, UserDefaults &defaults, Options options, QObject *parent)
    : UpdateEngine(parent)
    , m_delegate(delegate)
    , m_defaults(defaults)
    , m_options(std::move(options))
{
    // A caller can inject a clock for the schedule and for the last-check stamp; without one, the
    // current UTC time is used.
    if (!m_options.now) {
        m_options.now = [] { return QDateTime::currentDateTimeUtc(); };
    }
    // This policy refuses a redirect from https to http; get also checks the scheme of the final
    // URL after any redirects.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_schedule.setInterval(m_options.schedulePoll);
    connect(&m_schedule, &QTimer::timeout, this, &SignedFeedUpdater::lookAtSchedule);
    // This relays every change to the automatic-checks key made through defaults as the property's
    // change signal, not only changes made through setAutomaticallyChecksForUpdates.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kAutomaticChecksKey)) {
            Q_EMIT automaticallyChecksForUpdatesChanged();
        }
    });
}

SignedFeedUpdater::~SignedFeedUpdater()
{
    // Quietly: a cycle ending now must not call back into a delegate that is going away.
    if (m_reply) {
        // Disconnecting first keeps the finished handler, and with it fail and finish, from
        // running when abort emits finished.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

std::optional<QString> SignedFeedUpdater::startUpdater()
{
    // A second start does nothing and is reported as success.
    if (m_started) {
        return std::nullopt;
    }
    // The returned text is the reason the updater cannot start; m_started stays false, so
    // lookAtSchedule and runCycle keep returning early.
    if (!m_options.install) {
        return QStringLiteral("not running from a writable installed tree");
    }
    if (m_options.stagingDirectory.isEmpty() || !QDir().mkpath(m_options.stagingDirectory)) {
        return QStringLiteral("cannot create the staging directory ") + m_options.stagingDirectory;
    }
    // This limits the staging directory to its owner, matching the owner-only archive file that
    // download creates.
    QFile::setPermissions(m_options.stagingDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Downloads left by a process that ended mid-way are never used again.
    const QStringList stale = QDir(m_options.stagingDirectory).entryList({ QStringLiteral("download-*") }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : stale) {
        QDir(m_options.stagingDirectory + QLatin1Char('/') + name).removeRecursively();
    }
    // So are the half-made entries an install killed mid-way left in the tree.
    const QStringList leftovers = m_options.install->removeLeftovers(QCoreApplication::applicationFilePath());
    if (!leftovers.isEmpty()) {
        qCInfo(lcUpdates) << "removed what an interrupted install left:" << leftovers;
    }
    m_started = true;
    // Checks become possible only after the staging area is ready. The single-shot makes the first
    // look come after firstScheduledLook rather than a full schedulePoll; with the defaults, that
    // is one minute after start and hourly after that.
    setCanCheck(true);
    m_schedule.start();
    QTimer::singleShot(m_options.firstScheduledLook, this, &SignedFeedUpdater::lookAtSchedule);
    return std::nullopt;
}

bool SignedFeedUpdater::automaticallyChecksForUpdates() const
{
    // On unless the person switched it off.
    return m_defaults.boolValue(QLatin1String(kAutomaticChecksKey), true);
}

void SignedFeedUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_defaults.setValue(QLatin1String(kAutomaticChecksKey), enabled);
}

std::optional<QDateTime> SignedFeedUpdater::lastUpdateCheckDate() const
{
    // A missing or unparsable stored string gives an invalid date, which is reported as no
    // previous check; lookAtSchedule then treats a check as due.
    const QDateTime date = QDateTime::fromString(m_defaults.stringValue(QLatin1String(kLastCheckKey)), Qt::ISODateWithMs);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

void SignedFeedUpdater::checkForUpdates()
{
    runCycle(UpdateCheckKind::UserInitiated);
}

void SignedFeedUpdater::lookAtSchedule()
{
    if (!m_started || !m_canCheck || !automaticallyChecksForUpdates()) {
        return;
    }
    const std::optional<QDateTime> last = lastUpdateCheckDate();
    const QDateTime now = m_options.now();
    // A last check in the future (the clock was turned back) counts as due too.
    if (last && *last <= now && last->msecsTo(now) < m_options.checkInterval.count()) {
        return;
    }
    runCycle(UpdateCheckKind::Scheduled);
}

void SignedFeedUpdater::runCycle(UpdateCheckKind kind)
{
    if (!m_started || !m_canCheck) {
        return;
    }
    // A refused check never starts a cycle, so nothing reports its end either.
    if (m_delegate.mayPerformCheck(kind)) {
        return;
    }
    // m_kind is stored so that finish can report it. The last-check stamp is written when the
    // cycle starts, not when it succeeds, so a failing feed is retried by the schedule only after
    // another checkInterval.
    m_kind = kind;
    setCanCheck(false);
    m_defaults.setValue(QLatin1String(kLastCheckKey), m_options.now().toUTC().toString(Qt::ISODateWithMs));

    const std::optional<QString> address = m_delegate.feedAddress();
    // value_or lets the URL be built even when no address is given; the check below then fails on
    // !address.
    QUrl feedUrl(address.value_or(QString()), QUrl::StrictMode);
    // Only an https address with a host gets through; anything else ends the cycle as FeedFailed
    // without any network access.
    if (!address || !feedUrl.isValid() || feedUrl.scheme() != QLatin1String("https") || feedUrl.host().isEmpty()) {
        fail(UpdateErrorCode::FeedFailed, QStringLiteral("the feed address is not https"));
        return;
    }
    // The delegate's parameters are added to any query the address already carries.
    const QList<std::pair<QString, QString>> parameters = m_delegate.feedParameters(false);
    if (!parameters.isEmpty()) {
        QUrlQuery query(feedUrl);
        for (const auto &[name, value] : parameters) {
            query.addQueryItem(name, value);
        }
        feedUrl.setQuery(query);
    }
    get(feedUrl, UpdateFeed::kMaximumFeedBytes, m_options.feedDeadline, nullptr,
        [this, feedUrl](const std::optional<QString> &failure, const QByteArray &feed) {
            if (failure) {
                fail(UpdateErrorCode::FeedFailed, *failure);
                return;
            }
            onFeed(feedUrl, feed);
        });
}

void SignedFeedUpdater::onFeed(const QUrl &feedUrl, const QByteArray &feed)
{
    // The signature sits beside the feed: the same address with ".sig" appended to its path.
    QUrl signatureUrl = feedUrl;
    signatureUrl.setPath(feedUrl.path() + QStringLiteral(".sig"));
    get(signatureUrl, kMaximumSignatureBytes, m_options.feedDeadline, nullptr,
        [this, feed](const std::optional<QString> &failure, const QByteArray &signature) {
            if (failure) {
                fail(UpdateErrorCode::SignatureRejected, QStringLiteral("no feed signature: ") + *failure);
                return;
            }
            // trimmed removes surrounding whitespace, such as a trailing newline, from the base64
            // text; the signature is checked against the exact feed bytes as received.
            if (!Ed25519Signature::verify(feed, QString::fromLatin1(signature.trimmed()), m_options.publicKey)) {
                fail(UpdateErrorCode::SignatureRejected, QStringLiteral("the feed signature does not match"));
                return;
            }
            onFeedVerified(feed);
        });
}

void SignedFeedUpdater::onFeedVerified(const QByteArray &feed)
{
    std::optional<UpdateFeedItem> newest;
    try {
        // Only verified bytes are parsed; a thrown UpdateFailure becomes the cycle's failure code
        // and text.
        newest = UpdateFeed::parse(feed, m_options.architecture).newest();
    } catch (const UpdateFailure &failure) {
        fail(failure.code(), failure.description());
        return;
    }
    // An equal build counts as no update. With feed build 120 and current build 120, the reason is
    // OnLatestVersion; when the parsed feed yields no item, the reason is NothingApplicable.
    if (!newest || newest->buildNumber <= m_options.currentBuild) {
        UpdateError none = errorOf(UpdateErrorCode::NoUpdate, QStringLiteral("no update"));
        none.userInfo.insert(QLatin1String(NoUpdateReason::kKey), newest ? NoUpdateReason::OnLatestVersion : NoUpdateReason::NothingApplicable);
        m_delegate.didNotFindUpdate(none);
        finish(none);
        return;
    }
    const UpdateFeedItem item = *newest;
    m_delegate.didFindValidUpdate(UpdateItem { item.displayVersion, item.buildNumber });
    // Without a confirmation callback nothing is downloaded, and the cycle ends as canceled.
    if (!m_options.confirmInstall) {
        finish(errorOf(UpdateErrorCode::InstallationCanceled, QStringLiteral("nobody to ask")));
        return;
    }
    // The answer may arrive after this object is destroyed, and QPointer then makes it a no-op.
    // item is captured by value because the local variable goes out of scope.
    QPointer<SignedFeedUpdater> self(this);
    m_options.confirmInstall(UpdateItem { item.displayVersion, item.buildNumber }, [self, item](bool install) {
        if (!self) {
            return;
        }
        if (install) {
            self->download(item);
        } else {
            self->finish(errorOf(UpdateErrorCode::InstallationCanceled, QStringLiteral("declined")));
        }
    });
}

// The archive transfer is limited to the feed's archiveLength, so a longer body is aborted during
// transfer and a shorter one is rejected in onDownloaded.
void SignedFeedUpdater::download(const UpdateFeedItem &item)
{
    // Each download gets a new, uniquely named directory; startUpdater removes such directories
    // left by an interrupted process, and resetting m_staging removes the current one.
    m_staging = std::make_unique<QTemporaryDir>(m_options.stagingDirectory + QStringLiteral("/download-XXXXXX"));
    if (!m_staging->isValid()) {
        fail(UpdateErrorCode::DownloadFailed, QStringLiteral("cannot create a staging directory: ") + m_staging->errorString());
        return;
    }
    // The shared_ptr keeps the file open until the transfer callback closes it; NewOnly makes
    // opening fail if the name already exists.
    auto file = std::make_shared<QFile>(m_staging->filePath(kArchiveName));
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        fail(UpdateErrorCode::DownloadFailed, QStringLiteral("cannot create the download: ") + file->errorString());
        return;
    }
    get(item.archiveUrl, item.archiveLength, m_options.archiveDeadline, file.get(),
        [this, item, file](const std::optional<QString> &failure, const QByteArray &) {
            // Closing flushes the written bytes before onDownloaded reads the file size.
            file->close();
            if (failure) {
                fail(UpdateErrorCode::DownloadFailed, *failure);
                return;
            }
            onDownloaded(item);
        });
}

void SignedFeedUpdater::onDownloaded(const UpdateFeedItem &item)
{
    const QString archive = m_staging->filePath(kArchiveName);
    // Length and signature first: nothing reads the archive's content before both match.
    if (QFileInfo(archive).size() != item.archiveLength) {
        fail(UpdateErrorCode::DownloadFailed, QStringLiteral("the archive's length differs from the feed's"));
        return;
    }
    if (!Ed25519Signature::verifyFile(archive, item.archiveSignature, m_options.publicKey)) {
        fail(UpdateErrorCode::SignatureRejected, QStringLiteral("the archive signature does not match"));
        return;
    }
    QString versionName;
    try {
        // unpack returns the name of the new version inside the tree; a thrown UpdateFailure
        // becomes the cycle's failure.
        versionName = m_options.install->unpack(archive, item.buildNumber);
    } catch (const UpdateFailure &failure) {
        fail(failure.code(), failure.description());
        return;
    }
    // The archive is not needed after unpacking, so it is removed before the install, which may be
    // postponed.
    m_staging.reset();

    QPointer<SignedFeedUpdater> self(this);
    auto installation = [self, versionName] {
        if (self) {
            self->install(versionName);
        }
    };
    // The delegate may keep installation and call it later; false means install now. QPointer
    // skips the install if the updater is gone by then.
    if (!m_delegate.shouldPostponeRelaunch(UpdateItem { item.displayVersion, item.buildNumber }, installation)) {
        installation();
    }
}

void SignedFeedUpdater::install(const QString &versionName)
{
    // The current version is read before the switch so it can be kept. If the switch throws, the
    // unpacked version is discarded and the old one stays current.
    const QString previous = m_options.install->currentVersion();
    try {
        m_options.install->switchCurrent(versionName);
    } catch (const UpdateFailure &failure) {
        m_options.install->discard(versionName);
        fail(failure.code(), failure.description());
        return;
    }
    // The version that ran until now stays as the one to go back to.
    m_options.install->removeOtherVersions(previous);
    // Success is reported first, because the relaunch callback ends this process.
    finish(std::nullopt);
    if (m_options.relaunch) {
        m_options.relaunch(m_options.install->launcherPath());
    }
}

void SignedFeedUpdater::get(const QUrl &url, qint64 limit, std::chrono::milliseconds deadline, QIODevice *sink, Fetched done)
{
    // Every request passes through here, so the https rule covers the feed, signature and archive
    // addresses alike; a refusal is reported synchronously through done.
    if (url.scheme() != QLatin1String("https")) {
        done(QStringLiteral("refused a non-https address"), {});
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(m_options.ssl);
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    request.setMaximumRedirectsAllowed(3);
    // No cached response is used, so every check reaches the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);
    QNetworkReply *reply = m_network.get(request);
    // Only the latest request is tracked, for the destructor to abort quietly.
    m_reply = reply;

    struct Progress
    {
        QByteArray body;
        qint64 received = 0;
        qint64 receivedBeforeWindow = 0;
        std::optional<QString> failure;
    };
    auto progress = std::make_shared<Progress>();
    // take drains whatever has arrived and is also called once more on finished, so no tail bytes
    // are lost. received counts every byte, so with the 1024-byte signature limit, the chunk that
    // brings the total to 1025 aborts the transfer.
    const auto take = [reply, progress, limit, sink] {
        // After an abort the reply is closed; its remaining bytes no longer matter.
        if (progress->failure || !reply->isOpen()) {
            return;
        }
        const QByteArray chunk = reply->readAll();
        progress->received += chunk.size();
        if (progress->received > limit) {
            progress->failure = QStringLiteral("more bytes than expected");
            reply->abort();
            return;
        }
        // With a sink, chunks go straight to the file and body stays empty, so done receives an
        // empty array for archives.
        if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                progress->failure = QStringLiteral("cannot write the download: ") + sink->errorString();
                reply->abort();
            }
        } else {
            progress->body.append(chunk);
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    // The floor is the number of bytes one window must bring. With the defaults, 1024 × 60000 /
    // 1000 = 61,440 bytes a minute; max keeps it at least 1 for tiny settings.
    const qint64 floor = std::max<qint64>(1, m_options.minimumBytesPerSecond * m_options.rateWindow.count() / 1000);
    // The timer is parented to the reply, so it is destroyed with the reply after deleteLater.
    auto *pace = new QTimer(reply);
    connect(pace, &QTimer::timeout, reply, [reply, progress, floor] {
        // bytesAvailable adds data that take has not read yet, so buffered bytes still count
        // toward the window.
        const qint64 received = progress->received + reply->bytesAvailable();
        if (received - progress->receivedBeforeWindow < floor) {
            if (!progress->failure) {
                // An earlier reason, such as an over-limit abort, is kept rather than overwritten.
                progress->failure = QStringLiteral("slower than %1 bytes a window").arg(floor);
            }
            reply->abort();
            return;
        }
        progress->receivedBeforeWindow = received;
    });
    pace->start(m_options.rateWindow);
    // A server that keeps sending a little now and then never trips the transfer timeout.
    QTimer::singleShot(deadline, reply, [reply, progress] {
        if (!progress->failure) {
            progress->failure = QStringLiteral("took too long");
        }
        reply->abort();
    });
    // done is moved into this handler; finished also fires after abort, so aborted transfers end
    // here too.
    connect(reply, &QNetworkReply::finished, this, [this, reply, progress, take, done = std::move(done)] {
        take();
        reply->deleteLater();
        // A newer request may have replaced m_reply, so it is cleared only when it still points at
        // this reply.
        if (m_reply == reply) {
            m_reply = nullptr;
        }
        // Our own abort reasons are reported before the network error, which after an abort would
        // only say the request was canceled.
        if (progress->failure) {
            done(progress->failure, {});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(reply->url().toDisplayString() + QStringLiteral(": ") + reply->errorString(), {});
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only status 200 counts, so a 206 or a 304, for example, ends the transfer as a failure.
        // The scheme is checked on the final URL after redirects.
        if (status != 200 || reply->url().scheme() != QLatin1String("https")) {
            done(reply->url().toDisplayString() + QStringLiteral(": status ") + QString::number(status), {});
            return;
        }
        done(std::nullopt, progress->body);
    });
}

void SignedFeedUpdater::fail(qint64 code, const QString &description)
{
    qCWarning(lcUpdates) << "update cycle failed:" << code << description;
    finish(errorOf(code, description));
}

void SignedFeedUpdater::finish(const std::optional<UpdateError> &error)
{
    // Dropping m_staging deletes any partial download still on disk.
    m_staging.reset();
    // Checks are possible again before the delegate reads the flag at the end of the cycle.
    setCanCheck(true);
    m_delegate.didFinishUpdateCycle(m_kind, error);
}

void SignedFeedUpdater::setCanCheck(bool canCheck)
{
    // The signal is emitted only on a real change, so repeated calls with the same value stay
    // silent.
    if (canCheck != m_canCheck) {
        m_canCheck = canCheck;
        Q_EMIT canCheckForUpdatesChanged();
    }
}
