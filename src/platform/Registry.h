#pragma once

#include <QString>

#include <cstdint>
#include <optional>

enum class RegistryHive { CurrentUser, LocalMachine };

// The registry store: per hive a tree of keys with typed values.
// Key paths are "\"-separated and compared without regard to letter case
// (".\DTOKENS.INI\TOKENS" is a key path, not a file). Writes create missing
// keys; reads of missing keys or values give empty text. Failures raise Exception.
class IRegistry {
public:
    virtual ~IRegistry() = default;

    virtual void createKey(RegistryHive hive, const QString& keyPath) = 0;
    virtual bool keyExists(RegistryHive hive, const QString& keyPath) const = 0;
    // Removes the key with its subkeys and values; a missing key is not an error.
    virtual void deleteKey(RegistryHive hive, const QString& keyPath) = 0;

    virtual void writeString(RegistryHive hive, const QString& keyPath, const QString& name,
                             const QString& value) = 0;
    virtual QString readString(RegistryHive hive, const QString& keyPath,
                               const QString& name) const = 0;
    virtual void writeDword(RegistryHive hive, const QString& keyPath, const QString& name,
                            uint32_t value) = 0;
    virtual std::optional<uint32_t> readDword(RegistryHive hive, const QString& keyPath,
                                              const QString& name) const = 0;
};

// The process's registry store: SQLite hives at the XDG locations, or at
// ORV_REGISTRY_USER / ORV_REGISTRY_MACHINE when set.
IRegistry& registry();
