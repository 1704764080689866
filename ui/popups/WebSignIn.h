// What the web pop-up reads from the addresses its pages go to: a web
// sign-in page ends on an address that carries the account and password,
// an operator's refusal on one that says access was denied. The addresses
// come from outside (web pages), so every read is bounded by the text.
#pragma once

#include <string>

// What a navigation address means to the web pop-up.
struct WebSignInResult {
    bool close = false;     // the pop-up closes
    bool signIn = false;    // param1 and param2 are there: sign in with them
    std::string param1;     // account (GBK)
    std::string param2;     // password (GBK); a secret, never logged (see app/AddressForLog.h)
    std::string param3;
    std::string param4;
};
// Reads an address (already with "%40" made "@"): an access-denied answer
// closes; "?param1=", "&param2=", "&param3=", "&param4=" (in that order,
// and optionally "&param5=") make a web sign-in result.
WebSignInResult ParseWebSignIn(const std::string& address);
// "%40" made "@".
std::string WebAddressUnescapeAt(std::string address);
// True for the Sina return page's access-denied completion.
bool IsSinaDenied(const std::string& address);
