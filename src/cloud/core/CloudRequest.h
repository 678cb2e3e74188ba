#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

class TCloudBase;

// One HTTP exchange on a handle of the component's pool: verb, address,
// headers, an optional body (in memory or pulled from a source) and a sink for
// the reply body. TLS peers are always verified, host name included.
class CloudRequest {
public:
    // Pulls up to max bytes of body into buffer; returns the count (0 at the end).
    using Source = std::function<int64_t(char* buffer, int64_t max)>;
    // Receives the reply body piece by piece.
    using Sink = std::function<void(const char* data, int64_t size)>;

    // Raises "InternetOpen Error %d Description %s" when no handle can be made
    // ("Unable to initialize Wininet" for the URL forms).
    explicit CloudRequest(TCloudBase& owner, bool urlForm = false);
    ~CloudRequest();
    CloudRequest(const CloudRequest&) = delete;
    CloudRequest& operator=(const CloudRequest&) = delete;

    void setUrl(const QString& url);
    void setMethod(const QByteArray& verb);
    void setHttp10(bool on);
    void setCredentials(const QString& user, const QString& password);
    void setFollowRedirects(bool on);
    // "Name: value" lines in sending order. Content-Length is left out: it is
    // always the size of the body that is actually sent.
    void addHeader(const QString& name, const QString& value);
    void setBody(const QByteArray& body);
    void setBodySource(int64_t total, Source source);
    void setSink(Sink sink);

    // Runs the exchange. False when libcurl failed (see errorCode, errorText);
    // an exception thrown by the source or the sink is raised again here.
    bool perform();

    int errorCode() const { return FError; }
    QString errorText() const;
    // 0 until a status line has arrived.
    int32_t status() const;
    // Content-Length of the reply, 0 when absent.
    int64_t contentLength() const;
    // Status line and header lines of the final reply, each ending with CR LF.
    const QByteArray& rawHeaders() const { return FRawHeaders; }

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static int onSeek(void* self, int64_t offset, int origin);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onTransferInfo(void* self, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow);

    TCloudBase& FOwner;
    void* FHandle = nullptr;
    QList<QByteArray> FHeaderLines;
    QByteArray FUrl;
    QByteArray FMethod;
    QByteArray FUser;
    QByteArray FPassword;
    bool FHttp10 = false;
    bool FFollow = false;
    bool FHasBody = false;
    bool FBodyInMemory = false; // can be sent again from its start
    QByteArray FBody;
    int64_t FBodyOffset = 0;
    int64_t FTotal = 0;
    Source FSource;
    Sink FSink;
    QByteArray FRawHeaders;
    char FErrorBuffer[256] = {};
    int FError = 0;
    // Stall watch: bytes moved so far and when that count last changed.
    int64_t FMoved = -1;
    std::chrono::steady_clock::time_point FLastMove;
    bool FStalled = false;
    std::exception_ptr FFailure;
};
