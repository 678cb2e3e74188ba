#pragma once

#include <QString>

// Windows profile-string semantics on text INI files: section and entry names
// compare without regard to letter case, other lines are kept, the file and the
// section are created on write. Each write replaces the file atomically under a lock.
class IIniFiles {
public:
    virtual ~IIniFiles() = default;
    virtual void writeString(const QString& path, const QString& section, const QString& name,
                             const QString& value) = 0;
    virtual QString readString(const QString& path, const QString& section, const QString& name,
                               const QString& defaultValue = QString()) const = 0;
};

IIniFiles& iniFiles();
