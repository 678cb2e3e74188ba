/*
 * Keeps a case-insensitive folder tree in memory, keyed by case-folded path, with each entry
 * keeping its first spelling. Every interface operation first passes through enter, which logs its
 * name in calls and throws when it matches failingOperation. Each handed-out item is mapped to a
 * full path in FPaths: lookups reuse the single FFileInfo, while CreateFolder and Upload make new
 * items owned by FItems. Connect and SaveTokens use the registry key built from PersistTokens.
 */
#include "MemoryStorage.h"

#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Joins key and section with a backslash, so ".\DTOKENS.INI" and "TOKENS" give
// ".\DTOKENS.INI\TOKENS", the key the tests read tokens from.
QString storeKey(const TPersistTokens& store)
{
    return store.Key() + QLatin1Char('\\') + store.Section();
}
} // namespace

MemoryStorage::MemoryStorage() = default;

// Turns backslashes into slashes and adds a leading slash, so "Docs\a.txt" becomes "/Docs/a.txt".
// Doubled or trailing slashes stay as they are.
QString MemoryStorage::normalized(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return p;
}

void MemoryStorage::addFolder(const QString& path)
{
    // Empty pieces are dropped, and an existing level keeps its spelling. For example, after
    // "/docs", adding "/DOCS/New" leaves "/docs" as it was and inserts "/DOCS/New".
    const QStringList pieces = normalized(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& piece : pieces) {
        prefix += QLatin1Char('/') + piece;
        if (!FTree.contains(prefix.toCaseFolded()))
            FTree.insert(prefix.toCaseFolded(), Entry{prefix, true, {}});
    }
}

void MemoryStorage::addFile(const QString& path, const QByteArray& content)
{
    const QString p = normalized(path);
    // Parents come from the text before the last slash, so a top-level file adds no folder. insert
    // replaces any entry already at the path.
    addFolder(p.left(p.lastIndexOf(QLatin1Char('/'))));
    FTree.insert(p.toCaseFolded(), Entry{p, false, content});
}

bool MemoryStorage::exists(const QString& path) const
{
    return FTree.contains(normalized(path).toCaseFolded());
}

bool MemoryStorage::isFolder(const QString& path) const
{
    return FTree.value(normalized(path).toCaseFolded()).folder;
}

QByteArray MemoryStorage::content(const QString& path) const
{
    return FTree.value(normalized(path).toCaseFolded()).content;
}

void MemoryStorage::enter(const QString& op)
{
    calls.append(op);
    if (op == failingOperation)
        throw Exception(QStringLiteral("boom"));
}

bool MemoryStorage::Connect()
{
    enter(QStringLiteral("Connect"));
    if (FApp->Key().isEmpty())
        throw Exception(QStringLiteral("Missing application key"));
    FToken_Access = registry().readString(RegistryHive::CurrentUser, storeKey(*FPersistTokens), QStringLiteral("ACCESS_TOKEN"));
    FToken_Auth = registry().readString(RegistryHive::CurrentUser, storeKey(*FPersistTokens), QStringLiteral("AUTH_TOKEN"));
    // Stored tokens count only when the access token is non-empty and equals acceptedAccessToken.
    // Otherwise a successful sign-in saves signInAccessToken and a fixed auth code through
    // SaveTokens, which is itself logged and can be made to fail.
    bool connected = !FToken_Access.isEmpty() && FToken_Access == acceptedAccessToken;
    if (!connected && signInSucceeds) {
        FToken_Access = signInAccessToken;
        FToken_Auth = QStringLiteral("signed-in-code");
        SaveTokens();
        connected = true;
    }
    if (connected && FOnConnected)
        FOnConnected(this);
    if (!connected && FOnAuthFormClose)
        FOnAuthFormClose(this); // the sign-in window closed without a connection
    return connected;
}

void MemoryStorage::SaveTokens()
{
    enter(QStringLiteral("SaveTokens"));
    registry().writeString(RegistryHive::CurrentUser, storeKey(*FPersistTokens), QStringLiteral("ACCESS_TOKEN"), FToken_Access);
    registry().writeString(RegistryHive::CurrentUser, storeKey(*FPersistTokens), QStringLiteral("AUTH_TOKEN"), FToken_Auth);
}

TCloudItem* MemoryStorage::lookup(const QString& path)
{
    // Every lookup overwrites the same FFileInfo, so an item returned earlier now describes the
    // latest path. Its name is the last path segment.
    const auto it = FTree.constFind(normalized(path).toCaseFolded());
    if (it == FTree.cend())
        return nullptr;
    FFileInfo.SetItemType(it->folder ? ciFolder : ciFile);
    FFileInfo.SetFileName(it->path.mid(it->path.lastIndexOf(QLatin1Char('/')) + 1));
    FPaths.insert(&FFileInfo, it->path);
    return &FFileInfo;
}

