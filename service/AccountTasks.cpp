#include "service/AccountTasks.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "service/SignedRequest.h"
#include "store/md5.h"
#include "store/rc4.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::atomic<PushLogoutHook> gPushLogout {nullptr};

std::mutex gKeyLock;
// The operator's key for enciphering passwords on their way to the password
// change; appconfig.ini pc_passwd_key or SetPasswordChangeKey replace it.
std::string gPasswordKey = "fkm_lirc_wmvtzb&*#094"; // guarded by gKeyLock

std::string PasswordKey()
{
    std::string fromConfig;
    zqappcfg_read("pc_passwd_key", fromConfig);
    if (!fromConfig.empty())
        return fromConfig;
    std::lock_guard<std::mutex> g(gKeyLock);
    return gPasswordKey;
}

// The common shape: record the path, send, check the head.
int Request(TaskRun& run, const char* auth, const std::string& data, const char* path, const char* logWord,
            Json::Value& answer, bool recordPath = true)
{
    if (!recordPath) {
        SignedRequest(run, auth, data, path, false);
        int head = PraseJsonHead(answer, run);
        return head != 0 ? LogHeadFailure(logWord, head) : 0;
    }
    return SignedJsonRequest(run, auth, data, path, logWord, answer);
}

int HeadOnly(TaskRun& run, const char* path, const char* logWord)
{
    Json::Value answer;
    return Request(run, "uid", "", path, logWord, answer);
}

// The fee as it is, in yuan: display_fee counts millionths of a yuan, and a
// charge must never be announced lower than it is, so the fraction stays
// (without trailing zeros): 2500000 is "2.5", 3000000 "3".
std::string FeeText(long long micros)
{
    const bool negative = micros < 0;
    const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(micros)
                                          : static_cast<unsigned long long>(micros);
    std::string text = std::to_string(v / 1000000);
    if (const unsigned long long fraction = v % 1000000; fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06llu", fraction);
        std::string f(digits);
        while (f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return negative ? "-" + text : text;
}

int ShowNum(TaskRun& run, const char* operate, const char* logWord, bool readFee)
{
    run.mInterface = std::string("/user/show_num") + operate;
    SignedRequest(run, "uid", std::string("operate=") + operate, "/user/show_num", false);
    Json::Value answer;
    int head = PraseJsonHead(answer, run);
    if (head != 0)
        return LogHeadFailure(logWord, head);
    int status = 0;
    if (JsonInt(answer, "status", status))
        gValue.mShowNumStatus.Set(status == 1 ? "true" : "false");
    int fee = 0;
    if (readFee && JsonInt(answer, "display_fee", fee))
        gValue.mShowNumFee.Set(FeeText(fee));
    return 0;
}

} // namespace

void SetPushLogoutHook(PushLogoutHook hook)
{
    gPushLogout.store(hook);
}

void SetPasswordChangeKey(const std::string& key)
{
    std::lock_guard<std::mutex> g(gKeyLock);
    gPasswordKey = key;
}

std::string EncipherPasswordHex(const std::string& password)
{
    const std::string key = PasswordKey();
    std::vector<unsigned char> bytes(password.begin(), password.end());
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), bytes.data(), bytes.size(), key.size());
    std::string hex;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

int NewUserToday(const std::string& firstLoginTime, int today)
{
    std::string digits;
    for (char c : firstLoginTime.substr(0, 10))
        if (c != '-')
            digits += c;
    // Invalid text reads as 0, as the original's atoi did.
    int day = std::atoi(digits.c_str());
    return today <= day ? 1 : 0;
}

int TaskLogin(TaskRun& run)
{
    if (PushLogoutHook hook = gPushLogout.load())
        hook();
    const char* path = "/account/login";
    run.mInterface = path;
    // ptype and netmode are sent empty.
    const std::string data = "account=" + gValue.GetAccount() + "&passwd=" + gValue.mPasswordMd5 + "&ptype=&netmode=";

    SignedRequest(run, "key", data, path, true);
    Json::Value answer;
    int head = PraseJsonHead(answer, run);
    if (head == 403 && !run.StopRequested()) {
        // Refused twice: sign with the grant of this answer and try once
        // more, over HTTPS still. The address carries the password digest,
        // which signs the account's requests and answers its SIP challenge:
        // it must never cross the network in the clear.
        TakeSignGrant(answer);
        SignedRequest(run, "key", data, path, true);
        head = PraseJsonHead(answer, run);
    }
    if (head != 0)
        return LogHeadFailure("MobileLogin", head);

    // A success without the account's uid signs nobody in: every later
    // request is signed for that uid. The service may write it as a number.
    std::string text;
    if (!JsonIdText(answer, "uid", text) || text.empty()) {
        zqlog_write("MobileLogin: a success answer without a uid\n");
        return 101;
    }
    gValue.mUid.Set(text);
    if (JsonString(answer, "email", text))
        gValue.mEmail.Set(text);
    if (JsonString(answer, "mobile", text))
        gValue.mMobile.Set(text);
    if (JsonString(answer, "first", text))
        gValue.mFirstLogin.Set(text);
    // person.ini is chosen only when the sign-in has succeeded (it may still
    // name the last user's file now): the main window writes the balance there.
    if (JsonString(answer, "balance", text))
        gValue.mBalance.Set(text);
    return 0;
}

