/*
 * Runs the app's update flow, acting both as the UpdateController the interface sees and as the
 * delegate the update engine calls back. start validates the settings, builds the engine through
 * the factory and starts it, then mirrors the engine's two flags into its own properties through
 * queued refreshes. User checks and the engine's mayPerformCheck are refused while
 * currentActivityIssue reports something, and the reason goes into the status text. When the
 * engine offers an installation, shouldPostponeRelaunch keeps it and resumePendingInstallation
 * runs it later, once a save callback, if set, succeeds.
 */
#include "onlineupdatecontroller.h"

#include "updateconfiguration.h"
#include "updatetexts.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

#include <cmath>
#include <utility>

// Warnings about refused settings, failed starts, failed saves and failed cycles are logged under
// this category.
Q_LOGGING_CATEGORY(lcUpdates, "tamsel.updates")

namespace {

// The refusal handed to the updater while the app is busy.
constexpr char kRefusalDomain[] = "local.velmo.updates";
// The code that goes with the refusal domain; only mayPerformCheck uses either.
constexpr qint64 kRefusalCode = 1;

} // namespace

OnlineUpdateController::OnlineUpdateController(QVariantMap information, QString feedAddress, QString publicKey, UpdateEngineFactory makeEngine, QObject *parent)
    : UpdateController(parent)
    , m_statusText(UpdateTexts::notCheckedYet())
    , m_information(std::move(information))
    , m_feedAddress(std::move(feedAddress))
    , m_publicKey(std::move(publicKey))
    , m_makeEngine(std::move(makeEngine))
{
}

OnlineUpdateController::~OnlineUpdateController()
{
    // The engine's connections are cut before the members are destroyed, so a flag change emitted
    // while m_controller is torn down cannot reach this half-destroyed object.
    for (const QMetaObject::Connection &observation : std::as_const(m_observations)) {
        disconnect(observation);
    }
}

void OnlineUpdateController::start()
{
    if (m_started) {
        return;
    }
    // Set first: a failed start is never retried in this process.
    m_started = true;

    if (const std::optional<QString> issue = UpdateConfiguration::validate(m_information, m_feedAddress, m_publicKey)) {
        qCWarning(lcUpdates) << "update settings refused:" << *issue;
        setStatusText(*issue);
        return;
    }

    // A missing factory, or one that returns null, counts as a service failure.
    m_controller = m_makeEngine ? m_makeEngine(*this) : nullptr;
    if (!m_controller) {
        setStatusText(UpdateTexts::serviceFailed());
        return;
    }
    if (const std::optional<QString> failure = m_controller->startUpdater()) {
        qCWarning(lcUpdates) << "updater did not start:" << *failure;
        // The engine is released on a failed start, so refreshFlags reads checking as impossible
        // and the daily check as off.
        m_controller.reset();
        setStatusText(UpdateTexts::serviceFailed());
        return;
    }

    // Available is set before any flags are read, because refreshFlags requires it for
    // canCheckForUpdates.
    setAvailable(true);
    // Each observation delivers its current value at once and every change afterwards.
    m_observations.append(
        connect(m_controller.get(), &UpdateEngine::canCheckForUpdatesChanged, this, &OnlineUpdateController::onUpdaterFlagChanged, Qt::DirectConnection));
    m_observations.append(connect(m_controller.get(), &UpdateEngine::automaticallyChecksForUpdatesChanged, this, &OnlineUpdateController::onUpdaterFlagChanged,
                                  Qt::DirectConnection));
    // One call for each observed flag, giving each the initial delivery the comment above
    // describes; both only queue refreshFlags, and the repeats are harmless because the setters
    // ignore unchanged values.
    onUpdaterFlagChanged();
    onUpdaterFlagChanged();

    if (const std::optional<QDateTime> last = m_controller->lastUpdateCheckDate()) {
        // Status becomes the prefix plus the last check in short local format; with no earlier
        // check it keeps the not-checked-yet text.
        setStatusText(UpdateTexts::lastCheckPrefix() + QLocale().toString(last->toLocalTime(), QLocale::ShortFormat));
    }
    // A direct refresh as well, so the flags are right before the queued refreshes arrive.
    refreshFlags();
}

