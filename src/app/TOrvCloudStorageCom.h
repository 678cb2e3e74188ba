#pragma once

#include <QString>

#include <functional>

class TfrmMain;

// The automation class: holds no state of its own and hands every method to the
// process's one controller, running the connect-and-wait protocol first.
// Exceptions of the connect step pass to the caller unchanged.
class TOrvCloudStorageCom {
public:
    using Sleeper = std::function<void(int milliseconds)>;

    static constexpr int PollMilliseconds = 1000;
    static constexpr int FilePolls = 10;
    static constexpr int LoginPolls = 300;

    // The default sleeper is a plain thread sleep that processes no events.
    explicit TOrvCloudStorageCom(TfrmMain& frmMain, Sleeper sleep = Sleeper());

    QString OrvUploadFile(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                          QString& AccessToken, QString& AuthToken, const QString& CloudPath,
                          const QString& FileName);
    QString OrvDownloadFile(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                            QString& AccessToken, QString& AuthToken, const QString& CloudPath,
                            const QString& FileName);
    QString OrvGetLinkFile(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                           QString& AccessToken, QString& AuthToken, const QString& CloudPath,
                           const QString& FileName);
    QString OrvDeleteFile(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                          QString& AccessToken, QString& AuthToken, const QString& CloudPath,
                          const QString& FileName);
    QString OrvLogin(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                     QString& AccessToken, QString& AuthToken);
    QString OrvGetAccessToken();
    QString OrvGetAuthToken();

private:
    // Connects and waits up to `polls` polls; true when connected, with the
    // tokens replaced by the connection's. Unconnected: the failure line, the
    // memo saved, the tokens untouched.
    bool ConnectAndWait(const QString& CloudType, const QString& AppKey, const QString& AppSecret,
                        QString& AccessToken, QString& AuthToken, int polls);

    TfrmMain& FfrmMain;
    Sleeper FSleep;
};
