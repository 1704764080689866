/*
 * Implements the dial pad's number check, failure texts and clock formatting, plus the History and
 * Contact store access they need. Checks run in a fixed order and return the first message that
 * applies, with an empty string meaning the number may be dialled. CallMoment's text is the moment
 * stored in History rows. RecentEntries reduces LoadRecentHistory's rows to distinct numbers for
 * the number boxes.
 */
#include "ui/main/calling/CallRules.h"

#include "app/ZQValue.h"
#include "app/zqutil.h"
#include "platform/Clock.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"
#include "ui/main/calling/CallingHooks.h"

#include <cstdio>

std::string TrimSpace(const std::string& text)
{
    const char* ws = " \t\r\n";
    const size_t first = text.find_first_not_of(ws);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

std::string CheckDialNumber(const std::string& number, std::string* dialled)
{
    if (number.empty())
        return "请输入号码再呼叫!";
    // Length is checked before "+86" is removed, so the prefix counts toward the 7 to 31
    // characters. Only "8801" is exempt.
    if (number != "8801" && (number.size() < 7 || number.size() > 31))
        return "无效号码";
    if (number.find_first_of("*#") != std::string::npos)
        return "号码格式不正确";
    std::string plain = number;
    // Every occurrence is removed, not only a leading one. *dialled is written only after all
    // checks pass.
    for (size_t at; (at = plain.find("+86")) != std::string::npos;)
        plain.erase(at, 3);
    const std::string type = GetAccountType(plain);
    if (type != "mobile" && type != "number")
        return "请输入正确的手机号或座机号";
    if (dialled)
        *dialled = plain;
    return "";
}

std::string CallFailureText(int code)
{
    static const char* const kTexts[] = {"号码错误",     "账户余额不足", "被叫号码被禁呼", "账号或密码不正确",
                                         "呼叫的号码不存在", "呼叫超时",   "对方拒绝接听",   "对方正忙",
                                         "主动取消呼叫", "服务不受理",   "账号被冻结",     "账号已过期",
                                         "服务不可达"};
    // The bounds keep code - 2303 within the 13 entries: 2303 gives the first text and 2315 the
    // last.
    if (code < 2303 || code > 2315)
        return "";
    return kTexts[code - 2303];
}

std::string FormatCallClock(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    char buf[64];
    // For example, 3725 seconds gives "01:02:05". Hours of 100 or more simply widen the first
    // field.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return buf;
}

std::string CallMoment()
{
    const platform::SystemTime t = platform::GetLocalTime();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u %02u:%02u:%02u", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

int WriteHistoryRow(const THistory& h)
{
    // Every value goes in as a quoted literal: a quote in a name cannot end it.
    return zqcontact_exec(SqlFormat("INSERT INTO History(id, contactID, numberType, kuaipin, pinyin, nickname, number, "
                                    "moment, duration) VALUES(NULL, %d, '%q', '%q', '%q','%q','%q', '%q','%q')",
                                    h.contactID, h.numberType, h.kuaipin, h.pinyin, h.nickname, h.number, h.moment,
                                    h.duration));
}

bool FindContactByNumber(const std::string& number, TContact* contact)
{
    std::vector<TContact> rows;
    // LIMIT 1 keeps a single row when several contacts share the number. *contact is left
    // untouched when none matches.
    zqcontact_query(SqlFormat("SELECT * FROM Contact WHERE mobile = '%q' OR fixphone = '%q' LIMIT 1", number, number),
                    rows);
    if (rows.empty())
        return false;
    if (contact)
        *contact = rows.front();
    return true;
}

std::vector<THistory> LoadRecentHistory()
{
    std::vector<THistory> rows;
    zqcontact_query("select * from History order by moment desc limit 20", rows);
    return rows;
}

std::vector<TRecallEntry> RecentEntries(const std::vector<THistory>& rows, std::size_t limit)
{
    std::vector<TRecallEntry> out;
    std::vector<std::string> seen;
    // Duplicates are found by a linear scan of the numbers seen so far. For example, rows A, A, an
    // empty number, B give A at index 0 and B at index 1.
    for (const THistory& h : rows) {
        if (out.size() >= limit)
            break;
        if (h.number.empty())
            continue;
        bool repeated = false;
        for (const std::string& s : seen)
            repeated = repeated || s == h.number;
        if (repeated)
            continue;
        seen.push_back(h.number);
        out.push_back(TRecallEntry {static_cast<int>(out.size()), h.number, h.nickname});
    }
    return out;
}

std::string RatesAddress()
{
    std::string site = Calling().ratesSite.empty() ? gValue.mOfficialWeb : Calling().ratesSite;
    // Trailing slashes are stripped so the page path is joined with exactly one; "site/" becomes
    // "site/flcx.htm".
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + "/flcx.htm";
}
