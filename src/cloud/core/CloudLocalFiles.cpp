#include "cloud/core/CloudText.h"

#include "platform/Shell.h"

#include <QFileInfo>

// Local paths on this system use "/"; a folder given with a trailing "\" (as
// written by callers of the Windows original) still joins without doubling.
QString JoinLocalPath(const QString& Folder, const QString& FileName)
{
    if (Folder.isEmpty())
        return FileName;
    if (Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\')))
        return Folder + FileName;
    return Folder + QLatin1Char('/') + FileName;
}

int64_t GetLocalFileSize(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists())
        return -1;
    // A folder has attributes but no data of its own.
    return info.isDir() ? 0 : info.size();
}

QString GetDocumentsFolder()
{
    return shell::documentsFolder();
}
