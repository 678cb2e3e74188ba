/*
 * Adapts automation calls to the controller. Each file method and the login first run a connect
 * step: it starts the controller's connection and polls the controller's connected flag. The file
 * methods then pass the call on to the controller operation of the same name. Tokens come in
 * through the caller's parameters and, after a successful connection, go back out from the
 * controller. The two getters read the controller's current tokens directly. The sleeper can be
 * injected, so the wait can be replaced.
 */
#include "app/TOrvCloudStorageCom.h"

#include "app/TfrmMain.h"
#include "platform/StatusMemo.h"

#include <QThread>

TOrvCloudStorageCom::TOrvCloudStorageCom(TfrmMain& frmMain, Sleeper sleep)
    : FfrmMain(frmMain), FSleep(std::move(sleep))
{
    // An empty sleeper, the default argument, is replaced here, so FSleep can always be called in
    // the poll loop.
    if (!FSleep)
        FSleep = [](int milliseconds) { QThread::msleep(milliseconds); };
}

bool TOrvCloudStorageCom::ConnectAndWait(const QString& CloudType, const QString& AppKey,
                                         const QString& AppSecret, QString& AccessToken,
                                         QString& AuthToken, int polls)
{
    // Copies: the controller must not see the out-parameters change under it.
    const QString accessIn = AccessToken, authIn = AuthToken;
    // The controller's Connect does nothing for a cloud type other than "D" or when it is already
    // connected. In the first case the loop below uses up all its polls and the call fails.
    FfrmMain.Connect(CloudType, AppKey, AppSecret, accessIn, authIn);
    // The flag is checked before each sleep, so an already connected controller returns without
    // waiting. Otherwise there are at most polls sleeps of PollMilliseconds each: FilePolls waits
    // up to about 10 seconds, LoginPolls up to about 5 minutes.
    for (int left = polls; left > 0 && !FfrmMain.Connected(); --left)
        FSleep(PollMilliseconds);
    // Checked again because the loop also ends when the polls run out.
    if (!FfrmMain.Connected()) {
        FfrmMain.Memo1().addLine(QStringLiteral("No pudo realizarse la conexión"));
        FfrmMain.SaveExceptionsFile();
        return false;
    }
    AccessToken = FfrmMain.AccessToken();
    AuthToken = FfrmMain.AuthToken();
    return true;
}

QString TOrvCloudStorageCom::OrvUploadFile(const QString& CloudType, const QString& AppKey,
                                           const QString& AppSecret, QString& AccessToken,
                                           QString& AuthToken, const QString& CloudPath,
                                           const QString& FileName)
{
    // A failed connection gives empty text, the same result a failed operation gives, so the
    // return value alone does not tell the two apart.
    if (!ConnectAndWait(CloudType, AppKey, AppSecret, AccessToken, AuthToken, FilePolls))
        return QString();
    FfrmMain.Memo1().addLine(QStringLiteral("AccessToken: ") + AccessToken);
    FfrmMain.Memo1().addLine(QStringLiteral("AuthToken: ") + AuthToken);
    return FfrmMain.OrvUploadFile(CloudPath, FileName);
}

QString TOrvCloudStorageCom::OrvDownloadFile(const QString& CloudType, const QString& AppKey,
                                             const QString& AppSecret, QString& AccessToken,
                                             QString& AuthToken, const QString& CloudPath,
                                             const QString& FileName)
{
    if (!ConnectAndWait(CloudType, AppKey, AppSecret, AccessToken, AuthToken, FilePolls))
        return QString();
    return FfrmMain.OrvDownloadFile(CloudPath, FileName);
}

QString TOrvCloudStorageCom::OrvGetLinkFile(const QString& CloudType, const QString& AppKey,
                                            const QString& AppSecret, QString& AccessToken,
                                            QString& AuthToken, const QString& CloudPath,
                                            const QString& FileName)
{
    if (!ConnectAndWait(CloudType, AppKey, AppSecret, AccessToken, AuthToken, FilePolls))
        return QString();
    return FfrmMain.OrvGetLinkFile(CloudPath, FileName);
}

QString TOrvCloudStorageCom::OrvDeleteFile(const QString& CloudType, const QString& AppKey,
                                           const QString& AppSecret, QString& AccessToken,
                                           QString& AuthToken, const QString& CloudPath,
                                           const QString& FileName)
{
    if (!ConnectAndWait(CloudType, AppKey, AppSecret, AccessToken, AuthToken, FilePolls))
        return QString();
    return FfrmMain.OrvDeleteFile(CloudPath, FileName);
}

QString TOrvCloudStorageCom::OrvLogin(const QString& CloudType, const QString& AppKey,
                                      const QString& AppSecret, QString& AccessToken, QString& AuthToken)
{
    // Login returns the text "1" or "0" rather than a bool. It waits with LoginPolls (300) instead
    // of FilePolls (10).
    return ConnectAndWait(CloudType, AppKey, AppSecret, AccessToken, AuthToken, LoginPolls)
        ? QStringLiteral("1")
        : QStringLiteral("0");
}

// Empty until the first connection; after that, the tokens the controller read back from the store
// when it connected.
QString TOrvCloudStorageCom::OrvGetAccessToken()
{
    return FfrmMain.AccessToken();
}

QString TOrvCloudStorageCom::OrvGetAuthToken()
{
    return FfrmMain.AuthToken();
}
