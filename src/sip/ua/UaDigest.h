// HTTP digest authentication as SIP uses it (MD5, with and without qop=auth).
#pragma once

#include <string>

struct UaChallenge {
    std::string realm;      // unquoted
    std::string nonce;      // unquoted
    std::string opaque;     // unquoted, "" for none
    std::string qop;        // "auth" when the challenge offers it, else ""
    std::string algorithm;  // "MD5" or "" (others are refused)
    bool stale = false;
};

// Parses the value of a WWW-Authenticate or Proxy-Authenticate header.
// false for anything but a Digest challenge with realm and nonce.
bool UaParseChallenge(const std::string& value, UaChallenge* out);

// The response digest: MD5(HA1:nonce:HA2), or MD5(HA1:nonce:nc:cnonce:auth:HA2) with qop.
std::string UaDigestResponse(const UaChallenge& challenge, const std::string& username,
                             const std::string& password, const std::string& method, const std::string& uri,
                             const std::string& nc, const std::string& cnonce);

// The value of an Authorization / Proxy-Authorization header for the request.
std::string UaAuthorizationValue(const UaChallenge& challenge, const std::string& username,
                                 const std::string& password, const std::string& method,
                                 const std::string& uri, unsigned nonceCount, const std::string& cnonce);
