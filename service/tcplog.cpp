/*
 * Appends timestamped lines to a log file, opening and closing the file for each line. Write
 * formats printf-style text, Dump renders bytes as hex or only their length through Write, and
 * every path ends in Append, which adds the time prefix and CR LF, drops an oversized file first
 * and writes under the object's lock.
 */
#include "service/tcplog.h"

#include "app/zqutil.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

std::string TimePrefix()
{
    const platform::SystemTime t = platform::GetLocalTime();
    char prefix[64];
    snprintf(prefix, sizeof prefix, "[%04d-%02d-%02d %02d:%02d:%02d] ", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
    return prefix;
}

} // namespace

TcpLog::TcpLog(std::string pathGbk) : m_path(std::move(pathGbk))
{
    if (m_path.empty())
        m_path = GetAppFolder() + "/tcp.log";
}

void TcpLog::Write(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    // A null buffer makes vsnprintf return only the needed length, and the copy is used because a
    // va_list can be consumed once; for "ab%d" with 7 it gives n = 3, the buffer gets 4 for the
    // NUL, then is trimmed back to 3. A zero or negative n leaves text empty, so the line is just
    // the prefix.
    const int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        vsnprintf(text.data(), text.size(), fmt, ap);
        text.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    Append(text);
}

std::string TcpLogHex(const unsigned char* data, size_t length)
{
    std::string hex;
    // Each byte takes "xx ", three characters; byte[4] also holds the NUL.
    hex.reserve(length * 3);
    char byte[4];
    for (size_t i = 0; i < length; ++i) {
        snprintf(byte, sizeof byte, "%02x ", data[i]);
        hex += byte;
    }
    return hex;
}

void TcpLog::Dump(const char* title, const unsigned char* data, size_t length)
{
    if (length > 1024) {
        DumpLength(title, length);
        return;
    }
    Write("%s %d ：%s", title, static_cast<int>(length), TcpLogHex(data, length).c_str());
}

void TcpLog::DumpLength(const char* title, size_t length)
{
    Write("%s:%d", title, static_cast<int>(length));
}

void TcpLog::Append(const std::string& text)
{
    const std::string line = TimePrefix() + text + "\r\n";
    std::lock_guard<std::mutex> guard(m_lock);
    const std::string path = platform::FsPath(m_path).string();
    struct stat st {};
    // The size is checked before writing, so a file may pass the limit by one line; a missing file
    // just fails stat and is created.
    if (stat(path.c_str(), &st) == 0 && st.st_size > kTcpLogSizeLimit)
        unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char* p = line.data();
    size_t left = line.size();
    // Repeats after partial writes; an error or zero-byte write drops the rest of the line.
    while (left > 0) {
        const ssize_t w = write(fd, p, left);
        if (w <= 0)
            break;
        p += w;
        left -= static_cast<size_t>(w);
    }
    close(fd);
}
