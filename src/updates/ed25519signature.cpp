/*
 * Checks detached Ed25519 signatures with libsodium. Both entry points come down to verifyBytes,
 * which decodes the key and signature from strict base64, rejects wrong lengths and a negative
 * size, and only then calls crypto_sign_verify_detached. verifyFile maps the file into memory
 * rather than reading it, and unmaps it after the check.
 */
#include "ed25519signature.h"

#include "updateconfiguration.h"

#include <QFile>

#include <sodium.h>

#include <optional>

namespace Ed25519Signature {

namespace {

bool verifyBytes(const unsigned char *message, qint64 length, const QString &signatureBase64, const QString &publicKeyBase64)
{
    // sodium_init may be called repeatedly; a negative result means libsodium cannot be used, so
    // nothing verifies.
    if (sodium_init() < 0) {
        return false;
    }
    const std::optional<QByteArray> key = UpdateConfiguration::decodeStrictBase64(publicKeyBase64);
    const std::optional<QByteArray> signature = UpdateConfiguration::decodeStrictBase64(signatureBase64);
    // A key that is not exactly crypto_sign_PUBLICKEYBYTES long or a signature that is not
    // crypto_sign_BYTES long fails here, because libsodium reads those fixed lengths without
    // checking them.
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || !signature || signature->size() != crypto_sign_BYTES || length < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()), message, static_cast<unsigned long long>(length),
                                       reinterpret_cast<const unsigned char *>(key->constData()))
        == 0;
}

} // namespace

bool verify(const QByteArray &message, const QString &signatureBase64, const QString &publicKeyBase64)
{
    return verifyBytes(reinterpret_cast<const unsigned char *>(message.constData()), message.size(), signatureBase64, publicKeyBase64);
}

bool verifyFile(const QString &path, const QString &signatureBase64, const QString &publicKeyBase64)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    // Mapping zero bytes fails, so an empty file is verified as an empty message instead.
    if (size == 0) {
        return verifyBytes(reinterpret_cast<const unsigned char *>(""), 0, signatureBase64, publicKeyBase64);
    }
    const uchar *bytes = file.map(0, size);
    // A file that cannot be mapped counts as not validly signed.
    if (!bytes) {
        return false;
    }
    const bool valid = verifyBytes(bytes, size, signatureBase64, publicKeyBase64);
    // unmap takes a non-const pointer, hence the cast; the bytes were only read.
    file.unmap(const_cast<uchar *>(bytes));
    return valid;
}

} // namespace Ed25519Signature
