#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures over exact bytes, with keys and signatures in strict base64.
namespace Ed25519Signature {

// Whether `signatureBase64` (64 bytes once decoded) signs `message` under `publicKeyBase64`
// (32 bytes). Anything malformed is simply not a valid signature.
[[nodiscard]] bool verify(const QByteArray &message, const QString &signatureBase64, const QString &publicKeyBase64);
// The same over a file's bytes, read through a mapping so large archives are not copied.
[[nodiscard]] bool verifyFile(const QString &path, const QString &signatureBase64, const QString &publicKeyBase64);

} // namespace Ed25519Signature
