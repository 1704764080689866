// The program's global values: brand and version data read at start-up, the
// data folders, the account and sign-in state, what the server tasks bring
// back and a few values a screen hands to a server task. A plain data holder
// with public members; ZQValue::Reset fills it once at start-up.
//
// Threads: a screen reads what a server task wrote only after that task's
// WM_TASK_RESULT has arrived on the UI thread; that ordering is what keeps the
// plain members safe. The members that several threads write at once are
// Guarded (lock, copy-out): the signing token (every request's worker
// thread), the account's uid, mobile, e-mail and
// first-sign-in mark (the sign-in's worker while other workers sign with
// them), the balance (Login and Balance tasks), the notice and the pushed
// message (their workers while the UI shows the previous one), the SIP
// servers (the "GetStaticConf" worker while detection waits for them) and the
// best SIP server (detection thread), the advertisement lists, the family
// number the service holds, the VIP validity and the credits (their tasks' workers, started at
// sign-in, while the pages may already show them).
//
// What belongs to the signed-in session lives in mSession (SessionValues.h),
// which the sign-out replaces whole; the members of the same names below
// refer to it.
//
// Texts are GBK. Folders use '/' and, unless said otherwise, end with '/'.
#pragma once

#include "app/Guarded.h"
#include "app/SessionValues.h"
#include "app/TAdvert.h"
#include "app/TPushMsg.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Signing state of the API requests; an answer of the service may change all three.
struct TSignToken {
    std::string mToken; // tk, empty until the service supplies one
    int mSignType = 1;  // an: signature algorithm
    int mKeyNo = 1;     // kn: key number
};

// The SIP server that answered the detection probes best.
struct TBestServer {
    std::string mBestIp; // IPv4 text; empty when none is known
    int mBestPort = 0;   // 0 when none is known
};

// The SIP servers of the operator's static configuration. The two lists
// belong together: "GetStaticConf" replaces both at once, and detection,
// which may already wait for them on its own thread, copies both at once.
struct TSipServers {
    std::vector<std::string> mSipIp; // IPv4 texts
    std::vector<int> mSipPort;       // the ports, tried with every address
};

// The push server: "GetStaticConf" stores it, "TCPLink" waits for it on
// another worker.
struct TPushServer {
    std::string mPushServerIp; // IPv4 text; empty when none is known
    int mPushServerPort = 0;   // 0 when none is known
};

// One advertisement position: its entries and the rotation index.
struct TAdvertList {
    std::vector<TAdvert> items;
    int index = -1; // -1 after start-up, 0 after a sign-out
};

// The five advertisement positions, in the order of ZQValue::mAdverts.
inline constexpr std::array<const char*, 5> kAdvertPositions = {"000101", "000102", "000001", "100001", "300901"};
using TAdvertLists = std::array<TAdvertList, 5>; // by kAdvertPositions

// What the program file's version block would hold. Linux executables carry
// none: the build may give the texts (TARVO_PRODUCT_VERSION,
// TARVO_COMPANY_NAME, TARVO_PRODUCT_NAME), else they are empty. appconfig.ini
// overrides all three anyway.
struct TVersionBlock {
    std::string productVersion;
    std::string companyName;
    std::string productName;
};
TVersionBlock BuildVersionBlock();

// The session key of a password sign-in: the password's MD5 (hex) followed
// by "&sessionKeyType=pwd", so that the web addresses that carry it name
// the key's type as a field of their own.
std::string SessionKeyOf(const std::string& passwordMd5);

// The user-agent text our HTTP clients send (at most 259 bytes).
extern const char* const kTarvoUserAgent;

class ZQValue {
public:
    // Fills the object from appconfig.ini, config.ini, the version texts and the
    // clock; creates the log folder under the documents folder on the way.
    void Reset();
    void Reset(const TVersionBlock& version);
    // At sign-out: replaces the session's values (mSession) with a fresh
    // record, so that nothing the signed-out account held, nor what signed
    // its requests, shows or is sent in the next session.
    void EndSession();
    ZQValue() = default;
    ZQValue(const ZQValue&) = delete;
    ZQValue& operator=(const ZQValue&) = delete;

