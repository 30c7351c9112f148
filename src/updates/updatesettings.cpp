/*
 * Holds the program's bundled settings document and reads values from it. bundled loads the
 * embedded resource once, on its first call, and every caller shares that copy. A missing
 * resource, or a document that is not a JSON object, gives empty settings, whose text getters then
 * return empty strings.
 */
#include "updatesettings.h"

#include "updatebuildsettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

const UpdateSettings &UpdateSettings::bundled()
{
    static const UpdateSettings settings = [] {
        QFile file(QStringLiteral(":/updates/update-settings.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            return UpdateSettings();
        }
        return fromJson(file.readAll());
    }();
    return settings;
}

UpdateSettings UpdateSettings::fromJson(const QByteArray &json)
{
    UpdateSettings settings;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isObject()) {
        settings.m_information = document.object().toVariantMap();
    }
    return settings;
}

QString UpdateSettings::builtInFeedAddress() const
{
    return QString::fromUtf8(TamselBuild::kFeedAddress);
}

QString UpdateSettings::builtInPublicKey() const
{
    return QString::fromUtf8(TamselBuild::kPublicKey);
}

QString UpdateSettings::feedbackAddress() const
{
    return m_information.value(QStringLiteral("FeedbackAddress")).toString();
}

QString UpdateSettings::shortVersion() const
{
    return m_information.value(QStringLiteral("ShortVersion")).toString();
}

QString UpdateSettings::buildVersion() const
{
    return m_information.value(QStringLiteral("BuildVersion")).toString();
}

qint64 UpdateSettings::buildNumber() const
{
    bool ok = false;
    // A build version that is not a plain integer gives 0: "12" gives 12, while "0.2" or a missing
    // entry gives 0.
    const qint64 number = buildVersion().toLongLong(&ok);
    return ok ? number : 0;
}
