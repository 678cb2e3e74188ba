#include "app/DBusAutomationServer.h"
#include "app/DropBoxSettings.h"
#include "app/ServerRegistration.h"
#include "app/StartMode.h"
#include "app/TOrvCloudStorageCom.h"
#include "app/TfrmMain.h"
#include "cloud/dropbox/TDuvDropBox.h"
#include "platform/Exception.h"
#include "platform/MemoWindow.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {

QStringList commandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int runRegistration(int argc, char** argv, StartMode mode)
{
    QCoreApplication app(argc, argv);
    const bool perUser = mode == StartMode::RegServerPerUser || mode == StartMode::UnregServerPerUser;
    try {
        const ServerRegistration registration(QCoreApplication::applicationFilePath());
        if (mode == StartMode::RegServer || mode == StartMode::RegServerPerUser)
            registration.registerServer(perUser);
        else
            registration.unregisterServer(perUser);
    } catch (const Exception& e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const StartMode mode = parseStartMode(commandLine(argc, argv));
    if (mode != StartMode::Standalone && mode != StartMode::Automation)
        return runRegistration(argc, argv, mode);

    // A Qt GUI program with no display aborts unless told to draw offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sign-in window's browser engine wants to share the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const bool unseen = QApplication::platformName() == QLatin1String("offscreen");

    MemoWindow frmMainWindow(QStringLiteral("Orvane - ZevoreRizodiv"), 447, 339, unseen);
    // The Dropbox hosts and the CAs to trust come from ORV_DROPBOX_*_URL and
    // ORV_CA_BUNDLE; unset, the component talks to the real service.
    TDuvDropBox DuvDropBox1;
    ApplyDropBoxSettings(DuvDropBox1);
    TfrmMain frmMain(DuvDropBox1, frmMainWindow, QCoreApplication::applicationDirPath());
    TOrvCloudStorageCom com(frmMain);
    DBusAutomationServer server(com, QDBusConnection::sessionBus());

    QString error;
    if (!server.start(error)) {
        printError(error);
        if (mode == StartMode::Automation)
            return 1;
    }
    // Started for a client, the process lives as long as that client; on its own,
    // as long as its window.
    if (mode == StartMode::Automation)
        QObject::connect(&server, &DBusAutomationServer::ownerGone, &app, &QCoreApplication::quit);
    QObject::connect(&server, &DBusAutomationServer::busGone, &app, &QCoreApplication::quit);
    frmMainWindow.show();
    return app.exec();
}