    // --- web links (ZQValueLinks.cpp) ---
    // The account text of the account type: mUid, mMobile or mEmail for
    // "uid", "mobile", "email"; "" for any other type.
    std::string GetAccount() const;
    // The address of a page of the operator's web site (page starts with
    // "/"): a quick-login link carrying the session key while signed in,
    // else the plain page with the client's marks. Logged with the session
    // key left out.
    std::string GetWebLink(const std::string& page) const;
    // The "rand" mark of the operator's web addresses: 0 to 32767, the range
    // the site has always been sent.
    static int WebLinkRand();

    // --- brand, version and folders ---
    std::string mVersion;          // client version: appconfig pc_software_version
    std::string mSipVersion;       // phone engine version, filled by zqphone_init
    std::string mCompanyName;      // appconfig pc_company_name
    std::string mSoftwareName;     // product name: window caption, tray tip
    std::string mMiniSoftwareName; // short product name for menu texts
    std::string mBrandId;          // brand id: data folder, API path, instance lock
    std::string mQQServiceLink;    // "tencent://message/?uin=" + service QQ + "&site=&menu=yes"
    std::string mServiceQQ;        // customer-service QQ number
    std::string mServicePhone;     // customer-service phone
    std::string mOfficialWeb;      // base address of every web link
    std::string mLegalCopyright;   // read, shown nowhere

    // Brand switches, one per appconfig key, named as the key: "1" shows or
    // enables the feature, anything else hides it.
    std::string pc_register;
    std::string pc_register_other;
    std::string pc_sys_notice;
    std::string pc_discount;
    std::string pc_push;
    std::string pc_update;
    std::string pc_call_service;
    std::string pc_about;
    std::string pc_sign;
    std::string pc_invite_friend;
    std::string pc_share;
    std::string pc_info_pop;
    std::string pc_ideaback;
    std::string pc_account_info_datail;
    std::string pc_account_info_recharge_detail;
    std::string pc_qq_service;
    std::string pc_account_info_rechange;
    std::string pc_account_info;
    std::string pc_account_info_uid;
    std::string pc_account_info_mob;
    std::string pc_account_info_balance;
    std::string pc_credit;
    std::string pc_vip;
    std::string pc_account_bind_email;
    std::string pc_account_bind_other;
    std::string pc_account_set_findpwd;
    std::string pc_account_set_changepwd;
    std::string pc_account_set_bindmob;
    std::string pc_show_num;
    std::string pc_call_direct;
    std::string pc_call_back;
    std::string pc_contact;
    std::string pc_history;
    std::string pc_account_set;
    std::string pc_recharge;

    std::string mAgwHttp;      // API base address for plain requests
    std::string mAgwHttps;     // API base address for https requests
    std::string mDataFolder;   // "My {brand}/{brand}/", relative to the documents folder
    std::string mTempFolder;   // mDataFolder + "temp/"
    std::string mRecordFolder; // mDataFolder + "record/"
    std::string mTempHtml;     // full path {Documents}/My {b}/{b}/log/temp.html
    std::string mAppFolder;    // program folder, no trailing '/'
    std::string mUserAgent;    // user-agent text of our HTTP clients
    int mToday = 0;            // today as yyyymmdd
    std::string mInvitedFlag;  // config.ini [InviteID] invitedflag
    std::string mInvitedWay;   // invitedway
    std::string mChannelId;    // channelid
    std::string mInvitedBy;    // invitedby

