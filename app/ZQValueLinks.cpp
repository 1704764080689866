// The operator's web pages as the screens open them: quick-login links that
// sign the browser in with the account's session key, or plain page
// addresses while nobody is signed in.
#include "app/ZQValue.h"

#include "app/zqlog.h"

#include <cstdlib>

namespace {

// The link's two halves around the session key, so the log line can be
// written without it.
struct LinkParts {
    std::string head; // everything up to "sessionKey="
    std::string tail; // everything after the key's value
};

} // namespace

std::string ZQValue::GetAccount() const
{
    if (mAccountType == "uid")
        return mUid;
    if (mAccountType == "mobile")
        return mMobile;
    if (mAccountType == "email")
        return mEmail;
    return "";
}

std::string ZQValue::GetWebLink(const std::string& page) const
{
    // The values go in as they are, unescaped: the site reads them so, and
    // mSessionKey already ends in "&sessionKeyType=pwd".
    const std::string rand = std::to_string(std::rand());
    std::string link;
    std::string logged;
    if (mLoginState == "loginOK") {
        LinkParts parts;
        parts.head = mOfficialWeb + "/quickLogin.act?uid=" + mUid + "&account=" + GetAccount() +
                     "&accountType=" + mAccountType + "&sessionKey=";
        parts.tail = "&quickLink=" + page + "&brandid=" + mBrandId + "&pform=mini&cversion=" + mVersion +
                     "&rand=" + rand + "&psystem=mini";
        link = parts.head + mSessionKey + parts.tail;
        // The session key signs the browser in: it never reaches the log.
        logged = parts.head + "***" + parts.tail;
    } else if (page == "/paycenter") {
        link = mOfficialWeb + "/paycenter?pform=windows&cversion=" + mVersion + "&psystem=mini&rand=" + rand;
        logged = link;
    } else {
        link = mOfficialWeb + page + "?pform=mini&cversion=" + mVersion + "&rand=" + rand + "&psystem=mini";
        logged = link;
    }
    zqlog_write("跳转到官网地址--%s\n", logged.c_str());
    return link;
}
