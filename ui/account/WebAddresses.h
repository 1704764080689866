// The addresses of the operator's web pages that the binding, sign-in and
// sign-on pages open, built from the signed-in user's values in gValue.
//
// One rule for every address that carries the session key, as the
// quick-login link puts its values in (ZQValue::GetWebLink): each value goes
// in as it is. The session key is "password MD5&sessionKeyType=pwd" by
// design, so its second field stays a field of the address; escaping it
// would hand the site one value "md5&sessionKeyType=pwd" and no key type.
#pragma once

#include <string>

enum class BindService { QQ, Sina, RenRen };

// mOfficialWeb + the service's sign-in page with invitedby, invitedflag,
// the client marks, cversion, uid and sessionkey. The bind pages, the
// account page's QQ row and the sign-in page's web sign-in all open it.
std::string BindPageAddress(BindService service);

// mOfficialWeb + "/client/pcshare.htm" with uid, brandid, account,
// accountType, sessionkey, the client marks and cversion.
std::string ShareAddress();
