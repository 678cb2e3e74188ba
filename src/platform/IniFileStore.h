#pragma once

#include "platform/IniFiles.h"

// INI files through SimpleIni. A path written the Windows way (".\DTOKENS.INI")
// is taken with "\" as the folder separator. Writers take a lock file beside the
// INI file, re-read it, and replace it by renaming a complete temporary copy,
// so readers never see half a file and concurrent writers never lose an entry.
class IniFileStore : public IIniFiles {
public:
    void writeString(const QString& path, const QString& section, const QString& name,
                     const QString& value) override;
    QString readString(const QString& path, const QString& section, const QString& name,
                       const QString& defaultValue = QString()) const override;
};
