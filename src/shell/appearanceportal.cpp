/*
 * Follows the desktop's colour scheme and motion settings over D-Bus. start() subscribes to
 * SettingChanged on the portal's Settings interface, then sends three asynchronous Read calls, one
 * per group and key. Read replies and change signals both end in setValue. It unwraps nested
 * variants and updates the matching optional, and it emits a change signal only when the derived
 * answer differs.
 */
#include "appearanceportal.h"

#include "shell/logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kKdeGlobals = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAnimationFactor = QStringLiteral("AnimationDurationFactor");

// Read() answers a variant inside a variant; unwrap whatever depth arrives.
QVariant unwrap(QVariant value)
{
    // At most four layers are peeled, so a value that keeps nesting stops there instead of
    // looping; a plain value passes through untouched.
    for (int depth = 0; depth < 4 && value.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

AppearancePortal::AppearancePortal(QObject *parent)
    : QObject(parent)
{
}

void AppearancePortal::start()
{
    start(QDBusConnection::sessionBus());
}

void AppearancePortal::start(const QDBusConnection &bus)
{
    // Without a connection nothing is subscribed or read, so all three optionals stay empty:
    // colorScheme() gives none and reducesMotion() gives false.
    if (!bus.isConnected()) {
        qCWarning(lcShell) << "no session bus, the desktop's colour scheme is not followed:" << bus.lastError().message();
        return;
    }
    // connect is non-const, so it is called on a copy of the const reference; QDBusConnection
    // copies refer to the same connection.
    QDBusConnection connection = bus;
    // Qt 6.4's QDBusConnection::connect has no pointer-to-member form, hence the slot string.
    connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Each reply is handled on its own and touches only its own key, so the order of these reads
    // does not matter.
    read(bus, kAppearance, kColorScheme);
    read(bus, kGnomeInterface, kEnableAnimations);
    read(bus, kKdeGlobals, kAnimationFactor);
}

void AppearancePortal::read(const QDBusConnection &bus, const QString &group, const QString &key)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << group << key;
    // Asynchronous: a portal that is slow to start must not hold up the first window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher *finished) {
        // The watcher is still emitting finished while this lambda runs, hence deleteLater instead
        // of delete.
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isError()) {
            // Each desktop passes on only its own settings: the other desktop's key is missing.
            if (group == kAppearance) {
                qCWarning(lcShell) << "appearance portal not read:" << reply.error().name() << reply.error().message();
            } else {
                qCDebug(lcShell) << "portal setting" << group << key << "not read:" << reply.error().name();
            }
            return;
        }
        // A successful reply goes through the same setValue as SettingChanged, so both paths store
        // a value alike.
        setValue(group, key, reply.value().variant());
    });
}

bool AppearancePortal::reducesMotion() const
{
    // Either desktop's setting alone is enough: GNOME enable-animations false, or a KDE factor of
    // 0 or below. An empty optional never counts, so with neither key read, motion stays on.
    return (m_animationsEnabled && !*m_animationsEnabled) || (m_animationFactor && *m_animationFactor <= 0.0);
}

std::optional<ColorScheme> AppearancePortal::schemeForValue(quint32 value)
{
    // 0 (no preference) falls into default along with any other number; 3, for example, also gives
    // none.
    switch (value) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
}

void AppearancePortal::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    setValue(group, key, value.variant());
}

void AppearancePortal::setValue(const QString &group, const QString &key, const QVariant &value)
{
    const QVariant inner = unwrap(value);
    if (group == kAppearance && key == kColorScheme) {
        bool ok = false;
        const uint number = inner.toUInt(&ok);
        // A value that is not a number gives no scheme, just as 0 does. The signal fires only on a
        // real change, so reading the same value again is silent.
        const std::optional<ColorScheme> scheme = ok ? schemeForValue(number) : std::nullopt;
        if (scheme != m_colorScheme) {
            m_colorScheme = scheme;
            Q_EMIT colorSchemeChanged();
        }
        return;
    }
    // Captured before either motion optional changes, so the signal fires only when the combined
    // answer flips. For example, GNOME false gives one signal, and a later KDE 0 gives none.
    const bool reducedBefore = reducesMotion();
    if (group == kGnomeInterface && key == kEnableAnimations) {
        // Anything but a boolean says nothing.
        m_animationsEnabled = inner.typeId() == QMetaType::Bool ? std::optional(inner.toBool()) : std::nullopt;
    } else if (group == kKdeGlobals && key == kAnimationFactor) {
        // KDE's portal passes its configuration text on ("0", "0.5"); a number is read alike.
        bool ok = false;
        const double factor = inner.toDouble(&ok);
        m_animationFactor = ok && inner.typeId() != QMetaType::Bool ? std::optional(factor) : std::nullopt;
    } else {
        // A SettingChanged signal for any other setting leaves the state untouched.
        return;
    }
    if (reducesMotion() != reducedBefore) {
        Q_EMIT reducesMotionChanged();
    }
}
