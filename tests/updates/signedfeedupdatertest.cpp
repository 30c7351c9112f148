/*
 * Tests SignedFeedUpdater end to end against a LoopbackHttpsServer that serves a signed feed, a
 * detached feed signature and a tar.gz archive, installing into an installed tree inside a
 * temporary directory. A Serving row describes how the served files are built or damaged, and
 * Harness::serve turns it into routes on the server. makeUpdater builds Options from the harness
 * fields at call time, so a test changes deadlines, clock or answers before calling it. runCheck
 * starts the updater, asks for a user check and waits for the RecordingDelegate to record an
 * ending or a postponed installation. The final tests run the same updater behind an
 * OnlineUpdateController to follow a whole update through activity and save failures.
 */
#include "updates/signedfeedupdater.h"

#include "loopbackhttpsserver.h"
#include "updatefixtures.h"
#include "updates/onlineupdatecontroller.h"
#include "updates/updateconfiguration.h"
#include "updates/updatetexts.h"

#include "data/model/dataissue.h"
#include "shell/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Program contents for the running build and the new one. Tests compare the installed program's
// bytes with kVersion2 after the switch.
const QByteArray kVersion1 = "#!/bin/sh\necho one\n";
const QByteArray kVersion2 = "#!/bin/sh\necho two\n";

// Records every callback; answers the check question and the postponement as told.
class RecordingDelegate final : public UpdateEngineDelegate
{
public:
    [[nodiscard]] std::optional<QString> feedAddress() const override { return address; }
    [[nodiscard]] QList<std::pair<QString, QString>> feedParameters(bool) const override { return {}; }
    // Counts every question the updater asks. Returning `refusal` (nullopt unless a test sets it)
    // lets the check go ahead.
    [[nodiscard]] std::optional<UpdateError> mayPerformCheck(UpdateCheckKind) override
    {
        ++checksAsked;
        return refusal;
    }
    void didFindValidUpdate(const UpdateItem &item) override { found << item.displayVersion; }
    // Records an invalid QVariant when the error carries no reason, so a missing reason still
    // shows up in the list.
    void didNotFindUpdate(const UpdateError &error) override { noUpdateReasons << error.userInfo.value(QLatin1String(NoUpdateReason::kKey)); }
    // Keeps the installation instead of running it, and returns true so the updater waits.
    // runCheck stops waiting as soon as this is set, and a test calls `pending()` to let it go on.
    bool shouldPostponeRelaunch(const UpdateItem &, std::function<void()> installation) override
    {
        pending = std::move(installation);
        return true;
    }
    // Records 0 for an ending without an error, so endings can be compared to lists of error
    // codes.
    void didFinishUpdateCycle(UpdateCheckKind, const std::optional<UpdateError> &error) override { endings << (error ? error->code : 0); }

    std::optional<QString> address;
    std::optional<UpdateError> refusal;
    int checksAsked = 0;
    QStringList found;
    QVariantList noUpdateReasons;
    std::function<void()> pending;
    QList<qint64> endings;
};

// What the served feed and archive look like in one row.
struct Serving
{
    // A good archive: a directory, the new program and one more file. Damaging rows append entries
    // to this list or replace it.
    QList<ArchiveEntry> archive = { ArchiveEntry::directory(QStringLiteral("bin")), ArchiveEntry::program(kVersion2),
                                    ArchiveEntry::file(QStringLiteral("share/applications/tamsel.desktop"), "[Desktop Entry]\n") };
    // Each flag damages a single thing. The feed and archive are signed before any byte is
    // flipped, so a flip breaks the signature and not the signing.
    bool signFeedWithOtherKey = false;
    bool serveFeedSignature = true;
    bool flipFeedByte = false;
    bool signArchiveWithOtherKey = false;
    bool flipArchiveByte = false;
    // Added to the length the feed announces. With a 300-byte archive and +1 the feed claims 301,
    // so the download ends one byte short.
    qint64 lengthOffset = 0;
    bool httpEnclosure = false;
    // The release's build number. Its display version is "0.<build>.0", so build 1 matches the
    // running build.
    qint64 build = 2;
    // A non-null override replaces the generated feed but is still signed with the chosen key.
    QByteArray feedOverride;
};

