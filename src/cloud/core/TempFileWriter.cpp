#include "cloud/core/TempFileWriter.h"

#include "platform/Exception.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kWriteBehind = 8 << 20;

[[noreturn]] void cannotCreate(const QString& target, const QString& reason)
{
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
}

mode_t newFileMode()
{
    // The mode a plain create would give; read without a lasting change.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TempFileWriter::TempFileWriter(const QString& target) : FTarget(target)
{
    FTemp.setFileTemplate(target + QStringLiteral(".XXXXXX.part"));
    if (!FTemp.open())
        cannotCreate(target, FTemp.errorString());
}

void TempFileWriter::write(const char* data, int64_t size)
{
    if (FTemp.write(data, size) != size)
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FTarget, FTemp.errorString()));
    FWritten += size;
    // Start the disk writes as the data arrives: the final sync then has
    // little left to do, and a large download does not pile up dirty pages.
    if (FWritten - FQueued >= kWriteBehind && FTemp.flush()) {
        ::sync_file_range(FTemp.handle(), FQueued, FWritten - FQueued, SYNC_FILE_RANGE_WRITE);
        FQueued = FWritten;
    }
}

void TempFileWriter::commit()
{
    if (!FTemp.flush() || ::fsync(FTemp.handle()) != 0)
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FTarget, FTemp.errorString()));
    struct stat existing {};
    const QByteArray target = QFileInfo(FTarget).absoluteFilePath().toLocal8Bit();
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    ::fchmod(FTemp.handle(), mode);
    if (::rename(FTemp.fileName().toLocal8Bit().constData(), target.constData()) != 0)
        cannotCreate(FTarget, QString::fromLocal8Bit(std::strerror(errno)));
    FTemp.setAutoRemove(false);
    FTemp.close();
}
