/*
 * Saves, loads and clears the five tokens and the extra data of a TCloudBase, and packs the first
 * five into one scrambled text. Each stored value goes through encode before it is written and
 * through decode after it is read, with kTokenStoreKey, while TokensAsString and SetTokensAsString
 * use kTokensAsStringKey and '&' separators. The persist settings choose an INI file, a key under
 * the current user in the registry, or a token data source. The first two are written and read
 * entry by entry under a TokenSetLock, the last as one Post or Read of all six keys.
 */
#include "cloud/core/TCloudBase.h"

#include "platform/Exception.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Entry names in the same order as the values list in SaveTokens and the indexes 0 to 5 in
// LoadTokens; reordering them would swap stored values between tokens.
const QStringList& storeKeys()
{
    static const QStringList keys = {
        QStringLiteral("ACCESS_TOKEN"),      QStringLiteral("AUTH_TOKEN"),
        QStringLiteral("ACCESS_TOKEN_SECRET"), QStringLiteral("AUTH_TOKEN_SECRET"),
        QStringLiteral("REFRESH_TOKEN"),     QStringLiteral("EXTRA_DATA"),
    };
    return keys;
}

// An empty value stays empty instead of being scrambled, so a blank token is stored as a blank
// entry. The scrambled bytes travel through Latin-1, which maps each byte to one character and
// back.
QString encode(const QString& value)
{
    if (value.isEmpty())
        return QString();
    return QString::fromLatin1(ScrambleText(value.toLocal8Bit(), kTokenStoreKey));
}

// Mirror of encode: a blank entry gives a blank token, and the Latin-1 text is turned back into
// the scrambled bytes before unscrambling.
QString decode(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    return QString::fromLocal8Bit(UnscrambleText(stored.toLatin1(), kTokenStoreKey));
}

// A token set is six separate entries; savers and loaders of this user take
// turns so that no process ever sees or leaves half of one set and half of another.
class TokenSetLock {
public:
    // Blocks until no other process of this user holds the lock file in the temp folder, creating
    // it with owner-only access when absent. A failed open or lock raises an Exception, so no
    // entry is read or written unlocked.
    TokenSetLock()
    {
        const QByteArray path =
            (QDir::tempPath() + QStringLiteral("/OrvCloudStorage-tokens-%1.lock").arg(::getuid())).toLocal8Bit();
        FFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock waits without polling and is let go by the system when a process dies.
        if (FFd < 0 || ::flock(FFd, LOCK_EX) != 0)
            throw Exception(QStringLiteral("Cannot lock the token store"));
    }
    // Closing the descriptor releases the flock, so the lock lasts as long as this object's scope.
    ~TokenSetLock() { ::close(FFd); }
    TokenSetLock(const TokenSetLock&) = delete;
    TokenSetLock& operator=(const TokenSetLock&) = delete;

private:
    int FFd = -1;
};

} // namespace

// Writes either all six entries or none: the file forms need both Key and Section, and the
// database form needs an open data source; otherwise the call returns without writing.
void TCloudBase::SaveTokens()
{
    const TPersistTokens& store = *FPersistTokens;
    const TPersistLocation location = store.Location();
    if (location != plDatabase && (store.Key().isEmpty() || store.Section().isEmpty()))
        return;
    const QStringList values = {
        encode(FToken_Access), encode(FToken_Auth),    encode(FToken_Access_Secret),
        encode(FToken_Auth_Secret), encode(FToken_Refresh), encode(GetExtraData()),
    };
    if (location == plDatabase) {
        TTokenDataSource* source = store.DataSource();
        if (source && source->IsOpen())
            source->Post(storeKeys(), values);
        return;
    }
    // Held across the whole loop so the six writes form one set for a concurrent LoadTokens.
    TokenSetLock lock;
    for (int i = 0; i < storeKeys().size(); ++i) {
        if (location == plIniFile)
            iniFiles().writeString(store.Key(), store.Section(), storeKeys().at(i), values.at(i));
        else
            registry().writeString(RegistryHive::CurrentUser, store.Key() + QLatin1Char('\\') + store.Section(),
                                   storeKeys().at(i), values.at(i));
    }
}

// Reads into a list first and decodes afterwards; a missing entry, or a list from Read shorter
// than six, yields an empty string through value(), so that token becomes empty.
void TCloudBase::LoadTokens()
{
    const TPersistTokens& store = *FPersistTokens;
    const TPersistLocation location = store.Location();
    if (location != plDatabase && (store.Key().isEmpty() || store.Section().isEmpty()))
        return;
    QStringList stored;
    if (location == plDatabase) {
        TTokenDataSource* source = store.DataSource();
        if (!source || !source->IsOpen())
            return;
        stored = source->Read(storeKeys());
    } else {
        TokenSetLock lock;
        for (const QString& key : storeKeys()) {
            if (location == plIniFile)
                stored << iniFiles().readString(store.Key(), store.Section(), key, QString());
            else
                stored << registry().readString(RegistryHive::CurrentUser,
                                                store.Key() + QLatin1Char('\\') + store.Section(), key);
        }
    }
    FToken_Access = decode(stored.value(0));
    FToken_Auth = decode(stored.value(1));
    FToken_Access_Secret = decode(stored.value(2));
    FToken_Auth_Secret = decode(stored.value(3));
    FToken_Refresh = decode(stored.value(4));
    // A database record always has the field; a file or key may simply lack it.
    if (location == plDatabase || !stored.value(5).isEmpty())
        SetExtraData(decode(stored.value(5)));
}

// Empties the five tokens and stores the result at once; the extra data is left as it is and saved
// again unchanged.
void TCloudBase::ClearTokens()
{
    FToken_Access.clear();
    FToken_Auth.clear();
    FToken_Access_Secret.clear();
    FToken_Auth_Secret.clear();
    FToken_Refresh.clear();
    SaveTokens();
}

// The five tokens are joined with '&', so a, b, c, d, e gives a&b&c&d&e, which is then scrambled
// with kTokensAsStringKey and carried as Latin-1 text.
QString TCloudBase::TokensAsString() const
{
    const QString joined = QStringList{FToken_Access, FToken_Auth, FToken_Access_Secret, FToken_Auth_Secret,
                                       FToken_Refresh}
                               .join(QLatin1Char('&'));
    return QString::fromLatin1(ScrambleText(joined.toLocal8Bit(), kTokensAsStringKey));
}

// Reverses TokensAsString: each of the first four fields takes the text up to the next '&', that
// part and its separator are cut off, and whatever is left becomes the refresh token.
void TCloudBase::SetTokensAsString(const QString& Value)
{
    QString s = QString::fromLocal8Bit(UnscrambleText(Value.toLatin1(), kTokensAsStringKey));
    QString* fields[] = {&FToken_Access, &FToken_Auth, &FToken_Access_Secret, &FToken_Auth_Secret};
    for (QString* field : fields) {
        const qsizetype amp = s.indexOf(QLatin1Char('&'));
        // With fewer separators, e.g. a&b, Access gets a and the rest b has no '&', so Auth and
        // both secrets are cleared and Refresh gets b.
        if (amp < 0) {
            field->clear();
        } else {
            *field = s.left(amp);
            s.remove(0, amp + 1);
        }
    }
    FToken_Refresh = s;
}
