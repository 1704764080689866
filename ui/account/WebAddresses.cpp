#include "ui/account/WebAddresses.h"

#include "app/ZQValue.h"

std::string EscapeQueryValue(std::string_view value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : value) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string BindPageAddress(BindService service)
{
    const char* page = service == BindService::QQ     ? "/qqlogin.html"
                       : service == BindService::Sina ? "/sinawblogin.html"
                                                      : "/rrlogin.html";
    return gValue.mOfficialWeb + page + "?invitedby=" + EscapeQueryValue(gValue.mInvitedBy) +
           "&invitedflag=" + EscapeQueryValue(gValue.mInvitedFlag) +
           "&psystem=mini&cversion=" + EscapeQueryValue(gValue.mVersion) + "&uid=" + EscapeQueryValue(gValue.mUid) +
           "&sessionkey=" + EscapeQueryValue(gValue.mSessionKey);
}

std::string ShareAddress()
{
    return gValue.mOfficialWeb + "/client/pcshare.htm?uid=" + EscapeQueryValue(gValue.mUid) +
           "&brandid=" + EscapeQueryValue(gValue.mBrandId) + "&account=" + EscapeQueryValue(gValue.GetAccount()) +
           "&accountType=" + EscapeQueryValue(gValue.mAccountType) +
           "&sessionkey=" + EscapeQueryValue(gValue.mSessionKey) +
           "&psystem=mini&cversion=" + EscapeQueryValue(gValue.mVersion);
}
