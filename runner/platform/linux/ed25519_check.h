// Checks an Ed25519 signature through OpenSSL's libcrypto, which is loaded on the first check.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace tovalia {

enum class SignatureCheck {
    Valid,
    BadKey,       // the public key is no strict base64 of 32 bytes
    BadSignature, // the signature is missing or no strict base64 of 64 bytes
    Mismatch,     // the bytes were not signed with this key
};

// One-shot verification of `data` (the exact bytes) against the base64 key and signature.
SignatureCheck checkEd25519(QByteArrayView data, const QString &publicKeyBase64, const QString &signatureBase64);
// The same over a whole file, mapped into memory; a file that cannot be read is a mismatch.
SignatureCheck checkEd25519File(const QString &path, const QString &publicKeyBase64, const QString &signatureBase64);

} // namespace tovalia
