#pragma once

#include "cloud/core/CloudTypes.h"
#include "cloud/core/TTokenDataSource.h"

#include <QPointer>
#include <QString>

// Where a component keeps its tokens: an INI file (Key = file path, Section =
// section), a registry key of the current user (Key = key path, Section =
// subkey), or the current record of a token data source.
class TPersistTokens {
public:
    TPersistTokens() = default;
    virtual ~TPersistTokens() = default;
    TPersistTokens(const TPersistTokens&) = delete;
    TPersistTokens& operator=(const TPersistTokens&) = delete;

    // Copies Location, Section, Key and DataSource; a null source is ignored.
    virtual void Assign(const TPersistTokens* Source);

    TPersistLocation Location() const { return FLocation; }
    void SetLocation(TPersistLocation Value) { FLocation = Value; }
    const QString& Section() const { return FSection; }
    void SetSection(const QString& Value) { FSection = Value; }
    const QString& Key() const { return FKey; }
    void SetKey(const QString& Value) { FKey = Value; }
    // Not owned. The reference clears itself when the data source is destroyed.
    TTokenDataSource* DataSource() const { return FDataSource.data(); }
    void SetDataSource(TTokenDataSource* Value) { FDataSource = Value; }

private:
    TPersistLocation FLocation = plIniFile;
    QString FSection;
    QString FKey;
    QPointer<TTokenDataSource> FDataSource;
};
