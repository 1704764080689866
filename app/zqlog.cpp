/*
 * Appends time-stamped lines to two log files and rewrites a scratch page, using paths that
 * zqlog_init builds from one folder. A single LogState holds the paths, the open flag and two
 * mutexes. zqlog_write and zqlog_write_vps share AppendLine, which picks its file through a
 * pointer to a member, while zqlog_write_html truncates its file on each call. Nothing is written
 * until zqlog_init sets the open flag, and zqlog_uninit clears it again. Each write opens, writes
 * and closes the file, so no descriptor is kept between calls.
 */
#include "app/zqlog.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogState {
    std::mutex logLock;   // log.log and vps.log
    std::mutex pageLock;  // temp.html
    std::string logPath;  // UTF-8
    std::string vpsPath;  // UTF-8
    std::string htmlPath; // UTF-8
    std::atomic<bool> open{false};
};

// Never destroyed: a thread that logs while the process exits must not meet a
// destroyed mutex.
LogState& State()
{
    static LogState* s = new LogState;
    return *s;
}

std::string Format(const char* fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    // The first pass only measures, and it uses a copy because it consumes the argument list that
    // the second pass needs again; a format error or empty output gives the empty text.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    // One extra byte holds the terminator vsnprintf writes, and the resize then drops it.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string TimePrefix()
{
    time_t now = time(nullptr);
    struct tm tmv {};
    // localtime_r fills a caller-owned struct, so threads that log at the same moment do not share
    // a static buffer.
    localtime_r(&now, &tmv);
    char buf[80];
    std::snprintf(buf, sizeof buf, "[%04d-%02d-%02d %02d:%02d:%02d] ", tmv.tm_year + 1900, tmv.tm_mon + 1,
                  tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return buf;
}

void WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than asked, so the loop resumes after what was written; an error
    // or a zero-byte write ends it silently.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void AppendLine(std::string LogState::*which, const char* fmt, va_list ap)
{
    LogState& s = State();
    // The flag is checked before formatting, so after zqlog_uninit no time or format work is spent
    // on a dropped line.
    if (!s.open.load())
        return;
    std::string line = TimePrefix() + Format(fmt, ap) + "\r\n";
    std::lock_guard<std::mutex> guard(s.logLock);
    const std::string& path = s.*which;
    // The path stays empty when zqlog_init got a null folder, so lines are dropped even though
    // logging is open.
    if (path.empty())
        return;
    struct stat st {};
    // The test is strictly greater, so a file of exactly kLogSizeLimit bytes still takes one more
    // line; after the unlink, O_CREAT starts a new file.
    if (stat(path.c_str(), &st) == 0 && st.st_size > kLogSizeLimit)
        unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteAll(fd, line);
    close(fd);
}

} // namespace

void zqlog_init(const char* folder)
{
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.logLock);
    // A null folder keeps the paths as they are and only reopens logging.
    if (folder) {
        std::string f = platform::GbkToUtf8(folder);
        s.logPath = f + "log.log";
        s.vpsPath = f + "vps.log";
        // pageLock is taken inside logLock, so zqlog_write_html never reads htmlPath while it
        // changes.
        std::lock_guard<std::mutex> page(s.pageLock);
        s.htmlPath = f + "temp.html";
    }
    s.open = true;
}

void zqlog_uninit()
{
    State().open = false;
}

void zqlog_write(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    AppendLine(&LogState::logPath, fmt, ap);
    va_end(ap);
}

void zqlog_write_vps(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    AppendLine(&LogState::vpsPath, fmt, ap);
    va_end(ap);
}

void zqlog_write_html(const char* fmt, ...)
{
    LogState& s = State();
    if (!s.open.load())
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string page = Format(fmt, ap) + "\r\n";
    va_end(ap);
    std::lock_guard<std::mutex> guard(s.pageLock);
    if (s.htmlPath.empty())
        return;
    // O_TRUNC replaces the whole page on every call instead of appending to it.
    int fd = open(s.htmlPath.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteAll(fd, page);
    close(fd);
}
