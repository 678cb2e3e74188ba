/*
 * Builds the OAuth 1.0 request parameters, signature base text, HMAC-SHA1 signature and
 * Authorization header for TCloudHelpers. AddOAuthRequestParams clears FRequestParams and fills
 * the oauth_* entries through SetRequestParam, so any other parameters have to be set after it.
 * GetOAuthSigBase or GenerateSignatureBase turns the method, URL and joined parameters into the
 * text that GetSignature signs, and GetOAuthHeader or SignURL carry the result to the request. The
 * parameter list keeps insertion order throughout, and that order is the order that gets signed.
 */
#include "cloud/core/CloudHelpers.h"

#include "platform/TickCount.h"
#include "platform/TimeZone.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <cmath>

namespace {

// Seconds of the present local time shifted by a number of minutes, as the
// decimal Unix-style text the OAuth timestamp is.
QString timeStampText(double shiftMinutes)
{
    // Now() is treated as a count of days: the minute shift becomes days by dividing by 1440,
    // 25569 days are subtracted, and the result is turned into seconds by multiplying by 86400.
    // For example, a shift of 60 minutes adds 60/1440 of a day, which is 3600 seconds.
    const double seconds = (Now() + shiftMinutes / 1440.0 - 25569.0) * 86400.0;
    // Truncation drops the fractional second, so 1234.9 seconds becomes "1234".
    return QString::number(int64_t(std::trunc(seconds)));
}

// The value after the first "Name=" in a form-encoded text, up to the next "&".
QString formValue(const QString& text, const QString& name)
{
    // The search is case-sensitive and finds the first match anywhere in the text; the name passed
    // in already includes the "=". For example, "a=1&oauth_token=xy&b=2" with "oauth_token="
    // yields "xy".
    const qsizetype at = text.indexOf(name);
    if (at < 0)
        return {};
    const qsizetype start = at + name.size();
    const qsizetype end = text.indexOf(u'&', start);
    // When no "&" follows, a length of -1 takes the rest of the text.
    return text.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

// Only the zone's base bias in minutes is applied; whether daylight time is in effect is ignored
// here.
QString TCloudHelpers::GenerateTimeStamp() const
{
    tzinfo::ZoneInformation info;
    tzinfo::currentZoneInformation(info);
    return timeStampText(info.bias);
}

// The standard or daylight bias is cut to whole hours by integer division toward zero. A daylight
// bias of -60 adds -60 minutes, but one of -30 adds nothing. In the Unknown state only the base
// bias is used.
QString TCloudHelpers::GenerateTimeStampDayLightSavingTime() const
{
    tzinfo::ZoneInformation info;
    int hours = 0;
    switch (tzinfo::currentZoneInformation(info)) {
    case tzinfo::ZoneState::Standard: hours = info.standardBias / 60; break;
    case tzinfo::ZoneState::Daylight: hours = info.daylightBias / 60; break;
    case tzinfo::ZoneState::Unknown: break;
    }
    return timeStampText(info.bias + hours * 60);
}

QString TCloudHelpers::GenerateNonce() const
{
    // The nonce is the MD5 of the tick count's decimal text, as 32 upper-case hex characters. Two
    // calls that read the same tick count produce the same nonce.
    const QByteArray ticks = QByteArray::number(tickcount::now());
    return QString::fromLatin1(QCryptographicHash::hash(ticks, QCryptographicHash::Md5).toHex().toUpper());
}

void TCloudHelpers::AddOAuthRequestParams(const QString& AppKey, const QString& AccessToken)
{
    QString ts, nonce;
    // The generated timestamp and nonce go to locals and are dropped.
    AddOAuthRequestParams(AppKey, AccessToken, ts, nonce);
}

void TCloudHelpers::AddOAuthRequestParams(const QString& AppKey, const QString& AccessToken, QString& TS,
                                          QString& Nonce)
{
    TS = GenerateTimeStamp();
    Nonce = GenerateNonce();
    // Every earlier parameter is discarded. Because SetRequestParam skips empty values, an empty
    // AppKey or AccessToken leaves that entry out, and the list then holds fewer than six oauth
    // entries.
    FRequestParams.clear();
    SetRequestParam(QStringLiteral("oauth_consumer_key"), AppKey);
    SetRequestParam(QStringLiteral("oauth_nonce"), Nonce);
    SetRequestParam(QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1"));
    SetRequestParam(QStringLiteral("oauth_timestamp"), TS);
    SetRequestParam(QStringLiteral("oauth_token"), AccessToken);
    SetRequestParam(QStringLiteral("oauth_version"), QStringLiteral("1.0"));
    if (!FOAuth_Verifier.isEmpty())
        SetRequestParam(QStringLiteral("oauth_verifier"), FOAuth_Verifier);
}

void TCloudHelpers::RemoveOAuthRequestParams()
{
    // The entries are removed by position, not by name. The first six are the oauth entries only
    // when AddOAuthRequestParams added all six, and a verifier in seventh place stays.
    if (FRequestParams.size() >= 6)
        FRequestParams.remove(0, 6);
}

QString TCloudHelpers::RequestParamText() const
{
    // The values are joined as stored, in insertion order, with no encoding.
    return FRequestParams.join(u'&');
}

QString TCloudHelpers::GetOAuthSigBase(const QString& URL, const QString& /*Key*/, const QString& Method) const
{
    // The Key argument is unused. The method is upper-cased, and the URL and the joined parameter
    // text are each encoded, giving "METHOD&<encoded url>&<encoded params>".
    return Method.toUpper() + u'&' + URLEncode(URL) + u'&' + URLEncode(RequestParamText());
}

QString TCloudHelpers::GenerateSignatureBase(const QString& url, const QString& /*consumerKey*/,
                                             const QString& httpMethod, const QString& /*timeStamp*/,
                                             const QString& /*nonce*/, const QString& /*signatureType*/,
                                             const QString& params) const
{
    // The same shape as GetOAuthSigBase, but the parameter text comes from the caller, and four of
    // the arguments are ignored.
    return httpMethod.toUpper() + u'&' + URLEncode(url) + u'&' + URLEncode(params);
}

QString TCloudHelpers::GetSignature(const QString& url, const QString& appsecret, const QString& tokensecret) const
{
    // The "&" stays even when there is no token secret, so an empty secret gives a key of
    // "<encoded app secret>&".
    QString key = URLEncodeRFC3986(appsecret) + u'&';
    if (!tokensecret.isEmpty())
        key += URLEncodeRFC3986(tokensecret);
    const QByteArray digest =
        QMessageAuthenticationCode::hash(url.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

QString TCloudHelpers::GetOAuthHeader(const QString& AppKey, const QString& AccessToken, const QString& TS,
                                      const QString& Nonce, const QString& Sig) const
{
    const auto field = [](const char* name, const QString& value) {
        // Produces name="value", with the value inserted as given.
        return QLatin1String(name) + QLatin1String("=\"") + value + u'"';
    };
    const QStringList fields = {
        field("oauth_consumer_key", URLEncode(AppKey)),
        field("oauth_signature_method", QStringLiteral("HMAC-SHA1")),
        field("oauth_timestamp", TS),
        field("oauth_nonce", Nonce),
        field("oauth_signature", URLEncode(Sig)),
        field("oauth_version", QStringLiteral("1.0")),
        field("oauth_token", URLEncode(AccessToken)),
    };
    // Fields are joined by bare commas. The trailing CR LF lets the text be appended as a finished
    // header line. The timestamp and nonce go in unencoded, while the key, token and signature are
    // encoded because Base64 can contain "+", "/" and "=".
    return QLatin1String("OAuth ") + fields.join(u',') + QLatin1String("\r\n");
}

QString TCloudHelpers::SignURL(const QString& url) const
{
    // With no parameters the URL is returned unchanged; otherwise "?" and the joined parameters
    // are appended without checking for an existing query.
    return FRequestParams.isEmpty() ? url : url + u'?' + RequestParamText();
}

QString TCloudHelpers::ScopeParamText(const QString& Delimiter, bool Encode) const
{
    QString text;
    for (const QString& scope : FScopes) {
        const QString entry = Encode ? URLEncode(scope) : scope;
        // Scopes "a" and "b" with the delimiter " " give "a b". An empty first scope leaves the
        // text empty, so the next scope follows with no delimiter before it.
        text = text.isEmpty() ? entry : text + Delimiter + entry;
    }
    return text;
}

bool TCloudHelpers::ParseTokens(const QByteArray& jsonresult, QString& Token, QString& Secret) const
{
    const QString text = QString::fromUtf8(jsonresult);
    // Despite the argument's name, the reply is read as form-encoded text; values are taken raw
    // and not URL-decoded.
    Token = formValue(text, QStringLiteral("oauth_token="));
    Secret = formValue(text, QStringLiteral("oauth_token_secret="));
    // True only when both values were found and are non-empty.
    return !Token.isEmpty() && !Secret.isEmpty();
}

void TCloudHelpers::SetRequestParam(const QString& Name, const QString& Value)
{
    const QString prefix = Name + u'=';
    qsizetype index = -1;
    // The name is matched case-insensitively together with its "=", and the search stops at the
    // first match, so later duplicates are never touched.
    for (qsizetype i = 0; i < FRequestParams.size() && index < 0; ++i) {
        if (FRequestParams[i].startsWith(prefix, Qt::CaseInsensitive))
            index = i;
    }
    // An empty value deletes the entry rather than storing "Name=".
    if (Value.isEmpty()) {
        if (index >= 0)
            FRequestParams.removeAt(index);
    } else if (index >= 0) {
        // Replacing in place keeps the entry's position, which fixes the signed order and the
        // first-six layout that RemoveOAuthRequestParams relies on.
        FRequestParams[index] = prefix + Value;
    } else {
        FRequestParams.append(prefix + Value);
    }
}
