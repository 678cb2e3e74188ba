/*
 * Test base that builds a TfrmMain over a MemoryStorage and a MemoLines, with the registry sent to
 * a file in a per-test temporary directory and an "exe" folder made there for the controller.
 * Helpers connect with a token the storage accepts, read stored tokens back, write local files and
 * read the exceptions file.
 */
#pragma once

#include "MemoryStorage.h"

#include "app/TfrmMain.h"
#include "platform/MemoLines.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A controller on the in-memory storage, with its own registry hive and
// executable folder in a temporary directory.
class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture()
    {
        // The registry follows ORV_REGISTRY_USER, so each test gets a fresh hive inside dir. The
        // destructor clears the variable so no later test inherits it.
        qputenv("ORV_REGISTRY_USER", dir.filePath(QStringLiteral("registry.sqlite")).toUtf8());
    }
    ~ControllerFixture() override { qunsetenv("ORV_REGISTRY_USER"); }

    QString storedToken(const char* name) const
    {
        return registry().readString(RegistryHive::CurrentUser, QStringLiteral(".\\DTOKENS.INI\\TOKENS"),
                                     QString::fromLatin1(name));
    }
    // Connects with tokens the storage accepts.
    void connect()
    {
        storage.acceptedAccessToken = QStringLiteral("good");
        frmMain.Connect(QStringLiteral("D"), QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("good"),
                        QStringLiteral("code"));
        // ASSERT_TRUE here ends only connect(), not the calling test.
        ASSERT_TRUE(frmMain.Connected());
    }
    QString localFile(const QString& name, const QByteArray& content = "data")
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    QString exceptionsFile() const { return dir.filePath(QStringLiteral("exe/OrvCloudStorage_exceptions.txt")); }
    QString fileText(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    MemoryStorage storage;
    MemoLines memo;
    // This member is declared after dir and before frmMain, so the exe folder exists by the time
    // TfrmMain is built with it.
    bool madeExe = QDir().mkpath(dir.filePath(QStringLiteral("exe")));
    TfrmMain frmMain{storage, memo, dir.filePath(QStringLiteral("exe"))};
};
