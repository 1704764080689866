#include "ui/account/BrowserOpen.h"

#include "platform/ui/WebView.h"

#include <cerrno>

namespace {

std::function<int(const std::string&)>& TestOpen()
{
    static std::function<int(const std::string&)> open;
    return open;
}

} // namespace

int OpenInBrowser(const std::string& addressGbk)
{
    // The address comes from settings and the service: anything but a web
    // address (a file, a custom scheme) is not handed to the desktop.
    if (!platform::ui::IsBrowserAddress(addressGbk))
        return EINVAL;
    if (TestOpen())
        return TestOpen()(addressGbk);
    return platform::ui::OpenInDesktopBrowser(addressGbk);
}

void SetBrowserOpenForTesting(std::function<int(const std::string&)> open)
{
    TestOpen() = std::move(open);
}
