// The request forms addressed by server name and resource.
#include "cloud/core/TCloudBase.h"

#include "cloud/core/CloudRequest.h"
#include "cloud/core/DownloadProgress.h"
#include "cloud/core/ServerCall.h"
#include "cloud/core/TempFileWriter.h"
#include "platform/Exception.h"

#include <QIODevice>

#include <curl/curl.h>


namespace {

// Statuses whose reply body is handed to the sink for each request form; a reply with any other
// status is read but dropped. HttpsUpdate, HttpPost and HttpsDelete leave the list empty, which
// passes every body on.
const QList<int32_t> kPostStatuses = {200, 201, 400, 401, 402, 403};
const QList<int32_t> kPatchStatuses = {200, 201, 400, 401, 403};
const QList<int32_t> kPutStatuses = {200, 201, 400, 401, 403, 409};

// Raises an Exception whose message names the failed step, the curl code and its text.
[[noreturn]] void raiseCurl(const char* what, int code, const QString& text)
{
    throw Exception(QStringLiteral("%1 Error %2 Description %3").arg(QLatin1String(what)).arg(code).arg(text));
}

// Appends the body of a read status to Response.
std::function<void(int32_t, int64_t, const char*, int64_t)> collectInto(QByteArray& Response)
{
    // The lambda keeps a reference to Response, so the caller's buffer must outlive the request;
    // each chunk is appended as it arrives.
    return [&Response](int32_t, int64_t, const char* data, int64_t size) { Response.append(data, qsizetype(size)); };
}

} // namespace

// Runs one request described by Call and returns its HTTP status. The port is taken from the
// server name, falls back to Call.defaultPort when that gives 0, and is kept in FPort; the URL is
// rebuilt from scheme, bare host, explicit port and Resource.
int32_t TCloudBase::SendToServer(ServerCall& Call, const QString& ServerName, const QString& Resource)
{
    const QString host = RemovePortNumber(ServerName);
    FPort = ExtractPortNumber(ServerName);
    if (FPort == 0)
        FPort = Call.defaultPort;
    // The request is logged only when the form sets a requestLog; the byte form of HttpsPut leaves
    // it empty.
    if (!Call.requestLog.isEmpty())
        WriteLog(Call.requestLog + ServerName + Resource);

    CloudRequest request(*this);
    const QString scheme = Call.tls ? QStringLiteral("https://") : QStringLiteral("http://");
    request.setUrl(scheme + host + QLatin1Char(':') + QString::number(FPort) + Resource);
    request.setMethod(Call.verb);
    request.setHttp10(Call.http10);
    request.setCredentials(Call.user, Call.password);
    for (const TCoreCloudHeader& h : Call.headers)
        request.addHeader(h.header, h.value);
    // A streamed body, marked by a sourceTotal of zero or more, takes precedence over a byte body;
    // with neither, no body is sent.
    if (Call.sourceTotal >= 0)
        request.setBodySource(Call.sourceTotal, Call.source);
    else if (Call.hasBody)
        request.setBody(Call.body);
    // The status is read at each chunk, so chunks of a reply whose status is outside a non-empty
    // readStatuses are consumed without reaching Call.sink.
    request.setSink([&](const char* data, int64_t size) {
        const int32_t status = request.status();
        if (Call.sink && (Call.readStatuses.isEmpty() || Call.readStatuses.contains(status)))
            Call.sink(status, request.contentLength(), data, size);
    });

    const bool ok = request.perform();
    const int32_t status = request.status();
    Call.errorCode = request.errorCode();
    Call.errorText = ok ? QString() : request.errorText();
    // Only a failure with no status at all raises: a malformed URL or unsupported protocol is
    // reported as InternetConnect, any other transport error under the form's noReplyStep. A
    // failure after a status arrived returns normally, with bodyComplete false and the curl code
    // and text left in Call.
    if (!ok && status == 0) {
        if (Call.errorCode == CURLE_URL_MALFORMAT || Call.errorCode == CURLE_UNSUPPORTED_PROTOCOL)
            raiseCurl("InternetConnect", Call.errorCode, Call.errorText);
        raiseCurl(Call.noReplyStep, Call.errorCode, Call.errorText);
    }
    // A reply cut short ends the reading; what arrived is kept.
    Call.bodyComplete = ok;
    // The status is logged on every path that returns.
    WriteLog(Call.statusLog + QString::number(status));
    return status;
}

