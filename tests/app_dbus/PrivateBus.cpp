/*
 * Entry point for the bus tests. When ORV_TEST_BUS_ROOT is not set, main builds a temporary root,
 * points the environment into it, and reruns this executable under dbus-run-session, then returns
 * that run's exit code. In the rerun the variable is set, so main just runs the tests. prepareRoot
 * has to finish before the bus starts, because the bus and every server it activates take their
 * environment from it. root() and serverExecutable() read the variable, so they only give a path
 * inside the rerun.
 */
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace privatebus {

QString root()
{
    // Empty in the outer process, which only prepares the root and starts the bus.
    return qEnvironmentVariable("ORV_TEST_BUS_ROOT");
}

QString serverExecutable()
{
    return root() + QStringLiteral("/exe/OrvCloudStorage");
}

} // namespace privatebus

namespace {

bool prepareRoot(const QString& root)
{
    // A services folder under root/share is searched by the bus because XDG_DATA_DIRS, set below,
    // lists root/share first.
    const QString services = root + QStringLiteral("/share/dbus-1/services");
    if (!QDir().mkpath(root + QStringLiteral("/exe")) || !QDir().mkpath(services))
        return false;
    const QString exe = root + QStringLiteral("/exe/OrvCloudStorage");
    // The server is copied into the root, so files it writes beside its own executable stay in the
    // root and are removed with it.
    if (!QFile::copy(QStringLiteral(ORV_SERVER_EXE), exe))
        return false;
    QFile service(services + QStringLiteral("/OrvCloudStorage.OrvCloudStorageCom.service"));
    if (!service.open(QIODevice::WriteOnly))
        return false;
    // The activation file tells the bus to start the copy with -AUTOMATION whenever a call is made
    // to the well-known name.
    service.write("[D-BUS Service]\nName=OrvCloudStorage.OrvCloudStorageCom\nExec=" + exe.toUtf8() + " -AUTOMATION\n");
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/share:/usr/local/share:/usr/share")).toUtf8());
    // Each variable points to a folder named after its own lower-cased name, e.g. XDG_DATA_HOME
    // becomes root/xdg_data_home.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (root + QLatin1Char('/') + QString::fromLatin1(name).toLower()).toUtf8());
    // The registry hives are sqlite files in the root, so records written by registration stay
    // inside the test.
    qputenv("ORV_REGISTRY_USER", (root + QStringLiteral("/registry-user.sqlite")).toUtf8());
    qputenv("ORV_REGISTRY_MACHINE", (root + QStringLiteral("/registry-machine.sqlite")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set last; the rerun under the bus inherits it and so skips this setup.
    qputenv("ORV_TEST_BUS_ROOT", root.toUtf8());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
    if (!listing && qEnvironmentVariableIsEmpty("ORV_TEST_BUS_ROOT")) {
        QCoreApplication app(argc, argv);
        // QTemporaryDir deletes the folder when it goes out of scope, which is after the bus and
        // its tests have finished.
        QTemporaryDir root;
        if (!root.isValid() || !prepareRoot(root.path())) {
            std::fprintf(stderr, "cannot prepare the private bus folder\n");
            return 1;
        }
        // "--" ends the options of dbus-run-session; the rest reruns this executable with the
        // original arguments minus the program name.
        QStringList arguments{QStringLiteral("--"), QCoreApplication::applicationFilePath()};
        arguments += app.arguments().mid(1);
        QProcess bus;
        bus.setProcessChannelMode(QProcess::ForwardedChannels);
        bus.start(QStringLiteral("dbus-run-session"), arguments);
        // With -1 the wait has no time limit; if the start fails or the bus crashes, the outer
        // process returns 1.
        if (!bus.waitForFinished(-1) || bus.exitStatus() != QProcess::NormalExit)
            return 1;
        return bus.exitCode();
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
