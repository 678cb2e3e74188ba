/*
 * Sets up the process environment for tests, moving user folders and proxies out of the way and
 * choosing window settings before Qt starts.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace testenv {

void isolateUserFolders(const QTemporaryDir& Home)
{
    qputenv("HOME", Home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toLocal8Bit());
    qputenv("ORV_REGISTRY_USER", (Home.path() + "/registry.sqlite").toLocal8Bit());
    QDir(Home.path()).mkpath("Documents");
    // Both spellings are cleared because HTTP libraries differ in which case they read.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(name);
}

void prepareWindows()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // An existing value, even "0", is kept, so a caller can turn the browser engine's sandbox back
    // on.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace testenv
