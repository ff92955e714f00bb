#include "platform/linux/ed25519_check.h"

#include "updater/update_rules.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace tovalia {

SignatureCheck checkEd25519(QByteArrayView data, const QString &publicKeyBase64, const QString &signatureBase64)
{
    const std::optional<QByteArray> key = strictBase64(publicKeyBase64, kEd25519KeyBytes);
    if (!key)
        return SignatureCheck::BadKey;
    const std::optional<QByteArray> signature = strictBase64(signatureBase64, kEd25519SignatureBytes);
    if (!signature)
        return SignatureCheck::BadSignature;
    const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key->constData()),
                                    size_t(key->size())),
        EVP_PKEY_free);
    if (!pkey)
        return SignatureCheck::BadKey;
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return SignatureCheck::Mismatch;
    // An empty file still needs a valid pointer.
    static const unsigned char empty = 0;
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature->constData()),
                                        size_t(signature->size()), bytes, size_t(data.size()));
    return result == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

SignatureCheck checkEd25519File(const QString &path, const QString &publicKeyBase64, const QString &signatureBase64)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SignatureCheck::Mismatch;
    const qint64 size = file.size();
    if (size == 0)
        return checkEd25519({}, publicKeyBase64, signatureBase64);
    uchar *mapped = file.map(0, size);
    if (!mapped)
        return SignatureCheck::Mismatch;
    const SignatureCheck check =
        checkEd25519(QByteArrayView(reinterpret_cast<const char *>(mapped), size), publicKeyBase64, signatureBase64);
    file.unmap(mapped);
    return check;
}

} // namespace tovalia
