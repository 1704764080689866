// The operator's web pages as the screens open them: quick-login links that
// sign the browser in with the account's session key, or plain page
// addresses while nobody is signed in.
#include "app/ZQValue.h"

#include "app/AddressForLog.h"
#include "app/zqlog.h"

#include <cstdlib>

std::string SessionKeyOf(const std::string& passwordMd5)
{
    return passwordMd5 + "&sessionKeyType=pwd";
}

int ZQValue::WebLinkRand()
{
    // This C library's rand goes up to 2147483647.
    return std::rand() % 32768;
}

std::string ZQValue::GetAccount() const
{
    if (mAccountType == "uid")
        return mUid.Get();
    if (mAccountType == "mobile")
        return mMobile.Get();
    if (mAccountType == "email")
        return mEmail.Get();
    return "";
}

std::string ZQValue::GetWebLink(const std::string& page) const
{
    // The values go in as they are, unescaped: the site reads them so, and
    // mSessionKey already ends in "&sessionKeyType=pwd".
    const std::string rand = std::to_string(WebLinkRand());
    std::string link;
    if (mLoginState == "loginOK") {
        link = mOfficialWeb + "/quickLogin.act?uid=" + mUid.Get() + "&account=" + GetAccount() + "&accountType=" +
               mAccountType + "&sessionKey=" + mSessionKey + "&quickLink=" + page + "&brandid=" + mBrandId +
               "&pform=mini&cversion=" + mVersion + "&rand=" + rand + "&psystem=mini";
    } else if (page == "/paycenter") {
        link = mOfficialWeb + "/paycenter?pform=windows&cversion=" + mVersion + "&psystem=mini&rand=" + rand;
    } else {
        link = mOfficialWeb + page + "?pform=mini&cversion=" + mVersion + "&rand=" + rand + "&psystem=mini";
    }
    // The quick-login link signs the browser in with the session key.
    zqlog_write("跳转到官网地址--%s\n", AddressForLog(link).c_str());
    return link;
}
