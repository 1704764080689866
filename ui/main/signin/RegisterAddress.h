// The registration dialog's reading of the addresses its web view goes to
// (they come from the operator's and the providers' web pages): the
// provider's refusal, the pages that need a larger window, and the final
// page of a provider sign-in with the account and password in its query.
#pragma once

#include <string>

// What an address of the provider sign-in says.
struct RegisterAddressVerdict {
    bool refused = false;       // the user refused the provider's sign-in
    bool close = false;         // close the dialog
    bool signIn = false;        // account and password are to be handed over
    int resizeWidth = 0;        // pixels; 0 keeps the size
    std::string account;        // GBK, with "%40" read as "@"
    std::string password;       // GBK (secret)
};

// The rules of WM_UI_WEBNAVIGATE for an address (GBK); site is the web site's
// base address (mOfficialWeb), whose host carries the providers' pages.
RegisterAddressVerdict JudgeRegisterAddress(const std::string& address, const std::string& site);

// True when the address holds the page (e.g. "/rrlogin.html?") on the host of
// the web site's base address site.
bool IsSitePage(const std::string& address, const std::string& site, const char* page);
