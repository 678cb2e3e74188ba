// Streamed uploads: a local file or a stream as the body of one request.
#include "cloud/core/TCloudBase.h"

#include "cloud/core/CloudRequest.h"
#include "cloud/core/ServerCall.h"
#include "cloud/core/UploadBody.h"
#include "platform/Exception.h"

#include <QFile>
#include <QIODevice>

namespace {

// Multipart framing around the content; the boundary AaB03x has to match the one in the
// Content-Type set by commandHeaders. The related form opens with only a line break before
// customdata.
const QByteArray kBoundaryOpen = "--AaB03x\r\n";
const QByteArray kRelatedOpen = "\r\n";
const QByteArray kBoundaryClose = "\r\n--AaB03x--\r\n";

bool isMultipart(THTTPCommand command)
{
    return command == hcPostMultiPart || command == hcPostMultiPartRelated || command == hcPutMultiPart;
}

// hcPatch sends PATCH only for a file upload and PUT for a stream; hcPut, hcPutMultiPart,
// hcPutNoHeader and hcPutData all fall to PUT.
QByteArray verbOf(THTTPCommand command, bool fileForm)
{
    switch (command) {
    case hcPost:
    case hcPostMultiPart:
    case hcPostMultiPartRelated:
        return "POST";
    case hcPatch:
        return fileForm ? "PATCH" : "PUT";
    default:
        return "PUT";
    }
}

// Mode add-or-replace: an earlier header of that name gives way.
void replaceHeader(TCoreCloudHeaders& headers, const QString& name, const QString& value)
{
    // Names compare without case, so a caller's content-length is replaced as well.
    headers.removeIf([&](const TCoreCloudHeader& h) { return h.header.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

// Headers per command: hcPost takes the custom headers and replaces its three content headers;
// hcPut and file-form hcPatch append those three after the custom ones; multipart forms add only a
// boundary Content-Type; hcPutNoHeader drops the custom headers and adds text/plain in file form;
// hcPutData sends the custom headers alone; stream-form hcPatch gets an empty list.
TCoreCloudHeaders commandHeaders(const TCoreCloudHeaders& custom, THTTPCommand command, bool fileForm,
                                 int64_t contentSize)
{
    TCoreCloudHeaders headers;
    const QString size = QString::number(contentSize);
    switch (command) {
    case hcPost:
        headers = custom;
        replaceHeader(headers, QStringLiteral("Content-Length"), size);
        replaceHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
        replaceHeader(headers, QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("binary"));
        break;
    case hcPatch:
        if (!fileForm)
            break;
        [[fallthrough]];
    case hcPut:
        headers = custom;
        headers.append({QStringLiteral("Content-Length"), size});
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")});
        headers.append({QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("binary")});
        break;
    case hcPostMultiPart:
    case hcPutMultiPart:
        headers = custom;
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data; boundary=AaB03x")});
        break;
    case hcPostMultiPartRelated:
        headers = custom;
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("multipart/related; boundary=AaB03x")});
        break;
    case hcPutNoHeader:
        if (fileForm)
            headers.append({QStringLiteral("Content-Type"), QStringLiteral("text/plain")});
        break;
    case hcPutData:
        headers = custom;
        break;
    }
    return headers;
}

} // namespace

// Sends Content as the body of one upload and returns the reply body, also after a transfer
// failure, whose curl code goes to FLastError. An Exception while creating the request yields an
// empty result with nothing sent.
QByteArray TCloudBase::SendUpload(const QString& url, QIODevice& Content, const QString& ProgressName,
                                  const TCoreCloudHeaders& Headers, const QByteArray& customdata,
                                  THTTPCommand HttpCommand, bool FileForm, QString* HttpResponseHeader)
{
    const QString server = ExtractServer(url);
    const QString host = RemovePortNumber(server);
    const QString resource = RemoveServer(url);
    // Without a port in the URL the request goes to 443, also when FUseSSL is off.
    FPort = ExtractPortNumber(server);
    if (FPort == 0)
        FPort = 443;

    std::unique_ptr<CloudRequest> request;
    try {
        request = std::make_unique<CloudRequest>(*this);
    } catch (const Exception&) {
        return QByteArray();
    }
    const bool multipart = isMultipart(HttpCommand);
    // A file is sent whole, a stream from its current position: size 1000 at position 200 gives
    // 800 bytes. This size feeds Content-Length and the progress total.
    const int64_t contentSize = FileForm ? Content.size() : Content.size() - Content.pos();
    // Multipart commands pass the opening boundary, customdata and the closing boundary to
    // UploadBody along with the content; other commands pass only the content.
    UploadBody body(multipart ? (HttpCommand == hcPostMultiPartRelated ? kRelatedOpen : kBoundaryOpen) : QByteArray(),
                    multipart ? customdata : QByteArray(), Content, contentSize,
                    multipart ? kBoundaryClose : QByteArray(), UploadBody::Blocks{4096, true, false},
                    [&](int64_t sent) { DoUploadProgress(ProgressName, sent, contentSize); });

    const QString scheme = FUseSSL ? QStringLiteral("https://") : QStringLiteral("http://");
    request->setUrl(scheme + host + QLatin1Char(':') + QString::number(FPort) + resource);
    request->setMethod(verbOf(HttpCommand, FileForm));
    for (const TCoreCloudHeader& h : commandHeaders(Headers, HttpCommand, FileForm, contentSize))
        request->addHeader(h.header, h.value);
    // The request length is body.total(), and each read goes through body, which reports the bytes
    // sent to DoUploadProgress.
    request->setBodySource(body.total(), [&](char* buffer, int64_t max) { return body.read(buffer, max); });
    QByteArray result;
    request->setSink([&](const char* data, int64_t size) { result.append(data, qsizetype(size)); });
    if (!request->perform())
        FLastError = request->errorCode();
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS PUT RESULT:") + QString::fromLocal8Bit(result));
    // Raw response headers are copied only when the caller asked for them.
    if (HttpResponseHeader)
        *HttpResponseHeader = QString::fromLatin1(request->rawHeaders());
    return result;
}

QByteArray TCloudBase::HttpsPut(const QString& url, const QString& tgtdir, const QString& tgtfn,
                                const TCoreCloudHeaders& customheaders, const QByteArray& customdata,
                                THTTPCommand HttpCommand)
{
    QString dropped;
    return HttpsPut(url, tgtdir, tgtfn, customheaders, customdata, HttpCommand, dropped);
}

// Uploads a local file whose path is tgtdir joined with tgtfn, or with the last URL segment when
// tgtfn is empty: tgtdir /data and a URL ending in /a.txt give /data/a.txt. A missing or
// unreadable file returns an empty result without a request.
QByteArray TCloudBase::HttpsPut(const QString& url, const QString& tgtdir, const QString& tgtfn,
                                const TCoreCloudHeaders& customheaders, const QByteArray& customdata,
                                THTTPCommand HttpCommand, QString& HttpResponseHeader)
{
    WriteLog(QStringLiteral("HTTPS PUT: ") + url);
    HttpResponseHeader.clear();
    const QString localPath = JoinLocalPath(tgtdir, tgtfn.isEmpty() ? LastPathSegment(url) : tgtfn);
    QFile file(localPath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return SendUpload(url, file, localPath, customheaders, customdata, HttpCommand, true, &HttpResponseHeader);
}

// Uploads from the stream's current position, with progress named after the last URL segment; a
// null stream returns empty without a request.
QByteArray TCloudBase::HttpsPut(const QString& url, QIODevice* AStream, const TCoreCloudHeaders& customheaders,
                                const QByteArray& customdata, THTTPCommand HttpCommand)
{
    WriteLog(QStringLiteral("HTTPS PUT: ") + url);
    if (!AStream)
        return QByteArray();
    return SendUpload(url, *AStream, LastPathSegment(url), customheaders, customdata, HttpCommand, false, nullptr);
}

// POSTs, or PATCHes for hcPatch, the whole RequestStream after rewinding it to 0, and collects the
// bodies of listed statuses in Response. A null stream sends an empty body through an unopened
// QFile of size 0.
int32_t TCloudBase::HttpsPost(const QString& FileName, const QString& ServerName, const QString& Resource,
                              const TCoreCloudHeaders& Headers, QIODevice* RequestStream, QByteArray& Response,
                              THTTPCommand HttpCommand)
{
    Response.clear();
    QIODevice* stream = RequestStream;
    const int64_t size = stream ? stream->size() : 0;
    if (stream)
        stream->seek(0);
    QIODevice* content = stream;
    QFile empty;
    if (!content)
        content = &empty;
    // Progress reports the stream's own position rather than the bytes counted by UploadBody.
    UploadBody body(QByteArray(), QByteArray(), *content, size, QByteArray(), UploadBody::Blocks{1024, false, true},
                    [&](int64_t) { DoUploadProgress(FileName, stream ? stream->pos() : 0, size); });
    ServerCall call;
    call.verb = HttpCommand == hcPatch ? "PATCH" : "POST";
    call.tls = FUseSSL;
    call.requestLog = QStringLiteral("HTTPS POST: ");
    call.statusLog = QStringLiteral("HTTPS POST RES:");
    call.readStatuses = {200, 201, 400, 401, 403};
    call.headers = Headers;
    // A body that cannot be sent is only recorded; the failure shows when
    // the status is asked for.
    call.noReplyStep = "HttpQueryInfo";
    call.sourceTotal = body.total();
    call.source = [&](char* buffer, int64_t max) { return body.read(buffer, max); };
    call.sink = [&](int32_t, int64_t, const char* data, int64_t n) { Response.append(data, qsizetype(n)); };
    int32_t status = 0;
    // A transport failure with no reply keeps its curl code in FLastError before the Exception is
    // passed on; a reply cut short records the code and still returns the status.
    try {
        status = SendToServer(call, ServerName, Resource);
    } catch (const Exception&) {
        FLastError = call.errorCode;
        throw;
    }
    if (!call.bodyComplete)
        FLastError = call.errorCode;
    if (FLogLevel == llDetail)
        WriteLog(QStringLiteral("HTTPS POST RESULT:") + QString::fromLocal8Bit(Response));
    return status;
}
