/*
 * Tests OnlineUpdateController against a FakeUpdateEngine that the controller builds through the
 * factory the Harness hands it. The factory counts its calls, copies the harness's start failure
 * and last check into each fake, and keeps a non-owning pointer to the fake so tests can drive its
 * delegate callbacks. An activity callback reads the harness's mutable optional, so a test can
 * make the app busy or idle at any point. Each test runs controller calls and delegate callbacks,
 * then compares status text, flags and signal counts. Many steps pump the event loop because flag
 * refreshes and postponed installations run queued, not at once.
 */
#include "updates/onlineupdatecontroller.h"

#include "fakeupdateengine.h"
#include "updates/updateconfiguration.h"
#include "updates/updatetexts.h"

#include "data/model/dataissue.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The feed address goes into the settings and also into the constructor. Its "https" prefix is
// five characters long, and the wrong-settings test replaces exactly those five characters to get
// an http address.
const QString kFeed = QStringLiteral("https://updates.example.org/updates/korvo/appcast.xml");
// Passed unchanged as the public key in both the settings and the constructor. No test here reads
// its contents.
const QString kKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");
// Activity texts that the harness's activity callback returns. Tests expect them verbatim in the
// status text, or with the paused-installation suffix appended.
const QString kVoiceBusy = QStringLiteral("请先完成或取消当前语音操作。");
const QString kSyncBusy = QStringLiteral("请等待同步文件夹同步完成。");

// A complete, passing settings map: a signed feed is required, the archive is verified before
// extraction, nothing installs automatically, no system profile is sent and the installer service
// is on. Tests copy it and overwrite a single key to make one check fail.
QVariantMap goodSettings()
{
    using namespace UpdateConfiguration;
    return {
        { QLatin1String(kFeedAddress), kFeed },          { QLatin1String(kPublicKey), kKey },
        { QLatin1String(kRequireSignedFeed), true },     { QLatin1String(kVerifyBeforeExtraction), true },
        { QLatin1String(kSignedFeedFailureExpiry), 0 },  { QLatin1String(kAllowAutomaticInstall), false },
        { QLatin1String(kInstallAutomatically), false }, { QLatin1String(kSendSystemProfile), false },
        { QLatin1String(kUseInstallerService), true },
    };
}

// A controller over a fake updater; `engine` is set once start builds it.
struct Harness
{
    // The factory captures `this`, so a Harness must stay where it was built. lastCheck is read
    // only when the factory runs, so a test must set it before start.
    explicit Harness(QVariantMap settings = goodSettings(), std::optional<QString> startFailure = std::nullopt)
    {
        // The controller owns the fake engine it gets from the factory. `engine` only borrows it
        // and dangles once the controller is reset.
        controller = std::make_unique<OnlineUpdateController>(std::move(settings), kFeed, kKey, [this, startFailure](UpdateEngineDelegate &delegate) {
            ++factoryCalls;
            auto made = std::make_unique<FakeUpdateEngine>(delegate);
            made->startFailure = startFailure;
            made->lastCheck = lastCheck;
            engine = made.get();
            return made;
        });
        // The callback reads `activity` on every call, not once here. A test can therefore turn
        // busy or idle after start without rebuilding anything.
        controller->setActivityIssue([this] { return activity; });
    }

    // Starts and lets the queued flag refreshes run.
    void startAndSettle()
    {
        controller->start();
        // One pass of the event loop delivers the flag refreshes that start queued. Without it,
        // availability and canCheck would still read false.
        QCoreApplication::processEvents();
    }

    // Valid only after the factory has run. With bad settings `engine` stays null, and calling
    // this would dereference null.
    UpdateEngineDelegate &delegate() const { return engine->delegate; }

    std::unique_ptr<OnlineUpdateController> controller;
    // Stays null when the settings stop the controller before it builds anything. Tests read
    // factoryCalls instead in that case.
    FakeUpdateEngine *engine = nullptr;
    int factoryCalls = 0;
    std::optional<QString> activity;
    std::optional<QDateTime> lastCheck;
};

