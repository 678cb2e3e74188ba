#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shell {
namespace {
QMutex hookMutex;
std::function<void(const QString&)> openUrlHook;

// Where the desktop has no URL handler of its own (a headless or offscreen
// session), the conventions of the command line apply: the commands of
// $BROWSER in turn ("%s" stands for the URL, else it is appended), then xdg-open.
bool launchBrowser(const QString& url)
{
    QStringList commands;
    const QString browser = qEnvironmentVariable("BROWSER");
    for (const QString& command : browser.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        commands << command;
    commands << QStringLiteral("xdg-open");
    for (const QString& command : commands) {
        QStringList args = QProcess::splitCommand(command);
        if (args.isEmpty())
            continue;
        bool placed = false;
        for (QString& arg : args)
            if (arg.contains(QLatin1String("%s"))) {
                arg.replace(QLatin1String("%s"), url);
                placed = true;
            }
        if (!placed)
            args << url;
        const QString program = args.takeFirst();
        if (QProcess::startDetached(program, args))
            return true;
    }
    return false;
}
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
    if (!QDesktopServices::openUrl(QUrl(url)))
        launchBrowser(url);
}

void setOpenUrlHook(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&hookMutex);
    openUrlHook = std::move(hook);
}

} // namespace shell
