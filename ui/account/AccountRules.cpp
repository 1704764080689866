/*
 * Turns the brand switches held in a ZQValue into the rows that the account centre and the account
 * page list, and checks what the user typed into the account forms. Every row keeps its fixed id,
 * so callers act on the id and not on the row's position. In each check, the order of the tests
 * decides which message the user sees.
 */
#include "ui/account/AccountRules.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "ui/host/SceneId.h"

namespace account {

// Rows are pushed in id order. The settings row (3) and the more row (5) have no switch, so the
// result holds two to six rows. For example, with only pc_sign on, the ids are 1, 3 and 5.
std::vector<CenterRowSpec> CenterRowsFor(const ZQValue& v)
{
    std::vector<CenterRowSpec> rows;
    if (SwitchOn(v.pc_account_info))
        rows.push_back({0, "我的账户", 282, SCENE_ACCOUNT, 5, false});
    // Either of two switches brings in this row, and any of three brings in the message row, which
    // alone starts with its badge shown.
    if (SwitchOn(v.pc_sign) || SwitchOn(v.pc_info_pop))
        rows.push_back({1, "玩赚生活", 283, SCENE_SIGNON, 6, false});
    if (SwitchOn(v.pc_sys_notice) || SwitchOn(v.pc_discount) || SwitchOn(v.pc_push))
        rows.push_back({2, "我的消息", 286, SCENE_MESSAGECENTER, 7, true});
    rows.push_back({3, "系统设置", 287, SCENE_SYSSETTING, 8, false});
    if (SwitchOn(v.pc_ideaback))
        rows.push_back({4, "意见反馈", 284, SCENE_IDEABACK, 9, false});
    rows.push_back({5, "更多", 285, SCENE_MOREDETAIL, 10, false});
    return rows;
}

// Each settings row depends on its own switch, so the list can be empty. Only the caller-ID row
// (id 0) is marked as a switch row.
std::vector<AccountRowSpec> AccountRowsFor(const ZQValue& v)
{
    std::vector<AccountRowSpec> rows;
    if (SwitchOn(v.pc_show_num))
        rows.push_back({0, "来电显示", true});
    if (SwitchOn(v.pc_account_set_changepwd))
        rows.push_back({1, "修改密码", false});
    if (SwitchOn(v.pc_account_set_findpwd))
        rows.push_back({2, "忘记密码", false});
    if (SwitchOn(v.pc_account_bind_email))
        rows.push_back({3, "绑定邮箱", false});
    if (SwitchOn(v.pc_account_bind_other))
        rows.push_back({4, "绑定QQ", false});
    return rows;
}

std::string ShowNumQuestion(const ZQValue& v)
{
    if (v.mMobile.Get().empty())
        return {};
    // Only the exact text "true" counts as on; any other status, including an empty one, gets the
    // opening question with its fee.
    if (v.mShowNumStatus.Get() == "true")
        return "关闭此服务后，对方在收到您的呼叫请求时将不会显示您绑定的手机号码。确定要关闭此项功能吗？";
    // A missing or zero fee is announced as the usual 6 yuan.
    const std::string fee = v.mShowNumFee.Get();
    // The test is on the exact text: "3.00" is shown as it stands, and only the three listed forms
    // fall through.
    if (fee != "0.00" && fee != "0" && !fee.empty())
        return "每月首次开通来电显示将扣除" + fee + "元TARVO话费";
    return "每月首次开通来电显示将扣除6元TARVO话费";
}

bool HasVip(const std::string& vipValidTime)
{
    // Only these two texts mean no VIP period; any other non-empty text counts as one.
    return !vipValidTime.empty() && vipValidTime != "您还不是VIP用户";
}

std::string Trim(std::string_view text)
{
    // Only these four ASCII bytes count as space; a GBK full-width space is kept.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b]))
        ++b;
    // This loop stops at b, so an empty or all-space text gives an empty string.
    while (e > b && space(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string PasswordFormMessage(const std::string& oldText, const std::string& newText,
                                const std::string& confirmText, const std::string& signedInPassword)
{
    // This message needs all three fields empty; if even one is filled, the old-password test runs
    // next.
    if (oldText.empty() && newText.empty() && confirmText.empty())
        return "密码不能为空!";
    if (oldText != signedInPassword)
        return "旧密码错误!";
    // Length in bytes of the GBK text, as the service counts it.
    if (newText.size() < 6 || newText.size() > 16)
        return "新密码长度需要6~16位!";
    // This runs last, so a short new password is reported as too short even when the confirmation
    // differs.
    if (newText != confirmText)
        return "两次输入的密码不一致!";
    return {};
}

std::string BindMobileRequestMessage(const std::string& number, const std::string& boundMobile)
{
    // Only the exact answer "mobile" passes; a number equal to the bound one is refused after
    // that.
    if (GetAccountType(number) != "mobile")
        return "请填写正确的手机号!";
    if (number == boundMobile)
        return "手机号相同!";
    return {};
}

std::string BindEmailMessage(const std::string& address)
{
    if (GetAccountType(address) != "email")
        return "请先输入正确的邮箱地址!";
    return {};
}

}  // namespace account
