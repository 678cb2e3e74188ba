/*
 * Implements the storage contract with no network. Connect only loads the tokens from the
 * configured store, and SaveTokens writes them back. Both choose the store from the token
 * settings' location. An INI file is addressed by key and section. A registry key under the
 * current user is built as the key, a backslash and the section. The database location reads and
 * writes nothing. Each token is kept under its own fixed value name.
 */
#include "app/OfflineStorage.h"

#include "cloud/core/TCloudApp.h"
#include "cloud/core/TPersistTokens.h"
#include "platform/Exception.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

namespace {
const QString kAccessToken = QStringLiteral("ACCESS_TOKEN");
const QString kAuthToken = QStringLiteral("AUTH_TOKEN");
} // namespace

OfflineStorage::OfflineStorage(QObject* parent)
    : QObject(parent), FApp(std::make_unique<TCloudApp>()), FPersistTokens(std::make_unique<TPersistTokens>())
{
}

OfflineStorage::~OfflineStorage() = default;

QString OfflineStorage::StoreKey() const
{
    return FPersistTokens->Key() + QLatin1Char('\\') + FPersistTokens->Section();
}

bool OfflineStorage::Connect()
{
    // The key is checked before any store is read, so an empty key throws even when tokens are
    // saved.
    if (FApp->Key().isEmpty())
        throw Exception(QStringLiteral("Missing application key"));
    // The stored texts travel unchanged: this stand-in has no service to test them against.
    switch (FPersistTokens->Location()) {
    case plIniFile:
        FToken_Access = iniFiles().readString(FPersistTokens->Key(), FPersistTokens->Section(), kAccessToken);
        FToken_Auth = iniFiles().readString(FPersistTokens->Key(), FPersistTokens->Section(), kAuthToken);
        break;
    case plRegistry:
        FToken_Access = registry().readString(RegistryHive::CurrentUser, StoreKey(), kAccessToken);
        FToken_Auth = registry().readString(RegistryHive::CurrentUser, StoreKey(), kAuthToken);
        break;
    case plDatabase:
        break;
    }
    // A missing auth token is accepted. Only the access token decides whether the component counts
    // as connected, and the OnConnected handler runs only in that case.
    if (FToken_Access.isEmpty())
        return false;
    if (FOnConnected)
        FOnConnected(this);
    return true;
}

void OfflineStorage::SaveTokens()
{
    switch (FPersistTokens->Location()) {
    case plIniFile:
        iniFiles().writeString(FPersistTokens->Key(), FPersistTokens->Section(), kAccessToken, FToken_Access);
        iniFiles().writeString(FPersistTokens->Key(), FPersistTokens->Section(), kAuthToken, FToken_Auth);
        break;
    case plRegistry:
        registry().writeString(RegistryHive::CurrentUser, StoreKey(), kAccessToken, FToken_Access);
        registry().writeString(RegistryHive::CurrentUser, StoreKey(), kAuthToken, FToken_Auth);
        break;
    case plDatabase:
        break;
    }
}
