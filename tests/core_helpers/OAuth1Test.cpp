/*
 * Tests the OAuth 1 helpers: nonce and time stamp generation, the request parameter list, the
 * signature base string, HMAC-SHA1 signatures, the Authorization header, scope text and parsing
 * token responses. The parameter list returned by RequestParams is shared state that the add and
 * remove calls change in place, so the order of calls in RequestParameters matters. Helpers
 * subclasses TCloudHelpers to set the verifier directly.
 */
#include "cloud/core/CloudHelpers.h"

#include "PinnedZone.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The verifier is set by the sign-in flow of a component; a test reaches it as a subclass does.
class Helpers : public TCloudHelpers {
public:
    void SetVerifier(const QString& verifier) { FOAuth_Verifier = verifier; }
};

// Keeps the part of each entry before its first "=", the parameter name.
QStringList names(const QStringList& entries)
{
    QStringList out;
    for (const QString& entry : entries)
        out << entry.section(u'=', 0, 0);
    return out;
}

} // namespace

// 32 upper-case hex digits is the length of an MD5 digest written in hex.
TEST(OAuth1, NonceIsMd5OfTheTickCount)
{
    const Helpers h;
    const QString nonce = h.GenerateNonce();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(nonce).hasMatch()) << nonce.toStdString();
}

TEST(OAuth1, TimeStamps)
{
    const Helpers h;
    {
        PinnedZone zone("UTC");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // In UTC both stamps match the present epoch seconds within two seconds.
        EXPECT_NEAR(h.GenerateTimeStamp().toLongLong(), now, 2);
        EXPECT_NEAR(h.GenerateTimeStampDayLightSavingTime().toLongLong(), now, 2);
    }
    for (const char* name : {"Asia/Kolkata", "Europe/Madrid", "America/New_York"}) {
        SCOPED_TRACE(name);
        PinnedZone zone(name);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const bool daylight = QTimeZone(name).isDaylightTime(QDateTime::currentDateTimeUtc());
        // The plain stamp ignores daylight time; the other one corrects it.
        EXPECT_NEAR(h.GenerateTimeStamp().toLongLong(), now + (daylight ? 3600 : 0), 2);
        EXPECT_NEAR(h.GenerateTimeStampDayLightSavingTime().toLongLong(), now, 2);
    }
}

TEST(OAuth1, RequestParameters)
{
    Helpers h;
    // The stale entry is gone afterwards, so adding starts the list afresh; names come in
    // alphabetical order, and ts and nonce receive the values placed in it.
    h.RequestParams() << "stale=1";
    QString ts, nonce;
    h.AddOAuthRequestParams("key", "token", ts, nonce);
    EXPECT_EQ(names(h.RequestParams()), QStringList({"oauth_consumer_key", "oauth_nonce", "oauth_signature_method",
                                                     "oauth_timestamp", "oauth_token", "oauth_version"}));
    EXPECT_EQ(h.RequestParams()[1], "oauth_nonce=" + nonce);
    EXPECT_EQ(h.RequestParams()[3], "oauth_timestamp=" + ts);

    // An empty token leaves out oauth_token, giving five entries.
    h.AddOAuthRequestParams("key", "");
    EXPECT_EQ(h.RequestParams().size(), 5);
    h.RemoveOAuthRequestParams(); // fewer than 6: untouched
    EXPECT_EQ(h.RequestParams().size(), 5);

    h.SetVerifier("v r");
    // A set verifier adds a seventh entry at the end, unencoded, and removing keeps it while
    // dropping the six OAuth entries.
    h.AddOAuthRequestParams("key", "token");
    ASSERT_EQ(h.RequestParams().size(), 7);
    EXPECT_EQ(h.RequestParams().last(), "oauth_verifier=v r");
    h.RemoveOAuthRequestParams();
    EXPECT_EQ(h.RequestParams(), QStringList({"oauth_verifier=v r"}));

    h.RequestParams() = QStringList({"a=1", "b=2"});
    // Entries join with "&", and SignURL adds "?" and the text only when the list has entries.
    EXPECT_EQ(h.RequestParamText(), "a=1&b=2");
    EXPECT_EQ(h.SignURL("https://h/p"), "https://h/p?a=1&b=2");
    h.RequestParams().clear();
    EXPECT_EQ(h.RequestParamText(), "");
    EXPECT_EQ(h.SignURL("https://h/p"), "https://h/p");
}

// The RFC 5849 example request (section 3.4.1 and 3.4.2), signed with its own base string.
TEST(OAuth1, SignatureBaseAndSignature)
{
    Helpers h;
    h.RequestParams() = QStringList({"a=1 2", "b=~"});
    // The method is upper-cased, the URL and the joined list are percent-encoded with spaces kept
    // as they are, and the second argument does not appear.
    EXPECT_EQ(h.GetOAuthSigBase("https://h/p q", "ignored", "get"), "GET&https%3A%2F%2Fh%2Fp q&a%3D1 2%26b%3D%7E");
    // GenerateSignatureBase takes the parameter text as its last argument instead of the shared
    // list.
    EXPECT_EQ(h.GenerateSignatureBase("http://x/", "", "post", "", "", "", "c=3"), "POST&http%3A%2F%2Fx%2F&c%3D3");

    const QString base =
        "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D"
        "%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1"
        "%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk9d7dh3k39sjv7";
    // The key is the consumer secret and token secret joined by "&", with the result in base64.
    EXPECT_EQ(h.GetSignature(base, "j49sk3j29djd", "dh893hdasih9"), "r6/TJjbCOr97/+UU0NsvSne7s5g=");
    // Without a token secret the key still ends in "&" (checked against openssl).
    EXPECT_EQ(h.GetSignature("GET&x&y", "s~1", ""), "c38GI/sMbHPA29sh21BEDGhteZE=");
}

TEST(OAuth1, HeaderText)
{
    const Helpers h;
    // Field order is fixed with the token last; the signature and token are percent-encoded while
    // the consumer key keeps its space, and the text ends in CR LF.
    EXPECT_EQ(h.GetOAuthHeader("k y", "t/1", "137", "N0", "a+b="),
              "OAuth oauth_consumer_key=\"k y\",oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp=\"137\","
              "oauth_nonce=\"N0\",oauth_signature=\"a%2Bb%3D\",oauth_version=\"1.0\",oauth_token=\"t%2F1\"\r\n");
}

TEST(OAuth1, ScopesAndTokenResponses)
{
    Helpers h;
    // No scopes give empty text; with scopes they join on the separator, percent-encoded only when
    // the flag is true.
    EXPECT_EQ(h.ScopeParamText("+", true), "");
    h.SetScopes({"a b", "c/d"});
    EXPECT_EQ(h.ScopeParamText("+", true), "a b+c%2Fd");
    EXPECT_EQ(h.ScopeParamText(" ", false), "a b c/d");

    struct Case {
        const char* response;
        const char* token;
        const char* secret;
        bool result;
    };
    // Pairs may come in any order and values stay undecoded; the result is true only when both
    // token and secret are non-empty, and a missing field overwrites "old" with empty text.
    const Case cases[] = {
        {"oauth_token_secret=S&oauth_token=T", "T", "S", true},
        {"oauth_token=T", "T", "", false},
        {"oauth_token=T%20&oauth_token_secret=S&x=1", "T%20", "S", true},
        {"oauth_token=&oauth_token_secret=S", "", "S", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        QString token = "old", secret = "old";
        EXPECT_EQ(h.ParseTokens(c.response, token, secret), c.result);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(secret, c.secret);
    }
}
