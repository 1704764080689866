#include "ui/host/DesktopOpen.h"

#include "app/AddressForLog.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/Process.h"
#include "platform/ui/WebView.h"

#include <cerrno>
#include <mutex>
#include <string_view>

namespace {

std::mutex g_openLock;
std::function<int(const std::string&)> g_openForTesting;
std::function<void(const std::string&)> g_failureListener;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

enum class Target { kBrowser, kChatHandler };

// Why the opener could not open it, for the log: its start error, or how it ended.
std::string OpenerTrouble(bool started, int code)
{
    if (!started)
        return "xdg-open 无法启动 (errno " + std::to_string(code) + ")";
    switch (code) {
    case 3:
        return "xdg-open 结束于 3: 本机没有能打开网址的浏览器";
    case 4:
        return "xdg-open 结束于 4: 浏览器打开失败";
    case -1:
        return "xdg-open 被信号结束";
    default:
        return "xdg-open 结束于 " + std::to_string(code);
    }
}

void TellOpenFailed(const std::string& address, bool started, int code)
{
    zqlog_write("打不开网页:%s, %s", AddressForLog(address).c_str(), OpenerTrouble(started, code).c_str());
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        listener = g_failureListener;
    }
    if (listener)
        listener(code == 3 || !started ? "无法打开网页:\r\n这台电脑上没有可用的浏览器。"
                                       : "无法打开网页:\r\n浏览器没有打开它。");
}

int HandOver(const std::string& address, Target target)
{
    std::function<int(const std::string&)> open;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        open = g_openForTesting;
    }
    if (open)
        return open(address);
    if (target == Target::kChatHandler)
        return platform::StartProcessHidden("/usr/bin/xdg-open", {address});
    const int rc = platform::ui::OpenInDesktopBrowser(address, [address](int status) {
        if (status != 0)
            TellOpenFailed(address, true, status);
    });
    if (rc != 0)
        TellOpenFailed(address, false, rc);
    return rc;
}

// Operator addresses carry the session key: no value of the query is logged.
void LogRefused(const std::string& address)
{
    zqlog_write("不能打开的地址:%s", AddressForLog(address).c_str());
}

} // namespace

int OpenInBrowser(const std::string& addressGbk)
{
    // A control character could end the address early in the browser's eyes.
    if (!platform::ui::IsBrowserAddress(addressGbk) || HasControlCharacter(addressGbk)) {
        LogRefused(addressGbk);
        return EINVAL;
    }
    return HandOver(addressGbk, Target::kBrowser);
}

int OpenOperatorPage(const std::string& page)
{
    return OpenInBrowser(gValue.GetWebLink(page));
}

int OpenChatLink(const std::string& address)
{
    if (!StartsWithNoCase(address, "tencent://"))
        return OpenInBrowser(address);
    // The chat link comes from our own settings; still, no control character
    // may end it early in the handler's eyes.
    if (HasControlCharacter(address)) {
        LogRefused(address);
        return EINVAL;
    }
    return HandOver(address, Target::kChatHandler);
}

void ListenForDesktopOpenFailure(std::function<void(const std::string& textGbk)> listener)
{
    std::lock_guard<std::mutex> guard(g_openLock);
    g_failureListener = std::move(listener);
}

void SetDesktopOpenForTesting(std::function<int(const std::string& address)> open)
{
    std::lock_guard<std::mutex> guard(g_openLock);
    g_openForTesting = std::move(open);
}
