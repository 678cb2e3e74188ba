#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <thread>

namespace {

// What a listener thread does once a redirect arrived: queue the completion
// for its component, which may be gone by the time the main thread gets there.
TEST(MainThreadPost, WorkOfADestroyedOwnerIsDroppedAndOrderIsKept)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    std::thread([&] {
        mainthread::post(kept.get(), [&] { ran << "first"; });
        mainthread::post(gone.get(), [&] { ran << "gone"; });
        mainthread::post([&] { ran << "second"; });
        mainthread::post(kept.get(), [&] { ran << "third"; });
    }).join();
    gone.reset();
    mainthread::processMessages();
    EXPECT_EQ(ran, (QStringList{"first", "second", "third"}));
}

} // namespace
