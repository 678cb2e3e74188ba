#include "TokenSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A child started by the concurrent-saver test does its one job and leaves.
    if (argc >= 2 && QByteArray(argv[1]) == kTokenSaverSwitch)
        return runTokenSaver(argc, argv);

    // The user's folders, the registry hive and the proxies of the machine stay out of the tests.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("ORV_REGISTRY_USER", (home.path() + "/registry.sqlite").toLocal8Bit());
    QDir(home.path()).mkpath("Documents");
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(name);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
