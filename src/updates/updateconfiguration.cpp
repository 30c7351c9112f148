/*
 * Checks the bundled update settings against a fixed policy in three groups, and validate returns
 * the fixed message of the first group that fails. First, the feed address must be exactly the
 * expected https text, with no user information, query or fragment. Second, the public key must
 * equal the expected one and decode as strict base64 to 32 bytes, both signing switches must be
 * true, and the failure expiry must truncate to zero. Third, three install and profile switches
 * must be false and the installer-service switch must be true. Types are matched exactly, so
 * neither the text "true" nor the number 1 passes as a Boolean.
 */
#include "updateconfiguration.h"

#include <QMetaType>
#include <QUrl>

#include <sodium.h>

#include <cmath>

namespace UpdateConfiguration {

namespace {

// A value of exactly the given kind: a number 1 is no Boolean and a Boolean is no number.
bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

bool isBool(const QVariant &value, bool expected)
{
    return value.metaType().id() == QMetaType::Bool && value.toBool() == expected;
}

bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool addressPasses(const QVariantMap &information, const QString &feedAddress)
{
    const QVariant value = information.value(QLatin1String(kFeedAddress));
    // A missing key yields an invalid QVariant, which fails this check.
    if (!isText(value)) {
        return false;
    }
    const QString text = value.toString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return false;
    }
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasFragment() || url.hasQuery()) {
        return false;
    }
    // "https://@host/" has an empty user component that userName() does not show.
    const qsizetype authorityStart = text.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < text.size() && !QStringView(u"/?#").contains(text.at(authorityEnd))) {
        ++authorityEnd;
    }
    if (text.mid(authorityStart, authorityEnd - authorityStart).contains(QLatin1Char('@'))) {
        return false;
    }
    // The addresses are compared as text, not as parsed URLs, so a difference in case or a
    // trailing slash fails.
    return text == feedAddress;
}

bool signaturePasses(const QVariantMap &information, const QString &publicKey)
{
    const QVariant key = information.value(QLatin1String(kPublicKey));
    if (!isText(key) || key.toString() != publicKey) {
        return false;
    }
    const std::optional<QByteArray> decoded = decodeStrictBase64(key.toString());
    // The decoded key must be exactly 32 bytes, the size of an Ed25519 public key.
    if (!decoded || decoded->size() != 32) {
        return false;
    }
    if (!isBool(information.value(QLatin1String(kRequireSignedFeed)), true) || !isBool(information.value(QLatin1String(kVerifyBeforeExtraction)), true)) {
        return false;
    }
    const QVariant expiry = information.value(QLatin1String(kSignedFeedFailureExpiry));
    if (!isNumber(expiry)) {
        return false;
    }
    // The integer value with the fraction dropped; compared as a double so no out-of-range
    // value is ever cast to an integer.
    const double number = expiry.toDouble();
    // For example, 0, 0.5 and -0.9 pass, while 1, NaN and infinity fail.
    return std::isfinite(number) && std::trunc(number) == 0.0;
}

bool installationPasses(const QVariantMap &information)
{
    return isBool(information.value(QLatin1String(kAllowAutomaticInstall)), false) && isBool(information.value(QLatin1String(kInstallAutomatically)), false)
        && isBool(information.value(QLatin1String(kSendSystemProfile)), false) && isBool(information.value(QLatin1String(kUseInstallerService)), true);
}

} // namespace

QString addressIssue()
{
    return QStringLiteral("更新地址配置有误，请联系开发者。");
}

QString signatureIssue()
{
    return QStringLiteral("更新签名配置有误，请联系开发者。");
}

QString installationIssue()
{
    return QStringLiteral("更新安装配置有误，请联系开发者。");
}

std::optional<QString> validate(const QVariantMap &information, const QString &feedAddress, const QString &publicKey)
{
    if (!addressPasses(information, feedAddress)) {
        return addressIssue();
    }
    if (!signaturePasses(information, publicKey)) {
        return signatureIssue();
    }
    if (!installationPasses(information)) {
        return installationIssue();
    }
    return std::nullopt;
}

std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    // libsodium must be initialised before use; a return of 1, meaning it was already initialised,
    // still passes.
    if (sodium_init() < 0) {
        return std::nullopt;
    }
    const QByteArray ascii = text.toLatin1();
    // The round trip rejects any character outside Latin-1, which toLatin1 would have replaced.
    if (ascii.isEmpty() || QString::fromLatin1(ascii) != text) {
        return std::nullopt;
    }
    // Decoded output is never longer than its input, so the input size gives enough room.
    QByteArray out(ascii.size(), Qt::Uninitialized);
    size_t length = 0;
    const char *end = nullptr;
    // Passing nullptr as the set of characters to ignore means any whitespace or stray character
    // stops decoding.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()), ascii.constData(), size_t(ascii.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL)
        != 0) {
        return std::nullopt;
    }
    // Decoding must consume the whole text; stopping earlier means there are trailing characters.
    if (end != ascii.constData() + ascii.size()) {
        return std::nullopt;
    }
    out.truncate(qsizetype(length));
    return out;
}

} // namespace UpdateConfiguration
