#pragma once

#include "colorscheme.h"

#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

// The desktop's light/dark wish, from the freedesktop settings portal
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light).
// Without a session bus or portal it simply stays without a preference.
class AppearancePortal : public QObject
{
    Q_OBJECT
public:
    explicit AppearancePortal(QObject *parent = nullptr);

    // Asks for the current value without blocking and follows later changes.
    void start();
    [[nodiscard]] std::optional<ColorScheme> colorScheme() const { return m_colorScheme; }
    // The scheme a portal value stands for; none for "no preference" and unknown values.
    [[nodiscard]] static std::optional<ColorScheme> schemeForValue(quint32 value);

Q_SIGNALS:
    void colorSchemeChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void onReadFinished(QDBusPendingCallWatcher *watcher);
    void setValue(const QVariant &value);

    std::optional<ColorScheme> m_colorScheme;
};
