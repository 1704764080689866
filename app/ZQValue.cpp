#include "app/ZQValue.h"

#include "app/zqsettings.h"
#include "platform/Paths.h"

#ifndef TARVO_PRODUCT_VERSION
#define TARVO_PRODUCT_VERSION ""
#endif
#ifndef TARVO_COMPANY_NAME
#define TARVO_COMPANY_NAME ""
#endif
#ifndef TARVO_PRODUCT_NAME
#define TARVO_PRODUCT_NAME ""
#endif

ZQValue gValue;

// Our own text: Linux has no system URL component whose user agent we could borrow.
const char* const kTarvoUserAgent = "Mozilla/5.0 (X11; Linux x86_64) Tarvo";

TVersionBlock BuildVersionBlock()
{
    return TVersionBlock {TARVO_PRODUCT_VERSION, TARVO_COMPANY_NAME, TARVO_PRODUCT_NAME};
}

namespace {

std::string AppCfg(const char* key)
{
    std::string v;
    zqappcfg_read(key, v);
    return v;
}

std::string Invite(const char* key)
{
    std::string v;
    zqinvite_read(key, v);
    return v;
}

} // namespace

void ZQValue::Reset()
{
    Reset(BuildVersionBlock());
}

void ZQValue::EndSession()
{
    // The whole record: a value added to it later is cleared with the rest.
    mSession = TSessionValues {};
}

void ZQValue::Reset(const TVersionBlock& version)
{
    // 1. The scratch page's folder is made now, before anything logs there.
    std::string brand = AppCfg("pc_software_brandid");
    mTempHtml = platform::DocumentsFolder() + "/My " + brand + "/" + brand + "/log/temp.html";
    platform::CreateFolderPath(mTempHtml);

    // 2. Advertisement rotation and the information pop-up.
    mAdverts.Set(TAdvertLists {});
    mInfoUrl.clear();
    mInfoWidth = 0;
    mInfoHeight = 0;
    mInfoOn = 0;
    mInfoShowTime = 0;
    mServicePhoneNew.clear();

    // 3. Signing state.
    mSign.Set(TSignToken {});

    // 4-5. Version texts, then appconfig; each appconfig read assigns, so a
    // missing key leaves the member empty whatever the version texts said.
    mSipVersion.clear();
    mVersion = version.productVersion;
    mCompanyName = version.companyName;
    mSoftwareName = version.productName;
    mSoftwareName = AppCfg("pc_software_name");
    mVersion = AppCfg("pc_software_version");
    mBrandId = AppCfg("pc_software_brandid");
    mMiniSoftwareName = AppCfg("pc_msoftwareName");
    mCompanyName = AppCfg("pc_company_name");

    // 6. Data folders.
    mDataFolder = "My " + mBrandId + "/" + mBrandId + "/";
    mTempFolder = mDataFolder + "temp/";
    mRecordFolder = mDataFolder + "record/";

    // 7. Service data and the brand switches.
    mServiceQQ = AppCfg("pc_service_qq");
    mQQServiceLink = "tencent://message/?uin=" + mServiceQQ + "&site=&menu=yes";
    mServicePhone = AppCfg("pc_service_phome");
    mLegalCopyright = AppCfg("pc_legal_copyright");
    mOfficialWeb = AppCfg("pc_official_web");
    struct Switch {
        const char* key;
        std::string ZQValue::*member;
    };
    static const Switch kSwitches[] = {
        {"pc_register", &ZQValue::pc_register},
        {"pc_register_other", &ZQValue::pc_register_other},
        {"pc_sys_notice", &ZQValue::pc_sys_notice},
        {"pc_discount", &ZQValue::pc_discount},
        {"pc_push", &ZQValue::pc_push},
        {"pc_update", &ZQValue::pc_update},
        {"pc_call_service", &ZQValue::pc_call_service},
        {"pc_about", &ZQValue::pc_about},
        {"pc_sign", &ZQValue::pc_sign},
        {"pc_invite_friend", &ZQValue::pc_invite_friend},
        {"pc_share", &ZQValue::pc_share},
        {"pc_info_pop", &ZQValue::pc_info_pop},
        {"pc_ideaback", &ZQValue::pc_ideaback},
        {"pc_account_info_datail", &ZQValue::pc_account_info_datail},
        {"pc_account_info_recharge_detail", &ZQValue::pc_account_info_recharge_detail},
        {"pc_qq_service", &ZQValue::pc_qq_service},
        {"pc_account_info_rechange", &ZQValue::pc_account_info_rechange},
        {"pc_account_info", &ZQValue::pc_account_info},
        {"pc_account_info_uid", &ZQValue::pc_account_info_uid},
        {"pc_account_info_mob", &ZQValue::pc_account_info_mob},
        {"pc_account_info_balance", &ZQValue::pc_account_info_balance},
        {"pc_credit", &ZQValue::pc_credit},
        {"pc_vip", &ZQValue::pc_vip},
        {"pc_account_bind_email", &ZQValue::pc_account_bind_email},
        {"pc_account_bind_other", &ZQValue::pc_account_bind_other},
        {"pc_account_set_findpwd", &ZQValue::pc_account_set_findpwd},
        {"pc_account_set_changepwd", &ZQValue::pc_account_set_changepwd},
        {"pc_account_set_bindmob", &ZQValue::pc_account_set_bindmob},
        {"pc_show_num", &ZQValue::pc_show_num},
        {"pc_call_direct", &ZQValue::pc_call_direct},
        {"pc_call_back", &ZQValue::pc_call_back},
        {"pc_contact", &ZQValue::pc_contact},
        {"pc_history", &ZQValue::pc_history},
        {"pc_account_set", &ZQValue::pc_account_set},
        {"pc_recharge", &ZQValue::pc_recharge},
    };
    for (const Switch& s : kSwitches)
        this->*s.member = AppCfg(s.key);
    mAgwHttp = AppCfg("pc_agw_http");
    mAgwHttps = AppCfg("pc_agw_https");

    // 8. Invitation data.
    mInvitedFlag = Invite("invitedflag");
    mInvitedWay = Invite("invitedway");
    mChannelId = Invite("channelid");
    mInvitedBy = Invite("invitedby");

    // 9. Account and answer members to their defaults; what belongs to a
    // session is the same as at its end.
    EndSession();
    mLoginState = "normal";
    mUserStatus = 0;
    mUpdateInfo.clear();
    mUpdateAddr.clear();
    mNewVersion.clear();
    mUpdateMandatory.clear();
    mSipServers.Set({});
    mBest.Set(TBestServer {});
    mPushServer.Set({});
    mAdShowing = 0;
    mErrLogUpFlag = -1;
    mErrLogSize = 0;

    // 10. User agent.
    mUserAgent = kTarvoUserAgent;

    // 11. Program folder and today's date.
    mAppFolder = platform::AppFolder();
    GetToday();
}
