/*
 * Builds the Dropbox component: three host URLs from environment variables or defaults, the API
 * base derived from the API host, and a fixed loopback callback for the app. ApiCall sends
 * authorized RPC posts to that base, and ParseReply turns the replies into objects. ChildItems
 * creates a folder's child collection on first use.
 */
#include "cloud/dropbox/TDuvCustomDropBox.h"

#include "platform/Exception.h"

namespace {

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString hostSetting(const char* Variable, const char* Default)
{
    // An unset or empty variable falls back to the built-in default.
    const QString url = qEnvironmentVariable(Variable);
    return withoutTrailingSlash(url.isEmpty() ? QString::fromLatin1(Default) : url);
}

} // namespace

TDuvCustomDropBox::TDuvCustomDropBox(QObject* AOwner)
    : TCloudStorageWin(AOwner),
      FFileInfo(std::make_unique<TDropBoxItem>()),
      FSearchResults(std::make_unique<TDropBoxItems>(this, nullptr)),
      FInfo(std::make_unique<TDropBoxInfo>()),
      FFolder(std::make_unique<TDropBoxItems>(this, nullptr)),
      FApiUrl(hostSetting("ORV_DROPBOX_API_URL", "https://api.dropboxapi.com")),
      FContentUrl(hostSetting("ORV_DROPBOX_CONTENT_URL", "https://content.dropboxapi.com")),
      FWebUrl(hostSetting("ORV_DROPBOX_WEB_URL", "https://www.dropbox.com"))
{
    // FAPIBase depends on FApiUrl and must be rebuilt whenever it changes, as setApiUrl does.
    FAPIBase = FApiUrl + QStringLiteral("/2/");
    App()->SetDevURL(FWebUrl + QStringLiteral("/developers"));
    App()->SetService(QStringLiteral("Dropbox"));
    // The callback URL and the port must name the same port, because the redirect goes to the URL
    // while the listener opens CallBackPort.
    App()->SetCallBackURL(QStringLiteral("http://127.0.0.1:8888"));
    App()->SetCallBackPort(8888);
}

TDuvCustomDropBox::~TDuvCustomDropBox()
{
    // The collections were made with this component as owner; they are freed here, before member
    // and base destruction begins.
    FFileInfo.reset();
    FFolder.reset();
    FSearchResults.reset();
    FInfo.reset();
}

uint32_t TDuvCustomDropBox::GetVersionNr()
{
    return PackLong(PackWord(0, 1), PackWord(0, 2));
}

TCloudItems* TDuvCustomDropBox::CreateItems()
{
    return new TDropBoxItems(this, nullptr);
}

TDropBoxItems* TDuvCustomDropBox::DDrive()
{
    return static_cast<TDropBoxItems*>(Drive());
}

void TDuvCustomDropBox::SetFileLimit(int32_t Value)
{
    // For example, 0 or 30000 leave the previous limit in place, initially 10000.
    if (Value >= 1 && Value <= 25000)
        FFileLimit = Value;
}

void TDuvCustomDropBox::setApiUrl(const QString& Value)
{
    FApiUrl = withoutTrailingSlash(Value);
    FAPIBase = FApiUrl + QStringLiteral("/2/");
}

void TDuvCustomDropBox::setContentUrl(const QString& Value)
{
    FContentUrl = withoutTrailingSlash(Value);
}

void TDuvCustomDropBox::setWebUrl(const QString& Value)
{
    FWebUrl = withoutTrailingSlash(Value);
}

QByteArray TDuvCustomDropBox::ApiCall(const QString& Endpoint, const QByteArray* Body)
{
    // Endpoint is relative to the "/2/" base and takes no leading "/".
    const QString url = FAPIBase + Endpoint;
    TCoreCloudHeaders headers;
    AddHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken_Access);
    // Without a body, an empty POST body is sent with no Content-Type.
    if (Body)
        AddHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    QByteArray reply;
    // The status is not looked at: the reply's members tell success from failure.
    HttpsPost(ExtractServer(url), RemoveServer(url), headers, Body ? *Body : QByteArray(), reply, hcPost);
    return reply;
}

TJSONObjectPtr TDuvCustomDropBox::ParseReply(const QByteArray& Reply)
{
    try {
        // Any Exception from parsing becomes nullptr, so callers must test the result before
        // reading it.
        return TJSONDocument::ParseObject(Reply);
    } catch (const Exception&) {
        // Valid JSON that is not an object: nothing the operations can read.
        return nullptr;
    }
}

TCloudItems* TDuvCustomDropBox::ChildItems(TCloudItem* Folder)
{
    // An existing child collection is reused, so listing a folder again fills the same collection;
    // Folder must not be null.
    if (!Folder->Folder())
        Folder->SetFolder(new TDropBoxItems(this, Folder));
    return Folder->Folder();
}