// Same as the credentialed form with an empty user name and password.
int32_t TCloudBase::HttpsPost(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                              const QByteArray& PostData, QByteArray& Response, THTTPCommand HttpCommand)
{
    return HttpsPost(ServerName, Resource, QString(), QString(), Headers, PostData, Response, HttpCommand);
}

int32_t TCloudBase::HttpsPost(const QString& ServerName, const QString& Resource, const QString& UserName,
                              const QString& Password, const TCoreCloudHeaders& Headers, const QByteArray& PostData,
                              QByteArray& Response, THTTPCommand HttpCommand)
{
    // Response is emptied first so it holds only this reply's body; hcPatch sends PATCH and every
    // other command POST.
    Response.clear();
    ServerCall call;
    call.verb = HttpCommand == hcPatch ? "PATCH" : "POST";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS POST: ");
    call.statusLog = QStringLiteral("HTTPS POST RES:");
    call.readStatuses = kPostStatuses;
    call.user = UserName;
    call.password = Password;
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}

// Downloads the reply of a POST into FileName. Chunks of a 200 or 201 reply go to the temporary
// file that replaces the target only at commit; bodies of the other listed statuses are kept in
// memory for the log.
int32_t TCloudBase::HttpsPost(const QString& ServerName, const QString& Resource, const QString& FileName,
                              const TCoreCloudHeaders& Headers, const QByteArray& PostData)
{
    // Made before anything is sent: a target that cannot be written fails
    // without a request, and the temporary file goes away on every exit.
    TempFileWriter target(FileName);
    QByteArray errorBody;
    int64_t contentLength = 0;
    // contentLength is set by the sink before progress.add, so the progress callback reports the
    // length that came with the reply.
    DownloadProgress progress(1025, [&](int64_t position) { DoDownloadProgress(FileName, position, contentLength); });

    ServerCall call;
    call.verb = "POST";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS POST: ");
    call.statusLog = QStringLiteral("HTTPS POST RES:");
    call.readStatuses = kPostStatuses;
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    // Records the reply length, writes success bodies to the target, and keeps at most 1 MiB of
    // any other body: with 1,048,000 bytes held and a 1,000-byte chunk, only 576 more are
    // appended.
    call.sink = [&](int32_t status, int64_t length, const char* data, int64_t size) {
        contentLength = length;
        // Only a success reply is the file; an error reply is kept for the log.
        if (status == 200 || status == 201)
            target.write(data, size);
        else if (errorBody.size() < (1 << 20))
            errorBody.append(data, qsizetype(std::min<int64_t>(size, (1 << 20) - errorBody.size())));
        progress.add(size);
    };
    const int32_t status = SendToServer(call, ServerName, Resource);
    progress.finish(false);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::number(status));
    // A listed status whose reply was cut short raises InternetReadFile, so a partial file is
    // never committed.
    if (!call.bodyComplete && kPostStatuses.contains(status))
        raiseCurl("InternetReadFile", call.errorCode, call.errorText);
    // The file is logged from the writer's device before commit, and only 200 and 201 replace the
    // target; any other status returns with the target untouched.
    if (status == 200 || status == 201) {
        if (LogActive())
            WriteLogStream(QStringLiteral("HTTPS GET RESULT:"), target.device());
        target.commit();
    } else if (LogActive() && kPostStatuses.contains(status)) {
        WriteLog(QStringLiteral("HTTPS GET RESULT:") + QString::fromLocal8Bit(errorBody));
    }
    return status;
}

