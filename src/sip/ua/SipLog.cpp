/*
 * Formats each log line and hands it to the installed handler, if there is one.
 */
#include "src/sip/ua/SipLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

std::atomic<SipLogHandler> g_handler{nullptr};

} // namespace

void sip_log_set_handler(SipLogHandler handler)
{
    g_handler.store(handler);
}

void sip_log(const char* fmt, ...)
{
    SipLogHandler handler = g_handler.load();
    if (!handler)
        return;
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The first vsnprintf only measures the line and consumes its list, so the second call needs
    // args untouched.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // If formatting fails (n < 0), the handler still receives an empty line.
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(line.data(), line.size() + 1, fmt, args);
    va_end(args);
    handler(line.c_str());
}
