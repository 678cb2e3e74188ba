#pragma once

#include "cloud/core/CloudHelpers.h"
#include "cloud/core/CloudTypes.h"
#include "cloud/core/TCloudApp.h"
#include "cloud/core/TPersistTokens.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class CurlPool;

// Common base of every cloud service component: credentials, tokens and their
// store, the connect protocol, the log writer and the HTTPS transport. The
// transport members live in CloudTransport.cpp and CloudUploads.cpp, the token
// store in CloudTokens.cpp.
class TCloudBase : public QObject, public TCloudHelpers {
    Q_OBJECT
public:
    explicit TCloudBase(QObject* AOwner = nullptr);
    ~TCloudBase() override;

    // Overridable operations; services override them in this order.
    virtual QString GetExtraData();
    virtual void SetExtraData(const QString& Value);
    virtual void DoConnected();
    virtual void DoReceivedAccessToken();
    virtual void DoAccessDenied();
    virtual void DoDownloadProgress(const QString& FileName, int64_t Position, int64_t Total);
    virtual void DoUploadProgress(const QString& FileName, int64_t Position, int64_t Total);
    virtual uint32_t GetVersionNr();
    virtual TCloudApp* CreateCloudApp();
    virtual void LoadTokens();
    virtual void SaveTokens();
    virtual bool TestTokens();
    virtual bool RefreshAccess();
    // True when the stored tokens work; False when an interactive sign-in was started.
    virtual bool Connect();
    virtual void DoAuth();
    virtual void Logout();
    virtual void LoginResponse(const QStringList& QueryFields);

    // Empties the five tokens (the verifier stays) and saves them.
    void ClearTokens();

    // Properties
    const QString& Agent() const { return FAgent; }
    void SetAgent(const QString& Value) { FAgent = Value; }
    // Made by CreateCloudApp on first use, so services get their own class.
    TCloudApp* App();
    void SetApp(const TCloudApp* Value) { App()->Assign(Value); }
    TPersistTokens* PersistTokens() const { return FPersistTokens.get(); }
    void SetPersistTokens(const TPersistTokens* Value) { FPersistTokens->Assign(Value); }
    bool Logging() const { return FLogging; }
    void SetLogging(bool Value) { FLogging = Value; }
    TLogLevel LogLevel() const { return FLogLevel; }
    void SetLogLevel(TLogLevel Value) { FLogLevel = Value; }
    // Class name + ".LOG" until set.
    QString LogFileName() const;
    void SetLogFileName(const QString& Value);
    QString Version();
    int32_t LastError() const { return FLastError; }
    bool UseSSL() const { return FUseSSL; }
    void SetUseSSL(bool Value) { FUseSSL = Value; }
    TCloudLocale Locale() const { return FLocale; }
    void SetLocale(TCloudLocale Value) { FLocale = Value; }
    bool DoProcessMessages() const { return FDoProcessMessages; }
    void SetDoProcessMessages(bool Value) { FDoProcessMessages = Value; }
    int32_t Port() const { return FPort; }
    QString TokensAsString() const;
    void SetTokensAsString(const QString& Value);

    const QString& Token_Access() const { return FToken_Access; }
    void SetToken_Access(const QString& Value) { FToken_Access = Value; }
    const QString& Token_Auth() const { return FToken_Auth; }
    void SetToken_Auth(const QString& Value) { FToken_Auth = Value; }
    const QString& Token_Auth_Secret() const { return FToken_Auth_Secret; }
    void SetToken_Auth_Secret(const QString& Value) { FToken_Auth_Secret = Value; }
    const QString& Token_Access_Secret() const { return FToken_Access_Secret; }
    void SetToken_Access_Secret(const QString& Value) { FToken_Access_Secret = Value; }
    const QString& Token_Refresh() const { return FToken_Refresh; }
    void SetToken_Refresh(const QString& Value) { FToken_Refresh = Value; }

    const TNotifyEvent& OnReceivedAccessToken() const { return FOnReceivedAccessToken; }
    void SetOnReceivedAccessToken(TNotifyEvent Value) { FOnReceivedAccessToken = std::move(Value); }
    const TNotifyEvent& OnConnected() const { return FOnConnected; }
    void SetOnConnected(TNotifyEvent Value) { FOnConnected = std::move(Value); }
    const TNotifyEvent& OnAccessDenied() const { return FOnAccessDenied; }
    void SetOnAccessDenied(TNotifyEvent Value) { FOnAccessDenied = std::move(Value); }
    const TProgressEvent& OnDownloadProgress() const { return FOnDownloadProgress; }
    void SetOnDownloadProgress(TProgressEvent Value) { FOnDownloadProgress = std::move(Value); }
    const TProgressEvent& OnUploadProgress() const { return FOnUploadProgress; }
    void SetOnUploadProgress(TProgressEvent Value) { FOnUploadProgress = std::move(Value); }

    // Transport settings of this system: a PEM file of the CAs to trust instead
    // of the system store (initially ORV_CA_BUNDLE), and how long a transfer may
    // stall before it is given up (milliseconds).
    const QString& caBundle() const { return FCaBundle; }
    void setCaBundle(const QString& Value) { FCaBundle = Value; }
    int32_t stallTimeout() const { return FStallTimeout; }
    void setStallTimeout(int32_t Value) { FStallTimeout = Value; }

    // Log
    bool LogActive() const { return FLogging && !LogFileName().isEmpty(); }
    void WriteLog(const QString& Text);
    // Logs Prefix + the whole content of Stream (read from position 0; left at its end).
    void WriteLogStream(const QString& Prefix, QIODevice* Stream);
    // The browser emulation value for the embedded sign-in browser.
    void SetBrowserEmulation();

