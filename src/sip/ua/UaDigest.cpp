/*
 * Parses a Digest challenge into a UaChallenge and builds the MD5 response and the Authorization
 * header value from it. UaParseChallenge reads the parameters one at a time with NextParam. It
 * keeps realm, nonce, opaque, algorithm, stale and qop=auth. It refuses a challenge with no nonce,
 * with an algorithm other than MD5, or with characters that cannot be put back between quotes.
 * UaAuthorizationValue formats the nonce count, gets the digest from UaDigestResponse and
 * assembles the header from the same fields.
 */
#include "src/sip/ua/UaDigest.h"

#include "store/md5.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// Reads `name=value` pairs separated by commas; values may be quoted.
bool NextParam(const std::string& s, size_t* pos, std::string* name, std::string* value)
{
    // Whitespace and stray commas are skipped first, so false comes back only when nothing else is
    // left, which ends the caller's loop.
    size_t i = *pos;
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ','))
        ++i;
    if (i >= s.size())
        return false;
    size_t start = i;
    // The name runs to '=' or ','; a bare token such as stale yields that name with an empty
    // value.
    while (i < s.size() && s[i] != '=' && s[i] != ',')
        ++i;
    *name = s.substr(start, i - start);
    while (!name->empty() && std::isspace(static_cast<unsigned char>(name->back())))
        name->pop_back();
    value->clear();
    if (i < s.size() && s[i] == '=') {
        ++i;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        // In a quoted value a backslash makes the next character literal, so a\"b gives a"b; an
        // unclosed quote takes the rest of the string.
        if (i < s.size() && s[i] == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size())
                    ++i;
                value->push_back(s[i++]);
            }
            if (i < s.size())
                ++i;
        } else {
            // An unquoted value runs to the next comma with trailing spaces cut; leading spaces
            // were already skipped above.
            size_t vs = i;
            while (i < s.size() && s[i] != ',')
                ++i;
            *value = s.substr(vs, i - vs);
            while (!value->empty() && std::isspace(static_cast<unsigned char>(value->back())))
                value->pop_back();
        }
    }
    *pos = i;
    return true;
}

} // namespace

bool UaParseChallenge(const std::string& value, UaChallenge* out)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    // The scheme is matched without regard to case, and parameters are read from just after its
    // six letters.
    if (value.size() - i < 6 || strncasecmp(value.c_str() + i, "Digest", 6) != 0)
        return false;
    i += 6;
    UaChallenge c;
    std::string name, v;
    while (NextParam(value, &i, &name, &v)) {
        if (strcasecmp(name.c_str(), "realm") == 0)
            c.realm = v;
        else if (strcasecmp(name.c_str(), "nonce") == 0)
            c.nonce = v;
        else if (strcasecmp(name.c_str(), "opaque") == 0)
            c.opaque = v;
        else if (strcasecmp(name.c_str(), "algorithm") == 0)
            c.algorithm = v;
        else if (strcasecmp(name.c_str(), "stale") == 0)
            c.stale = strcasecmp(v.c_str(), "true") == 0;
        else if (strcasecmp(name.c_str(), "qop") == 0) {
            // A list such as "auth,auth-int": only auth is spoken.
            size_t p = 0;
            // A trailing comma lets p reach v.size(), giving one empty item that matches nothing;
            // any auth item in the list sets qop.
            while (p <= v.size()) {
                size_t e = v.find(',', p);
                if (e == std::string::npos)
                    e = v.size();
                std::string one = v.substr(p, e - p);
                while (!one.empty() && std::isspace(static_cast<unsigned char>(one.front())))
                    one.erase(0, 1);
                while (!one.empty() && std::isspace(static_cast<unsigned char>(one.back())))
                    one.pop_back();
                if (strcasecmp(one.c_str(), "auth") == 0)
                    c.qop = "auth";
                p = e + 1;
            }
        }
    }
    // Only the nonce is required; a missing realm stays empty and is hashed and sent as such.
    if (c.nonce.empty())
        return false;
    // These go back between quotes in our Authorization header.
    for (const std::string* v : {&c.realm, &c.nonce, &c.opaque})
        if (v->find_first_of(std::string("\"\\\r\n\0", 5)) != std::string::npos)
            return false;
    // No algorithm parameter counts as MD5; any other name refuses the challenge.
    if (!c.algorithm.empty() && strcasecmp(c.algorithm.c_str(), "MD5") != 0)
        return false;
    *out = c;
    return true;
}

std::string UaDigestResponse(const UaChallenge& c, const std::string& username, const std::string& password,
                             const std::string& method, const std::string& uri, const std::string& nc,
                             const std::string& cnonce)
{
    // HA1 ties the credentials to the realm and HA2 ties the method to the request URI; nc and
    // cnonce enter the final hash only when the challenge offered qop=auth.
    std::string ha1 = Md5Hex(username + ":" + c.realm + ":" + password);
    std::string ha2 = Md5Hex(method + ":" + uri);
    if (c.qop.empty())
        return Md5Hex(ha1 + ":" + c.nonce + ":" + ha2);
    return Md5Hex(ha1 + ":" + c.nonce + ":" + nc + ":" + cnonce + ":" + c.qop + ":" + ha2);
}

std::string UaAuthorizationValue(const UaChallenge& c, const std::string& username, const std::string& password,
                                 const std::string& method, const std::string& uri, unsigned nonceCount,
                                 const std::string& cnonce)
{
    char nc[16];
    // The count becomes eight lowercase hex digits: 1 gives 00000001 and 255 gives 000000ff.
    std::snprintf(nc, sizeof nc, "%08x", nonceCount);
    std::string response = UaDigestResponse(c, username, password, method, uri, nc, cnonce);
    std::string v = "Digest username=\"" + username + "\", realm=\"" + c.realm + "\", nonce=\"" + c.nonce +
                    "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=MD5";
    // opaque is echoed only when the challenge had one, and qop, nc and cnonce only with qop,
    // matching what went into the hash.
    if (!c.opaque.empty())
        v += ", opaque=\"" + c.opaque + "\"";
    if (!c.qop.empty())
        v += std::string(", qop=") + c.qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
    return v;
}
