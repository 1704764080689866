/*
 * Runs the configuration and notice tasks. Each task sends one signed request through
 * SignedJsonRequest and returns any nonzero head unchanged. On a zero head it copies the answer's
 * fields into gValue and, for two tasks, into setting files. Values that other threads read (push
 * and SIP servers, notice, advertisements) are built aside and stored through Set or Update in one
 * step. Missing or mistyped members leave the stored values as they were.
 */
#include "service/ConfigTasks.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "service/SignedRequest.h"

#include <array>
#include <iterator>
#include <vector>

namespace {

// Gives nullptr when obj is nullptr, when the member is absent, or when the member is not an
// array.
const Json::Value* Array(const Json::Value* obj, const char* key)
{
    const Json::Value* v = obj ? JsonMember(*obj, key) : nullptr;
    return v && v->isArray() ? v : nullptr;
}

// The type test turns away reals such as 8080.0, which isInt alone would accept. isInt turns away
// integers outside the int range.
bool IsInt(const Json::Value& v)
{
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

// Each search restarts after the inserted text, so a replacement that contains from is never
// scanned again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void EraseChar(std::string& text, char c)
{
    std::erase(text, c);
}

} // namespace

// Example: before is `content": "Hi\nthere", "`; from the colon on it is `: "Hi\nthere", "`, 16
// characters. substr(3, 9) gives `Hi\nthere`, and the backslash-n then becomes CR LF.
std::string CutNoticeContent(std::string_view decoded, bool& found)
{
    // The first "redirect_type" bounds the search, so only a "content" ahead of it counts.
    const size_t redirect = decoded.find("redirect_type");
    found = redirect != std::string_view::npos;
    if (!found)
        return "";
    std::string_view before = decoded.substr(0, redirect);
    const size_t content = before.find("content");
    if (content == std::string_view::npos)
        return "";
    before.remove_prefix(content);
    const size_t colon = before.find(':');
    if (colon == std::string_view::npos)
        return "";
    before.remove_prefix(colon);
    // `: "` before the text and `", "` after it.
    if (before.size() < 7)
        return "";
    std::string text(before.substr(3, before.size() - 7));
    ReplaceAll(text, "\\n", "\r\n");
    return text;
}

int TaskGetStaticConf(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "key", "flag=0", "/config/app", "GetStaticConf", answer);
    if (head != 0)
        return head;
    const Json::Value* config = JsonMember(answer, "defaultconfig");
    const Json::Value* boot = config ? JsonMember(*config, "bootini") : nullptr;
    // An answer without "bootini" still counts as success and changes nothing.
    if (!boot || !boot->isObject())
        return 0;

    // Arrays are read from the first element while the elements have the
    // expected type; the first other one ends the reading.
    const Json::Value* push = JsonMember(*boot, "push_connect_url");
    // Each string overwrites mPushServerIp, so the last string before the first non-string is the
    // one kept; the ports below work the same way.
    if (const Json::Value* ips = Array(push, "ip"))
        for (const Json::Value& ip : *ips) {
            if (!ip.isString())
                break;
            gValue.mPushServer.Update([&](TPushServer& s) { s.mPushServerIp = ip.asString(); });
        }
    if (const Json::Value* ports = Array(push, "port"))
        for (const Json::Value& port : *ports) {
            if (!IsInt(port))
                break;
            gValue.mPushServer.Update([&](TPushServer& s) { s.mPushServerPort = port.asInt(); });
        }

    const Json::Value* direct = JsonMember(*boot, "driect_call"); // the service spells it so
    if (direct && direct->isObject()) {
        // Built aside (the names are looked up meanwhile) and stored whole:
        // detection may be waiting for them on its own thread.
        TSipServers servers;
        // Unlike the push server, every valid address is kept and resolved to an IP. The address
        // list and the port list stop independently, so their lengths can differ.
        if (const Json::Value* addrs = Array(direct, "sip_addr"))
            for (const Json::Value& addr : *addrs) {
                if (!addr.isString())
                    break;
                servers.mSipIp.push_back(UrlToIp(addr.asString()));
            }
        if (const Json::Value* ports = Array(direct, "sip_port"))
            for (const Json::Value& port : *ports) {
                if (!IsInt(port))
                    break;
                servers.mSipPort.push_back(port.asInt());
            }
        // Replaces the previous SIP lists whole rather than appending to them.
        gValue.mSipServers.Set(std::move(servers));
    }

    const Json::Value* info = JsonMember(*boot, "Info_url");
    if (info && info->isObject()) {
        std::string text;
        int n = 0;
        if (JsonString(*info, "url", text))
            gValue.mInfoUrl = text;
        if (JsonInt(*info, "width", n))
            gValue.mInfoWidth = n;
        if (JsonInt(*info, "highth", n)) // spelled so
            gValue.mInfoHeight = n;
        if (JsonString(*info, "on-off", text))
            gValue.mInfoOn = text == "on" ? 1 : 0;
        if (JsonInt(*info, "showtime", n))
            gValue.mInfoShowTime = n;
    }
    std::string phone;
    if (JsonString(*boot, "service_phone", phone)) {
        // Dashes are dropped, so "400-800-1234" is stored as "4008001234".
        EraseChar(phone, '-');
        gValue.mServicePhoneNew = phone;
    }
    return 0;
}

