#pragma once

#include "cloud/core/CloudDates.h"
#include "cloud/core/CloudJson.h"
#include "cloud/core/CloudText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The helper families every cloud component inherits, plus the OAuth 1.0a
// request signing that works on the component's request parameters and scopes.
class TCloudHelpers : public TCloudText, public TCloudDates, public TCloudJson {
public:
    // Request parameters, one name=value entry per line, in the order added.
    QStringList& RequestParams() { return FRequestParams; }
    const QStringList& RequestParams() const { return FRequestParams; }
    QStringList& Scopes() { return FScopes; }
    const QStringList& Scopes() const { return FScopes; }
    void SetScopes(const QStringList& Value) { FScopes = Value; }

    QString GenerateTimeStamp() const;
    QString GenerateTimeStampDayLightSavingTime() const;
    QString GenerateNonce() const;
    void AddOAuthRequestParams(const QString& AppKey, const QString& AccessToken);
    void AddOAuthRequestParams(const QString& AppKey, const QString& AccessToken, QString& TS,
                               QString& Nonce);
    void RemoveOAuthRequestParams();
    QString RequestParamText() const;
    QString GetOAuthSigBase(const QString& URL, const QString& Key, const QString& Method) const;
    QString GenerateSignatureBase(const QString& url, const QString& consumerKey,
                                  const QString& httpMethod, const QString& timeStamp,
                                  const QString& nonce, const QString& signatureType,
                                  const QString& params) const;
    QString GetSignature(const QString& url, const QString& appsecret,
                         const QString& tokensecret) const;
    QString GetOAuthHeader(const QString& AppKey, const QString& AccessToken, const QString& TS,
                           const QString& Nonce, const QString& Sig) const;
    QString SignURL(const QString& url) const;
    QString ScopeParamText(const QString& Delimiter, bool Encode) const;
    bool ParseTokens(const QByteArray& jsonresult, QString& Token, QString& Secret) const;

protected:
    QStringList FRequestParams;
    QStringList FScopes;
    QString FOAuth_Verifier;

private:
    // A string list's name/value rule: a non-empty value replaces the entry of
    // that name or is appended; an empty value removes the entry.
    void SetRequestParam(const QString& Name, const QString& Value);
};
