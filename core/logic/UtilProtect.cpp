/*
 * Seals saved passwords with libsodium's secretbox and opens them again. Both directions fetch the
 * key through LoadKey on each call and keep it in a TKeyHolder, which wipes it on every return
 * path. Scrambling may create the key folder and the key; unscrambling creates neither. Failures
 * to get the key or open the text end in an empty result, so callers cannot tell them from an
 * empty password.
 */
#include "core/logic/UtilProtect.h"

#include "core/logic/UtilFileIo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stored text: base64 of the format byte, the nonce and the sealed password.
constexpr char FormatVersion = 1;
using TKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct TKeyHolder
{
    TKey Key {};
    ~TKeyHolder() { sodium_memzero(Key.data(), Key.size()); }
};

// sodium_init gives 1 when the library was set up before, so only a negative result is a failure;
// the static runs it once, even with several threads.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString KeyFolder()
{
    // A relative path counts as unset, as the XDG rules ask; otherwise the key's place would
    // depend on the working directory.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/morvex/keys"));
}

// The key folder, made private: created 0700, or tightened when found more open. A link or
// a folder of another user is refused.
bool PrivateFolder(const QString &iFolder)
{
    const QByteArray path = QFile::encodeName(iFolder);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (!QDir().mkpath(QFileInfo(iFolder).absolutePath()))
            return false;
        // Another process may have made the folder since the first lstat, so EEXIST is no failure;
        // the second lstat examines what stands there.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // 077 covers the group and other bits: 0755 & 077 is 055, so that mode is tightened to 0700.
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

bool ReadAll(int iFd, unsigned char *oBuffer, size_t iSize)
{
    size_t done = 0;
    while (done < iSize) {
        const ssize_t count = ::read(iFd, oBuffer + done, iSize - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

enum class TKeyRead { Ok, Missing, Unusable };

// Only a path that does not exist is Missing, the one result that lets LoadKey make a key; a link
// fails to open through O_NOFOLLOW and is Unusable. Type, owner and exact size are tested on the
// open descriptor, so they hold for the very file that is read.
TKeyRead ReadKey(const QByteArray &iPath, TKey &oKey)
{
    const int fd = ::open(iPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TKeyRead::Missing : TKeyRead::Unusable;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_size == off_t(oKey.size());
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    ok = ok && ReadAll(fd, oKey.data(), oKey.size());
    ::close(fd);
    return ok ? TKeyRead::Ok : TKeyRead::Unusable;
}

// A new random key, published with link() so that two processes making one at the same time
// end up using the same key.
bool CreateKey(const QByteArray &iPath, TKey &oKey)
{
    randombytes_buf(oKey.data(), oKey.size());
    const QByteArray temporary = iPath + ".new-" + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(randombytes_random());
    const int fd
        = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The key must reach the disk before link gives it its final name, or a crash could leave that
    // name on an incomplete file.
    const bool written = WriteAll(fd, oKey.data(), oKey.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temporary.constData(), iPath.constData()) == 0;
    // Saved at once, because unlink may overwrite errno.
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked)
        return true;
    // EEXIST means another process published first: its key replaces the random one in oKey.
    return written && linkError == EEXIST && ReadKey(iPath, oKey) == TKeyRead::Ok;
}

bool LoadKey(bool iCreate, TKey &oKey)
{
    if (!SodiumReady())
        return false;
    const QString folder = KeyFolder();
    const QByteArray path = QFile::encodeName(PasswordKeyFile());
    if (iCreate && !PrivateFolder(folder)) {
        qWarning().noquote()
            << QStringLiteral("The key folder \"%1\" cannot be made private.").arg(folder);
        return false;
    }
    switch (ReadKey(path, oKey)) {
    case TKeyRead::Ok:
        return true;
    case TKeyRead::Missing:
        // A new key could not open a text that is already stored, so reading does not make one.
        return iCreate && CreateKey(path, oKey);
    // Not replaced by a new key, which would make the passwords sealed so far unreadable.
    case TKeyRead::Unusable:
        break;
    }
    qWarning().noquote() << QStringLiteral("The key file \"%1\" is unusable; saved passwords "
                                           "cannot be read or stored.")
                                .arg(QFile::decodeName(path));
    return false;
}

} // namespace

QString PasswordKeyFile()
{
    return KeyFolder() + QStringLiteral("/password.key");
}

QString ScramblePassword(const QString &iPassword)
{
    if (iPassword.isEmpty())
        return QString();
    TKeyHolder key;
    if (!LoadKey(true, key.Key))
        return QString();
    QByteArray plain = iPassword.toUtf8();
    // A password of 10 bytes needs 1 + 24 + 16 + 10 = 51 bytes, which become 68 characters of
    // base64.
    QByteArray blob(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                    Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(blob.data());
    bytes[0] = FormatVersion;
    unsigned char *nonce = bytes + 1;
    // Secretbox needs a fresh nonce for each message under the same key; it is stored in the blob
    // because opening needs it again.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size(),
                          nonce,
                          key.Key.data());
    sodium_memzero(plain.data(), plain.size());
    return QString::fromLatin1(blob.toBase64());
}

QString UnscramblePassword(const QString &iStored)
{
    if (iStored.isEmpty())
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(iStored.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &blob = decoded.decoded;
    const qsizetype header = 1 + crypto_secretbox_NONCEBYTES;
    // Fewer than 1 + 24 + 16 = 41 bytes cannot hold the parts and would make the size of plain
    // negative.
    if (!decoded || blob.size() < header + qsizetype(crypto_secretbox_MACBYTES)
        || blob[0] != FormatVersion)
        return QString();
    TKeyHolder key;
    if (!LoadKey(false, key.Key))
        return QString();
    const auto *bytes = reinterpret_cast<const unsigned char *>(blob.constData());
    QByteArray plain(blob.size() - header - qsizetype(crypto_secretbox_MACBYTES),
                     Qt::Uninitialized);
    // Non-zero means the authentication tag did not match: a changed text or another key.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   bytes + header,
                                   blob.size() - header,
                                   bytes + 1,
                                   key.Key.data())
        != 0)
        return QString();
    const QString password = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return password;
}
