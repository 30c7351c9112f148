#include "appearanceportal.h"

#include "shell/logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read() answers a variant inside a variant; unwrap whatever depth arrives.
QVariant unwrap(QVariant value)
{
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcShell) << "no session bus, the desktop's colour scheme is not followed:" << bus.lastError().message();
        return;
    }
    // Qt 6.4's QDBusConnection::connect has no pointer-to-member form, hence the slot string.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // Asynchronous: a portal that is slow to start must not hold up the first window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &AppearancePortal::onReadFinished);
}

std::optional<ColorScheme> AppearancePortal::schemeForValue(quint32 value)
{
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
    if (group == kGroup && key == kKey) {
        setValue(value.variant());
    }
}

void AppearancePortal::onReadFinished(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) {
        // The scheme stays unknown and the app follows its own theme setting.
        qCWarning(lcShell) << "appearance portal not read:" << reply.error().name() << reply.error().message();
        return;
    }
    setValue(reply.value().variant());
}

void AppearancePortal::setValue(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    const std::optional<ColorScheme> scheme = ok ? schemeForValue(number) : std::nullopt;
    if (scheme != m_colorScheme) {
        m_colorScheme = scheme;
        Q_EMIT colorSchemeChanged();
    }
}
