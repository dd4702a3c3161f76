// How the password of an application role is kept in "ORA$ROLE": an Argon2id hash string
// (libsodium's crypto_pwhash_str, its interactive costs, about 64 MiB and a tenth of a second
// per check) in PASSWORD_HASH, with an empty SALT, so that a copy of the file gives no cheap way
// to try passwords. Files written before keep one SHA-256 of a 16-byte SALT followed by the
// password: that form is still checked, and the next password set replaces it.
#pragma once

#include <QByteArray>
#include <QString>

namespace qelta::plantdb {

// The two columns of a role's row in "ORA$ROLE".
struct StoredPassword {
    QByteArray salt;
    QByteArray hash;
};

// The row for a new password, in the slow form. Throws Error when the hash cannot be made
// (the memory it needs is not there).
StoredPassword storedPassword(const QString& password);

// Whether `password` is the one `stored` was made from, in either form.
bool passwordMatches(const StoredPassword& stored, const QString& password);

// Whether `stored` is the older fast form, to be replaced when the password is next set.
bool isFastDigest(const StoredPassword& stored);

} // namespace qelta::plantdb
