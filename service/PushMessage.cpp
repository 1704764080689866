// A pushed message: from the receive worker into gValue.mPushMsg, then a
// "TCPMsg" notice to the window that started the push connection; only for
// the account signed in now, in the session that logged its connection in.
#include "service/SocketOps.h"
#include "app/JsonText.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/ui/MessageQueue.h"
#include "service/PushPacket.h"
#include "service/Redact.h"
#include "service/TaskResult.h"
#include "service/TaskSession.h"
#include "service/TaskSession_internal.h"

#include <json/json.h>

#include <atomic>
#include <memory>
#include <shared_mutex>

namespace {

std::atomic<HWND> g_pushWindow{nullptr}; // where "TCPMsg" goes; set by "TCPLink"

bool StringMember(const Json::Value& root, const char* name, std::string& out)
{
    const Json::Value& v = root[name];
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

} // namespace

void SetPushTargetWindow(HWND window)
{
    g_pushWindow = window;
}

void OnPushPacket(const PushLogin& login, int length, const unsigned char* packet)
{
    if (!packet || length < 4)
        return;
    if (packet[2] != kPushOriginPushed || packet[3] != kPushTypeLogin)
        return;
    // Only for the account signed in now, in the session that logged the
    // connection in. Under the session's claim: the sign-out comes wholly
    // before the check or after the message is stored and told, so a message
    // of a session that then ends goes with the rest of its values.
    std::shared_lock<std::shared_mutex> claim(task_session::ApplyLock());
    if (login.session == 0 || login.session != CurrentTaskSession() || login.uid != gValue.mUid.Get()) {
        zqlog_write("push消息不属于当前登录的账号,已丢弃");
        return;
    }
    // The whole payload, however long (the length field allows 65535 bytes);
    // as a C text it ends at its first zero byte.
    std::string text;
    if (length > static_cast<int>(kPushHeaderSize))
        text.assign(reinterpret_cast<const char*>(packet) + kPushHeaderSize, length - kPushHeaderSize);
    text = text.substr(0, text.find('\0'));
    zqlog_write("收到push消息:%s", LogHead(text).c_str());
    const std::string decoded = DecodeUnicodeEscapes(text);
    zqlog_write("解码:%s", LogHead(decoded).c_str());

    Json::Value root;
    if (!ReadJson(decoded, root) || !root.isObject())
        return;

    struct Member {
        const char* name;
        std::string TPushMsg::*field;
        bool present = false;
        std::string value;
    };
    Member members[] = {{"title", &TPushMsg::title, false, {}},
                        {"content", &TPushMsg::content, false, {}},
                        {"button_text", &TPushMsg::buttonText, false, {}},
                        {"redirect_type", &TPushMsg::targetType, false, {}},
                        {"redirect_target", &TPushMsg::target, false, {}},
                        {"push_id", &TPushMsg::pushId, false, {}}};
    for (Member& m : members)
        m.present = StringMember(root, m.name, m.value);
    // An in-program target: the page named by the in-app link (worked out
    // before taking the message's lock: the link parser may log).
    std::string url;
    const bool hasUrl = StringMember(root, "url", url);
    std::string inlineTarget;
    if (hasUrl)
        inlineTarget = ParseInlineLink(UrlDecode(url));

    gValue.mPushMsg.Update([&](TPushMsg& msg) {
        for (const Member& m : members)
            if (m.present)
                msg.*(m.field) = m.value;
        if (msg.targetType == "in" && hasUrl)
            msg.target = inlineTarget;
        msg.kind = 3;
    });
    const HWND window = g_pushWindow.load();
    if (window)
        PostMessage(window, WM_TASK_RESULT, 0, 1, MakeTaskResultPayload(TTaskOutcome{"TCPMsg", {}, false, login.session}));
}