int TaskGetSysNotice(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", "flag=0", "/config/sysmsg", "GetSysNotice", answer);
    if (head != 0)
        return head;

    std::string content;
    {
        bool found = false;
        std::string cut = CutNoticeContent(DecodeUnicodeEscapes(run.mRecvBuffer), found);
        // The session's: the sign-out clears it with the rest of the account's values.
        gValue.mNoticeContent.Update([&](std::string& kept) {
            if (found)
                kept = cut;
            content = kept;
        });
    }

    const Json::Value* list = JsonMember(answer, "syslist");
    if (!list || !list->isArray())
        return 0;
    // Filled on a copy and stored in one step: the screens may read the
    // notice meanwhile.
    TPushMsg notice = gValue.mSysNotice.Get();
    // Each object item overwrites the same notice, so the last one before the first non-object
    // wins.
    for (const Json::Value& item : *list) {
        if (!item.isObject())
            break;
        notice.kind = 0;
        std::string text;
        if (JsonString(item, "content", text))
            notice.content = text;
        if (JsonString(item, "title", text))
            notice.title = text;
        if (JsonString(item, "redirect_type", text))
            notice.targetType = text;
        if (JsonString(item, "redirect_target", text))
            notice.target = text;
        // For in-app targets, the parsed link from "url" replaces "redirect_target".
        if (notice.targetType == "in" && JsonString(item, "url", text))
            notice.target = ParseInlineLink(text);
        if (JsonString(item, "redirect_btn_text", text))
            notice.buttonText = text;
        // The raw text keeps the notice's own line breaks as the service wrote them.
        notice.content = content;
    }
    gValue.mSysNotice.Set(notice);
    return 0;
}

int TaskGetAdvertConf(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", "", "/config/ad_conf", "GetAdvertConf", answer);
    if (head != 0)
        return head;
    const Json::Value* data = JsonMember(answer, "data");
    if (!data || !data->isObject())
        return 0;
    // The answer is read whole first and then added in one step, under the
    // lists' lock: the rotation never sees a list half added, and a run that
    // sign-out stopped adds nothing to the lists it has just emptied.
    std::array<std::vector<TAdvert>, kAdvertPositions.size()> fresh;
    // Tells a position absent from the answer (left untouched) apart from one present with an
    // empty list.
    std::array<bool, kAdvertPositions.size()> answered {};
    for (size_t i = 0; i < kAdvertPositions.size(); ++i) {
        const Json::Value* items = Array(data, kAdvertPositions[i]);
        if (!items)
            continue;
        answered[i] = true;
        for (const Json::Value& item : *items) {
            if (!item.isObject())
                break;
            TAdvert ad;
            JsonString(item, "img", ad.img);
            JsonString(item, "adtype", ad.adtype);
            if (JsonString(item, "url", ad.url) && ad.adtype == "in")
                ad.url = UrlDecode(ad.url);
            JsonInt(item, "sortid", ad.sortid);
            JsonString(item, "adpid", ad.adpid);
            fresh[i].push_back(std::move(ad));
        }
    }
    gValue.mAdverts.Update([&](TAdvertLists& lists) {
        // The stop is checked under the same lock the sign-out empties the lists with, so a
        // stopped run adds nothing.
        if (run.StopRequested())
            return;
        for (size_t i = 0; i < lists.size(); ++i) {
            if (!answered[i])
                continue;
            // Appended: a list is not emptied by a new answer.
            TAdvertList& list = lists[i];
            list.items.insert(list.items.end(), std::make_move_iterator(fresh[i].begin()),
                              std::make_move_iterator(fresh[i].end()));
            // The index becomes the new item count: 3 old items plus 2 new ones give 5.
            list.index = static_cast<int>(list.items.size());
        }
    });
    return 0;
}

int TaskCheckUpdate(TaskRun& run)
{
    Json::Value answer;
    // The two parameters are sent with empty values.
    int head = SignedJsonRequest(run, "key", "package_name=&netmode=", "/config/update", "CheckUpdate", answer);
    if (head != 0)
        return head;
    JsonString(answer, "update_addr", gValue.mUpdateAddr);
    JsonString(answer, "mandatory", gValue.mUpdateMandatory);
    JsonString(answer, "new_version", gValue.mNewVersion);
    JsonString(answer, "update_info", gValue.mUpdateInfo);
    return 0;
}

int TaskConfigMoreUI(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", "flag=0", "/config/more", "ConfigMoreUI", answer);
    if (head != 0)
        return head;
    JsonInt(answer, "userstat", gValue.mUserStatus);
    // Written even when "userstat" was absent, so the file then receives the value gValue already
    // held.
    zqsyscfg_write("userstatus", std::to_string(gValue.mUserStatus).c_str());
    return 0;
}

int TaskGetCPC(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "key", "", "/statistic/cpc", "GetCPC", answer);
    if (head != 0)
        return head;
    struct Field {
        const char* key;
        std::string* member;
    };
    // Each answer key names both the gValue member it fills and the entry zqinvite_write stores it
    // under.
    const Field fields[] = {{"invitedflag", &gValue.mInvitedFlag},
                            {"invitedway", &gValue.mInvitedWay},
                            {"channelid", &gValue.mChannelId},
                            {"invitedby", &gValue.mInvitedBy}};
    for (const Field& f : fields) {
        std::string text;
        // A key missing from the answer leaves both the member and the file as they were.
        if (!JsonString(answer, f.key, text))
            continue;
        *f.member = text;
        zqinvite_write(text.c_str(), f.key);
    }
    return 0;
}

int TaskSendInstallInfo(TaskRun& run)
{
    Json::Value answer;
    // The MAC address is URL-encoded into device_id. Only the head is checked, so nothing from the
    // answer is kept.
    return SignedJsonRequest(run, "key", "ptype=pc&device_id=" + UrlEncode(GetMacAddress()), "/statistic/install",
                   "SendInstallInfo", answer);
}
