// The request forms that fetch a full URL with GET.
#include "cloud/core/TCloudBase.h"

#include "cloud/core/CloudRequest.h"
#include "cloud/core/DownloadProgress.h"
#include "cloud/core/TempFileWriter.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QIODevice>

// Input and output of one FetchUrl call; the HttpsGet forms fill the input and read the result.
struct TCloudBase::UrlCall {
    TCoreCloudHeaders headers;
    int64_t blockSize = 1023;
    int64_t expectedSize = 0; // 0: the reply's Content-Length
    // May be empty; otherwise it receives each body chunk in arrival order, before progress is
    // counted.
    std::function<void(const char* data, int64_t size)> sink;
    // Out
    int32_t status = 0;
    // False when the transfer failed after a status arrived; errorCode and errorText then describe
    // the failure.
    bool bodyComplete = true;
    int errorCode = 0;
    QString errorText;
};

// Non-2xx statuses are returned rather than raised; only a failure with no HTTP status at all
// raises Exception here.
int32_t TCloudBase::FetchUrl(UrlCall& Call, const QString& Url)
{
    WriteLog(QStringLiteral("HTTPS GET: ") + Url);
    CloudRequest request(*this, true);
    request.setUrl(Url);
    request.setMethod("GET");
    request.setFollowRedirects(true);
    for (const TCoreCloudHeader& h : Call.headers)
        request.addHeader(h.header, h.value);
    // Captured by reference in the progress callback, so the Content-Length read later is seen by
    // the next report.
    int64_t total = Call.expectedSize;
    DownloadProgress progress(Call.blockSize, [&](int64_t position) { DoDownloadProgress(Url, position, total); });
    // Exceptions raised by Call.sink are thrown from inside this callback.
    request.setSink([&](const char* data, int64_t size) {
        if (Call.expectedSize == 0)
            total = request.contentLength();
        if (Call.sink)
            Call.sink(data, size);
        progress.add(size);
    });
    const bool ok = request.perform();
    Call.status = request.status();
    if (!ok && Call.status == 0)
        throw Exception(QStringLiteral("Cannot open URL %1").arg(Url));
    Call.bodyComplete = ok;
    Call.errorCode = request.errorCode();
    Call.errorText = ok ? QString() : request.errorText();
    // Read again after the transfer, which also covers a reply whose body delivered no chunk.
    if (Call.expectedSize == 0)
        total = request.contentLength();
    progress.finish(true);
    return Call.status;
}

QByteArray TCloudBase::HttpsGet(const QString& Url)
{
    return HttpsGet(Url, TCoreCloudHeaders());
}

// The body is returned as received whatever the status, an error page included.
QByteArray TCloudBase::HttpsGet(const QString& Url, const TCoreCloudHeaders& Headers)
{
    QByteArray result;
    UrlCall call;
    call.headers = Headers;
    call.sink = [&](const char* data, int64_t size) { result.append(data, qsizetype(size)); };
    FetchUrl(call, Url);
    WriteLog(QStringLiteral("HTTPS GET RESULT:") + QString::fromLocal8Bit(result));
    return result;
}

// A null Stream discards the body; the returned count is the device's whole size after the call,
// cut to 32 bits, not the bytes written by it.
int32_t TCloudBase::HttpsGet(const QString& Url, QIODevice* Stream, const TCoreCloudHeaders& Headers)
{
    UrlCall call;
    call.headers = Headers;
    call.sink = [&](const char* data, int64_t size) {
        if (Stream && Stream->write(data, size) != size)
            throw Exception(QStringLiteral("Stream write error"));
    };
    FetchUrl(call, Url);
    const int64_t size = Stream ? Stream->size() : 0;
    WriteLog(QStringLiteral("HTTPS GET RESULT:") + QString::number(size));
    return int32_t(size);
}

QByteArray TCloudBase::HttpsGet(const QString& Url, const QString& FileName, int64_t Size)
{
    return HttpsGet(Url, TCoreCloudHeaders(), FileName, Size);
}

QByteArray TCloudBase::HttpsGet(const QString& Url, const TCoreCloudHeaders& Headers, const QString& FileName,
                                int64_t Size)
{
    // Nothing reaches FileName until commit, so every throw below leaves the target file
    // untouched.
    TempFileWriter target(FileName);
    UrlCall call;
    call.headers = Headers;
    call.blockSize = 1025;
    call.expectedSize = Size;
    call.sink = [&](const char* data, int64_t size) { target.write(data, size); };
    const int32_t status = FetchUrl(call, Url);
    if (LogActive())
        WriteLogStream(QStringLiteral("HTTPS GET RESULT:"), target.device());
    // Only a whole success reply becomes the file: an error page or half a
    // body at the target would pass for the content.
    if (!call.bodyComplete)
        throw Exception(QStringLiteral("InternetReadFile Error %1 Description %2").arg(call.errorCode).arg(call.errorText));
    if (status < 200 || status > 299)
        throw Exception(QStringLiteral("Cannot download %1: HTTP status %2").arg(Url).arg(status));
    target.commit();
    return QByteArray();
}

QByteArray TCloudBase::HttpsGet(const QString& Url, QIODevice* Stream, int64_t Size)
{
    UrlCall call;
    call.blockSize = 1025;
    call.expectedSize = Size;
    call.sink = [&](const char* data, int64_t size) {
        if (Stream && Stream->write(data, size) != size)
            throw Exception(QStringLiteral("Stream write error"));
    };
    FetchUrl(call, Url);
    // The position is saved and restored around the log write, so logging leaves the caller's
    // stream position unchanged.
    if (FLogLevel == llDetail && Stream) {
        const qint64 position = Stream->pos();
        WriteLogStream(QStringLiteral("HTTPS GET RESULT:"), Stream);
        Stream->seek(position);
    }
    return QByteArray();
}

// The status is not checked; an unparsable body gives nothing and a non-object top value raises
// Exception.
TJSONObjectPtr TCloudBase::GetJSONObject(const QString& URL)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    HttpsGet(URL, &buffer, 0);
    return ParseJSONObject(buffer.data());
}

QString TCloudBase::GetJSONValue(const QString& URL, const QString& ID)
{
    const TJSONObjectPtr object = GetJSONObject(URL);
    // Empty both when the body is not a JSON object and when the member is missing.
    return object ? GetJSONProp(object->Root(), ID) : QString();
}