// Only the code matters to the tests that use this. The domain and description are placeholders
// that the controller is not expected to show.
UpdateError errorWithCode(qint64 code)
{
    return UpdateError { QStringLiteral("any.domain"), code, QStringLiteral("x"), {} };
}

} // namespace

class OnlineUpdateControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the default locale so the translated texts and the formatted last-check time match the
    // literals in the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void startsUnavailableWithTheNotCheckedText()
    {
        // No start call: with no engine yet, every flag reads false, including the daily check,
        // which has no updater to ask.
        Harness h;

        QCOMPARE(h.controller->statusText(), UpdateTexts::notCheckedYet());
        QVERIFY(!h.controller->isAvailable());
        QVERIFY(!h.controller->canCheckForUpdates());
        QVERIFY(!h.controller->automaticallyChecksForUpdates());
        QVERIFY(!h.controller->isInstallationPaused());
    }

    void wrongSettingsNeverBuildTheUpdater()
    {
        QVariantMap settings = goodSettings();
        // Replacing the first five characters turns "https" into "http". The controller rejects
        // that address before it calls the factory.
        settings.insert(QLatin1String(UpdateConfiguration::kFeedAddress), QString(kFeed).replace(0, 5, QStringLiteral("http")));
        Harness h(settings);

        h.startAndSettle();
        // A second start and a check after the refusal must still build nothing and leave the
        // address text in place.
        h.controller->start();
        h.controller->checkForUpdates();

        QCOMPARE(h.factoryCalls, 0);
        QCOMPARE(h.controller->statusText(), UpdateConfiguration::addressIssue());
        QVERIFY(!h.controller->isAvailable());
        QVERIFY(!h.controller->canCheckForUpdates());
    }

    void failedStartIsReportedOnceAndNeverRetried()
    {
        // The fake's start fails with this message. The controller shows the generic
        // service-failed text, not the message.
        Harness h(goodSettings(), QStringLiteral("cache directory read-only"));

        h.startAndSettle();
        // The repeated start, the check and the switch change must not call the factory a second
        // time, so factoryCalls stays at 1.
        h.controller->start();
        h.controller->checkForUpdates();
        h.controller->setAutomaticallyChecksForUpdates(false);

        QCOMPARE(h.factoryCalls, 1);
        QCOMPARE(h.controller->statusText(), UpdateTexts::serviceFailed());
        QVERIFY(!h.controller->isAvailable());
        QVERIFY(!h.controller->canCheckForUpdates());
    }

    void startTwiceMakesOneUpdaterAndOnePairOfObservations()
    {
        Harness h;
        QSignalSpy available(h.controller.get(), &OnlineUpdateController::availableChanged);

        h.startAndSettle();
        h.controller->start();

        QCOMPARE(h.factoryCalls, 1);
        QCOMPARE(h.engine->startCount, 1);
        // The fake counts the observers registered on it. Two come from the first start and none
        // from the second, which the controller ignores.
        QCOMPARE(h.engine->observers, 2);
        // availableChanged fires once, for the single false-to-true change.
        QCOMPARE(available.count(), 1);
        QVERIFY(h.controller->isAvailable());
        QVERIFY(h.controller->canCheckForUpdates());
        QVERIFY(h.controller->automaticallyChecksForUpdates());
        QCOMPARE(h.controller->statusText(), UpdateTexts::notCheckedYet());
    }

    void startShowsTheLastCheckInLocalTime()
    {
        Harness h;
        // 02:30 UTC is 10:30 in Shanghai, the pinned zone.
        h.lastCheck = QDateTime(QDate(2026, 12, 16), QTime(2, 30), Qt::UTC);

        // The fake receives lastCheck when the factory builds it, and the controller reads it
        // during start.
        h.startAndSettle();

        // The status shows year/month/day and hours:minutes in the pinned locale, converted from
        // UTC to the local zone.
        QCOMPARE(h.controller->statusText(), QStringLiteral("上次检查：2026/12/16 10:30"));
    }

    void flagsFollowTheUpdaterAfterTheEventLoop()
    {
        Harness h;
        h.startAndSettle();
        QSignalSpy canCheck(h.controller.get(), &UpdateController::canCheckForUpdatesChanged);

        h.engine->setCanCheck(false);
        // The observation only queues the refresh; it may arrive from another thread.
        QVERIFY(h.controller->canCheckForUpdates());
        QTRY_VERIFY(!h.controller->canCheckForUpdates());
        // Reporting the same value again must not emit, so the spy still counts the single change.
        h.engine->setCanCheck(false);
        QCoreApplication::processEvents();

        QCOMPARE(canCheck.count(), 1);
    }

    void dailyCheckSwitchSetsTheUpdaterAndReadsItBack()
    {
        Harness h;
        // Before start there is no updater, so the switch has nothing to set and the flag still
        // reads false.
        h.controller->setAutomaticallyChecksForUpdates(false);
        QVERIFY(!h.controller->automaticallyChecksForUpdates());
        h.startAndSettle();
        QSignalSpy automatic(h.controller.get(), &OnlineUpdateController::automaticallyChecksForUpdatesChanged);

        // After start the fake reports the daily check as on, so switching it off is a real
        // change: one signal, and the fake's flag is cleared.
        h.controller->setAutomaticallyChecksForUpdates(false);

        QVERIFY(!h.engine->automatic);
        QVERIFY(!h.controller->automaticallyChecksForUpdates());
        QCOMPARE(automatic.count(), 1);
    }

    void checkWhileBusyShowsTheReasonAndStartsNothing_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::newRow("voice") << kVoiceBusy;
        QTest::newRow("sync") << kSyncBusy;
    }

    void checkWhileBusyShowsTheReasonAndStartsNothing()
    {
        QFETCH(QString, activity);
        Harness h;
        h.startAndSettle();
        // Made busy only after start, so the flags are already refreshed and the check reaches the
        // activity test.
        h.activity = activity;

        h.controller->checkForUpdates();

        QCOMPARE(h.controller->statusText(), activity);
        // The busy text replaces the status, and the updater is never asked to check.
        QCOMPARE(h.engine->checkCount, 0);
    }

    void checkWhileIdleAsksTheUpdater()
    {
        Harness h;
        h.startAndSettle();

        h.controller->checkForUpdates();

        QCOMPARE(h.controller->statusText(), UpdateTexts::checking());
        QCOMPARE(h.engine->checkCount, 1);
    }

    void checkWhileTheUpdaterCannotDoesNothing()
    {
        Harness h;
        h.startAndSettle();
        h.engine->setCanCheck(false);
        QTRY_VERIFY(!h.controller->canCheckForUpdates());
        // Busy and unable to check at once. The status stays at its first text, which shows the
        // canCheck test comes before the activity test.
        h.activity = kVoiceBusy;

        h.controller->checkForUpdates();

        QCOMPARE(h.controller->statusText(), UpdateTexts::notCheckedYet());
        QCOMPARE(h.engine->checkCount, 0);
    }

    void everyCheckOfTheUpdaterIsRefusedWhileBusy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("scheduled") << int(UpdateCheckKind::Scheduled);
        QTest::newRow("user") << int(UpdateCheckKind::UserInitiated);
    }

    void everyCheckOfTheUpdaterIsRefusedWhileBusy()
    {
        QFETCH(int, kind);
        Harness h;
        h.startAndSettle();

        // While idle the delegate returns no error, letting the updater's own check (scheduled or
        // user-started) go ahead, and the status is left as it was.
        QVERIFY(!h.delegate().mayPerformCheck(UpdateCheckKind(kind)));
        QCOMPARE(h.controller->statusText(), UpdateTexts::notCheckedYet());

        h.activity = kSyncBusy;
        // A busy refusal is an error with a fixed domain, code 1 and the activity text as its
        // description. The status shows the same text.
        const std::optional<UpdateError> refusal = h.delegate().mayPerformCheck(UpdateCheckKind(kind));

        QVERIFY(refusal);
        QCOMPARE(refusal->domain, QStringLiteral("local.velmo.updates"));
        QCOMPARE(refusal->code, 1);
        QCOMPARE(refusal->description, kSyncBusy);
        QCOMPARE(h.controller->statusText(), kSyncBusy);
    }

    void foundUpdateShowsItsVersion()
    {
        Harness h;
        h.startAndSettle();

        // An update item holds a display version and a build number. Only the display version
        // appears in the status text.
        h.delegate().didFindValidUpdate(UpdateItem { QStringLiteral("0.2.0"), 2 });

        QCOMPARE(h.controller->statusText(), QStringLiteral("发现新版本 0.2.0"));
    }

    void noUpdateReadsTheReason_data()
    {
        QTest::addColumn<QVariant>("reason");
        QTest::addColumn<QString>("expected");

        // Only numeric variants are read as the reason. An integer, or a double truncated toward
        // zero (1.7 gives 1), selects the latest-version text. Text, a Boolean, a missing key, or
        // a value too large for an integer like 1e300 all give the nothing-applicable text.
        QTest::newRow("1") << QVariant(qint64(1)) << UpdateTexts::onLatestVersion();
        QTest::newRow("1 as int") << QVariant(1) << UpdateTexts::onLatestVersion();
        QTest::newRow("1.0") << QVariant(1.0) << UpdateTexts::onLatestVersion();
        QTest::newRow("1.7, integer value 1") << QVariant(1.7) << UpdateTexts::onLatestVersion();
        QTest::newRow("0") << QVariant(0) << UpdateTexts::nothingApplicable();
        QTest::newRow("2") << QVariant(2) << UpdateTexts::nothingApplicable();
        QTest::newRow("huge") << QVariant(1e300) << UpdateTexts::nothingApplicable();
        QTest::newRow("missing") << QVariant() << UpdateTexts::nothingApplicable();
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << UpdateTexts::nothingApplicable();
        QTest::newRow("Boolean true") << QVariant(true) << UpdateTexts::nothingApplicable();
    }

    void noUpdateReadsTheReason()
    {
        QFETCH(QVariant, reason);
        QFETCH(QString, expected);
        Harness h;
        h.startAndSettle();
        UpdateError error = errorWithCode(UpdateErrorCode::NoUpdate);
        // A missing reason leaves the key out of userInfo rather than inserting an invalid
        // QVariant under it.
        if (reason.isValid()) {
            error.userInfo.insert(QLatin1String(NoUpdateReason::kKey), reason);
        }

        h.delegate().didNotFindUpdate(error);

        QCOMPARE(h.controller->statusText(), expected);
    }

    void endOfACycleSetsTheStatusByItsErrorCodeAndRereadsTheFlags_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("code"); // 0: no error
        QTest::addColumn<QString>("after");

        const QString checking = UpdateTexts::checking();
        const QString found = QStringLiteral("发现新版本 0.2.0");
        // While checking, an ending with no error, NoUpdate or a cancelled installation gives the
        // cycle-ended text, and a failure gives check-failed. A found-version or latest-version
        // text survives the benign endings but not a rejected signature.
        QTest::newRow("checking, no error") << checking << qint64(0) << UpdateTexts::cycleEnded();
        QTest::newRow("checking, 1001") << checking << UpdateErrorCode::NoUpdate << UpdateTexts::cycleEnded();
        QTest::newRow("checking, 4007") << checking << UpdateErrorCode::InstallationCanceled << UpdateTexts::cycleEnded();
        QTest::newRow("checking, network failure") << checking << UpdateErrorCode::FeedFailed << UpdateTexts::checkFailed();
        QTest::newRow("found, no error") << found << qint64(0) << found;
        QTest::newRow("found, 4007") << found << UpdateErrorCode::InstallationCanceled << found;
        QTest::newRow("found, signature rejected") << found << UpdateErrorCode::SignatureRejected << UpdateTexts::checkFailed();
        QTest::newRow("latest, 1001") << UpdateTexts::onLatestVersion() << UpdateErrorCode::NoUpdate << UpdateTexts::onLatestVersion();
    }

    void endOfACycleSetsTheStatusByItsErrorCodeAndRereadsTheFlags()
    {
        QFETCH(QString, before);
        QFETCH(qint64, code);
        QFETCH(QString, after);
        Harness h;
        h.startAndSettle();
        // Three ways to reach the state a row starts in: a user check, a no-update reply with
        // reason 1, or a found update.
        if (before == UpdateTexts::checking()) {
            h.controller->checkForUpdates();
        } else if (before == UpdateTexts::onLatestVersion()) {
            h.delegate().didNotFindUpdate(UpdateError { {}, 1001, {}, { { QLatin1String(NoUpdateReason::kKey), 1 } } });
        } else {
            h.delegate().didFindValidUpdate(UpdateItem { QStringLiteral("0.2.0"), 2 });
        }
        QCOMPARE(h.controller->statusText(), before);
        // Written straight to the fake's field, not through setCanCheck. The controller can only
        // learn of it through the reread at the end of the cycle.
        h.engine->canCheck = false;

        // Code 0 in the data stands for a cycle that ended without an error.
        h.delegate().didFinishUpdateCycle(UpdateCheckKind::UserInitiated, code ? std::optional(errorWithCode(code)) : std::nullopt);

        QCOMPARE(h.controller->statusText(), after);
        // The end of a cycle reads the flags at once.
        QVERIFY(!h.controller->canCheckForUpdates());
    }

    void postponedInstallationRunsWhenIdle()
    {
        Harness h;
        h.startAndSettle();
        int saves = 0;
        int installs = 0;
        // The save hook only counts calls here. It runs once, before the installation.
        h.controller->setPrepareToRelaunch([&saves] { ++saves; });
        QSignalSpy paused(h.controller.get(), &OnlineUpdateController::installationPausedChanged);

        // Returning true means the controller has taken over the installation. It is queued, so
        // `installs` is still 0 until the event loop runs.
        const bool postponed = h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });

        QVERIFY(postponed);
        QVERIFY(h.controller->isInstallationPaused());
        QCOMPARE(installs, 0);
        QTRY_COMPARE(installs, 1);
        QCOMPARE(saves, 1);
        QVERIFY(!h.controller->isInstallationPaused());
        // Paused goes on when the installation is postponed and off when it runs: two changes.
        QCOMPARE(paused.count(), 2);
        QCOMPARE(h.controller->statusText(), UpdateTexts::installing());
    }

    void postponedInstallationWaitsForActivityAndResumesAfter_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::newRow("voice") << kVoiceBusy;
        QTest::newRow("sync") << kSyncBusy;
    }

    void postponedInstallationWaitsForActivityAndResumesAfter()
    {
        QFETCH(QString, activity);
        Harness h;
        h.startAndSettle();
        int installs = 0;
        h.activity = activity;

        // WHEN the update is ready while the app is busy
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });
        // While busy, the queued resume finds the activity and keeps the installation paused. The
        // status gets the suffix added to the activity text.
        QCoreApplication::processEvents();

        QCOMPARE(h.controller->statusText(), activity + QStringLiteral("完成后将继续安装更新。"));
        QVERIFY(h.controller->isInstallationPaused());
        QCOMPARE(installs, 0);

        // WHEN the activity ends and the shell asks to resume
        h.activity.reset();
        // A resume with the app idle saves and installs at once, without the event loop, so
        // `installs` is 1 on the next line.
        h.controller->resumePendingInstallation();

        QCOMPARE(installs, 1);
        QVERIFY(!h.controller->isInstallationPaused());
        QCOMPARE(h.controller->statusText(), UpdateTexts::installing());
    }

    void failedSaveKeepsTheInstallationWaiting()
    {
        Harness h;
        h.startAndSettle();
        int installs = 0;
        bool readOnly = true;
        h.controller->setPrepareToRelaunch([&readOnly] {
            if (readOnly) {
                // A DataIssue thrown from the save hook is caught by the controller. The
                // installation stays paused with the save-failed text instead of running.
                throw DataIssue(QStringLiteral("数据只读"));
            }
        });

        // WHEN the save before the relaunch fails
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });
        QCoreApplication::processEvents();

        QCOMPARE(h.controller->statusText(), UpdateTexts::saveFailedPause());
        QVERIFY(h.controller->isInstallationPaused());
        QCOMPARE(installs, 0);

        // WHEN "继续安装更新" is pressed again after the data became writable
        readOnly = false;
        // The retry runs the save again, and once it no longer throws, the installation goes
        // ahead.
        h.controller->resumePendingInstallation();

        QCOMPARE(installs, 1);
        QVERIFY(!h.controller->isInstallationPaused());
    }

    void resumeWithNothingPendingChangesNothing_data()
    {
        QTest::addColumn<QString>("activity");
        // An empty string in the data means the activity is left unset, not set to an empty text.
        QTest::newRow("idle") << QString();
        QTest::newRow("busy") << kVoiceBusy;
    }

    void resumeWithNothingPendingChangesNothing()
    {
        QFETCH(QString, activity);
        Harness h;
        h.startAndSettle();
        if (!activity.isEmpty()) {
            h.activity = activity;
        }
        int saves = 0;
        h.controller->setPrepareToRelaunch([&saves] { ++saves; });
        QSignalSpy status(h.controller.get(), &OnlineUpdateController::statusTextChanged);

        // With nothing pending, a resume emits no status change and never calls the save hook,
        // whether the app is busy or idle.
        h.controller->resumePendingInstallation();

        QCOMPARE(status.count(), 0);
        QCOMPARE(saves, 0);
        QVERIFY(!h.controller->isInstallationPaused());
    }

    void aLaterUpdateReplacesOneThatWaits()
    {
        Harness h;
        h.startAndSettle();
        h.activity = kSyncBusy;
        QStringList installed;
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installed] { installed << QStringLiteral("0.2.0"); });
        // A second postponement replaces the installation waiting from the first. After one resume
        // nothing is pending, so the second resume does nothing and only 0.3.0 installs.
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.3.0"), 3 }, [&installed] { installed << QStringLiteral("0.3.0"); });
        QCoreApplication::processEvents();

        h.activity.reset();
        h.controller->resumePendingInstallation();
        h.controller->resumePendingInstallation();

        QCOMPARE(installed, QStringList { QStringLiteral("0.3.0") });
    }

    void withoutASaveHookTheInstallationGoesOn()
    {
        Harness h;
        h.startAndSettle();
        int installs = 0;

        // No save hook is set, so the queued resume installs without asking anything.
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });

        QTRY_COMPARE(installs, 1);
    }

    void aQueuedResumeIsDroppedWithTheController()
    {
        Harness h;
        h.startAndSettle();
        int installs = 0;
        h.delegate().shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });

        // Destroying the controller before the event loop runs drops its queued resume, so the
        // installation callback never runs.
        h.controller.reset();
        QCoreApplication::processEvents();

        QCOMPARE(installs, 0);
    }

    void sharedControllerOutsideAnInstalledTreeNeverStarts()
    {
        // This test program runs from the build tree, as a developer build does.
        OnlineUpdateController &shared = OnlineUpdateController::shared();
        // shared() returns the same object on every call.
        QCOMPARE(&OnlineUpdateController::shared(), &shared);
        // Run from the build tree, the shared controller reports the installer service as off.
        QCOMPARE(shared.information().value(QLatin1String(UpdateConfiguration::kUseInstallerService)), QVariant(false));

        shared.start();
        QCoreApplication::processEvents();
        shared.checkForUpdates();

        QVERIFY(!shared.isAvailable());
        QVERIFY(!shared.canCheckForUpdates());
        const QStringList configurationTexts { UpdateConfiguration::addressIssue(), UpdateConfiguration::signatureIssue(),
                                               UpdateConfiguration::installationIssue() };
        // Which configuration check fails first depends on the environment, so any of the three
        // configuration texts passes.
        QVERIFY2(configurationTexts.contains(shared.statusText()), qPrintable(shared.statusText()));
    }

    void feedAddressComesFromTheSettingsAndNoParametersAreSent()
    {
        Harness h;
        h.startAndSettle();

        // The delegate passes on the feed address from the settings and sends no feed parameters,
        // whichever way the bool is set.
        QCOMPARE(h.delegate().feedAddress(), std::optional<QString>(kFeed));
        QVERIFY(h.delegate().feedParameters(true).isEmpty());
        QVERIFY(h.delegate().feedParameters(false).isEmpty());
    }
};

// A main without a GUI application, which is enough for the event loop, timers and queued calls.
QTEST_GUILESS_MAIN(OnlineUpdateControllerTest)
#include "onlineupdatecontrollertest.moc"
