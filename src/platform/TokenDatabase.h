#pragma once

#include <QString>
#include <QStringList>

// Token records in a SQLite database: one table whose columns are the store's
// field names, one row per record name. The database file is created readable
// by its owner only; writers from several processes are serialized by SQLite
// transactions with a busy timeout, so a record is never half written.
namespace tokendb {

// Writes the fields of one record (created when missing) in one transaction.
// A table without one of the named columns raises Exception.
void writeRecord(const QString& databaseFile, const QString& record, const QStringList& fieldNames,
                 const QStringList& values);

// Reads the fields of one record; a missing file, table or record gives empty texts.
// A table without one of the named columns raises Exception.
QStringList readRecord(const QString& databaseFile, const QString& record,
                       const QStringList& fieldNames);

} // namespace tokendb
