#include "store/zqerrlog.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "store/zqrecordkey.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "records are stored as they lie in memory");

namespace {

struct ErrLogStore {
    std::mutex lock;
    std::string path;          // GBK path of errlog.dat, kept by zqerrlog_load
    std::vector<TErrLog> list; // oldest first
    size_t onDisk = 0;         // records at the front of list that the file already holds
};

ErrLogStore& Store()
{
    static ErrLogStore store;
    return store;
}

void CopyCut(char (&field)[512], const char* text)
{
    if (!text)
        return;
    size_t n = strnlen(text, sizeof field);
    std::memcpy(field, text, n); // a text of 512 bytes or more keeps 512 bytes, no terminator
}

bool WriteAll(int fd, const unsigned char* p, size_t left)
{
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

int OpenAppend(const std::string& utf8)
{
    return open(utf8.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

bool SameRecord(const TErrLog& a, const TErrLog& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The whole file; false when it cannot be opened.
bool ReadFile(const std::string& utf8, std::string& bytes)
{
    int fd = open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// The record enciphered at `at` in the file's bytes.
TErrLog DecipherAt(const std::string& bytes, size_t at)
{
    unsigned char record[sizeof(TErrLog)];
    std::memcpy(record, bytes.data() + at, sizeof record);
    RecordCrypt(record, sizeof record);
    TErrLog r;
    std::memcpy(&r, record, sizeof r);
    return r;
}

int SaveLocked(ErrLogStore& s)
{
    const std::string utf8 = platform::GbkToUtf8(s.path);
    int fd = OpenAppend(utf8);
    if (fd < 0)
        return -1;
    struct stat st {};
    int64_t size = (fstat(fd, &st) == 0) ? static_cast<int64_t>(st.st_size) : 0;
    close(fd);
    if (size > kErrLogSizeLimit) {
        unlink(utf8.c_str());
        size = 0;
    }
    fd = OpenAppend(utf8);
    if (fd < 0)
        return -1;

    // The loaded records are written again only when the file no longer
    // holds them (deleted for its size, or removed meanwhile); otherwise
    // writing them would duplicate them on disk.
    size_t first = (size >= static_cast<int64_t>(s.onDisk * sizeof(TErrLog))) ? s.onDisk : 0;
    std::vector<unsigned char> bytes;
    bytes.reserve((s.list.size() - first) * sizeof(TErrLog));
    for (size_t i = first; i < s.list.size(); ++i) {
        unsigned char record[sizeof(TErrLog)];
        std::memcpy(record, &s.list[i], sizeof record);
        RecordCrypt(record, sizeof record);
        bytes.insert(bytes.end(), record, record + sizeof record);
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        // A part of a record would shift every later record: cut it off again.
        if (fstat(fd, &st) == 0 && st.st_size > size)
            if (ftruncate(fd, size) != 0) { /* nothing more can be done */ }
        close(fd);
        return -1;
    }
    close(fd);
    // New records leave the list once they are on disk; the loaded ones stay
    // for the upload.
    const size_t keep = std::min(s.onDisk, s.list.size());
    s.list.resize(keep);
    s.onDisk = keep;
    return 0;
}

} // namespace

int zqerrlog_load(const char* path)
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.path = path ? path : "";
    s.list.clear();
    s.onDisk = 0;
    std::string bytes;
    if (!ReadFile(platform::GbkToUtf8(s.path), bytes))
        return SaveLocked(s);
    for (size_t at = 0; at + sizeof(TErrLog) <= bytes.size(); at += sizeof(TErrLog))
        s.list.push_back(DecipherAt(bytes, at));
    s.onDisk = s.list.size();
    return 0;
}

int zqerrlog_save()
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return SaveLocked(s);
}

void zqerrlog_add(int level, const char* summary, const char* detail)
{
    TErrLog r;
    std::memset(&r, 0, sizeof r);
    r.level = level;
    CopyCut(r.summary, summary);
    CopyCut(r.detail, detail);
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.list.push_back(r);
    SaveLocked(s);
}

void zqerrlog_clear()
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.list.clear();
    s.onDisk = 0;
}

void zqerrlog_remove_sent(const std::vector<TErrLog>& sent)
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // The sent records are the front of the list unless the list was
    // reloaded or cleared meanwhile: only a matching front goes.
    size_t inList = 0;
    while (inList < sent.size() && inList < s.list.size() && SameRecord(s.list[inList], sent[inList]))
        ++inList;
    s.list.erase(s.list.begin(), s.list.begin() + static_cast<std::ptrdiff_t>(inList));
    s.onDisk -= std::min(s.onDisk, inList);

    // The file: the records at its front that were sent go, the rest stays.
    const std::string utf8 = platform::GbkToUtf8(s.path);
    std::string bytes;
    if (s.path.empty() || !ReadFile(utf8, bytes))
        return;
    size_t cut = 0;
    for (size_t i = 0; i < sent.size() && cut + sizeof(TErrLog) <= bytes.size(); ++i) {
        if (!SameRecord(DecipherAt(bytes, cut), sent[i]))
            break;
        cut += sizeof(TErrLog);
    }
    if (cut == 0)
        return;
    const size_t whole = bytes.size() - (bytes.size() - cut) % sizeof(TErrLog);
    if (whole <= cut) {
        unlink(utf8.c_str());
        return;
    }
    // A new file beside it takes the rest, then replaces it: a failure on
    // the way leaves the old file whole (sent records may go again, none is lost).
    const std::string temp = utf8 + ".part";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, reinterpret_cast<const unsigned char*>(bytes.data()) + cut, whole - cut);
    if (close(fd) != 0 || !written || rename(temp.c_str(), utf8.c_str()) != 0)
        unlink(temp.c_str());
}

std::vector<TErrLog> zqerrlog_list()
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.list;
}

std::string zqerrlog_path()
{
    ErrLogStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.path;
}
