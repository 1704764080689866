// The account pages' decisions, apart from their windows: which menu and
// settings rows a brand has, what the caller-ID switch asks, and the checks
// of what the user typed. Texts are GBK; an empty message means "passed".
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ZQValue;

namespace account {

// A brand switch counts as on only when its text is exactly "1".
inline bool SwitchOn(const std::string& value) { return value == "1"; }

// One row of the account centre's menu, by its fixed id (0-5).
struct CenterRowSpec {
    int id;          // fixed identity: what a click acts on
    const char* text; // caption (GBK)
    int iconPng;     // left icon, PNG resource
    int scene;       // page shown on a click
    int actionItem;  // action record (3009, item)
    bool badge;      // the badge shows from the start
};
// The rows the brand's switches allow, in display order.
std::vector<CenterRowSpec> CenterRowsFor(const ZQValue& v);

// One settings row of the account page, by its fixed id (0-4).
struct AccountRowSpec {
    int id;           // fixed identity
    const char* text; // GBK
    bool switchRow;   // the caller-ID row: its picture is the switch, else the arrow
};
std::vector<AccountRowSpec> AccountRowsFor(const ZQValue& v);

// The question the caller-ID switch asks before starting its task; empty when
// no mobile is bound (the page offers the binding instead).
std::string ShowNumQuestion(const ZQValue& v);
// True when the account has a VIP period ("您还不是VIP用户" and empty mean none).
bool HasVip(const std::string& vipValidTime);

// White space (space, tab, CR, LF) cut from both ends.
std::string Trim(std::string_view text);

// The password form's checks, in order, stopping at the first failure.
std::string PasswordFormMessage(const std::string& oldText, const std::string& newText,
                                const std::string& confirmText, const std::string& signedInPassword);
// The code request's checks for a trimmed number against the bound mobile.
std::string BindMobileRequestMessage(const std::string& number, const std::string& boundMobile);
// The mail request's check for a trimmed address.
std::string BindEmailMessage(const std::string& address);

}  // namespace account
