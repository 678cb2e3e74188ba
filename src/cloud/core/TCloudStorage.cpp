/*
 * Implements the base storage behaviour. The root collection is built on first use by Drive
 * through the virtual CreateItems, so a service's override decides the collection type.
 * DoConnected and Disconnect pass the news on to an adapter only when one is registered. The
 * listing, folder, transfer and search operations return fixed defaults for services to override.
 */
#include "cloud/core/TCloudStorage.h"

TCloudStorage::TCloudStorage(QObject* AOwner) : TCloudBase(AOwner)
{
}

TCloudStorage::~TCloudStorage()
{
    // Frees the root collection and its items before the members go; by declaration order the
    // adapter would otherwise be released first.
    FDrive.reset();
}

void TCloudStorage::DoConnected()
{
    TCloudBase::DoConnected();
    // With no adapter, only the base notification runs.
    if (FICloudStorageAdapter)
        FICloudStorageAdapter->Connected();
}

// Root collection, with no folder item; Drive calls this once, on first use.
TCloudItems* TCloudStorage::CreateItems()
{
    return new TCloudItems(this, nullptr);
}

TCloudItems* TCloudStorage::CreateFolderItems(TCloudItem* AFolder)
{
    return new TCloudItems(this, AFolder);
}

void TCloudStorage::Disconnect()
{
    // Without an adapter nothing happens; no connection state is cleared here.
    if (FICloudStorageAdapter)
        FICloudStorageAdapter->Disconnected();
}

void TCloudStorage::RegisterAdapter(std::shared_ptr<ICloudStorageAdapter> Adapter)
{
    // Replaces any earlier adapter; the shared pointer keeps it alive while it is registered.
    FICloudStorageAdapter = std::move(Adapter);
}

void TCloudStorage::UnregisterAdapter()
{
    FICloudStorageAdapter.reset();
}

void TCloudStorage::GetDriveInfo()
{
    // Empties the root collection, creating it first if needed, and reads nothing.
    Drive()->Clear();
}

TCloudItems* TCloudStorage::GetFolderList(TCloudItem*)
{
    return nullptr;
}

TCloudItems* TCloudStorage::GetFolderListHierarchical(TCloudItem*, bool)
{
    return nullptr;
}

TCloudItem* TCloudStorage::CreateFolder(TCloudItem*, const QString&)
{
    return nullptr;
}

bool TCloudStorage::Delete(TCloudItem*)
{
    return false;
}

bool TCloudStorage::Delete(const QString&)
{
    return true;
}

bool TCloudStorage::Download(TCloudItem*, const QString&)
{
    return false;
}

bool TCloudStorage::Download(const QString&, const QString&)
{
    return true;
}

TCloudItem* TCloudStorage::Upload(TCloudItem*, const QString&)
{
    return nullptr;
}

TCloudItem* TCloudStorage::Upload(TCloudItem*, const QString&, const QString&)
{
    return nullptr;
}

TCloudItem* TCloudStorage::Upload(const QString&, const QString&)
{
    return nullptr;
}

TCloudItems* TCloudStorage::SearchList(const QString&, bool, TCloudItem*)
{
    return nullptr;
}

TCloudItems* TCloudStorage::Drive()
{
    // Built here and not in the constructor, so that the service's CreateItems is the one called.
    if (!FDrive)
        FDrive.reset(CreateItems());
    return FDrive.get();
}
