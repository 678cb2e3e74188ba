/*
 * Holds the sandbox's OAuth state: the app key and secret, the sets of valid, expired and refresh
 * tokens, and the codes waiting to be exchanged. The mutex guards all of this state. The flow is
 * that issueCode stores a pending code, and redeemCode consumes it and mints tokens. refresh then
 * mints more access tokens, while check classifies the bearer token of each API call. Tokens and
 * codes are random text from OpenSSL, and PKCE S256 challenges are checked with OpenSSL's SHA-256
 * and base64.
 */
#include "Accounts.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// RFC 7636 S256: BASE64URL(SHA256(verifier)) without padding.
std::string s256(const std::string& verifier)
{
    // SHA-256 gives 32 bytes, which base64 turns into 44 characters ending in one '='. The '=' is
    // stripped, leaving the 43 characters that PKCE challenges carry. 64 bytes of output is room
    // enough.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    unsigned char encoded[64];
    int length = EVP_EncodeBlock(encoded, digest, int(size));
    std::string text(reinterpret_cast<char*>(encoded), std::size_t(length));
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

} // namespace

Accounts::Accounts(const SandboxOptions& options)
    : m_appKey(options.appKey), m_appSecret(options.appSecret),
      m_valid(options.tokens.begin(), options.tokens.end()),
      m_expired(options.expiredTokens.begin(), options.expiredTokens.end())
{
}

std::string Accounts::bearerOf(const std::string& header)
{
    const std::string scheme = "Bearer ";
    // The scheme must match exactly, case included, and be followed by at least one character; for
    // example, both "bearer x" and "Bearer " yield an empty token.
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return {};
    return header.substr(scheme.size());
}

std::string Accounts::randomText(std::size_t length)
{
    // 64 symbols, so each random byte modulo 64 picks every symbol equally often; the byte buffer
    // bounds length at 256, and callers here ask for 43 and 40.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text(length, 'A');
    unsigned char bytes[256];
    RAND_bytes(bytes, int(length));
    for (std::size_t i = 0; i < length; ++i)
        text[i] = alphabet[bytes[i] % 64];
    return text;
}

Accounts::TokenState Accounts::check(const std::string& header) const
{
    // Missing is only for an absent header; a header in another scheme goes on to be looked up as
    // an empty token.
    if (header.empty())
        return TokenState::Missing;
    std::string token = bearerOf(header);
    std::lock_guard lock(m_mutex);
    if (m_valid.count(token))
        return TokenState::Valid;
    if (m_expired.count(token))
        return TokenState::Expired;
    return TokenState::Invalid;
}

bool Accounts::clientMatches(const std::string& clientId, const std::string& clientSecret) const
{
    return clientId == m_appKey && clientSecret == m_appSecret;
}

std::string Accounts::issueCode(const std::string& redirectUri, bool offline, const std::string& codeChallenge)
{
    // 43 characters, outside the lock because generating randomness touches no shared state.
    std::string code = randomText(43);
    std::lock_guard lock(m_mutex);
    m_codes[code] = PendingCode{redirectUri, offline, codeChallenge};
    return code;
}

Accounts::Grant Accounts::redeemCode(const std::string& code, const std::string& clientId,
                                     const std::string& clientSecret, const std::string& redirectUri,
                                     const std::string& codeVerifier)
{
    std::lock_guard lock(m_mutex);
    auto it = m_codes.find(code);
    // A failed check below returns without erasing, so the same code can still be redeemed by a
    // corrected request.
    if (it == m_codes.end())
        return {"invalid_grant", "code doesn't exist or has expired", {}, {}};
    PendingCode pending = it->second;
    bool pkce = !pending.codeChallenge.empty();
    // A code issued with a challenge proves the client through the verifier, and the secret is not
    // looked at; a code issued without one needs both key and secret.
    if (pkce ? (clientId != m_appKey || s256(codeVerifier) != pending.codeChallenge)
             : !clientMatches(clientId, clientSecret))
        return {"invalid_client", "Invalid client_id or client_secret", {}, {}};
    if (pending.redirectUri != redirectUri)
        return {"invalid_grant", "redirect_uri mismatch", {}, {}};
    m_codes.erase(it); // a code is good for one exchange only
    Grant grant;
    grant.accessToken = "sl." + randomText(40);
    m_valid.insert(grant.accessToken);
    if (pending.offline) {
        grant.refreshToken = "rt." + randomText(40);
        m_refreshTokens.insert(grant.refreshToken);
    }
    return grant;
}

Accounts::Grant Accounts::refresh(const std::string& refreshToken, const std::string& clientId,
                                  const std::string& clientSecret)
{
    std::lock_guard lock(m_mutex);
    // The secret may be left out, as a PKCE client does, but when given it must match.
    if (clientId != m_appKey || (!clientSecret.empty() && clientSecret != m_appSecret))
        return {"invalid_client", "Invalid client_id or client_secret", {}, {}};
    if (!m_refreshTokens.count(refreshToken))
        return {"invalid_grant", "refresh token is invalid or revoked", {}, {}};
    // Only a new access token is issued; the refresh token stays valid for further refreshes.
    Grant grant;
    grant.accessToken = "sl." + randomText(40);
    m_valid.insert(grant.accessToken);
    return grant;
}

void Accounts::revoke(const std::string& header)
{
    std::lock_guard lock(m_mutex);
    // The token is only dropped from the valid set and not moved to expired, so later checks
    // report it as Invalid.
    m_valid.erase(bearerOf(header));
}

void Accounts::expire(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    // Only a token that is currently valid changes state; an unknown or already expired token is
    // ignored.
    if (m_valid.erase(token))
        m_expired.insert(token);
}
