#pragma once

#include <QString>

// The stored form of a saved password: encrypted (libsodium secretbox) with a random key
// that only this user can read, kept in the key file below
// $XDG_DATA_HOME/morvex/keys (folder 0700, file 0600), and written as base64 text.
// Only the same user on the same machine can turn it back.

// An empty password gives an empty text; so does a failure to make or read the key.
QString ScramblePassword(const QString &iPassword);
// The password; an empty text for an empty, foreign or damaged stored text.
QString UnscramblePassword(const QString &iStored);

// The key file that protects the passwords, from the environment as it is now.
QString PasswordKeyFile();