// Downloads the reply into Stream at its current position; the body of every listed status, not
// only success, is written there, and a short write raises. With a null Stream the reply is still
// read and progress reported.
int32_t TCloudBase::HttpsPost(const QString& ServerName, const QString& Resource, QIODevice* Stream,
                              const TCoreCloudHeaders& Headers, const QByteArray& PostData)
{
    int64_t contentLength = 0;
    DownloadProgress progress(1025, [&](int64_t position) { DoDownloadProgress(QString(), position, contentLength); });
    ServerCall call;
    call.verb = "POST";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS POST: ");
    call.statusLog = QStringLiteral("HTTPS POST RES:");
    call.readStatuses = kPostStatuses;
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = [&](int32_t, int64_t length, const char* data, int64_t size) {
        contentLength = length;
        if (Stream && Stream->write(data, size) != size)
            throw Exception(QStringLiteral("Stream write error"));
        progress.add(size);
    };
    const int32_t status = SendToServer(call, ServerName, Resource);
    progress.finish(false);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::number(status));
    // WriteLogStream is given the stream, then the position where the body ended is restored so
    // the caller reads on from there.
    if (LogActive() && Stream) {
        const qint64 position = Stream->pos();
        WriteLogStream(QStringLiteral("HTTPS GET RESULT:"), Stream);
        Stream->seek(position);
    }
    return status;
}

int32_t TCloudBase::HttpsPatch(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                               const QByteArray& PostData, QByteArray& Response)
{
    return HttpsPatch(ServerName, Resource, QString(), QString(), Headers, PostData, Response);
}

// Like the byte form of HttpsPost but always PATCH, and the body of a 402 reply is not collected.
int32_t TCloudBase::HttpsPatch(const QString& ServerName, const QString& Resource, const QString& UserName,
                               const QString& Password, const TCoreCloudHeaders& Headers, const QByteArray& PostData,
                               QByteArray& Response)
{
    Response.clear();
    ServerCall call;
    call.verb = "PATCH";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS Patch: ");
    call.statusLog = QStringLiteral("HTTPS Patch RES:");
    call.readStatuses = kPatchStatuses;
    call.user = UserName;
    call.password = Password;
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS Patch RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}

int32_t TCloudBase::HttpsPut(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                             const QByteArray& PostData, QByteArray& Response)
{
    // No requestLog is set, so SendToServer logs only the status; a 409 reply body is collected,
    // unlike the POST forms.
    Response.clear();
    ServerCall call;
    call.verb = "PUT";
    call.tls = FUseSSL;
    call.statusLog = QStringLiteral("HTTPS PUT RES:");
    call.readStatuses = kPutStatuses;
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS PUT RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}

// A PUT with no readStatuses, so every reply body lands in Response; its log lines carry the POST
// labels.
int32_t TCloudBase::HttpsUpdate(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                                const QByteArray& PostData, QByteArray& Response)
{
    Response.clear();
    ServerCall call;
    call.verb = "PUT";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS POST: ");
    call.statusLog = QStringLiteral("HTTPS POST RES:");
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}

// Always plain HTTP, defaulting to port 80, whatever FUseSSL says; every reply body is collected.
int32_t TCloudBase::HttpPost(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                             const QByteArray& PostData, QByteArray& Response)
{
    Response.clear();
    ServerCall call;
    call.verb = "POST";
    call.tls = false;
    call.defaultPort = 80;
    call.requestLog = QStringLiteral("HTTP POST: ");
    call.statusLog = QStringLiteral("HTTP POST RES:");
    call.headers = Headers;
    call.hasBody = true;
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}

int32_t TCloudBase::HttpsDelete(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                                QByteArray& Response)
{
    return HttpsDelete(ServerName, Resource, Headers, QByteArray(), Response);
}

// Sends a body only when PostData is non-empty, and turns http10 off.
int32_t TCloudBase::HttpsDelete(const QString& ServerName, const QString& Resource, const TCoreCloudHeaders& Headers,
                                const QByteArray& PostData, QByteArray& Response)
{
    Response.clear();
    ServerCall call;
    call.verb = "DELETE";
    call.http10 = false;
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS DELETE: ");
    call.statusLog = QStringLiteral("HTTPS DELETE RES:");
    call.headers = Headers;
    call.hasBody = !PostData.isEmpty();
    call.body = PostData;
    call.sink = collectInto(Response);
    const int32_t status = SendToServer(call, ServerName, Resource);
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS DELETE RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}
