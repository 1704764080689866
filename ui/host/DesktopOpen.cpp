#include "ui/host/DesktopOpen.h"

#include "app/AddressForLog.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/ui/WebView.h"

#include <cerrno>
#include <chrono>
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

enum class Target { kBrowser, kChatHandler, kFileManager };

// How long the opener has to fail before the page counts as started. An
// opener that hands over and returns (a desktop's own) ends within it; in its
// generic mode it waits for the browser or file manager it started and ends
// with that program's status, which then says nothing about the start.
constexpr std::chrono::seconds kStartWindow{10};

// Why the opener could not open it, for the log: its start error, or how it ended.
std::string OpenerTrouble(bool started, int code)
{
    if (!started && code == platform::ui::kNoDesktopHandler)
        return "本机没有能打开它的程序, xdg-open 未启动";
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

void TellOpenFailed(const std::string& address, Target target, bool started, int code)
{
    const bool folder = target == Target::kFileManager;
    const char* what = folder ? "打不开文件夹" : target == Target::kChatHandler ? "打不开客服链接" : "打不开网页";
    zqlog_write("%s:%s, %s", what, folder ? address.c_str() : AddressForLog(address).c_str(),
                OpenerTrouble(started, code).c_str());
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        listener = g_failureListener;
    }
    if (!listener)
        return;
    const bool nothingToOpenIt = code == 3 || !started;
    if (target == Target::kChatHandler)
        listener(nothingToOpenIt ? "无法打开QQ客服:\r\n这台电脑上没有能打开它的程序。"
                                 : "无法打开QQ客服:\r\n打开它的程序没有打开它。");
    else if (folder)
        listener(nothingToOpenIt ? "无法打开文件夹:\r\n这台电脑上没有可用的文件管理器。"
                                 : "无法打开文件夹:\r\n文件管理器没有打开它。");
    else
        listener(nothingToOpenIt ? "无法打开网页:\r\n这台电脑上没有可用的浏览器。"
                                 : "无法打开网页:\r\n浏览器没有打开它。");
}

// Hears the watched opener's end: a failure within the start window is told,
// a later end (the program it started closing) only logged.
platform::ui::DesktopOpenEnded HearOpenerEnd(const std::string& address, Target target)
{
    const auto started = std::chrono::steady_clock::now();
    return [address, target, started](int status) {
        if (status == 0)
            return;
        if (std::chrono::steady_clock::now() - started < kStartWindow) {
            TellOpenFailed(address, target, true, status);
            return;
        }
        const std::string shown = target == Target::kFileManager ? address : AddressForLog(address);
        zqlog_write("打开过的%s结束, %s", shown.c_str(), OpenerTrouble(true, status).c_str());
    };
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
    // Every hand-over is watched, the chat link's as a web address's: a
    // start that did not happen, or an opener that found nothing to open it,
    // is told.
    const int rc = target == Target::kFileManager
                       ? platform::ui::OpenFolderOnDesktop(address, HearOpenerEnd(address, target))
                   : target == Target::kChatHandler
                       ? platform::ui::OpenLinkOnDesktop(address, HearOpenerEnd(address, target))
                       : platform::ui::OpenInDesktopBrowser(address, HearOpenerEnd(address, target));
    if (rc != 0)
        TellOpenFailed(address, target, false, rc);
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

int OpenFolder(const std::string& folderGbk)
{
    if (folderGbk.empty() || folderGbk[0] != '/' || HasControlCharacter(folderGbk)) {
        zqlog_write("不能打开的文件夹:%s", AddressForLog(folderGbk).c_str());
        return EINVAL;
    }
    return HandOver(folderGbk, Target::kFileManager);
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