    // Request forms. Statuses are returned, not raised; platform failures raise Exception.
    int32_t HttpsPost(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                      const QByteArray& PostData, QByteArray& Response, THTTPCommand HttpCommand = hcPost);
    int32_t HttpsPost(const QString& ServerName, const QString& Resource, const QString& UserName,
                      const QString& Password, const TCoreCloudHeaders& Headers, const QByteArray& PostData,
                      QByteArray& Response, THTTPCommand HttpCommand);
    // The body of a 200 or 201 reply replaces FileName whole once it is complete;
    // the target is never left half written nor holding an error reply.
    int32_t HttpsPost(const QString& ServerName, const QString& Resource, const QString& FileName,
                      const TCoreCloudHeaders& Headers, const QByteArray& PostData);
    int32_t HttpsPost(const QString& ServerName, const QString& Resource, QIODevice* Stream,
                      const TCoreCloudHeaders& Headers, const QByteArray& PostData);
    int32_t HttpsPatch(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                       const QByteArray& PostData, QByteArray& Response);
    int32_t HttpsPatch(const QString& ServerName, const QString& Resource, const QString& UserName,
                       const QString& Password, const TCoreCloudHeaders& Headers, const QByteArray& PostData,
                       QByteArray& Response);
    int32_t HttpsPut(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                     const QByteArray& PostData, QByteArray& Response);
    int32_t HttpsUpdate(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                        const QByteArray& PostData, QByteArray& Response);
    int32_t HttpPost(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                     const QByteArray& PostData, QByteArray& Response);
    int32_t HttpsDelete(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                        QByteArray& Response);
    int32_t HttpsDelete(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                        const QByteArray& PostData, QByteArray& Response);
    QByteArray HttpsGet(const QString& Url);
    QByteArray HttpsGet(const QString& Url, const TCoreCloudHeaders& Headers);
    // The file forms replace FileName only with the complete body of a 2xx reply;
    // any other reply raises Exception and leaves the target untouched.
    QByteArray HttpsGet(const QString& Url, const QString& FileName, int64_t Size);
    QByteArray HttpsGet(const QString& Url, const TCoreCloudHeaders& Headers, const QString& FileName,
                        int64_t Size);
    QByteArray HttpsGet(const QString& Url, QIODevice* Stream, int64_t Size);
    int32_t HttpsGet(const QString& Url, QIODevice* Stream, const TCoreCloudHeaders& Headers);

    // Streamed uploads: the body is read in 4096-byte blocks, never held whole.
    QByteArray HttpsPut(const QString& url, const QString& tgtdir, const QString& tgtfn,
                        const TCoreCloudHeaders& customheaders, const QByteArray& customdata,
                        THTTPCommand HttpCommand);
    QByteArray HttpsPut(const QString& url, const QString& tgtdir, const QString& tgtfn,
                        const TCoreCloudHeaders& customheaders, const QByteArray& customdata,
                        THTTPCommand HttpCommand, QString& HttpResponseHeader);
    QByteArray HttpsPut(const QString& url, QIODevice* AStream, const TCoreCloudHeaders& customheaders,
                        const QByteArray& customdata, THTTPCommand HttpCommand);
    int32_t HttpsPost(const QString& FileName, const QString& ServerName, const QString& Resource,
                      const TCoreCloudHeaders& Headers, QIODevice* RequestStream, QByteArray& Response,
                      THTTPCommand HttpCommand);

    // JSON fetched with the GET form (parsed by TCloudJson::ParseJSONObject).
    TJSONObjectPtr GetJSONObject(const QString& URL);
    QString GetJSONValue(const QString& URL, const QString& ID);
    using TCloudJson::GetJSONValue;

    // Addressing and header helpers.
    static QString HeadersToText(const TCoreCloudHeaders& Headers);
    static QString HttpError(uint32_t ErrorCode);
    static QString ExtractServer(const QString& url);
    static QString RemoveServer(const QString& url);
    static int32_t ExtractPortNumber(const QString& url);
    static QByteArray TrimToJSONObject(const QByteArray& S);

protected:
    std::unique_ptr<TCloudApp> FApp;
    std::unique_ptr<TPersistTokens> FPersistTokens;
    QString FToken_Access;
    QString FToken_Auth;
    QString FToken_Auth_Secret;
    QString FToken_Access_Secret;
    QString FToken_Refresh;
    QString FLogFileName;
    bool FLogFileNameSet = false;
    QString FAgent;
    TNotifyEvent FOnReceivedAccessToken;
    TNotifyEvent FOnConnected;
    TNotifyEvent FOnAccessDenied;
    TProgressEvent FOnDownloadProgress;
    TProgressEvent FOnUploadProgress;
    int32_t FLastError = 0;
    TLogLevel FLogLevel = llBasic;
    bool FLogging = false;
    TCloudLocale FLocale = lcDefault;
    bool FDoProcessMessages = true;
    bool FUseSSL = true;
    int32_t FPort = 0;
    QString FCaBundle;
    int32_t FStallTimeout = 60000;

private:
    friend class CloudRequest;
    // Runs the pending events, at most every few milliseconds: a transfer
    // reports every kilobyte, and pumping as often would cost a third of the
    // throughput without making the window any livelier.
    void pumpMessages();
    QElapsedTimer FLastPump;
    struct ServerCall;
    struct UrlCall;
    int32_t SendToServer(ServerCall& Call, const QString& ServerName, const QString& Resource);
    int32_t FetchUrl(UrlCall& Call, const QString& Url);
    QByteArray SendUpload(const QString& url, QIODevice& Content, const QString& ProgressName,
                          const TCoreCloudHeaders& Headers, const QByteArray& customdata, THTTPCommand HttpCommand,
                          bool FileForm, QString* HttpResponseHeader);

    std::unique_ptr<CurlPool> FCurl;
};