int TaskBalance(TaskRun& run)
{
    Json::Value answer;
    int head = Request(run, "uid", "", "/user/wallet", "Balance", answer);
    if (head != 0)
        return head;
    std::string text;
    if (JsonString(answer, "basicbalance", text))
        gValue.mBalance.Set(text);
    if (JsonString(answer, "vip_validtime", text))
        gValue.mVipValidTime.Set(text);
    // Written always, the old balance too when the answer had none.
    zqperson_write("money", gValue.mBalance.Get().c_str());
    return 0;
}

int TaskQuertinter(TaskRun& run)
{
    Json::Value answer;
    int head = Request(run, "uid", "", "/user/credits", "Queryinter", answer, false);
    if (head != 0)
        return head;
    const Json::Value* info = answer.find("credits_info", "credits_info" + 12);
    int credits = 0;
    if (info && JsonInt(*info, "credits", credits))
        gValue.mCredits.Set(credits);
    return 0;
}

int TaskCheckQQVIP(TaskRun& run)
{
    Json::Value answer;
    int head = Request(run, "uid", "", "/user/is_qq_vip", "CheckQQVIP", answer);
    if (head != 0)
        return head;
    int vip = 0;
    if (JsonInt(answer, "is_qq_vip", vip))
        gValue.mIsQQVip = static_cast<uint8_t>(vip & 0xFF);
    return 0;
}

int TaskGetAtvMnyStatus(TaskRun& run)
{
    Json::Value answer;
    int head = Request(run, "uid", "", "/active_money/status", "GetAtvMnyStatus", answer);
    if (head != 0)
        return head;
    const Json::Value* info = answer.find("act_info", "act_info" + 8);
    if (info && info->isObject()) {
        std::string text;
        int money = 0;
        if (JsonString(*info, "first_login_time", text))
            gValue.mActFirstLoginTime = text;
        if (JsonString(*info, "status", text))
            gValue.mActStatus = text;
        if (JsonInt(*info, "money", money))
            gValue.mActMoney = std::to_string(money);
        if (JsonString(*info, "is_rebind", text))
            gValue.mActIsRebind = text;
    }
    const std::string& first = gValue.mActFirstLoginTime;
    if (!first.empty() && first != "None")
        gValue.mNewUserToday = static_cast<uint8_t>(NewUserToday(first, gValue.mToday));
    return 0;
}

std::string InputChangePassword()
{
    return "old_passwd=" + EncipherPasswordHex(gValue.mPassword) +
           "&new_passwd=" + EncipherPasswordHex(gValue.mNewPassword);
}

int TaskChangePassword(TaskRun& run)
{
    // Asking again after a lost answer would change a password already
    // changed, and the second answer would refuse the old one.
    run.mSendOnce = true;
    Json::Value answer;
    return Request(run, "uid", run.Input(), "/user/change_pwd", "ChangePassword", answer);
}

std::string InputSendBindMobile()
{
    return "passwd=" + Md5Hex(gValue.mPassword) + "&new_phone=" + gValue.mBindMobile;
}

int TaskSendBindMobile(TaskRun& run)
{
    Json::Value answer;
    return Request(run, "uid", run.Input(), "/user/bind_req", "SendBindMobile", answer);
}

std::string InputBindMobile()
{
    return "new_phone=" + gValue.mBindMobile + "&code=" + gValue.mBindCode;
}

int TaskBindMobile(TaskRun& run)
{
    const std::string& data = run.Input();
    Json::Value answer;
    int head = Request(run, "uid", data, "/user/bind_submit", "BindMobile", answer);
    if (head == 0) {
        // The number this run bound, not what the page holds by now.
        const size_t from = data.find('=') + 1;
        gValue.mMobile.Set(data.substr(from, data.find("&code=") - from));
    }
    return head;
}

std::string InputSendBindEmail()
{
    return "email=" + gValue.mBindEmail;
}

int TaskSendBindEmail(TaskRun& run)
{
    Json::Value answer;
    // Its refusal is logged under "BindMobile", as the screens' logs expect.
    return Request(run, "uid", run.Input(), "/user/email_bind", "BindMobile", answer);
}

int TaskQueryShowNum(TaskRun& run)
{
    return ShowNum(run, "search", "QueryShowNum", true);
}

int TaskOpenShowNum(TaskRun& run)
{
    return ShowNum(run, "open", "OpenShowNum", false);
}

int TaskCloseShowNum(TaskRun& run)
{
    return ShowNum(run, "stop", "CloseShowNum", false);
}

int TaskGetTotalCallTime(TaskRun& run)
{
    return HeadOnly(run, "/user/month_calltime", "GetTotalCallTime");
}

int TaskQueryLeftTime(TaskRun& run)
{
    return HeadOnly(run, "/user/giftpkg_leftime", "QueryLeftTime");
}

int TaskCheckinSignOn(TaskRun& run)
{
    return HeadOnly(run, "/check_in", "checkinSignOn");
}