TCloudItem* MemoryStorage::newItem(const QString& path, TCloudItemType type)
{
    // Items live as long as the storage, and unique_ptr keeps each address stable while FItems
    // grows, so the FPaths keys stay valid.
    FItems.push_back(std::make_unique<TCloudItem>());
    TCloudItem* item = FItems.back().get();
    item->SetItemType(type);
    item->SetFileName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    FPaths.insert(item, path);
    return item;
}

QString MemoryStorage::pathOf(TCloudItem* item) const
{
    return FPaths.value(item);
}

QString MemoryStorage::parentPathOf(TCloudItem* item) const
{
    // A child of the reusable lookup item (outside any collection) gets a path
    // that starts at that item's own name, losing the levels above it.
    return item == &FFileInfo ? QLatin1Char('/') + item->FileName() : pathOf(item);
}

TCloudItem* MemoryStorage::GetFolderInfo(const QString& FolderName)
{
    enter(QStringLiteral("GetFolderInfo"));
    return lookup(FolderName);
}

TCloudItem* MemoryStorage::GetFileInfo(const QString& FileName)
{
    enter(QStringLiteral("GetFileInfo"));
    return lookup(FileName);
}

TCloudItem* MemoryStorage::CreateFolder(TCloudItem* ci, const QString& FolderName)
{
    enter(QStringLiteral("CreateFolder"));
    if (ci && ci->ItemType() != ciFolder)
        return nullptr;
    // With no parent the path starts at the root; with a parent it starts at parentPathOf. For
    // example, an item made for "/A/B" plus "C" gives "/A/B/C".
    QString path = (ci ? parentPathOf(ci) : QString()) + QLatin1Char('/') + FolderName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The service refuses malformed paths rather than guessing.
    if (FolderName.isEmpty() || path.endsWith(QLatin1Char('/')) || path.contains(QLatin1String("//")) || exists(path))
        return nullptr;
    // A file in the way of a level makes the service refuse.
    for (qsizetype at = path.indexOf(QLatin1Char('/'), 1); at > 0; at = path.indexOf(QLatin1Char('/'), at + 1))
        if (exists(path.left(at)) && !isFolder(path.left(at)))
            return nullptr;
    addFolder(path);
    // addFolder also fills in missing parents, but only the requested path is recorded, in the
    // spelling built here.
    createdFolders.append(path);
    return newItem(path, ciFolder);
}

TCloudItem* MemoryStorage::Upload(TCloudItem* Folder, const QString& FileName)
{
    return Upload(Folder ? parentPathOf(Folder) : QString(), FileName);
}

TCloudItem* MemoryStorage::Upload(const QString& FolderName, const QString& FileName)
{
    enter(QStringLiteral("Upload"));
    QFile file(FileName);
    if (!isFolder(FolderName) || !file.open(QIODevice::ReadOnly))
        return nullptr;
    // Only the local file's base name is kept: folder "Docs" and "/tmp/up/report.pdf" store at
    // "/Docs/report.pdf". The checks above return null before anything is stored.
    const QString path = normalized(FolderName) + QLatin1Char('/') + QFileInfo(FileName).fileName();
    addFile(path, file.readAll());
    return newItem(path, ciFile);
}

bool MemoryStorage::Download(TCloudItem* ci, const QString& TargetFile)
{
    enter(QStringLiteral("Download"));
    QFile file(TargetFile);
    if (!ci || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content(pathOf(ci))) >= 0;
}

QString MemoryStorage::GetShare(TCloudItem* Item)
{
    enter(QStringLiteral("GetShare"));
    return QStringLiteral("https://share.example") + pathOf(Item);
}

bool MemoryStorage::Delete(TCloudItem* ci)
{
    enter(QStringLiteral("Delete"));
    const QString key = normalized(pathOf(ci)).toCaseFolded();
    if (!FTree.contains(key))
        return false;
    // Removes the entry and everything below it; the added slash keeps "/docs/a" from matching
    // "/docs/ab". erase returns the next position, so the loop steps forward itself only when
    // nothing is removed.
    for (auto it = FTree.begin(); it != FTree.end();)
        it = (it.key() == key || it.key().startsWith(key + QLatin1Char('/'))) ? FTree.erase(it) : std::next(it);
    return true;
}