struct Harness
{
    // Builds an installed tree at build 1 and clears the stored last-check and daily-check keys,
    // so values saved by an earlier test cannot steer this one.
    Harness()
    {
        installRoot = tree.path() + QStringLiteral("/install");
        makeInstalledTree(installRoot, 1, kVersion1);
        staging = tree.path() + QStringLiteral("/staging");
        defaults.remove(QLatin1String(SignedFeedUpdater::kLastCheckKey));
        defaults.remove(QLatin1String(SignedFeedUpdater::kAutomaticChecksKey));
        delegate.address = server.url(QStringLiteral("/updates/appcast.xml")).toString();
    }

    void serve(const Serving &serving)
    {
        // The signature covers the intact archive. Flipping the lowest bit of the middle byte
        // afterwards makes the served bytes fail it.
        QByteArray archive = makeTarGz(serving.archive);
        const QString archiveSignature = (serving.signArchiveWithOtherKey ? otherKey : key).sign(archive);
        if (serving.flipArchiveByte) {
            archive[archive.size() / 2] = char(archive.at(archive.size() / 2) ^ 0x01);
        }
        server.serve(QStringLiteral("/downloads/tamsel-2.tar.gz"), archive);
        QString url = server.url(QStringLiteral("/downloads/tamsel-2.tar.gz")).toString();
        if (serving.httpEnclosure) {
            // The "https" prefix becomes "http". The server still serves the path, but the feed
            // now only offers a plain-http enclosure.
            url.replace(0, 5, QStringLiteral("http"));
        }
        // A feed with one release whose announced length is the real archive size plus
        // lengthOffset.
        QByteArray feed = serving.feedOverride.isNull() ? makeFeed({ FeedRelease { serving.build, QStringLiteral("0.%1.0").arg(serving.build), url,
                                                                                   archive.size() + serving.lengthOffset, archiveSignature } })
                                                        : serving.feedOverride;
        const QString feedSignature = (serving.signFeedWithOtherKey ? otherKey : key).sign(feed);
        if (serving.flipFeedByte) {
            // XOR with 0x20 changes one byte a third of the way in, after signing, so the detached
            // signature no longer matches.
            feed[feed.size() / 3] = char(feed.at(feed.size() / 3) ^ 0x20);
        }
        server.serve(QStringLiteral("/updates/appcast.xml"), feed);
        // The signature is served as Latin-1 text with a newline, beside the feed's path. Without
        // it no route for the signature is added.
        if (serving.serveFeedSignature) {
            server.serve(QStringLiteral("/updates/appcast.xml.sig"), feedSignature.toLatin1() + "\n");
        }
    }

    std::unique_ptr<SignedFeedUpdater> makeUpdater() { return makeUpdater(delegate); }

    // Takes any delegate so the controller test can put its own delegate behind the same options.
    std::unique_ptr<SignedFeedUpdater> makeUpdater(UpdateEngineDelegate &answering)
    {
        SignedFeedUpdater::Options options;
        options.publicKey = key.publicBase64();
        options.currentBuild = 1;
        options.architecture = QStringLiteral("x86_64");
        options.stagingDirectory = staging;
        options.install = VersionedInstall(installRoot);
        options.ssl = LoopbackHttpsServer::caConfiguration();
        // Counts confirmations and answers at once with acceptInstall. Declining stops the cycle
        // before the archive is fetched.
        options.confirmInstall = [this](const UpdateItem &, std::function<void(bool)> answer) {
            ++confirmations;
            answer(acceptInstall);
        };
        // Records the launcher path instead of starting a process.
        options.relaunch = [this](const QString &launcher) { relaunched << launcher; };
        options.transferTimeout = std::chrono::seconds(10);
        options.feedDeadline = feedDeadline;
        options.archiveDeadline = archiveDeadline;
        options.rateWindow = rateWindow;
        options.minimumBytesPerSecond = minimumBytesPerSecond;
        options.firstScheduledLook = firstScheduledLook;
        // Only a valid `now` replaces the updater's clock. Otherwise the default from Options
        // stays.
        if (now.isValid()) {
            options.now = [this] { return now; };
        }
        return std::make_unique<SignedFeedUpdater>(answering, defaults, std::move(options));
    }

