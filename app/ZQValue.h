// The program's global values: brand and version data read at start-up, the
// data folders, the account and sign-in state, what the server tasks bring
// back and a few values a screen hands to a server task. A plain data holder
// with public members; ZQValue::Reset fills it once at start-up.
//
// Threads: a screen reads what a server task wrote only after that task's
// WM_TASK_RESULT has arrived on the UI thread; that ordering is what keeps the
// plain members safe. The members that several threads write at once are
// Guarded (lock, copy-out): the signing token
// (every request's worker thread), the balance (Login and Balance tasks), the
// pushed message (push receive thread while the UI shows the previous one),
// the SIP servers (the "GetStaticConf" worker while detection waits for them)
// and the best SIP server (detection thread), the advertisement lists, the
// family number the service holds and the credits (their tasks' workers,
// started at sign-in, while the pages may already show them).
//
// Texts are GBK. Folders use '/' and, unless said otherwise, end with '/'.
#pragma once

#include "app/Guarded.h"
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
    // At sign-out: forgets what the signed-out user's session held (balance,
    // credits, family numbers, binding, membership and gift state), so that
    // nothing of it shows or is sent in the next session.
    void EndSession();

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
    std::string mUid;
    std::string mPassword;    // secret: never logged
    std::string mPasswordMd5; // secret: never logged
    std::string mAccountType; // "uid", "mobile" or "email"
    std::string mMobile;
    std::string mEmail;
    std::string mSessionKey;     // secret: never logged
    std::string mLoginState;     // "normal", "logining" or "loginOK"
    std::string mFirstLogin;     // login answer "first"
    std::string mOfferUserType;  // "new"
    Guarded<TSignToken> mSign;        // mToken, mSignType, mKeyNo
    int mUserStatus = 0;
    Guarded<std::string> mBalance; // balance text, "0.00" after Reset
    std::string mVipValidTime;
    uint8_t mIsQQVip = 0; // flag
    std::atomic<int> mCredits = 0; // "Quertinter" writes it on its worker while the pages may show it
    std::string mContactNum; // "0" after Reset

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
    TPushMsg mSysNotice;
    Guarded<TPushMsg> mPushMsg;
    // The "GetAdvertConf" worker adds to them while the rotation timer steps
    // through them and sign-out empties them, all without waiting for each other.
    Guarded<TAdvertLists> mAdverts;
    uint8_t mAdShowing = 0;              // flag
    std::string mActFirstLoginTime;
    std::string mActStatus;
    std::string mActMoney;
    std::string mActIsRebind;
    uint8_t mNewUserToday = 0; // flag
    int mGiftState = 0;        // the state the new-user gift pop-up chose: 1-5, 0 none yet
    int mErrLogUpFlag = 0;     // -1 after Reset
    int mErrLogSize = 0;       // bytes
    std::string mShowNumStatus; // "false" after Reset
    std::string mShowNumFee;    // "0.00" after Reset
    Guarded<std::string> mFamilyNumberList; // the family-number tasks' workers write it, the form reads it
    std::string mFamilyNumber;
    std::string mFamilyNumberNew;
    std::string mFamilyNumberOld; // the number a change replaces: the changed row's own
    std::string mCallee;
    std::string mFeedbackText;
    std::string mNewPassword; // secret: never logged
    std::string mBindEmail;
    std::string mBindMobile;
    std::string mBindCode;
    uint8_t mWebLogin = 0;           // flag
    uint8_t mPrefillOldPassword = 0; // flag
    std::string mQQVipTitle;
    std::string mQQVipPerks;
};

extern ZQValue gValue;