void OnlineUpdateController::onUpdaterFlagChanged()
{
    // A queued call with this object as context: it is dropped when the controller is gone.
    QMetaObject::invokeMethod(this, &OnlineUpdateController::refreshFlags, Qt::QueuedConnection);
}

void OnlineUpdateController::refreshFlags()
{
    // Checking needs all three: a started engine, a live controller and the engine's own flag.
    setCanCheck(m_available && m_controller && m_controller->canCheckForUpdates());
    setAutomaticFlag(m_controller ? m_controller->automaticallyChecksForUpdates() : false);
}

void OnlineUpdateController::setAutomaticallyChecksForUpdates(bool enabled)
{
    // Before a successful start the request is dropped and the switch keeps reading false.
    if (!m_available) {
        return;
    }
    if (m_controller) {
        m_controller->setAutomaticallyChecksForUpdates(enabled);
    }
    refreshFlags();
}

std::optional<QString> OnlineUpdateController::currentActivityIssue() const
{
    if (!activityIssue()) {
        return std::nullopt;
    }
    // An unset activityIssue callback means nothing ever blocks updates.
    return activityIssue()();
}

void OnlineUpdateController::checkForUpdates()
{
    // This flag is refreshed from the engine through a queued call, so a click between a change
    // and its refresh is judged by the previous value.
    if (!m_canCheckForUpdates) {
        return;
    }
    if (const std::optional<QString> issue = currentActivityIssue()) {
        setStatusText(*issue);
        return;
    }
    // didFinishUpdateCycle looks for this exact text to replace it with the cycle-ended text.
    setStatusText(UpdateTexts::checking());
    if (m_controller) {
        m_controller->checkForUpdates();
    }
}

void OnlineUpdateController::resumePendingInstallation()
{
    if (!m_pendingInstallation) {
        return;
    }
    if (const std::optional<QString> issue = currentActivityIssue()) {
        // The busy reason plus a suffix; the installation stays pending and paused for a later
        // call.
        setStatusText(*issue + UpdateTexts::resumeLaterSuffix());
        return;
    }
    // The save callback, when set, runs first; any exception keeps the installation pending and
    // paused.
    if (prepareToRelaunch()) {
        try {
            prepareToRelaunch()();
        } catch (const std::exception &error) {
            // The reason stays in the log; the status line asks for a backup instead.
            qCWarning(lcUpdates) << "save before installing failed:" << error.what();
            setStatusText(UpdateTexts::saveFailedPause());
            return;
        } catch (...) {
            qCWarning(lcUpdates) << "save before installing failed";
            setStatusText(UpdateTexts::saveFailedPause());
            return;
        }
    }
    // Taken out of the member before it runs, so a re-entrant resume finds nothing pending and
    // cannot run it twice, while shouldPostponeRelaunch may store a new one meanwhile.
    std::function<void()> installation = std::exchange(m_pendingInstallation, nullptr);
    setInstallationPaused(false);
    setStatusText(UpdateTexts::installing());
    installation();
}

