#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    // Injected resets and early replies close connections under a client's writes.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv); // SandboxProcess runs the sandbox through QProcess
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
