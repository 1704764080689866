// The addresses of the operator's web pages that the binding and sign-on
// pages open, built from the signed-in user's values in gValue.
#pragma once

#include <string>
#include <string_view>

// A query value as it goes into an address: letters, digits and "-_.~"
// stay, every other byte is percent-encoded, so that a value holding '&',
// '+' or '=' (an e-mail account, a server-made session key) stays one value.
std::string EscapeQueryValue(std::string_view value);

enum class BindService { QQ, Sina, RenRen };

// mOfficialWeb + the service's sign-in page with invitedby, invitedflag,
// the client marks, cversion, uid and sessionkey.
std::string BindPageAddress(BindService service);

// mOfficialWeb + "/client/pcshare.htm" with uid, brandid, account,
// accountType, sessionkey, the client marks and cversion.
std::string ShareAddress();
