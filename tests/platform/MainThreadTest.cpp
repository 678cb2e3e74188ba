/*
 * Covers mainthread::post, mainthread::processMessages and the shell helpers openUrl and
 * documentsFolder. Work posted from a std::thread must run on the application thread, in posting
 * order, even while a nested QEventLoop is running. processMessages must run work that was queued
 * before it was called. The shell tests first route openUrl to a hook, then clear the hook and
 * send a URL through the BROWSER variable to a script that records its argument.
 */
#include "platform/MainThread.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

TEST(MainThreadTest, WorkFromOtherThreadsRunsOnTheMainThreadInOrderInsideANestedLoop)
{
    std::vector<int> order;
    // Starts true and is and-ed in each posted lambda, so a single run on another thread turns it
    // false.
    bool onMainThread = true;
    QEventLoop modalLoop; // stands for a modal dialog's own loop
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            mainthread::post([&, i] {
                onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                order.push_back(i);
            });
        // Posted last, so when posting order holds the loop quits only after all hundred items
        // have run.
        mainthread::post([&] { modalLoop.quit(); });
    });
    // Blocks until the quit lambda runs; the posted work has to be delivered by this nested loop.
    modalLoop.exec();
    worker.join();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_TRUE(onMainThread);
}

TEST(MainThreadTest, ProcessMessagesRunsWorkAlreadyQueued)
{
    bool ran = false;
    mainthread::post([&] { ran = true; });
    mainthread::processMessages();
    EXPECT_TRUE(ran);
}

TEST(ShellTest, OpenUrlGoesToTheHookAndDocumentsFolderHasNoTrailingSeparator)
{
    QString opened;
    shell::setOpenUrlHook([&](const QString& url) { opened = url; });
    shell::openUrl(QStringLiteral("http://127.0.0.1:8888/?a=b"));
    // Clearing the hook restores the default opener for the tests that follow.
    shell::setOpenUrlHook({});
    EXPECT_EQ(opened, QStringLiteral("http://127.0.0.1:8888/?a=b"));

    const QString docs = shell::documentsFolder();
    // A one-character path such as the root slash may end in a separator.
    EXPECT_FALSE(docs.size() > 1 && docs.endsWith(QLatin1Char('/'))) << docs.toStdString();
}

TEST(ShellTest, WithoutADesktopHandlerTheBrowserVariableOpensTheUrl)
{
    // The offscreen platform has no URL handler; $BROWSER is the user's choice there.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("browser.sh"));
    const QString seen = dir.filePath(QStringLiteral("seen.txt"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes to a .part file and renames it, so the polling loop never opens a
    // half-written result.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(seen).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray saved = qgetenv("BROWSER");
    // The first entry in the colon-separated list does not exist, so the script receives the URL
    // only if openUrl moves past a failing entry.
    qputenv("BROWSER", (QStringLiteral("/nonexistent/browser:") + script).toUtf8());
    shell::openUrl(QStringLiteral("http://127.0.0.1:8888/?code=x y"));
    qputenv("BROWSER", saved);

    // Polls for up to 30 seconds in 20 ms steps, because the command may still be running after
    // openUrl returns.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(seen) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile result(seen);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the browser command never ran";
    // The space in the query must arrive unchanged, as a single argument.
    EXPECT_EQ(result.readAll(), QByteArray("http://127.0.0.1:8888/?code=x y"));
}
