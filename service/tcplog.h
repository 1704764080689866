// tcp.log: everything the push connection does, in the program folder.
//
// A line is "[YYYY-MM-DD hh:mm:ss] " (local time), the text and CR LF. A file
// larger than 1 MB (1,048,576 bytes) is deleted before the next line, which
// then starts a new file. A file that cannot be opened loses the line. One
// lock per log serialises its writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The bytes as "%02x " each (binary never reaches the log as text).
std::string TcpLogHex(const unsigned char* data, size_t length);

class TcpLog {
public:
    // pathGbk: the file (GBK, '/' separators); empty: the program folder's tcp.log.
    explicit TcpLog(std::string pathGbk = {});

    void Write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // "title length ：xx xx ..." for up to 1024 bytes, "title:length" for more.
    void Dump(const char* title, const unsigned char* data, size_t length);
    // "title:length": for packets whose bytes must not reach the log (a login
    // packet is deciphered by anyone who knows the push key).
    void DumpLength(const char* title, size_t length);

    const std::string& path() const { return m_path; }

private:
    void Append(const std::string& text);

    std::string m_path; // GBK
    std::mutex m_lock;  // serialises the file
};

inline constexpr int64_t kTcpLogSizeLimit = 1048576; // bytes: a larger file is deleted before the next line
