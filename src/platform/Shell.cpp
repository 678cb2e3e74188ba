#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QUrl>

namespace shell {
namespace {
QMutex hookMutex;
std::function<void(const QString&)> openUrlHook;
} // namespace

QString documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return QDir::toNativeSeparators(folder);
}

void openUrl(const QString& url)
{
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = openUrlHook;
    }
    if (hook) {
        hook(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void setOpenUrlHook(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    openUrlHook = std::move(hook);
}

} // namespace shell
