#pragma once

#include <QString>

class IStatusMemo;
class IStorageComponent;
class QObject;

// The storage controller: carries the caller's key, secret and tokens into the
// storage component, keeps the connected flag and the connection's tokens, and
// runs upload, download, shared link and delete on cloud paths written with "\".
// Every step is a memo line; a failure saves the whole memo to the exceptions file.
class TfrmMain {
public:
    static constexpr const char* ExceptionsFileName = "OrvCloudStorage_exceptions.txt";

    // ExeFolder is where the exceptions file goes (the executable's folder).
    TfrmMain(IStorageComponent& DuvDropBox1, IStatusMemo& Memo1, QString ExeFolder);
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void FormCreate();

    void Connect(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                 const QString& AccessToken, const QString& AuthToken);
    QString OrvUploadFile(const QString& CloudPath, const QString& FileName);
    QString OrvDownloadFile(const QString& CloudPath, const QString& FileName);
    QString OrvGetLinkFile(const QString& CloudPath, const QString& FileName);
    QString OrvDeleteFile(const QString& CloudPath, const QString& FileName);

    bool Connected() const { return FConnected; }
    const QString& AccessToken() const { return FAccessToken; }
    const QString& AuthToken() const { return FAuthToken; }
    IStatusMemo& Memo1() const { return FMemo1; }

    // Saves every memo line to the exceptions file in the executable's folder
    // (or, when that folder is not writable, in the user's state folder).
    void SaveExceptionsFile() const;

    // Component event handlers.
    void DuvDropBox1Connected(QObject* Sender);
    void DuvDropBox1AuthFormClose(QObject* Sender);

private:
    void WriteStoredTokens(const QString& AccessToken, const QString& AuthToken);
    void ReadStoredTokens(QString& AccessToken, QString& AuthToken) const;
    void SaveExceptionsFileIn(const QString& Folder) const;
    // The file-operation frame: not connected gives the memo line and empty text;
    // an exception gives its message in the memo, the memo saved into
    // ExceptionsFolder, and empty text.
    template <typename Operation>
    QString Guarded(const QString& ExceptionsFolder, Operation&& operation);

    IStorageComponent& FDuvDropBox1;
    IStatusMemo& FMemo1;
    QString FExeFolder;
    bool FConnected = false;
    QString FAccessToken;
    QString FAuthToken;
};
