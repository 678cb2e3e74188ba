#include "cloud/dropbox/TDuvDropBox.h"

#include "platform/Exception.h"
#include "platform/MainThread.h"
#include "platform/Shell.h"

#include <QUrl>

namespace {

// The locale parameter of the authorize page, by Language; dlDefault sends none.
QString LocaleSuffix(TDropBoxLanguage Language)
{
    static const char* const kLocales[] = {"",   "en", "de", "fr", "",   "zh", "it",
                                           "ja", "pl", "ru", "pt", "es", "ko"};
    if (Language == dlDefault || std::size_t(Language) >= std::size(kLocales))
        return QString();
    return QStringLiteral("&locale=") + QLatin1String(kLocales[Language]);
}

// Enough of a token to tell two apart in the log, never enough to use it.
QString TokenHint(const QString& Token)
{
    return Token.isEmpty() ? QString() : Token.left(4) + QStringLiteral("...");
}

QByteArray FormField(const char* Name, const QString& Value)
{
    return QByteArray(Name) + '=' + QUrl::toPercentEncoding(Value);
}

} // namespace

const QByteArray TDuvDropBox::kAuthorizedPage =
    "<BODY><HTML>Application succesfully authorized. You can close this browser window</HTML></BODY>";
const QByteArray TDuvDropBox::kFailedPage = "<BODY><HTML>Authorization failed</HTML></BODY>";

TDuvDropBox::TDuvDropBox(QObject* AOwner)
    : TDuvCustomDropBox(AOwner)
{
}

TDuvDropBox::~TDuvDropBox()
{
    // Whoever owns the component, the listener goes with it: once stop()
    // returns no handler runs, and the work they queued dies with this object.
    if (FHttpServer)
        FHttpServer->stop();
    FHttpServer.reset();
}

uint16_t TDuvDropBox::ListenerPort() const
{
    return FHttpServer ? FHttpServer->port() : 0;
}

bool TDuvDropBox::TestTokens()
{
    if (FToken_Access.isEmpty())
        return false;
    const QString url = apiUrl() + QStringLiteral("/2/users/get_current_account");
    TCoreCloudHeaders headers;
    AddHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    AddHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken_Access);
    QByteArray reply;
    HttpsPost(ExtractServer(url), RemoveServer(url), headers, QByteArrayLiteral("null"), reply, hcPost);
    const TJSONObjectPtr account = ParseReply(reply);
    return account && !GetJSONProp(*account, QStringLiteral("account_id")).isEmpty();
}

void TDuvDropBox::Logout()
{
    TDuvCustomDropBox::Logout();
    HttpsGet(webUrl() + QStringLiteral("/logout"));
}

QString TDuvDropBox::GetAuthorizeURL()
{
    const QString url = webUrl() + QStringLiteral("/oauth2/authorize?client_id=") + App()->Key()
        + QStringLiteral("&response_type=code&redirect_uri=") + URLEncode(App()->CallBackURL());
    WriteLog(QStringLiteral("AUTH URL: ") + url);
    return url;
}

void TDuvDropBox::DoAuth()
{
    TDuvCustomDropBox::DoAuth();
    const QString url = GetAuthorizeURL() + LocaleSuffix(FLanguage);

    if (!FHttpServer)
        FHttpServer = std::make_unique<LoopbackListener>();
    FHttpServer->stop();
    FExchangePending = false;
    FHttpServer->start(uint16_t(App()->CallBackPort() & 0xFFFF),
                       [this](const LoopbackListener::Request& Request, LoopbackListener::Response& Response) {
                           DoCommandGet(Request, Response);
                       });

    if (IAuthBrowser* browser = AuthBrowser())
        browser->navigate(url);
    else if (FExternalBrowser)
        shell::openUrl(url);
    else
        ShowAuthForm(url);
}

void TDuvDropBox::DoCommandGet(const LoopbackListener::Request& Request, LoopbackListener::Response& Response)
{
    // A listener thread: nothing here touches the window or raises an event,
    // that is queued, and the queued work is dropped if this component is gone.
    if (Request.params.size() == 1 && Request.has(QStringLiteral("error"))) {
        mainthread::post(this, [this] { CloseAuthForm(); });
        mainthread::post(this, [this] { DoAccessDenied(); });
    }
    if (!Request.has(QStringLiteral("code")))
        return;
    const QString code = Request.value(QStringLiteral("code"));
    if (FExternalBrowser)
        Response.body = code.isEmpty() ? kFailedPage : kAuthorizedPage;
    if (code.isEmpty()) {
        mainthread::post(this, [this] { DoAccessDenied(); });
        mainthread::post(this, [this] { CloseAuthForm(); });
        return;
    }
    if (FExchangePending.exchange(true))
        return;
    // The code is stored on the main thread, where the exchange reads it.
    mainthread::post(this, [this, code] {
        FToken_Auth = code;
        try {
            ExchangeAuthCode();
        } catch (const Exception& e) {
            // Nobody waits on this queued work to hear of the failure: the log
            // tells it, and the caller stays unconnected.
            try {
                WriteLog(QStringLiteral("TOKEN EXCHANGE FAILED: ") + e.message());
            } catch (const Exception&) {
            }
        }
    });
    mainthread::post(this, [this] {
        CloseAuthForm();
        FExchangePending = false;
    });
}

void TDuvDropBox::ExchangeAuthCode()
{
    // Every value travels in the body, percent-encoded: a secret in the URL
    // would reach proxies and logs.
    const QByteArray body = FormField("grant_type", QStringLiteral("authorization_code")) + '&'
        + FormField("code", FToken_Auth) + '&' + FormField("client_id", App()->Key()) + '&'
        + FormField("client_secret", App()->Secret()) + '&' + FormField("redirect_uri", App()->CallBackURL());
    const QString url = apiUrl() + QStringLiteral("/oauth2/token");
    TCoreCloudHeaders headers;
    AddHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    QByteArray reply;
    HttpsPost(ExtractServer(url), RemoveServer(url), headers, body, reply, hcPost);
    const TJSONObjectPtr tokens = ParseReply(reply);
    if (!tokens)
        return;
    const QString access = GetJSONProp(*tokens, QStringLiteral("access_token"));
    if (access.isEmpty()) {
        // A refusal is not a connection: reporting it as one would hand the
        // caller success with no usable token.
        WriteLog(QStringLiteral("TOKEN EXCHANGE REFUSED: ")
                 + GetJSONProp(*tokens, QStringLiteral("error")));
        return;
    }
    FToken_Access = access;
    DoReceivedAccessToken();
    WriteLog(QStringLiteral("GOT ACCESS TOKENS: ") + TokenHint(FToken_Access) + QStringLiteral(" / ")
             + TokenHint(FToken_Access_Secret));
}

QString TDuvDropBox::GetShare(TCloudItem* Item)
{
    return TDuvCustomDropBox::GetShare(dynamic_cast<TDropBoxItem*>(Item));
}
