#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The update settings the application carries, checked strictly before the updater may run:
// only the one https feed, only signed feeds and archives verified before extraction, no
// automatic installation, no system profile, installation through our own installer.
namespace UpdateConfiguration {

inline constexpr char kFeedAddress[] = "UpdateFeedAddress";
inline constexpr char kPublicKey[] = "UpdatePublicKey";
inline constexpr char kRequireSignedFeed[] = "UpdateRequireSignedFeed";
inline constexpr char kVerifyBeforeExtraction[] = "UpdateVerifyBeforeExtraction";
inline constexpr char kSignedFeedFailureExpiry[] = "UpdateSignedFeedFailureExpiry";
inline constexpr char kAllowAutomaticInstall[] = "UpdateAllowAutomaticInstall";
inline constexpr char kInstallAutomatically[] = "UpdateInstallAutomatically";
inline constexpr char kSendSystemProfile[] = "UpdateSendSystemProfile";
inline constexpr char kUseInstallerService[] = "UpdateUseInstallerService";

QString addressIssue();
QString signatureIssue();
QString installationIssue();

// The text of the first failing group (address, signature, installation), or none when all
// nine settings hold exactly their required values and types.
[[nodiscard]] std::optional<QString> validate(const QVariantMap &information, const QString &feedAddress, const QString &publicKey);

// Strict base64 (standard alphabet, required padding, no character skipped); none when the
// text is not exactly that.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(const QString &text);

} // namespace UpdateConfiguration
