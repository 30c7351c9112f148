/*
 * Wraps one QSettings store: reads hand values back with type checks and fallbacks, and each write
 * or removal that changes something is synced to disk at once and then announced through
 * valueChanged. standard() returns a function-local static instance created on first use.
 */
#include "userdefaults.h"

#include "shell/logging.h"

#include <QSettings>

UserDefaults::UserDefaults(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tamsel"), QStringLiteral("Tamsel")))
{
    // Unreadable settings read as absent: every value falls back to its default.
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcShell) << "settings not read, defaults used:" << m_settings->fileName() << m_settings->status();
    }
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults s_defaults;
    return s_defaults;
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_settings->value(key);
}

QString UserDefaults::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant stored = m_settings->value(key);
    // A stored value that is not text, such as a number, gives the fallback rather than a
    // converted text.
    return stored.typeId() == QMetaType::QString ? stored.toString() : fallback;
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    // The native format keeps no types: a Boolean written earlier reads back as "true"/"false".
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return fallback;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (m_settings->contains(key)) {
        const QVariant stored = m_settings->value(key);
        // Passing the opposite of the new value as fallback makes this true only when boolValue
        // reads a real Boolean equal to it; e.g. a stored "true" and a new true give sameBool, so
        // nothing is written or emitted.
        const bool sameBool = value.typeId() == QMetaType::Bool && boolValue(key, !value.toBool()) == value.toBool();
        if (stored == value || sameBool) {
            return;
        }
    }
    // A new key or a changed value is written, synced, then announced, so a listener reading the
    // key sees the new value.
    m_settings->setValue(key, value);
    writeThrough();
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    // Removing an absent key writes nothing and emits nothing.
    if (!m_settings->contains(key)) {
        return;
    }
    m_settings->remove(key);
    writeThrough();
    Q_EMIT valueChanged(key);
}

void UserDefaults::writeThrough()
{
    // The value stays in memory for this run either way; only the next launch loses it.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcShell) << "settings not saved:" << m_settings->fileName() << m_settings->status();
    }
}