std::optional<QString> OnlineUpdateController::feedAddress() const
{
    const QVariant value = m_information.value(QLatin1String(UpdateConfiguration::kFeedAddress));
    // Only a value whose type is exactly QString counts; any other type under the same key gives
    // no feed address.
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

QList<std::pair<QString, QString>> OnlineUpdateController::feedParameters(bool sendingSystemProfile) const
{
    Q_UNUSED(sendingSystemProfile);
    // No extra query parameters are sent, whatever the profile flag.
    return {};
}

std::optional<UpdateError> OnlineUpdateController::mayPerformCheck(UpdateCheckKind kind)
{
    Q_UNUSED(kind);
    // Scheduled and user checks alike are refused while busy, with the reason copied into the
    // status line.
    const std::optional<QString> issue = currentActivityIssue();
    if (!issue) {
        return std::nullopt;
    }
    setStatusText(*issue);
    return UpdateError { QString::fromLatin1(kRefusalDomain), kRefusalCode, *issue, {} };
}

void OnlineUpdateController::didFindValidUpdate(const UpdateItem &item)
{
    setStatusText(UpdateTexts::foundPrefix() + item.displayVersion);
}

void OnlineUpdateController::didNotFindUpdate(const UpdateError &error)
{
    const QVariant reason = error.userInfo.value(QLatin1String(NoUpdateReason::kKey));
    bool latest = false;
    switch (reason.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Integer reasons compare directly: an int or ulonglong equal to OnLatestVersion means
        // already up to date, while any other type, such as a string, reads as nothing applicable.
        latest = reason.toLongLong() == NoUpdateReason::OnLatestVersion;
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The integer value of the number; compared as a double so nothing is cast out of range.
        const double number = reason.toDouble();
        // Example: 2.7 truncates to 2 and matches only if OnLatestVersion is 2; NaN and infinities
        // never match.
        latest = std::isfinite(number) && std::trunc(number) == double(NoUpdateReason::OnLatestVersion);
        break;
    }
    default:
        break;
    }
    setStatusText(latest ? UpdateTexts::onLatestVersion() : UpdateTexts::nothingApplicable());
}

bool OnlineUpdateController::shouldPostponeRelaunch(const UpdateItem &item, std::function<void()> installation)
{
    Q_UNUSED(item);
    // A later update replaces an earlier one that still waits; the earlier is dropped unrun.
    m_pendingInstallation = std::move(installation);
    // Paused until resumePendingInstallation runs, which the zero-delay timer schedules for the
    // next event-loop pass; returning true tells the engine that the relaunch is postponed.
    setInstallationPaused(true);
    QTimer::singleShot(0, this, &OnlineUpdateController::resumePendingInstallation);
    return true;
}

void OnlineUpdateController::didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdateError> &error)
{
    Q_UNUSED(kind);
    // No update and a cancelled installation are normal endings, not failures.
    if (error && error->code != UpdateErrorCode::NoUpdate && error->code != UpdateErrorCode::InstallationCanceled) {
        qCWarning(lcUpdates) << "update cycle failed:" << error->domain << error->code << error->description;
        setStatusText(UpdateTexts::checkFailed());
    } else if (m_statusText == UpdateTexts::checking()) {
        setStatusText(UpdateTexts::cycleEnded());
    }
    // The engine's flags may have changed during the cycle.
    refreshFlags();
}

void OnlineUpdateController::setAvailable(bool available)
{
    // Like the other setters, this emits only on a real change, so repeated refreshes send no
    // signals.
    if (available != m_available) {
        m_available = available;
        Q_EMIT availableChanged();
    }
}

void OnlineUpdateController::setCanCheck(bool canCheck)
{
    if (canCheck != m_canCheckForUpdates) {
        m_canCheckForUpdates = canCheck;
        Q_EMIT canCheckForUpdatesChanged();
    }
}

void OnlineUpdateController::setAutomaticFlag(bool enabled)
{
    if (enabled != m_automaticallyChecksForUpdates) {
        m_automaticallyChecksForUpdates = enabled;
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
}

void OnlineUpdateController::setStatusText(const QString &text)
{
    if (text != m_statusText) {
        m_statusText = text;
        Q_EMIT statusTextChanged();
    }
}

void OnlineUpdateController::setInstallationPaused(bool paused)
{
    if (paused != m_installationPaused) {
        m_installationPaused = paused;
        Q_EMIT installationPausedChanged();
    }
}