    // Starts an updater, runs one user check and waits for the cycle's end or postponement.
    std::unique_ptr<SignedFeedUpdater> runCheck()
    {
        auto updater = makeUpdater();
        // startUpdater returns something that tests true on failure. qFatal stops the whole test
        // program, because later checks would mean nothing.
        if (updater->startUpdater()) {
            qFatal("the updater did not start");
        }
        updater->checkForUpdates();
        // Waits up to 20 seconds for an ending or a postponement. A timeout only warns, so the
        // test's own comparisons show what went wrong.
        if (!QTest::qWaitFor([this] { return !delegate.endings.isEmpty() || bool(delegate.pending); }, 20000)) {
            qWarning("the update cycle did not end");
        }
        return updater;
    }

    [[nodiscard]] QStringList stagingLeftovers() const
    {
        // Hidden and system entries are listed too, so no leftover in staging goes unseen.
        return QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Declared first so it is destroyed last, after everything that may still write under it.
    QTemporaryDir tree;
    QString installRoot;
    QString staging;
    LoopbackHttpsServer server;
    SigningKey key;
    SigningKey otherKey;
    // One store for every updater made by this harness. A fresh updater reads what an earlier one
    // saved.
    UserDefaults defaults;
    RecordingDelegate delegate;
    bool acceptInstall = true;
    int confirmations = 0;
    // Defaults that a good run never reaches. The rate floor is 1024 bytes a second, averaged over
    // a one-minute window.
    std::chrono::milliseconds feedDeadline = std::chrono::seconds(20);
    std::chrono::milliseconds archiveDeadline = std::chrono::hours(1);
    std::chrono::milliseconds rateWindow = std::chrono::minutes(1);
    qint64 minimumBytesPerSecond = 1024;
    // The schedule stays out of the other tests.
    std::chrono::milliseconds firstScheduledLook = std::chrono::hours(1);
    // Left invalid unless a test pins the clock.
    QDateTime now;
    QStringList relaunched;
};

} // namespace

// Lets Serving rows travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Serving)

class SignedFeedUpdaterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test depends on the loopback server, so a server that cannot listen stops the run
    // here.
    void initTestCase() { QVERIFY(LoopbackHttpsServer().isListening()); }

    void goodUpdateWaitsThenSwitchesTheCurrentLink()
    {
        Harness h;
        h.serve(Serving());

        auto updater = h.runCheck();

        // The new version is unpacked beside the running one, which stays current.
        QCOMPARE(h.delegate.found, QStringList { QStringLiteral("0.2.0") });
        QVERIFY(h.delegate.pending);
        QVERIFY(h.delegate.endings.isEmpty());
        // No check is possible while the installation waits.
        QVERIFY(!updater->canCheckForUpdates());
        QCOMPARE(VersionedInstall(h.installRoot).currentVersion(), QStringLiteral("tamsel-1"));
        QVERIFY(QFileInfo(h.installRoot + QStringLiteral("/tamsel-2/bin/tamsel")).isExecutable());
        QCOMPARE(h.stagingLeftovers(), QStringList());
        QCOMPARE(h.relaunched, QStringList());

        // WHEN the controller lets the installation go ahead
        h.delegate.pending();

        // Running the installation moves the current link to version 2.
        QCOMPARE(VersionedInstall(h.installRoot).currentVersion(), QStringLiteral("tamsel-2"));
        QFile program(h.installRoot + QStringLiteral("/current/bin/tamsel"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        QCOMPARE(program.readAll(), kVersion2);
        // The relaunch goes through the current link, which now resolves to the new program.
        QCOMPARE(h.relaunched, QStringList { h.installRoot + QStringLiteral("/current/bin/tamsel") });
        // The cycle ends without an error only after the installation has run.
        QCOMPARE(h.delegate.endings, QList<qint64> { 0 });
        QVERIFY(updater->canCheckForUpdates());
        // The version that ran before stays for going back.
        QVERIFY(QFileInfo::exists(h.installRoot + QStringLiteral("/tamsel-1/bin/tamsel")));
        // Exactly one fetch of each file, in this order: feed, then its signature, then the
        // archive.
        QCOMPARE(
            h.server.requests(),
            (QStringList { QStringLiteral("/updates/appcast.xml"), QStringLiteral("/updates/appcast.xml.sig"), QStringLiteral("/downloads/tamsel-2.tar.gz") }));
    }

    void badSignaturesAndDamagedDownloadsEndTheCycleAndLeaveTheInstallUntouched_data()
    {
        QTest::addColumn<Serving>("serving");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("downloads");

        Serving s;
        s.signFeedWithOtherKey = true;
        // The `downloads` column tells whether the archive was fetched. Feed problems stop the
        // cycle before the download, archive problems after it.
        QTest::newRow("feed signed with another key") << s << UpdateErrorCode::SignatureRejected << false;
        s = Serving();
        s.serveFeedSignature = false;
        QTest::newRow("feed signature missing") << s << UpdateErrorCode::SignatureRejected << false;
        s = Serving();
        s.flipFeedByte = true;
        QTest::newRow("feed with a flipped byte") << s << UpdateErrorCode::SignatureRejected << false;
        s = Serving();
        s.feedOverride = "not a feed at all";
        QTest::newRow("signed feed that is no feed") << s << UpdateErrorCode::FeedInvalid << false;
        s = Serving();
        // A signed feed carrying a DOCTYPE with internal entities is rejected as invalid, not
        // expanded. Here b alone would grow to five copies of ten characters.
        s.feedOverride = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><rss><channel>&b;</channel></rss>";
        QTest::newRow("signed feed with entity declarations") << s << UpdateErrorCode::FeedInvalid << false;
        s = Serving();
        s.signArchiveWithOtherKey = true;
        QTest::newRow("archive signed with another key") << s << UpdateErrorCode::SignatureRejected << true;
        s = Serving();
        s.flipArchiveByte = true;
        QTest::newRow("archive with a flipped byte") << s << UpdateErrorCode::SignatureRejected << true;
        s = Serving();
        s.lengthOffset = 1;
        // The feed announces one byte more than the server sends.
        QTest::newRow("archive shorter than announced") << s << UpdateErrorCode::DownloadFailed << true;
        s = Serving();
        s.lengthOffset = -1;
        // The feed announces one byte less than the server sends.
        QTest::newRow("archive longer than announced") << s << UpdateErrorCode::DownloadFailed << true;

        // Adds entries to the good default archive, so the added entry is the only fault.
        const auto withEntries = [](QList<ArchiveEntry> extra) {
            Serving serving;
            serving.archive.append(extra);
            return serving;
        };
        QTest::newRow("entry climbing with ..") << withEntries({ ArchiveEntry::file(QStringLiteral("../escaped"), "x") }) << UpdateErrorCode::InstallationFailed
                                                << true;
        QTest::newRow("entry climbing inside its path")
            << withEntries({ ArchiveEntry::file(QStringLiteral("bin/../../escaped"), "x") }) << UpdateErrorCode::InstallationFailed << true;
        QTest::newRow("absolute entry") << withEntries({ ArchiveEntry::file(QStringLiteral("/tmp/tamsel-escaped"), "x") })
                                        << UpdateErrorCode::InstallationFailed << true;
        QTest::newRow("symlink to an absolute path") << withEntries({ ArchiveEntry::symlink(QStringLiteral("lib/evil"), QStringLiteral("/etc")) })
                                                     << UpdateErrorCode::InstallationFailed << true;
        QTest::newRow("symlink climbing out") << withEntries({ ArchiveEntry::symlink(QStringLiteral("lib/evil"), QStringLiteral("../../tamsel-1")) })
                                              << UpdateErrorCode::InstallationFailed << true;
        // Neither link leaves the tree on its own: "here" is the archive root and "out" is its
        // parent reached through "here".
        QTest::newRow("symlink out through another link") << withEntries(
            { ArchiveEntry::symlink(QStringLiteral("here"), QStringLiteral(".")), ArchiveEntry::symlink(QStringLiteral("out"), QStringLiteral("here/..")) })
                                                          << UpdateErrorCode::InstallationFailed << true;
        // The link turns share/dir into bin, so the file entry would overwrite the program through
        // it.
        QTest::newRow("file written through a symlink") << withEntries({ ArchiveEntry::symlink(QStringLiteral("share/dir"), QStringLiteral("../bin")),
                                                                         ArchiveEntry::file(QStringLiteral("share/dir/tamsel"), "replaced") })
                                                        << UpdateErrorCode::InstallationFailed << true;
        QTest::newRow("hard link") << withEntries({ ArchiveEntry::hardlink(QStringLiteral("bin/other"), QStringLiteral("bin/tamsel")) })
                                   << UpdateErrorCode::InstallationFailed << true;
        QTest::newRow("special file") << withEntries({ ArchiveEntry::fifo(QStringLiteral("bin/pipe")) }) << UpdateErrorCode::InstallationFailed << true;
        s = Serving();
        s.archive = { ArchiveEntry::file(QStringLiteral("README"), "no program") };
        // Well formed and signed, but the new version lacks the program, so installation fails.
        QTest::newRow("archive without the program") << s << UpdateErrorCode::InstallationFailed << true;
    }

    void badSignaturesAndDamagedDownloadsEndTheCycleAndLeaveTheInstallUntouched()
    {
        QFETCH(Serving, serving);
        QFETCH(qint64, code);
        QFETCH(bool, downloads);
        Harness h;
        h.serve(serving);
        // The install tree must look exactly the same after the failed cycle.
        const QStringList before = treeListing(h.installRoot);

        auto updater = h.runCheck();

        QCOMPARE(h.delegate.endings, QList<qint64> { code });
        QVERIFY(!h.delegate.pending);
        QCOMPARE(treeListing(h.installRoot), before);
        QCOMPARE(h.stagingLeftovers(), QStringList());
        // The escape targets of the damaging rows must not exist, in /tmp or beside the install
        // root.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/tamsel-escaped")));
        QVERIFY(!QFileInfo::exists(h.tree.path() + QStringLiteral("/escaped")));
        QCOMPARE(h.server.requests().contains(QStringLiteral("/downloads/tamsel-2.tar.gz")), downloads);
        QCOMPARE(h.relaunched, QStringList());
        QVERIFY(updater->canCheckForUpdates());
    }

    void withoutANewerHttpsBuildNothingIsDownloaded_data()
    {
        QTest::addColumn<Serving>("serving");
        QTest::addColumn<QVariant>("reason");

        Serving s;
        s.build = 1;
        // Build 1 equals currentBuild, so the feed holds nothing newer.
        QTest::newRow("same build") << s << QVariant(NoUpdateReason::OnLatestVersion);
        s = Serving();
        s.httpEnclosure = true;
        // An http enclosure is not applicable even though its build is newer.
        QTest::newRow("only an http enclosure") << s << QVariant(NoUpdateReason::NothingApplicable);
        s = Serving();
        s.feedOverride = makeFeed({});
        QTest::newRow("empty feed") << s << QVariant(NoUpdateReason::NothingApplicable);
    }

    void withoutANewerHttpsBuildNothingIsDownloaded()
    {
        QFETCH(Serving, serving);
        QFETCH(QVariant, reason);
        Harness h;
        h.serve(serving);
        const QStringList before = treeListing(h.installRoot);

        auto updater = h.runCheck();

        QCOMPARE(h.delegate.noUpdateReasons, QVariantList { reason });
        QCOMPARE(h.delegate.endings, QList<qint64> { UpdateErrorCode::NoUpdate });
        QVERIFY(h.delegate.found.isEmpty());
        QVERIFY(!h.server.requests().contains(QStringLiteral("/downloads/tamsel-2.tar.gz")));
        QCOMPARE(treeListing(h.installRoot), before);
    }

    void declinedInstallDownloadsNothing()
    {
        Harness h;
        // Declining at the confirmation ends the cycle as cancelled before any download.
        h.acceptInstall = false;
        h.serve(Serving());
        const QStringList before = treeListing(h.installRoot);

        auto updater = h.runCheck();

        QCOMPARE(h.confirmations, 1);
        QCOMPARE(h.delegate.endings, QList<qint64> { UpdateErrorCode::InstallationCanceled });
        QVERIFY(!h.server.requests().contains(QStringLiteral("/downloads/tamsel-2.tar.gz")));
        QCOMPARE(treeListing(h.installRoot), before);
    }

    void refusedCheckStartsNoCycle()
    {
        Harness h;
        h.serve(Serving());
        // With a refusal, the updater asks once and starts no cycle: no ending, no request, no
        // recorded date.
        h.delegate.refusal = UpdateError { QStringLiteral("local.velmo.updates"), 1, QStringLiteral("busy"), {} };
        auto updater = h.makeUpdater();
        QVERIFY(!updater->startUpdater());

        updater->checkForUpdates();
        QCoreApplication::processEvents();

        QCOMPARE(h.delegate.checksAsked, 1);
        QVERIFY(h.delegate.endings.isEmpty());
        QVERIFY(h.server.requests().isEmpty());
        QVERIFY(updater->canCheckForUpdates());
        QVERIFY(!updater->lastUpdateCheckDate());
    }

    void aStalledServerEndsTheCycleAtTheDeadline()
    {
        Harness h;
        h.serve(Serving());
        // The feed answer stops after 200 bytes and the connection stays open. Only the 500 ms
        // feed deadline can end the cycle.
        h.server.stall(QStringLiteral("/updates/appcast.xml"), 200);
        h.feedDeadline = std::chrono::milliseconds(500);

        auto updater = h.runCheck();

        QCOMPARE(h.delegate.endings, QList<qint64> { UpdateErrorCode::FeedFailed });
        QVERIFY(updater->canCheckForUpdates());
    }

    void aTricklingServerEndsTheCycleBelowTheFloor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("ending");
        QTest::newRow("feed") << QStringLiteral("/updates/appcast.xml") << UpdateErrorCode::FeedFailed;
        QTest::newRow("feed signature") << QStringLiteral("/updates/appcast.xml.sig") << UpdateErrorCode::SignatureRejected;
        QTest::newRow("archive") << QStringLiteral("/downloads/tamsel-2.tar.gz") << UpdateErrorCode::DownloadFailed;
    }

    void aTricklingServerEndsTheCycleBelowTheFloor()
    {
        // Regression: one byte a second never tripped the transfer timeout, and the archive's
        // deadline is an hour.
        QFETCH(QString, path);
        QFETCH(qint64, ending);
        Harness h;
        h.serve(Serving());
        // One byte every 100 ms is 10 bytes a second, far below the floor of 1000, within a 400 ms
        // window. The one-hour feed deadline leaves the rate floor as the only limit.
        h.server.trickle(path, std::chrono::milliseconds(100));
        h.feedDeadline = std::chrono::hours(1);
        h.rateWindow = std::chrono::milliseconds(400);
        h.minimumBytesPerSecond = 1000;

        auto updater = h.runCheck();

        QCOMPARE(h.delegate.endings, QList<qint64> { ending });
        QVERIFY(!h.delegate.pending);
        // No unpacked version 2 is left behind whichever transfer trickled.
        QCOMPARE(treeListing(h.installRoot).filter(QStringLiteral("tamsel-2")), QStringList());
        QVERIFY(updater->canCheckForUpdates());
    }

    void httpFeedAddressIsRefused()
    {
        Harness h;
        h.serve(Serving());
        // The feed address becomes http. It is refused before any request reaches the server.
        h.delegate.address = h.server.url(QStringLiteral("/updates/appcast.xml")).toString().replace(0, 5, QStringLiteral("http"));

        auto updater = h.runCheck();

        QCOMPARE(h.delegate.endings, QList<qint64> { UpdateErrorCode::FeedFailed });
        QVERIFY(h.server.requests().isEmpty());
    }

    void untrustedServerIsRefused()
    {
        Harness h;
        h.serve(Serving());
        auto updater = h.makeUpdater();
        Q_UNUSED(updater);
        // Same server, but the client trusts the system's authorities only.
        SignedFeedUpdater::Options options;
        // No ssl configuration is given, so the loopback certificate is not trusted and the feed
        // request fails.
        options.publicKey = h.key.publicBase64();
        options.currentBuild = 1;
        options.stagingDirectory = h.staging;
        options.install = VersionedInstall(h.installRoot);
        options.firstScheduledLook = std::chrono::hours(1);
        SignedFeedUpdater plain(h.delegate, h.defaults, options);
        QVERIFY(!plain.startUpdater());

        plain.checkForUpdates();

        QTRY_COMPARE_WITH_TIMEOUT(h.delegate.endings, QList<qint64> { UpdateErrorCode::FeedFailed }, 20000);
    }

    void startClearsDownloadsAndInstallsLeftByAnEarlierRun()
    {
        Harness h;
        // A download directory left by an earlier run, and below it an interrupted unpack in the
        // install root.
        QDir().mkpath(h.staging + QStringLiteral("/download-AbC123"));
        QFile leftover(h.staging + QStringLiteral("/download-AbC123/update.archive"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        // An install killed while unpacking.
        QVERIFY(QDir().mkpath(h.installRoot + QStringLiteral("/.incoming-XyZ789/bin")));
        // Only current and the versioned directories are kept in the expected listing, so the
        // leftover unpack must be gone after start.
        const QStringList installed = treeListing(h.installRoot).filter(QRegularExpression(QStringLiteral("^(current|tamsel-)")));
        auto updater = h.makeUpdater();

        QVERIFY(!updater->startUpdater());

        QCOMPARE(h.stagingLeftovers(), QStringList());
        QCOMPARE(treeListing(h.installRoot), installed);
        // Start leaves the staging directory unreadable for group and others.
        QCOMPARE(QFileInfo(h.staging).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void startNeedsAWritableInstalledTree()
    {
        Harness h;
        SignedFeedUpdater::Options options;
        // Options without an installed tree: start reports a failure and checks stay impossible.
        options.stagingDirectory = h.staging;
        SignedFeedUpdater updater(h.delegate, h.defaults, options);

        QVERIFY(updater.startUpdater());
        QVERIFY(!updater.canCheckForUpdates());
    }

    void dailyCheckIsOnByDefaultAndRemembered()
    {
        Harness h;
        auto updater = h.makeUpdater();
        QSignalSpy changed(updater.get(), &UpdateEngine::automaticallyChecksForUpdatesChanged);
        // On by default. Switching it off emits once and is stored in the shared defaults, so a
        // newly built updater reads it as off.
        QVERIFY(updater->automaticallyChecksForUpdates());

        updater->setAutomaticallyChecksForUpdates(false);

        QCOMPARE(changed.count(), 1);
        QVERIFY(!h.makeUpdater()->automaticallyChecksForUpdates());
    }

    void controllerUpdatesTheTreeFromOneToTwoAfterActivityAndSave()
    {
        Harness h;
        h.serve(Serving());
        const QString feed = h.server.url(QStringLiteral("/updates/appcast.xml")).toString();
        using namespace UpdateConfiguration;
        const QVariantMap settings {
            { QLatin1String(kFeedAddress), feed },           { QLatin1String(kPublicKey), h.key.publicBase64() },
            { QLatin1String(kRequireSignedFeed), true },     { QLatin1String(kVerifyBeforeExtraction), true },
            { QLatin1String(kSignedFeedFailureExpiry), 0 },  { QLatin1String(kAllowAutomaticInstall), false },
            { QLatin1String(kInstallAutomatically), false }, { QLatin1String(kSendSystemProfile), false },
            { QLatin1String(kUseInstallerService), true },
        };
        // The controller's factory hands its own delegate to an updater built with the harness
        // options.
        OnlineUpdateController controller(settings, feed, h.key.publicBase64(), [&h](UpdateEngineDelegate &delegate) { return h.makeUpdater(delegate); });
        std::optional<QString> activity;
        bool saveFails = true;
        int saves = 0;
        controller.setActivityIssue([&activity] { return activity; });
        controller.setPrepareToRelaunch([&] {
            ++saves;
            if (saveFails) {
                throw DataIssue(QStringLiteral("只读"));
            }
        });
        controller.start();
        // Waits for the queued flag refresh that follows start.
        QTRY_VERIFY(controller.canCheckForUpdates());

        // WHEN the person checks, the update downloads while a sync starts
        controller.checkForUpdates();
        QCOMPARE(controller.statusText(), UpdateTexts::checking());
        // The activity starts only after the check was allowed, so the download goes ahead and the
        // installation then waits.
        activity = QStringLiteral("请等待同步文件夹同步完成。");
        QTRY_VERIFY_WITH_TIMEOUT(controller.isInstallationPaused(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(controller.statusText(), QStringLiteral("请等待同步文件夹同步完成。完成后将继续安装更新。"));
        // While busy the save hook is not called at all.
        QCOMPARE(saves, 0);

        // WHEN the sync ends but the workspace cannot be saved
        activity.reset();
        // Idle now, but the save throws. The installation stays paused, the current link stays on
        // version 1 and nothing relaunches.
        controller.resumePendingInstallation();
        QCOMPARE(controller.statusText(), UpdateTexts::saveFailedPause());
        QVERIFY(controller.isInstallationPaused());
        QCOMPARE(VersionedInstall(h.installRoot).currentVersion(), QStringLiteral("tamsel-1"));
        QVERIFY(h.relaunched.isEmpty());

        // WHEN the save works on the next try
        saveFails = false;
        controller.resumePendingInstallation();

        // Two saves: the failed one and the one that let the installation run.
        QCOMPARE(saves, 2);
        QVERIFY(!controller.isInstallationPaused());
        QCOMPARE(controller.statusText(), UpdateTexts::installing());
        QCOMPARE(VersionedInstall(h.installRoot).currentVersion(), QStringLiteral("tamsel-2"));
        QCOMPARE(h.relaunched, QStringList { h.installRoot + QStringLiteral("/current/bin/tamsel") });
        QCOMPARE(h.stagingLeftovers(), QStringList());
    }

    void dailyCheckRunsWhenDue_data()
    {
        // A blank lastCheck means none is stored. A check is due a full day or more after the last
        // one, or when the stored time lies ahead of the clock. A second short of a day is not
        // due. A switched-off daily check never runs.
        QTest::addColumn<QString>("lastCheck"); // empty: never
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("checks");

        QTest::newRow("never checked") << QString() << true << true;
        QTest::newRow("an hour ago") << QStringLiteral("2026-12-16T01:00:00.000Z") << true << false;
        QTest::newRow("just under a day ago") << QStringLiteral("2026-12-15T02:00:01.000Z") << true << false;
        QTest::newRow("a day ago") << QStringLiteral("2026-12-15T02:00:00.000Z") << true << true;
        QTest::newRow("in the future after a clock change") << QStringLiteral("2027-01-01T00:00:00.000Z") << true << true;
        QTest::newRow("switched off") << QString() << false << false;
    }

    void dailyCheckRunsWhenDue()
    {
        QFETCH(QString, lastCheck);
        QFETCH(bool, automatic);
        QFETCH(bool, checks);
        Harness h;
        h.acceptInstall = false;
        h.serve(Serving());
        if (!lastCheck.isEmpty()) {
            // Stored as ISO text in UTC.
            h.defaults.setValue(QLatin1String(SignedFeedUpdater::kLastCheckKey), lastCheck);
        }
        h.defaults.setValue(QLatin1String(SignedFeedUpdater::kAutomaticChecksKey), automatic);
        h.now = QDateTime(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC);
        // A zero first look puts the scheduled check on the first pass of the event loop after
        // start.
        h.firstScheduledLook = std::chrono::milliseconds(0);
        auto updater = h.makeUpdater();

        QVERIFY(!updater->startUpdater());
        QCoreApplication::processEvents();

        // acceptInstall is false, so a due check ends at the confirmation without downloading the
        // archive.
        QCOMPARE(h.delegate.checksAsked, checks ? 1 : 0);
        if (checks) {
            QTRY_COMPARE_WITH_TIMEOUT(h.delegate.endings.size(), 1, 20000);
            // The recorded date is the pinned clock's time.
            QCOMPARE(updater->lastUpdateCheckDate(), std::optional<QDateTime>(h.now));
        }
    }

    void aCheckRecordsItsDate()
    {
        Harness h;
        h.serve(Serving());
        h.acceptInstall = false;

        auto updater = h.runCheck();

        // A user check records its date even when the installation is declined.
        QVERIFY(updater->lastUpdateCheckDate());
    }
};

QTEST_GUILESS_MAIN(SignedFeedUpdaterTest)
#include "signedfeedupdatertest.moc"
