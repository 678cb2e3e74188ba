/*
 * Stores records of named text fields in one SQLite table, TOKENS, keyed by its RECORD column.
 * writeRecord opens the file, creating it owner-only when needed, creates the table on the first
 * write from the field names it is given and upserts one row inside an immediate transaction.
 * readRecord opens read-only and returns one text per requested field, empty for anything missing.
 * Each call opens and closes its own connection, and the table and column names always go into SQL
 * as double-quoted identifiers.
 */
#include "platform/TokenDatabase.h"

#include "platform/Exception.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace tokendb {
namespace {

const char* const kTable = "TOKENS";
const char* const kRecordColumn = "RECORD";

// These deleters let unique_ptr close the connection and finalize statements on every way out,
// including a throw.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw Exception(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

QString quoted(const QString& name)
{
    // Doubles each embedded quote, so my"col becomes "my""col" and any field name stays a single
    // identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
           + QLatin1Char('"');
}

// The file is made before SQLite sees it so that it never exists with wider
// permissions than its owner's, not even for a moment.
void createOwnerOnly(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    // O_CREAT without O_TRUNC leaves an existing file's contents and mode as they are.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

Db open(const QString& path, bool create)
{
    if (create)
        createOwnerOnly(path);
    sqlite3* raw = nullptr;
    const int flags = create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    Db db(raw);
    // A failed read-only open gives null, so readers see no record; a failed create throws. db
    // owns raw in both cases, so the handle is still closed.
    if (rc != SQLITE_OK) {
        if (!create)
            return nullptr;
        fail(raw, QStringLiteral("Cannot open token database %1").arg(path));
    }
    // Ten seconds of waiting on another connection's lock before SQLite reports busy.
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

void exec(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Token database"));
}

Stmt prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Token database"));
    return Stmt(raw);
}

void bindText(sqlite3* db, sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db, QStringLiteral("Token database"));
}

bool tableExists(sqlite3* db)
{
    Stmt stmt = prepare(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    bindText(db, stmt.get(), 1, QString::fromLatin1(kTable));
    // Any result other than a row, an error included, counts as no table.
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

} // namespace

void writeRecord(const QString& databaseFile, const QString& record, const QStringList& fieldNames,
                 const QStringList& values)
{
    Db db = open(databaseFile, true);
    // IMMEDIATE takes the write lock up front: two savers queue up on the busy
    // timeout instead of both reading and one failing at commit.
    exec(db.get(), QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // The table gets the columns of the first write only; a later write naming a column it
        // lacks makes prepare throw.
        if (!tableExists(db.get())) {
            QString columns = quoted(QString::fromLatin1(kRecordColumn)) + QStringLiteral(" TEXT PRIMARY KEY");
            for (const QString& name : fieldNames)
                columns += QStringLiteral(", ") + quoted(name) + QStringLiteral(" TEXT");
            exec(db.get(), QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(QString::fromLatin1(kTable)), columns));
        }
        QString names = quoted(QString::fromLatin1(kRecordColumn));
        QString marks = QStringLiteral("?");
        QString updates;
        for (const QString& name : fieldNames) {
            names += QStringLiteral(", ") + quoted(name);
            marks += QStringLiteral(", ?");
            updates += (updates.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(name)
                       + QStringLiteral("=excluded.") + quoted(name);
        }
        // Example for fields A and B: INSERT INTO "TOKENS" ("RECORD", "A", "B") VALUES (?, ?, ?)
        // ON CONFLICT("RECORD") DO UPDATE SET "A"=excluded."A", "B"=excluded."B".
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) DO UPDATE SET %5")
                                .arg(quoted(QString::fromLatin1(kTable)), names, marks,
                                     quoted(QString::fromLatin1(kRecordColumn)), updates);
        Stmt stmt = prepare(db.get(), sql);
        bindText(db.get(), stmt.get(), 1, record);
        for (int i = 0; i < fieldNames.size(); ++i)
            bindText(db.get(), stmt.get(), i + 2, i < values.size() ? values.at(i) : QString());
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            fail(db.get(), QStringLiteral("Token database"));
        // The statement is finalized first so that no active statement is left on the connection
        // at COMMIT.
        stmt.reset();
        exec(db.get(), QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback result is ignored and the first exception is rethrown.
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QStringList readRecord(const QString& databaseFile, const QString& record, const QStringList& fieldNames)
{
    QStringList result;
    // The result always has one entry per field name, in the same order, whatever happens below.
    for (qsizetype i = 0; i < fieldNames.size(); ++i)
        result << QString();
    // A missing file gives the empty fields without SQLite ever opening it.
    if (::access(databaseFile.toLocal8Bit().constData(), F_OK) != 0)
        return result;
    Db db = open(databaseFile, false);
    if (!db || !tableExists(db.get()))
        return result;
    QString names;
    for (const QString& name : fieldNames)
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(name);
    Stmt stmt = prepare(db.get(), QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                      .arg(names, quoted(QString::fromLatin1(kTable)),
                                           quoted(QString::fromLatin1(kRecordColumn))));
    bindText(db.get(), stmt.get(), 1, record);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < fieldNames.size(); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
            // A NULL column gives empty text.
            result[i] = text ? QString::fromUtf8(text) : QString();
        }
    } else if (rc != SQLITE_DONE) {
        fail(db.get(), QStringLiteral("Token database"));
    }
    return result;
}

} // namespace tokendb
