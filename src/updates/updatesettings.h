#pragma once

#include <QString>
#include <QVariantMap>

// The update and product settings this build carries, baked in from the build's configuration
// (feed address, public key, feedback address, version). A developer build leaves the feed and
// the key empty, and the updater then reports its configuration as wrong instead of checking.
class UpdateSettings
{
public:
    // The settings compiled into this program.
    [[nodiscard]] static const UpdateSettings &bundled();

    // Reads a settings document; a document that is not a JSON object gives empty settings.
    [[nodiscard]] static UpdateSettings fromJson(const QByteArray &json);

    // Every entry of the document, with the types it holds (text, Boolean, number).
    [[nodiscard]] const QVariantMap &information() const { return m_information; }
    // The feed address and public key the build expects its settings to hold.
    [[nodiscard]] QString builtInFeedAddress() const;
    [[nodiscard]] QString builtInPublicKey() const;
    // The maker's feedback e-mail address, shown on the feedback block and the privacy page.
    [[nodiscard]] QString feedbackAddress() const;
    // The version shown to people ("0.1.0") and the build number the feed is compared with.
    [[nodiscard]] QString shortVersion() const;
    [[nodiscard]] QString buildVersion() const;
    [[nodiscard]] qint64 buildNumber() const;

private:
    QVariantMap m_information;
};
