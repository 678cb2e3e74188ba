/*
 * Drives the storage component for the automation layer. The constructor sets the component's
 * callback, token store and event handlers. Connect writes the caller's tokens to the store and
 * starts the component's connection. The connected event sets the flag and reads the tokens back.
 * The four file operations run inside Guarded, which refuses them before a connection and turns
 * exceptions into memo lines and a saved exceptions file. Cloud paths arrive with backslash
 * separators and are split or converted to whatever form each component call needs.
 */
#include "app/TfrmMain.h"

#include "cloud/core/IStorageComponent.h"
#include "cloud/core/TCloudApp.h"
#include "cloud/core/TCloudItem.h"
#include "cloud/core/TPersistTokens.h"
#include "platform/Exception.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/StatusMemo.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

namespace {

const QString kAccessToken = QStringLiteral("ACCESS_TOKEN");
const QString kAuthToken = QStringLiteral("AUTH_TOKEN");
// The separator of cloud paths in the interface, and also the joint between the registry key and
// the section in the token store.
const QChar kCloudSeparator = QLatin1Char('\\');

// Local paths on this system use "/": the file name is what follows the last one.
QString LocalFileNamePart(const QString& FileName)
{
    // "/home/u/a.txt" gives "a.txt". With no slash, lastIndexOf gives -1, plus 1 is 0, so the
    // whole name is returned.
    return FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString LocalFolderPart(const QString& FileName)
{
    // "/home/u/a.txt" gives "/home/u/". With no slash the result is empty.
    return FileName.left(FileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TfrmMain::TfrmMain(IStorageComponent& DuvDropBox1, IStatusMemo& Memo1, QString ExeFolder)
    : FDuvDropBox1(DuvDropBox1), FMemo1(Memo1), FExeFolder(std::move(ExeFolder))
{
    // The settings the form description gives the component.
    FDuvDropBox1.App()->SetCallBackURL(QStringLiteral("http://127.0.0.1:8888"));
    FDuvDropBox1.App()->SetCallBackPort(8888);
    // WriteStoredTokens and ReadStoredTokens build their store addresses from this location,
    // section and key.
    FDuvDropBox1.PersistTokens()->SetLocation(plRegistry);
    FDuvDropBox1.PersistTokens()->SetSection(QStringLiteral("TOKENS"));
    FDuvDropBox1.PersistTokens()->SetKey(QStringLiteral(".\\DTOKENS.INI"));
    // The handlers capture this, so the component must not fire them after the controller is gone.
    FDuvDropBox1.SetOnConnected([this](QObject* Sender) { DuvDropBox1Connected(Sender); });
    FDuvDropBox1.SetOnAuthFormClose([this](QObject* Sender) { DuvDropBox1AuthFormClose(Sender); });
    FormCreate();
}

void TfrmMain::FormCreate()
{
    FConnected = false;
}

void TfrmMain::Connect(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                       const QString& AccessToken, const QString& AuthToken)
{
    // While connected, Connect ignores any new key, secret or tokens. In this file only FormCreate
    // clears the flag.
    if (FConnected)
        return;
    // Exact, case-sensitive match: "d" also returns without starting anything.
    if (CloudType != QLatin1String("D"))
        return;
    // The caller's texts replace the stored ones, empty texts included: that is how
    // a caller forces a new sign-in.
    WriteStoredTokens(AccessToken, AuthToken);
    FDuvDropBox1.App()->SetKey(AppKey);
    FDuvDropBox1.App()->SetSecret(AppSecret);
    FMemo1.addLine(QStringLiteral("Conectando..."));
    FDuvDropBox1.Connect();
}

void TfrmMain::DuvDropBox1Connected(QObject* Sender)
{
    FConnected = true;
    // The component saves its fresh tokens first, so the read below returns the connection's
    // tokens instead of the caller's ones written by Connect. If Sender is not a storage component
    // nothing is saved, and the read returns what Connect wrote.
    if (auto* component = dynamic_cast<IStorageComponent*>(Sender))
        component->SaveTokens();
    ReadStoredTokens(FAccessToken, FAuthToken);
}

void TfrmMain::DuvDropBox1AuthFormClose(QObject*)
{
    // If no connection was made before, the flag stays false, and a waiting caller runs out of
    // polls.
    FDuvDropBox1.Disconnect();
}

void TfrmMain::WriteStoredTokens(const QString& AccessToken, const QString& AuthToken)
{
    const TPersistTokens& store = *FDuvDropBox1.PersistTokens();
    switch (store.Location()) {
    case plIniFile:
        iniFiles().writeString(store.Key(), store.Section(), kAccessToken, AccessToken);
        iniFiles().writeString(store.Key(), store.Section(), kAuthToken, AuthToken);
        break;
    case plRegistry: {
        registry().createKey(RegistryHive::CurrentUser, store.Key());
        // With the constructor's settings this gives ".\DTOKENS.INI" + "\" + "TOKENS".
        const QString key = store.Key() + kCloudSeparator + store.Section();
        registry().writeString(RegistryHive::CurrentUser, key, kAccessToken, AccessToken);
        registry().writeString(RegistryHive::CurrentUser, key, kAuthToken, AuthToken);
        break;
    }
    case plDatabase:
        // The database location writes nothing.
        break;
    }
}

void TfrmMain::ReadStoredTokens(QString& AccessToken, QString& AuthToken) const
{
    const TPersistTokens& store = *FDuvDropBox1.PersistTokens();
    switch (store.Location()) {
    case plIniFile:
        AccessToken = iniFiles().readString(store.Key(), store.Section(), kAccessToken);
        AuthToken = iniFiles().readString(store.Key(), store.Section(), kAuthToken);
        break;
    case plRegistry: {
        const QString key = store.Key() + kCloudSeparator + store.Section();
        AccessToken = registry().readString(RegistryHive::CurrentUser, key, kAccessToken);
        AuthToken = registry().readString(RegistryHive::CurrentUser, key, kAuthToken);
        break;
    }
    case plDatabase:
        // The out-parameters are left as they were, so FAccessToken and FAuthToken keep their
        // earlier values.
        break;
    }
}

void TfrmMain::SaveExceptionsFile() const
{
    SaveExceptionsFileIn(FExeFolder);
}

void TfrmMain::SaveExceptionsFileIn(const QString& Folder) const
{
    const QString name = QString::fromLatin1(ExceptionsFileName);
    // The fallback folder is tried only when saving in Folder fails.
    if (FMemo1.saveToFile(QDir(Folder).filePath(name)))
        return;
    // An installed executable's folder is usually not writable by its user.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state"))
        + QStringLiteral("/OrvCloudStorage");
    QDir().mkpath(state);
    FMemo1.saveToFile(QDir(state).filePath(name));
}

template <typename Operation>
QString TfrmMain::Guarded(const QString& ExceptionsFolder, Operation&& operation)
{
    // Without a connection no exceptions file is saved.
    if (!FConnected) {
        FMemo1.addLine(QStringLiteral("No está conectado al repositorio correspondiente"));
        return QString();
    }
    // Only Exception and std::exception are caught; anything else passes to the caller. An empty
    // result from the operation itself saves no file.
    try {
        return operation();
    } catch (const Exception& e) {
        FMemo1.addLine(e.message());
    } catch (const std::exception& e) {
        FMemo1.addLine(QString::fromLocal8Bit(e.what()));
    }
    SaveExceptionsFileIn(ExceptionsFolder);
    return QString();
}

QString TfrmMain::OrvUploadFile(const QString& CloudPath, const QString& FileName)
{
    return Guarded(FExeFolder, [&]() -> QString {
        // Walk the path level by level, creating what is missing. A new level is
        // created by its whole path from the drive root: a folder found by lookup is
        // the component's reusable item, whose own path may lack the upper levels.
        const QStringList pieces = CloudPath.split(kCloudSeparator, Qt::KeepEmptyParts);
        QString prefix;
        TCloudItem* current = nullptr;
        for (qsizetype level = 0; level < pieces.size(); ++level) {
            const QString& piece = pieces.at(level);
            if (TCloudItem* found = FDuvDropBox1.GetFolderInfo(prefix + piece))
                current = found;
            else
                current = FDuvDropBox1.CreateFolder(nullptr, pieces.mid(0, level + 1).join(QLatin1Char('/')));
            prefix += piece + kCloudSeparator;
        }
        // The upload goes on only when the last level resolved to a folder.
        if (!current || current->ItemType() != ciFolder)
            return QString();
        FMemo1.addLine(QStringLiteral("Subiendo el archivo..."));
        // "A\B" becomes "/A/B", the folder form passed to Upload.
        QString folderPath = QLatin1Char('/') + CloudPath;
        folderPath.replace(kCloudSeparator, QLatin1Char('/'));
        if (!FDuvDropBox1.Upload(folderPath, FileName))
            return QString();
        // The result is in cloud form: "A\B" with "/home/u/a.txt" gives "A\B\a.txt".
        return CloudPath + kCloudSeparator + LocalFileNamePart(FileName);
    });
}

QString TfrmMain::OrvDownloadFile(const QString& CloudPath, const QString& FileName)
{
    return Guarded(FExeFolder, [&]() -> QString {
        // The local target's file name chooses the cloud file: CloudPath "A" and FileName
        // "/tmp/x/a.txt" give "A\a.txt" and the local folder "/tmp/x/".
        const QString cloudPath = CloudPath + kCloudSeparator + LocalFileNamePart(FileName);
        const QString localFolder = LocalFolderPart(FileName);
        if (!localFolder.isEmpty() && !QFileInfo(localFolder).isDir())
            QDir().mkdir(localFolder); // one level; the download reports what still fails
        TCloudItem* item = FDuvDropBox1.GetFileInfo(cloudPath);
        // A missing item, or one that is not a file, gives empty text with no memo line and no
        // saved file.
        if (!item || item->ItemType() != ciFile)
            return QString();
        FMemo1.addLine(QStringLiteral("Bajando el archivo..."));
        if (!FDuvDropBox1.Download(item, FileName))
            return QString();
        return FileName;
    });
}

QString TfrmMain::OrvGetLinkFile(const QString& CloudPath, const QString& FileName)
{
    // Here the exceptions file goes to the current working directory, not to the executable's
    // folder.
    return Guarded(QDir::currentPath(), [&]() -> QString {
        // FileName is used whole here, unlike in upload and download, so it names the cloud file
        // directly.
        TCloudItem* item = FDuvDropBox1.GetFileInfo(CloudPath + kCloudSeparator + FileName);
        if (!item || item->ItemType() != ciFile)
            return QString();
        return FDuvDropBox1.GetShare(item);
    });
}

QString TfrmMain::OrvDeleteFile(const QString& CloudPath, const QString& FileName)
{
    return Guarded(FExeFolder, [&]() -> QString {
        const QString cloudPath = CloudPath + kCloudSeparator + FileName;
        TCloudItem* item = FDuvDropBox1.GetFileInfo(cloudPath);
        // Unlike the link and download operations, delete does not check the item type.
        if (!item)
            return QString();
        FMemo1.addLine(QStringLiteral("Eliminando el archivo..."));
        if (!FDuvDropBox1.Delete(item))
            return QString();
        // Returns the deleted item's cloud path, for example "A\a.txt".
        return cloudPath;
    });
}
