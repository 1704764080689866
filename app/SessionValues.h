// What one signed-in account's session holds in the global values: who is
// signed in and what signs the requests, what the service told about the
// account, and what the screens hand to the account's tasks.
//
// The sign-out replaces the whole record with a fresh one (ZQValue::EndSession),
// so a value added here is cleared with the rest without being named anywhere
// else. Its defaults are what a fresh start shows before any sign-in.
//
// Threads: the members that a task's worker writes while the screens (or other
// workers) read them are Guarded (lock, copy-out); the rest are written and
// read on the UI thread, or by a worker only before its result is posted and
// read after it arrives.
#pragma once

#include "app/Guarded.h"
#include "app/TPushMsg.h"

#include <cstdint>
#include <string>

struct TSessionValues {
    // --- the account and what signs its requests ---
    Guarded<std::string> mUid;     // the sign-in form or the sign-in's answer; every request carries it
    std::string mPassword;         // secret: never logged
    std::string mPasswordMd5;      // secret: never logged
    std::string mAccountType = "uid"; // "uid", "mobile" or "email"
    Guarded<std::string> mMobile;  // the sign-in's answer, a binding's success
    Guarded<std::string> mEmail;   // the sign-in's answer
    std::string mSessionKey;       // secret: never logged
    Guarded<std::string> mFirstLogin; // sign-in answer "first"
    std::string mOfferUserType = "new";

    // --- what the service told about the account ---
    Guarded<std::string> mBalance {std::string("0.00")}; // balance text
    Guarded<std::string> mVipValidTime; // "Balance" writes it on its worker while the pages may show it
    uint8_t mIsQQVip = 0;          // flag
    Guarded<int> mCredits;         // "Quertinter" writes it on its worker while the pages may show it
    std::string mContactNum = "0";
    Guarded<TPushMsg> mSysNotice;  // the account's notice: "GetSysNotice"
    // GBK: the content cut from the last notice answer that carried
    // "redirect_type"; an answer without it keeps showing this one.
    Guarded<std::string> mNoticeContent;
    Guarded<TPushMsg> mPushMsg;    // the last message pushed to the account
    std::string mActFirstLoginTime;
    std::string mActStatus;
    std::string mActMoney;
    std::string mActIsRebind;
    uint8_t mNewUserToday = 0;     // flag
    int mGiftState = 0;            // the state the new-user gift pop-up chose: 1-5, 0 none yet
    // The caller-ID tasks' workers write them while the account page reads them.
    Guarded<std::string> mShowNumStatus {std::string("false")};
    Guarded<std::string> mShowNumFee {std::string("0.00")};
    Guarded<std::string> mFamilyNumberList; // the family-number tasks' workers write it, the form reads it
    Guarded<int> mFamilyMax;       // family numbers the account may hold, as the family check told; 0 untold
    std::string mFamilyNumber;
    std::string mFamilyNumberNew;
    std::string mFamilyNumberOld;  // the number a change replaces: the changed row's own
    std::string mQQVipTitle;
    std::string mQQVipPerks;

    // --- what the screens hand to the account's tasks ---
    std::string mCallee;
    std::string mFeedbackText;
    std::string mNewPassword;      // secret: never logged
    std::string mBindEmail;
    std::string mBindMobile;
    std::string mBindCode;
    uint8_t mWebLogin = 0;         // flag
    uint8_t mPrefillOldPassword = 0; // flag
};
