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

int HandOver(const std::string& address, Target target)
{
    std::function<int(const std::string&)> open;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        open = g_openForTesting;
    }
    if (open)
        return open(address);
    if (target == Target::kBrowser)
        return platform::ui::OpenInDesktopBrowser(address);
    return platform::StartProcessHidden("/usr/bin/xdg-open", {address});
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

void SetDesktopOpenForTesting(std::function<int(const std::string& address)> open)
{
    std::lock_guard<std::mutex> guard(g_openLock);
    g_openForTesting = std::move(open);
}
