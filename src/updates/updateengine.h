#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The updater the controller drives: it reads the signed feed, asks its delegate before every
// check, downloads and verifies an update, asks the delegate before it relaunches into it, and
// reports the end of every cycle. Only these operations and callbacks are used by the controller.

// The kind of check a cycle runs.
enum class UpdateCheckKind {
    UserInitiated,
    Scheduled,
};

// One release of the feed, as far as the controller reads it.
struct UpdateItem
{
    QString displayVersion;
    qint64 buildNumber = 0;
};

// An error handed through the callbacks. The codes the controller reads are those below; the
// no-update reason travels in userInfo under kNoUpdateReasonKey as a number.
struct UpdateError
{
    QString domain;
    qint64 code = 0;
    QString description;
    QVariantMap userInfo;
};

namespace UpdateErrorCode {
// The updater's own domain.
inline constexpr char kDomain[] = "tamsel.updater";
inline constexpr qint64 NoUpdate = 1001;
inline constexpr qint64 FeedFailed = 2001;
inline constexpr qint64 FeedInvalid = 2002;
inline constexpr qint64 SignatureRejected = 3001;
inline constexpr qint64 DownloadFailed = 3002;
inline constexpr qint64 InstallationFailed = 4005;
inline constexpr qint64 InstallationCanceled = 4007;
} // namespace UpdateErrorCode

namespace NoUpdateReason {
inline constexpr char kKey[] = "noUpdateReason";
// The feed holds nothing meant for this copy.
inline constexpr qint64 NothingApplicable = 0;
// This copy is already the newest the feed offers.
inline constexpr qint64 OnLatestVersion = 1;
} // namespace NoUpdateReason

// The callbacks, answered on the main thread.
class UpdateEngineDelegate
{
public:
    virtual ~UpdateEngineDelegate();

    [[nodiscard]] virtual std::optional<QString> feedAddress() const = 0;
    // Extra query parameters of the feed request, as name and value.
    [[nodiscard]] virtual QList<std::pair<QString, QString>> feedParameters(bool sendingSystemProfile) const = 0;
    // Empty to let the check run; an error refuses it, and the cycle then never starts.
    [[nodiscard]] virtual std::optional<UpdateError> mayPerformCheck(UpdateCheckKind kind) = 0;
    virtual void didFindValidUpdate(const UpdateItem &item) = 0;
    virtual void didNotFindUpdate(const UpdateError &error) = 0;
    // The update is ready; true keeps it waiting until `installation` runs.
    virtual bool shouldPostponeRelaunch(const UpdateItem &item, std::function<void()> installation) = 0;
    virtual void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdateError> &error) = 0;
};

class UpdateEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~UpdateEngine() override;

    // Returns an error description when the updater cannot run; it then never checks.
    [[nodiscard]] virtual std::optional<QString> startUpdater() = 0;
    // False while a cycle runs or before a successful start.
    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    // The updater then checks once a day while the flag is on.
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    [[nodiscard]] virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    // Both may be emitted from any thread; receivers queue their work.
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
};

using UpdateEngineFactory = std::function<std::unique_ptr<UpdateEngine>(UpdateEngineDelegate &delegate)>;