    // --- account and sign-in ---
    // What the signed-in session holds (app/SessionValues.h); the sign-out
    // replaces it whole. The names below are its members, as the code reads them.
    TSessionValues mSession;
    Guarded<std::string>& mUid = mSession.mUid;
    std::string& mPassword = mSession.mPassword;       // secret: never logged
    std::string& mPasswordMd5 = mSession.mPasswordMd5; // secret: never logged
    std::string& mAccountType = mSession.mAccountType;
    Guarded<std::string>& mMobile = mSession.mMobile;
    Guarded<std::string>& mEmail = mSession.mEmail;
    std::string& mSessionKey = mSession.mSessionKey;   // secret: never logged
    std::string mLoginState;     // "normal", "logining" or "loginOK"
    Guarded<std::string>& mFirstLogin = mSession.mFirstLogin;
    std::string& mOfferUserType = mSession.mOfferUserType;
    Guarded<TSignToken> mSign;        // mToken, mSignType, mKeyNo
    int mUserStatus = 0;
    Guarded<std::string>& mBalance = mSession.mBalance;
    Guarded<std::string>& mVipValidTime = mSession.mVipValidTime;
    uint8_t& mIsQQVip = mSession.mIsQQVip;
    Guarded<int>& mCredits = mSession.mCredits;
    std::string& mContactNum = mSession.mContactNum;

    // --- server answers and hand-overs ---
    std::string mUpdateInfo;
    std::string mUpdateAddr;
    std::string mNewVersion;
    std::string mUpdateMandatory;
    Guarded<TSipServers> mSipServers; // mSipIp, mSipPort
    Guarded<TBestServer> mBest;      // mBestIp, mBestPort
    Guarded<TPushServer> mPushServer; // mPushServerIp, mPushServerPort
    std::string mInfoUrl;
    int mInfoWidth = 0;    // pixels
    int mInfoHeight = 0;   // pixels
    uint8_t mInfoOn = 0;   // flag
    int mInfoShowTime = 0; // s
    std::string mServicePhoneNew;
    Guarded<TPushMsg>& mSysNotice = mSession.mSysNotice;
    Guarded<std::string>& mNoticeContent = mSession.mNoticeContent;
    Guarded<TPushMsg>& mPushMsg = mSession.mPushMsg;
    // The "GetAdvertConf" worker adds to them while the rotation timer steps
    // through them and sign-out empties them, all without waiting for each other.
    Guarded<TAdvertLists> mAdverts;
    uint8_t mAdShowing = 0;              // flag
    std::string& mActFirstLoginTime = mSession.mActFirstLoginTime;
    std::string& mActStatus = mSession.mActStatus;
    std::string& mActMoney = mSession.mActMoney;
    std::string& mActIsRebind = mSession.mActIsRebind;
    uint8_t& mNewUserToday = mSession.mNewUserToday;
    int& mGiftState = mSession.mGiftState;
    int mErrLogUpFlag = 0;     // -1 after Reset
    int mErrLogSize = 0;       // bytes
    Guarded<std::string>& mShowNumStatus = mSession.mShowNumStatus;
    Guarded<std::string>& mShowNumFee = mSession.mShowNumFee;
    Guarded<std::string>& mFamilyNumberList = mSession.mFamilyNumberList;
    Guarded<int>& mFamilyMax = mSession.mFamilyMax;
    std::string& mFamilyNumber = mSession.mFamilyNumber;
    std::string& mFamilyNumberNew = mSession.mFamilyNumberNew;
    std::string& mFamilyNumberOld = mSession.mFamilyNumberOld;
    std::string& mCallee = mSession.mCallee;
    std::string& mFeedbackText = mSession.mFeedbackText;
    std::string& mNewPassword = mSession.mNewPassword; // secret: never logged
    std::string& mBindEmail = mSession.mBindEmail;
    std::string& mBindMobile = mSession.mBindMobile;
    std::string& mBindCode = mSession.mBindCode;
    uint8_t& mWebLogin = mSession.mWebLogin;
    uint8_t& mPrefillOldPassword = mSession.mPrefillOldPassword;
    std::string& mQQVipTitle = mSession.mQQVipTitle;
    std::string& mQQVipPerks = mSession.mQQVipPerks;
};

extern ZQValue gValue;
