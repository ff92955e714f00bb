/*
 * Decides whether downloaded bytes carry a valid Ed25519 signature, with OpenSSL functions looked
 * up at run time. checkEd25519File maps a file and hands the view to checkEd25519, which decodes
 * key and signature, gets the function table from crypto() and runs one verification. The table is
 * filled once and shared by later checks. Every failure along the way ends in a result other than
 * Valid.
 */
#include "platform/linux/ed25519_check.h"

#include "updater/update_rules.h"

#include <QFile>
#include <QtGlobal>
#include <dlfcn.h>
#include <memory>
#include <openssl/evp.h>

namespace tovalia {

namespace {

// libcrypto is needed only to check a downloaded update, so it is loaded then (by its soname,
// from the system's library path), not with the console at every start. It stays loaded.
struct Crypto {
    // decltype only reads the declarations in openssl/evp.h, so each pointer has the exact
    // signature without a link-time reference to libcrypto.
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;

    bool complete() const { return newRawPublicKey && freeKey && newContext && freeContext && verifyInit && verify; }
};

// F is deduced from the field, so the cast always fits it. dlsym gives null for an unknown name;
// complete() catches that afterwards.
template <typename F>
void resolve(void *library, const char *name, F *function)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
}

const Crypto *crypto()
{
    // The lambda runs once, even with several threads calling. A failure is kept as well: later
    // calls get null without another attempt or warning.
    static const Crypto *const loaded = []() -> const Crypto * {
        void *library = dlopen(TOVALIA_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qWarning("Updates cannot be checked: %s", dlerror());
            return nullptr;
        }
        static Crypto c;
        resolve(library, "EVP_PKEY_new_raw_public_key", &c.newRawPublicKey);
        resolve(library, "EVP_PKEY_free", &c.freeKey);
        resolve(library, "EVP_MD_CTX_new", &c.newContext);
        resolve(library, "EVP_MD_CTX_free", &c.freeContext);
        resolve(library, "EVP_DigestVerifyInit", &c.verifyInit);
        resolve(library, "EVP_DigestVerify", &c.verify);
        if (!c.complete()) {
            qWarning("Updates cannot be checked: %s lacks the Ed25519 functions", TOVALIA_CRYPTO_LIBRARY);
            return nullptr;
        }
        return &c;
    }();
    return loaded;
}

} // namespace

// The key is decoded before the signature, so when both are malformed the answer is BadKey.
SignatureCheck checkEd25519(QByteArrayView data, const QString &publicKeyBase64, const QString &signatureBase64)
{
    const std::optional<QByteArray> key = strictBase64(publicKeyBase64, kEd25519KeyBytes);
    if (!key)
        return SignatureCheck::BadKey;
    const std::optional<QByteArray> signature = strictBase64(signatureBase64, kEd25519SignatureBytes);
    if (!signature)
        return SignatureCheck::BadSignature;
    // Without libcrypto nothing can be shown to be signed: the update is refused.
    const Crypto *c = crypto();
    if (!c)
        return SignatureCheck::Mismatch;
    // The deleter is the function pointer from the loaded library. unique_ptr skips it for null,
    // so a rejected key needs no cleanup.
    const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> pkey(
        c->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key->constData()),
                           size_t(key->size())),
        c->freeKey);
    if (!pkey)
        return SignatureCheck::BadKey;
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> ctx(c->newContext(), c->freeContext);
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses an
    // explicit digest here.
    if (!ctx || c->verifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return SignatureCheck::Mismatch;
    // An empty file still needs a valid pointer.
    static const unsigned char empty = 0;
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    // Ed25519 takes the message in a single call, so all bytes must lie in one buffer. The call
    // gives 1 for a match, 0 for a wrong signature and possibly a negative value for other errors,
    // hence the comparison with exactly 1.
    const int result = c->verify(ctx.get(), reinterpret_cast<const unsigned char *>(signature->constData()),
                                 size_t(signature->size()), bytes, size_t(data.size()));
    return result == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

SignatureCheck checkEd25519File(const QString &path, const QString &publicKeyBase64, const QString &signatureBase64)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SignatureCheck::Mismatch;
    const qint64 size = file.size();
    // A mapping of zero bytes fails, so an empty file goes to the check as an empty view.
    if (size == 0)
        return checkEd25519({}, publicKeyBase64, signatureBase64);
    uchar *mapped = file.map(0, size);
    if (!mapped)
        return SignatureCheck::Mismatch;
    const SignatureCheck check =
        checkEd25519(QByteArrayView(reinterpret_cast<const char *>(mapped), size), publicKeyBase64, signatureBase64);
    // The view points into the mapping, so unmapping must wait until the check has returned.
    file.unmap(mapped);
    return check;
}

} // namespace tovalia
