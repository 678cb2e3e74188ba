#include "cloud/core/CloudRequest.h"

#include "cloud/core/CurlPool.h"
#include "cloud/core/TCloudBase.h"
#include "platform/Exception.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

CURL* curlOf(void* handle)
{
    return static_cast<CURL*>(handle);
}

// Transfers of hundreds of megabytes run at full speed only with buffers well
// above libcurl's defaults; memory stays bounded by these sizes.
constexpr long kDownloadBuffer = 512 * 1024;
constexpr long kUploadBuffer = 512 * 1024;

} // namespace

CloudRequest::CloudRequest(TCloudBase& owner, bool urlForm) : FOwner(owner)
{
    if (!owner.FCurl)
        owner.FCurl = std::make_unique<CurlPool>();
    FHandle = owner.FCurl->acquire();
    if (!FHandle && urlForm)
        throw Exception(QStringLiteral("Unable to initialize Wininet"));
    if (!FHandle)
        throw Exception(QStringLiteral("InternetOpen Error %1 Description %2")
                            .arg(int(CURLE_FAILED_INIT))
                            .arg(TCloudBase::HttpError(CURLE_FAILED_INIT)));
}

CloudRequest::~CloudRequest()
{
    FOwner.FCurl->release(FHandle);
}

void CloudRequest::setUrl(const QString& url)
{
    FUrl = url.toUtf8();
}

void CloudRequest::setMethod(const QByteArray& verb)
{
    FMethod = verb;
}

void CloudRequest::setHttp10(bool on)
{
    FHttp10 = on;
}

void CloudRequest::setCredentials(const QString& user, const QString& password)
{
    FUser = user.toUtf8();
    FPassword = password.toUtf8();
}

void CloudRequest::setFollowRedirects(bool on)
{
    FFollow = on;
}

void CloudRequest::addHeader(const QString& name, const QString& value)
{
    if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
        return;
    // libcurl reads "Name:" as "do not send Name"; "Name;" sends it empty.
    if (value.isEmpty())
        FHeaderLines << name.toUtf8() + ';';
    else
        FHeaderLines << name.toUtf8() + ": " + value.toUtf8();
}

void CloudRequest::setBody(const QByteArray& body)
{
    FHasBody = true;
    FBodyInMemory = true;
    FBody = body;
    FBodyOffset = 0;
    FTotal = body.size();
    FSource = [this](char* buffer, int64_t max) {
        const int64_t n = std::min<int64_t>(max, FBody.size() - FBodyOffset);
        std::memcpy(buffer, FBody.constData() + FBodyOffset, size_t(n));
        FBodyOffset += n;
        return n;
    };
}

void CloudRequest::setBodySource(int64_t total, Source source)
{
    FHasBody = true;
    FBodyInMemory = false;
    FTotal = total;
    FSource = std::move(source);
}

void CloudRequest::setSink(Sink sink)
{
    FSink = std::move(sink);
}

bool CloudRequest::perform()
{
    CURL* curl = curlOf(FHandle);
    curl_easy_setopt(curl, CURLOPT_URL, FUrl.constData());
    const QByteArray agent = FOwner.Agent().toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, FHttp10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = FOwner.caBundle().toLocal8Bit();
    if (!caBundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, FFollow ? 1L : 0L);
    if (!FUser.isEmpty() || !FPassword.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, FUser.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, FPassword.constData());
    }
    // A peer that stops answering for the stall time ends the transfer
    // instead of blocking the main thread for ever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(FOwner.stallTimeout()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CloudRequest::onTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    FMoved = -1;
    FStalled = false;
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBuffer);

    // Only the caller's headers: none of libcurl's Accept, Expect or form
    // content type, which the services would not expect.
    curl_slist* headers = nullptr;
    bool hasContentType = false;
    for (const QByteArray& line : FHeaderLines) {
        headers = curl_slist_append(headers, line.constData());
        if (line.toLower().startsWith("content-type"))
            hasContentType = true;
    }
    headers = curl_slist_append(headers, "Accept:");
    headers = curl_slist_append(headers, "Expect:");
    if (!hasContentType)
        headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 0L);
    if (FMethod == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, FMethod.constData());
        if (FHasBody) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(FTotal));
            curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CloudRequest::onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            // A kept-alive connection that the server closed just as it was
            // reused makes libcurl send the request again on a new one, which
            // needs the body from its start.
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &CloudRequest::onSeek);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
            // A streamed body cannot be read again, so it never goes out on a
            // kept-alive connection that may turn out to be closed already.
            curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, FBodyInMemory ? 0L : 1L);
        }
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CloudRequest::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CloudRequest::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);

    FErrorBuffer[0] = 0;
    FError = curl_easy_perform(curl);
    if (FStalled)
        FError = CURLE_OPERATION_TIMEDOUT;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (FFailure)
        std::rethrow_exception(FFailure);
    return FError == CURLE_OK;
}

QString CloudRequest::errorText() const
{
    if (FStalled)
        return QStringLiteral("No data moved for %1 ms").arg(FOwner.stallTimeout());
    QString text = QString::fromLocal8Bit(FErrorBuffer);
    while (!text.isEmpty() && (text.back().unicode() <= 32 || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? TCloudBase::HttpError(uint32_t(FError)) : text;
}

int32_t CloudRequest::status() const
{
    long code = 0;
    curl_easy_getinfo(curlOf(FHandle), CURLINFO_RESPONSE_CODE, &code);
    return int32_t(code);
}

int64_t CloudRequest::contentLength() const
{
    curl_off_t length = -1;
    curl_easy_getinfo(curlOf(FHandle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 ? int64_t(length) : 0;
}

size_t CloudRequest::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CloudRequest*>(self);
    const size_t bytes = size * count;
    if (!request->FSink)
        return bytes;
    try {
        request->FSink(data, int64_t(bytes));
        return bytes;
    } catch (...) {
        request->FFailure = std::current_exception();
        return bytes == 0 ? 1 : 0; // any count other than bytes aborts
    }
}

size_t CloudRequest::onRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CloudRequest*>(self);
    try {
        return size_t(request->FSource(buffer, int64_t(size * count)));
    } catch (...) {
        request->FFailure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int CloudRequest::onTransferInfo(void* self, int64_t, int64_t dlnow, int64_t, int64_t ulnow)
{
    auto* request = static_cast<CloudRequest*>(self);
    const auto now = std::chrono::steady_clock::now();
    const int64_t moved = dlnow + ulnow;
    if (moved != request->FMoved) {
        request->FMoved = moved;
        request->FLastMove = now;
        return 0;
    }
    // The wait for the first byte of the reply counts too: a server that
    // takes the whole body and never answers is as stuck as one that stops.
    if (now - request->FLastMove >= std::chrono::milliseconds(request->FOwner.stallTimeout())) {
        request->FStalled = true;
        return 1;
    }
    return 0;
}

int CloudRequest::onSeek(void* self, int64_t offset, int origin)
{
    static_assert(std::is_same_v<int64_t, curl_off_t>, "the seek callback takes curl_off_t");
    auto* request = static_cast<CloudRequest*>(self);
    if (!request->FBodyInMemory || origin != SEEK_SET || offset < 0 || offset > request->FBody.size())
        return CURL_SEEKFUNC_CANTSEEK;
    request->FBodyOffset = offset;
    return CURL_SEEKFUNC_OK;
}

size_t CloudRequest::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CloudRequest*>(self);
    const size_t bytes = size * count;
    // Interim replies and redirects each start a new header block; keep the last.
    if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
        request->FRawHeaders.clear();
    request->FRawHeaders.append(data, qsizetype(bytes));
    return bytes;
}
