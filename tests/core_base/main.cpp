#include "TestEnvironment.h"
#include "TokenSaver.h"

#include <QCoreApplication>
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
    testenv::isolateUserFolders(home);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
