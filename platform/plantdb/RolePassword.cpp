// Role passwords through libsodium: Argon2id for every password set, the older salted SHA-256
// still read.
#include "plantdb/RolePassword.h"

#include "core/Errors.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace qelta::plantdb {

namespace {

constexpr int FastSaltBytes = 16;
constexpr int FastDigestBytes = 32;

void startSodium() {
    // Safe to call from several places and more than once; it only fails when the system has
    // no source of randomness, and then no password can be salted.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("cannot hash the role password: libsodium found no source of "
                                   "random numbers"));
}

bool isSlowHash(const QByteArray& hash) {
    return hash.startsWith(crypto_pwhash_STRPREFIX);
}

} // namespace

StoredPassword storedPassword(const QString& password) {
    startSodium();
    const QByteArray utf8 = password.toUtf8();
    char text[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(text, utf8.constData(), size_t(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("cannot hash the role password: the %1 MiB it needs are not "
                                   "available")
                        .arg(crypto_pwhash_MEMLIMIT_INTERACTIVE >> 20));
    return {QByteArray(), QByteArray(text)};
}

bool passwordMatches(const StoredPassword& stored, const QString& password) {
    startSodium();
    const QByteArray utf8 = password.toUtf8();
    if (isSlowHash(stored.hash))
        return crypto_pwhash_str_verify(stored.hash.constData(), utf8.constData(),
                                        size_t(utf8.size())) == 0;
    if (!isFastDigest(stored))
        return false;
    const QByteArray digest =
        QCryptographicHash::hash(stored.salt + utf8, QCryptographicHash::Sha256);
    return sodium_memcmp(digest.constData(), stored.hash.constData(), FastDigestBytes) == 0;
}

bool isFastDigest(const StoredPassword& stored) {
    return stored.salt.size() == FastSaltBytes && stored.hash.size() == FastDigestBytes;
}

} // namespace qelta::plantdb
