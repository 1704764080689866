/*
 * Builds each address by plain concatenation of gValue fields into the query string. No value is
 * escaped, so the session key's "&sessionKeyType=pwd" becomes a field of its own.
 */
#include "ui/account/WebAddresses.h"

#include "app/ZQValue.h"

std::string BindPageAddress(BindService service)
{
    // Any service other than QQ and Sina, which means RenRen, gets the RenRen page.
    const char* page = service == BindService::QQ     ? "/qqlogin.html"
                       : service == BindService::Sina ? "/sinawblogin.html"
                                                      : "/rrlogin.html";
    return gValue.mOfficialWeb + page + "?invitedby=" + gValue.mInvitedBy + "&invitedflag=" + gValue.mInvitedFlag +
           "&psystem=mini&cversion=" + gValue.mVersion + "&uid=" + gValue.mUid.Get() + "&sessionkey=" + gValue.mSessionKey;
}

std::string ShareAddress()
{
    return gValue.mOfficialWeb + "/client/pcshare.htm?uid=" + gValue.mUid.Get() + "&brandid=" + gValue.mBrandId +
           "&account=" + gValue.GetAccount() + "&accountType=" + gValue.mAccountType +
           "&sessionkey=" + gValue.mSessionKey + "&psystem=mini&cversion=" + gValue.mVersion;
}
