/*
 * Declares the sandbox's account store. A Grant carries either an OAuth error and description, or
 * the new tokens. TokenState is what check reports for the Authorization header of an API call.
 * Private state is a const app key and secret plus token sets and a code map, all under one mutex.
 */
#pragma once

#include "SandboxOptions.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

// The registered application, the one user's access and refresh tokens, and
// the authorization codes between oauth2/authorize and oauth2/token.
class Accounts {
public:
    // Missing means no header at all; Invalid covers wrong schemes and unknown tokens.
    enum class TokenState { Valid, Missing, Invalid, Expired };

    struct Grant {
        std::string error;       // OAuth error code; empty on success
        std::string description;
        std::string accessToken;
        std::string refreshToken; // only for offline access
    };

    explicit Accounts(const SandboxOptions& options);

    TokenState check(const std::string& authorizationHeader) const;
    // Compares the key only, without the lock, since the key is const after construction.
    bool isClient(const std::string& key) const { return key == m_appKey; }

    std::string issueCode(const std::string& redirectUri, bool offline, const std::string& codeChallenge);
    Grant redeemCode(const std::string& code, const std::string& clientId, const std::string& clientSecret,
                     const std::string& redirectUri, const std::string& codeVerifier);
    Grant refresh(const std::string& refreshToken, const std::string& clientId,
                  const std::string& clientSecret);
    void revoke(const std::string& authorizationHeader);
    void expire(const std::string& token);

private:
    // A code issued with an empty challenge is redeemed with the client secret; one with a
    // challenge is redeemed with a PKCE verifier.
    struct PendingCode {
        std::string redirectUri;
        bool offline = false;
        std::string codeChallenge;
    };

    static std::string bearerOf(const std::string& authorizationHeader);
    static std::string randomText(std::size_t length);
    bool clientMatches(const std::string& clientId, const std::string& clientSecret) const;

    const std::string m_appKey;
    const std::string m_appSecret;
    // Mutable so the const check can lock it; it guards the three sets and the code map.
    mutable std::mutex m_mutex;
    std::set<std::string> m_valid;
    std::set<std::string> m_expired;
    std::set<std::string> m_refreshTokens;
    std::map<std::string, PendingCode> m_codes;
};
