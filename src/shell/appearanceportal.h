#pragma once

#include "colorscheme.h"

#include <QObject>

#include <optional>

class QDBusConnection;
class QDBusPendingCallWatcher;
class QDBusVariant;

// The desktop's light/dark wish and its wish for less motion, from the freedesktop settings
// portal: org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2 light); GNOME's
// org.gnome.desktop.interface enable-animations (false: none) and KDE's org.kde.kdeglobals.KDE
// AnimationDurationFactor (0: none), which the portal passes on from those desktops.
// Without a session bus or portal there is no colour preference and motion stays on.
class AppearancePortal : public QObject
{
    Q_OBJECT
public:
    explicit AppearancePortal(QObject *parent = nullptr);

    // Asks for the current values without blocking and follows later changes, on the session
    // bus or on the given one.
    void start();
    void start(const QDBusConnection &bus);
    [[nodiscard]] std::optional<ColorScheme> colorScheme() const { return m_colorScheme; }
    // The desktop asks for no animations.
    [[nodiscard]] bool reducesMotion() const;
    // The scheme a portal value stands for; none for "no preference" and unknown values.
    [[nodiscard]] static std::optional<ColorScheme> schemeForValue(quint32 value);

Q_SIGNALS:
    void colorSchemeChanged();
    void reducesMotionChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QDBusConnection &bus, const QString &group, const QString &key);
    void setValue(const QString &group, const QString &key, const QVariant &value);

    std::optional<ColorScheme> m_colorScheme;
    std::optional<bool> m_animationsEnabled;
    std::optional<double> m_animationFactor;
};
