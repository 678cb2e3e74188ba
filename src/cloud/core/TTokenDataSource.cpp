/*
 * Passes record reads and writes to the token database, naming the file and record this data
 * source holds.
 */
#include "cloud/core/TTokenDataSource.h"

#include "platform/TokenDatabase.h"

void TTokenDataSource::Post(const QStringList& FieldNames, const QStringList& Values)
{
    tokendb::writeRecord(FDatabaseFile, FRecord, FieldNames, Values);
}

QStringList TTokenDataSource::Read(const QStringList& FieldNames) const
{
    return tokendb::readRecord(FDatabaseFile, FRecord, FieldNames);
}
