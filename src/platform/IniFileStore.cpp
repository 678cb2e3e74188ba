/*
 * Reads and writes single INI entries through SimpleIni, with "\" in paths taken as "/".
 * writeString creates the folder and holds a lock file beside the target. It re-reads the current
 * content, sets the one value, and writes the whole text through QSaveFile, so the target changes
 * only on commit. Any failing step throws Exception. readString takes no lock and returns the
 * default when the file or the entry is missing or unreadable. iniFiles() hands out one store for
 * the whole process.
 */
#include "platform/IniFileStore.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <SimpleIni.h>

namespace {

constexpr int kLockTimeoutMs = 30000;

QString localPath(const QString& path)
{
    QString local = path;
    // Only backslashes change: ".\DTOKENS.INI" becomes "./DTOKENS.INI", resolved against the
    // current folder.
    return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A missing file is an empty INI; an unreadable one is an error only for writers.
bool loadIni(const QString& path, CSimpleIniA& ini)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // A negative result means SimpleIni could not parse the content.
    return ini.LoadData(content.constData(), size_t(content.size())) >= 0;
}

} // namespace

void IniFileStore::writeString(const QString& path, const QString& section, const QString& name,
                               const QString& value)
{
    const QString target = localPath(path);
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw Exception(QStringLiteral("Cannot create the folder of %1").arg(target));

    QLockFile lock(target + QStringLiteral(".lock"));
    // A lock older than 30 seconds counts as stale, so a crashed writer's lock does not block
    // others for good. tryLock also gives up after 30 seconds.
    lock.setStaleLockTime(kLockTimeoutMs);
    if (!lock.tryLock(kLockTimeoutMs))
        throw Exception(QStringLiteral("Cannot lock %1").arg(target));

    CSimpleIniA ini;
    // A missing file starts as an empty INI. An existing file that cannot be read aborts the
    // write, so its other entries are not lost.
    if (info.exists() && !loadIni(target, ini))
        throw Exception(QStringLiteral("Cannot read %1").arg(target));
    // Values are one line in an INI file: a line break would start a new entry.
    QString oneLine = value;
    // Each break becomes one space, so "a\r\nb" is stored as "a  b".
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray s = section.toUtf8(), n = name.toUtf8(), v = oneLine.toUtf8();
    if (ini.SetValue(s.constData(), n.constData(), v.constData()) < 0)
        throw Exception(QStringLiteral("Cannot write %1").arg(target));
    std::string text;
    ini.Save(text);

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1").arg(target));
    // Token files are for their owner only; an existing file keeps its own rights.
    out.setPermissions(info.exists() ? info.permissions() : (QFile::ReadOwner | QFile::WriteOwner));
    out.write(text.data(), qint64(text.size()));
    // Until commit the target stays untouched. A failed commit leaves the old file as it was.
    if (!out.commit())
        throw Exception(QStringLiteral("Cannot write %1").arg(target));
}

QString IniFileStore::readString(const QString& path, const QString& section, const QString& name,
                                 const QString& defaultValue) const
{
    CSimpleIniA ini;
    if (!loadIni(localPath(path), ini))
        return defaultValue;
    const QByteArray s = section.toUtf8(), n = name.toUtf8();
    const char* found = ini.GetValue(s.constData(), n.constData(), nullptr);
    return found ? QString::fromUtf8(found) : defaultValue;
}

IIniFiles& iniFiles()
{
    // A function-local static, built once on the first call and kept until the process exits.
    static IniFileStore store;
    return store;
}
