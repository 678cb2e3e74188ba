/*
 * Checks that OfflineStorage demands an application key, connects only once an access token sits
 * in the registry key its PersistTokens names, raises OnConnected with itself as sender just then,
 * and answers the file lookup, folder creation and upload tried here with null.
 */
#include "app/OfflineStorage.h"

#include "cloud/core/TCloudApp.h"
#include "cloud/core/TPersistTokens.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(OfflineStorageTest, ConnectsOnStoredTokensOnlyAndFindsNothing)
{
    QTemporaryDir dir;
    qputenv("ORV_REGISTRY_USER", dir.filePath(QStringLiteral("registry.sqlite")).toUtf8());
    OfflineStorage storage;
    storage.PersistTokens()->SetLocation(plRegistry);
    storage.PersistTokens()->SetKey(QStringLiteral(".\\DTOKENS.INI"));
    storage.PersistTokens()->SetSection(QStringLiteral("TOKENS"));
    int connected = 0;
    storage.SetOnConnected([&](QObject* sender) {
        EXPECT_EQ(sender, &storage);
        ++connected;
    });

    EXPECT_THROW(storage.Connect(), Exception); // no application key
    storage.App()->SetKey(QStringLiteral("key"));
    // With the key set but no stored token, Connect reports false and OnConnected stays silent.
    EXPECT_FALSE(storage.Connect());
    EXPECT_EQ(connected, 0);

    registry().writeString(RegistryHive::CurrentUser, QStringLiteral(".\\DTOKENS.INI\\TOKENS"),
                           QStringLiteral("ACCESS_TOKEN"), QStringLiteral("stored"));
    EXPECT_TRUE(storage.Connect());
    EXPECT_EQ(connected, 1);

    EXPECT_EQ(storage.GetFileInfo(QStringLiteral("Docs\\a.txt")), nullptr);
    EXPECT_EQ(storage.CreateFolder(nullptr, QStringLiteral("Docs")), nullptr);
    EXPECT_EQ(storage.Upload(QStringLiteral("/Docs"), QStringLiteral("/etc/hostname")), nullptr);
    // Cleared so later tests do not inherit this registry file.
    qunsetenv("ORV_REGISTRY_USER");
}
