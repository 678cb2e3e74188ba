/*
 * Implements the registry on SQLite with one database file per hive, holding a keys table (folded
 * path as primary key, original spelling kept) and a vals table keyed by folded key path and
 * folded value name. Every public call normalizes the key path, takes the one mutex and gets the
 * hive's connection from database(), which on first use opens the file, lays out the tables and
 * caches the handle by file path. Writes run in a WriteTransaction and insert every ancestor key
 * first. Reads of a hive that does not exist return nothing instead of creating it.
 */
#include "platform/RegistryStore.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Thirty seconds that a connection waits on another process's lock before a BEGIN or step gives up
// with an error.
constexpr int kBusyTimeoutMs = 30000;

// "\Software\\X\" and "Software\X" name the same key: empty pieces carry no name.
QString normalizedPath(const QString& keyPath)
{
    // Example: "\Software\\X\" splits into Software and X and joins to "Software\X"; a path of
    // only separators gives empty text, which the callers treat as the hive's root.
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

QString folded(const QString& text)
{
    // Full Unicode case folding, used for key paths and value names alike, so lookups ignore
    // letter case.
    return text.toCaseFolded();
}

// With a null db there is no SQLite message to fetch, so the text only says the file could not be
// opened.
[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw Exception(QStringLiteral("Registry store: %1: %2")
                        .arg(what, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open")));
}

// One prepared statement with positional text/number bindings, finalized on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        // A failed prepare throws with the SQL itself as the context of the message.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, QString::fromUtf8(sql));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed
        // when bind returns.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, qint64 number)
    {
        sqlite3_bind_int64(m_stmt, index, number);
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        // Any result other than a row or done, such as busy past the timeout or a constraint
        // error, throws.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db, QStringLiteral("step"));
        return false;
    }
    QString text(int column) const
    {
        // A NULL column gives a null pointer, which becomes empty text.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)));
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, QString::fromUtf8(sql));
}

// BEGIN IMMEDIATE takes the write lock up front, so two writers never both hold a
// read lock and then deadlock on the upgrade; the busy timeout makes the second wait.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : m_db(db) { exec(db, "BEGIN IMMEDIATE"); }
    ~WriteTransaction()
    {
        // Reached without a commit only when an exception unwinds; the rollback result is ignored
        // because a destructor must not throw.
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        // m_done is set only after COMMIT succeeds, so a failed commit still rolls back in the
        // destructor.
        exec(m_db, "COMMIT");
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

void insertKeyChain(sqlite3* db, const QString& path)
{
    // Inserts every ancestor: for "A\B\C" the rows are "A", "A\B" and "A\B\C"; OR IGNORE leaves
    // existing keys, with their first spelling, as they are.
    const QStringList pieces = path.split(QLatin1Char('\\'));
    QString prefix;
    for (const QString& piece : pieces) {
        prefix = prefix.isEmpty() ? piece : prefix + QLatin1Char('\\') + piece;
        Statement(db, "INSERT OR IGNORE INTO keys(folded, path) VALUES(?1, ?2)")
            .bind(1, folded(prefix))
            .bind(2, prefix)
            .step();
    }
}

} // namespace

RegistryStore::RegistryStore(QString userHivePath, QString machineHivePath)
    : m_userPath(std::move(userHivePath)), m_machinePath(std::move(machineHivePath))
{
}

RegistryStore::~RegistryStore()
{
    // Each handle here came from database(); none is closed anywhere else.
    for (sqlite3* db : std::as_const(m_open))
        sqlite3_close(db);
}

QString RegistryStore::hivePath(RegistryHive hive) const
{
    const bool user = hive == RegistryHive::CurrentUser;
    const QString& explicitPath = user ? m_userPath : m_machinePath;
    if (!explicitPath.isEmpty())
        return explicitPath;
    const QString fromEnv = qEnvironmentVariable(user ? "ORV_REGISTRY_USER" : "ORV_REGISTRY_MACHINE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (user)
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/OrvCloudStorage/registry.sqlite");
    return QStringLiteral("/var/lib/OrvCloudStorage/registry.sqlite");
}

sqlite3* RegistryStore::database(RegistryHive hive, bool forWrite) const
{
    const QString path = hivePath(hive);
    // A cached connection serves reads and writes alike, so a hive first opened by a read stays
    // open for writing.
    if (sqlite3* db = m_open.value(path))
        return db;
    // A read of a hive whose file does not exist returns null instead of creating the file.
    if (!forWrite && !QFileInfo::exists(path))
        return nullptr;

    // The file is made by open with the chosen mode (subject to the umask) before SQLite creates
    // it with its own; a failed open is left for sqlite3_open_v2 to report.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The user hive holds token texts: only its owner may read it.
        const mode_t mode = hive == RegistryHive::CurrentUser ? 0600 : 0644;
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            ::close(fd);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        if (!forWrite)
            return nullptr;
        throw Exception(QStringLiteral("Registry store: cannot open %1").arg(path));
    }
    // Set before the schema transaction, so that BEGIN IMMEDIATE also waits for another process.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Runs on every first open of a file; IF NOT EXISTS leaves an existing hive's tables and rows
    // alone.
    try {
        WriteTransaction tx(db);
        exec(db, "CREATE TABLE IF NOT EXISTS keys(folded TEXT PRIMARY KEY, path TEXT NOT NULL)");
        // The primary key allows one value per folded name in each key, so a second write replaces
        // the first.
        exec(db, "CREATE TABLE IF NOT EXISTS vals(key TEXT NOT NULL, folded_name TEXT NOT NULL,"
                 " name TEXT NOT NULL, type INTEGER NOT NULL, text TEXT, number INTEGER,"
                 " PRIMARY KEY(key, folded_name))");
        tx.commit();
    } catch (const Exception&) {
        sqlite3_close(db);
        if (!forWrite)
            return nullptr;
        throw;
    }
    // Cached only once its schema is in place.
    m_open.insert(path, db);
    return db;
}

void RegistryStore::createKey(RegistryHive hive, const QString& keyPath)
{
    const QString path = normalizedPath(keyPath);
    QMutexLocker lock(&m_mutex);
    sqlite3* db = database(hive, true);
    // The hive is opened, and so created, before the root check, so creating the root still makes
    // the hive file exist.
    if (path.isEmpty())
        return; // the hive's root always exists
    WriteTransaction tx(db);
    insertKeyChain(db, path);
    tx.commit();
}

bool RegistryStore::keyExists(RegistryHive hive, const QString& keyPath) const
{
    const QString path = normalizedPath(keyPath);
    QMutexLocker lock(&m_mutex);
    sqlite3* db = database(hive, false);
    if (!db)
        return false;
    // The root exists whenever the hive file can be opened.
    if (path.isEmpty())
        return true;
    Statement query(db, "SELECT 1 FROM keys WHERE folded = ?1");
    return query.bind(1, folded(path)).step();
}

void RegistryStore::deleteKey(RegistryHive hive, const QString& keyPath)
{
    const QString path = normalizedPath(keyPath);
    // Thrown before the lock is taken or the file touched.
    if (path.isEmpty())
        throw Exception(QStringLiteral("Registry store: the root key cannot be deleted"));
    QMutexLocker lock(&m_mutex);
    sqlite3* db = database(hive, true);
    const QString key = folded(path);
    WriteTransaction tx(db);
    // Matches the key and each descendant by its folded prefix plus a separator, so deleting "a\b"
    // removes "a\b\c" but not "a\bc"; the values go the same way below.
    Statement(db, "DELETE FROM keys WHERE folded = ?1 OR substr(folded, 1, length(?1) + 1) = ?1 || '\\'")
        .bind(1, key)
        .step();
    Statement(db, "DELETE FROM vals WHERE key = ?1 OR substr(key, 1, length(?1) + 1) = ?1 || '\\'")
        .bind(1, key)
        .step();
    tx.commit();
}

void RegistryStore::writeValue(RegistryHive hive, const QString& keyPath, const QString& name, int type,
                               const QString& text, qint64 number)
{
    const QString path = normalizedPath(keyPath);
    QMutexLocker lock(&m_mutex);
    sqlite3* db = database(hive, true);
    WriteTransaction tx(db);
    // A value at the root is stored under the empty key and needs no key row.
    if (!path.isEmpty())
        insertKeyChain(db, path);
    // Writing "Name" after "NAME" replaces that row and keeps the latest spelling; the column the
    // type does not use gets empty text or 0.
    Statement(db, "INSERT OR REPLACE INTO vals(key, folded_name, name, type, text, number)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, folded(path))
        .bind(2, folded(name))
        .bind(3, name)
        .bind(4, qint64(type))
        .bind(5, text)
        .bind(6, number)
        .step();
    tx.commit();
}

bool RegistryStore::readValue(RegistryHive hive, const QString& keyPath, const QString& name, int& type,
                              QString& text, qint64& number) const
{
    const QString path = normalizedPath(keyPath);
    QMutexLocker lock(&m_mutex);
    sqlite3* db = database(hive, false);
    if (!db)
        return false;
    Statement query(db, "SELECT type, text, number FROM vals WHERE key = ?1 AND folded_name = ?2");
    // No row means the value is missing; the output parameters are then left untouched.
    if (!query.bind(1, folded(path)).bind(2, folded(name)).step())
        return false;
    type = int(query.number(0));
    text = query.text(1);
    number = query.number(2);
    return true;
}

void RegistryStore::writeString(RegistryHive hive, const QString& keyPath, const QString& name,
                                const QString& value)
{
    writeValue(hive, keyPath, name, RegSz, value, 0);
}

QString RegistryStore::readString(RegistryHive hive, const QString& keyPath, const QString& name) const
{
    int type = 0;
    QString text;
    qint64 number = 0;
    // A value of the other type reads as missing: readString of a DWORD value gives empty text.
    if (!readValue(hive, keyPath, name, type, text, number) || type != RegSz)
        return QString();
    return text;
}

void RegistryStore::writeDword(RegistryHive hive, const QString& keyPath, const QString& name, uint32_t value)
{
    writeValue(hive, keyPath, name, RegDword, QString(), qint64(value));
}

std::optional<uint32_t> RegistryStore::readDword(RegistryHive hive, const QString& keyPath,
                                                 const QString& name) const
{
    int type = 0;
    QString text;
    qint64 number = 0;
    if (!readValue(hive, keyPath, name, type, text, number) || type != RegDword)
        return std::nullopt;
    // The number was stored from a uint32_t by writeDword, so it converts back unchanged.
    return uint32_t(number);
}

IRegistry& registry()
{
    // A function-local static: built on the first call with the default paths, and its
    // construction is thread-safe in C++.
    static RegistryStore store;
    return store;
}
