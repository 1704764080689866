/*
 * Writes the engine's trace lines to an optional append-mode file and an optional callback, both
 * gated by a level mask. The setters and readers share one mutex. Write formats a printf-style
 * message into a fixed buffer and hands it to WriteText. WriteText checks the mask again, stamps
 * each file line with local time, level name and module heading, and calls the callback with the
 * bare text after the lock is released.
 */
#include "media/voe/Trace_internal.h"

#include "platform/Text.h"

#include <cstdarg>
#include <ctime>

namespace voe {
namespace {

// Values not listed, including a level with several bits set, print as TRACE.
const char* LevelName(int level)
{
    switch (level) {
    case kTraceStateInfo: return "STATEINFO";
    case kTraceWarning: return "WARNING";
    case kTraceError: return "ERROR";
    case kTraceCritical: return "CRITICAL";
    case kTraceApiCall: return "APICALL";
    case kTraceDebug: return "DEBUG";
    case kTraceInfo: return "INFO";
    case kTraceFailure: return "FAILURE";
    default: return "TRACE";
    }
}

// The module's heading: the engine and channel halves of the id, or the id as
// one number (-1) for a line that belongs to no channel.
std::string ModuleHeader(int module, int id)
{
    // Example: id 0x00030002 gives the halves 3 and 2; SIP lines put two spaces between them,
    // other modules one.
    const char* name = module == kTraceSip ? "SIP" : module == kTraceMedia ? "LINPHONE" : "VOICE";
    char buf[64];
    if (id == -1)
        std::snprintf(buf, sizeof buf, "%12s:%11ld;", name, long(id));
    else if (module == kTraceSip)
        std::snprintf(buf, sizeof buf, "%12s:%5ld  %5ld;", name, long(id >> 16), long(id & 0xFFFF));
    else
        std::snprintf(buf, sizeof buf, "%12s:%5ld %5ld;", name, long(id >> 16), long(id & 0xFFFF));
    return buf;
}

} // namespace

TraceSink::~TraceSink()
{
    if (m_file) std::fclose(m_file);
}

void TraceSink::SetFilter(unsigned mask)
{
    std::lock_guard lock(m_lock);
    m_filter = mask;
}

int TraceSink::SetFile(const char* path_gbk)
{
    std::lock_guard lock(m_lock);
    // The old file is closed first, so a failed open or an empty path leaves file tracing off; the
    // answer is 0 on success and -1 when the open fails.
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!path_gbk || !*path_gbk) return 0;
    m_file = std::fopen(platform::GbkToUtf8(path_gbk).c_str(), "a");
    return m_file ? 0 : -1;
}

void TraceSink::SetCallback(TraceCallback* callback)
{
    std::lock_guard lock(m_lock);
    m_callback = callback;
}

bool TraceSink::Enabled(int level) const
{
    std::lock_guard lock(m_lock);
    // A level passes when it shares any bit with the mask.
    return (m_filter & unsigned(level)) != 0;
}

void TraceSink::Write(int level, int module, int id, const char* format, ...)
{
    // Checked before formatting so that filtered levels skip vsnprintf; text longer than 1023
    // bytes is cut.
    if (!Enabled(level)) return;
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    WriteText(level, module, id, buf);
}

void TraceSink::WriteText(int level, int module, int id, const std::string& text)
{
    TraceCallback* callback;
    {
        std::lock_guard lock(m_lock);
        // Checked again under the lock because the filter may change after Write's check.
        if (!(m_filter & unsigned(level))) return;
        callback = m_callback;
        if (m_file) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::tm tm{};
            localtime_r(&now.tv_sec, &tm);
            long ms = now.tv_nsec / 1000000;
            std::fprintf(m_file, "(%02d:%02d:%02d:%03d |%9s) %s %s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms),
                         LevelName(level), ModuleHeader(module, id).c_str(), text.c_str());
            std::fflush(m_file);
        }
    }
    // Outside the lock: the callback may take locks of its own.
    if (callback) callback->Print(level, text.c_str(), int(text.size()));
}

} // namespace voe
