#pragma once

#include "platform/Registry.h"

#include <QHash>
#include <QMutex>
#include <QString>

struct sqlite3;

// The registry on SQLite, one database file per hive. Each key path is stored
// with a case-folded twin that lookups use, so "Software\X" and "SOFTWARE\x" meet.
// Every write is one IMMEDIATE transaction with a busy timeout, so several
// processes writing the same hive wait for each other instead of losing a write.
class RegistryStore : public IRegistry {
public:
    // Empty paths mean the default locations (see hivePath).
    RegistryStore(QString userHivePath = QString(), QString machineHivePath = QString());
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    void createKey(RegistryHive hive, const QString& keyPath) override;
    bool keyExists(RegistryHive hive, const QString& keyPath) const override;
    void deleteKey(RegistryHive hive, const QString& keyPath) override;

    void writeString(RegistryHive hive, const QString& keyPath, const QString& name,
                     const QString& value) override;
    QString readString(RegistryHive hive, const QString& keyPath, const QString& name) const override;
    void writeDword(RegistryHive hive, const QString& keyPath, const QString& name,
                    uint32_t value) override;
    std::optional<uint32_t> readDword(RegistryHive hive, const QString& keyPath,
                                      const QString& name) const override;

    // The hive file: the explicit path, else ORV_REGISTRY_USER / ORV_REGISTRY_MACHINE,
    // else $XDG_CONFIG_HOME/OrvCloudStorage/registry.sqlite and
    // /var/lib/OrvCloudStorage/registry.sqlite.
    QString hivePath(RegistryHive hive) const;

private:
    enum ValueType { RegSz = 1, RegDword = 4 };

    // Null when the hive cannot be opened and `forWrite` is false (reads then find nothing).
    sqlite3* database(RegistryHive hive, bool forWrite) const;
    void writeValue(RegistryHive hive, const QString& keyPath, const QString& name, int type,
                    const QString& text, qint64 number);
    bool readValue(RegistryHive hive, const QString& keyPath, const QString& name, int& type,
                   QString& text, qint64& number) const;

    QString m_userPath;
    QString m_machinePath;
    mutable QMutex m_mutex;
    mutable QHash<QString, sqlite3*> m_open; // by file path
};
