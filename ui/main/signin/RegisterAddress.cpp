/*
 * Judges an address reached in the sign-in web view against the site's base address. A refused
 * authorization closes the window at once, and the kSinaPage and kRenRenPage pages get a wider
 * window. An address carrying param1, param2 and param3 in that order yields an account and
 * password and closes the window, signing in only when both reach six characters.
 */
#include "ui/main/signin/RegisterAddress.h"

namespace {

constexpr char kRefused[] =
    "error=access_denied&error_description=The+end-user+or+authorization+server+denied+the+request.";
constexpr char kSinaPage[] = "/sinawblogin.html?";
constexpr char kRenRenPage[] = "/rrlogin.html?";
constexpr int kSinaWidth = 606;        // pixels
constexpr int kRenRenWidth = 604;      // pixels
constexpr size_t kShortestCredential = 6; // characters: shorter ones are dropped

// "scheme://host[:port]" of the web site's base address; empty without one.
std::string SiteHost(const std::string& site)
{
    const size_t scheme = site.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t end = site.find('/', scheme + 3);
    return end == std::string::npos ? site : site.substr(0, end);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace

RegisterAddressVerdict JudgeRegisterAddress(const std::string& rawAddress, const std::string& site)
{
    RegisterAddressVerdict verdict;
    std::string address = rawAddress;
    ReplaceAll(address, "%40", "@");
    if (address.find(kRefused) != std::string::npos) {
        verdict.refused = true;
        verdict.close = true;
        return verdict;
    }
    if (IsSitePage(address, site, kSinaPage))
        verdict.resizeWidth = kSinaWidth;
    else if (IsSitePage(address, site, kRenRenPage))
        verdict.resizeWidth = kRenRenWidth;

    const size_t p1 = address.find("?param1=");
    const size_t p2 = p1 == std::string::npos ? p1 : address.find("&param2=", p1);
    const size_t p3 = p2 == std::string::npos ? p2 : address.find("&param3=", p2);
    if (p3 != std::string::npos) {
        // Both prefixes are eight characters long: "?param1=abcdef&param2=123456&param3=" yields
        // account "abcdef" and password "123456".
        const size_t accountStart = p1 + 8, passwordStart = p2 + 8;
        verdict.account = address.substr(accountStart, p2 - accountStart);
        verdict.password = address.substr(passwordStart, p3 - passwordStart);
        verdict.signIn =
            verdict.account.size() >= kShortestCredential && verdict.password.size() >= kShortestCredential;
        if (!verdict.signIn) {
            verdict.account.clear();
            verdict.password.clear();
        }
        verdict.close = true;
    }
    return verdict;
}

bool IsSitePage(const std::string& address, const std::string& site, const char* page)
{
    const std::string host = SiteHost(site);
    return !host.empty() && address.find(host + page) != std::string::npos;
}

