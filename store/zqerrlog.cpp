#include "store/zqerrlog.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "store/zqrecordkey.h"

#include <algorithm>
#include <bit>
#include <cerrno>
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
    int fd = open(platform::GbkToUtf8(s.path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SaveLocked(s);
    std::string bytes;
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
    for (size_t at = 0; at + sizeof(TErrLog) <= bytes.size(); at += sizeof(TErrLog)) {
        unsigned char record[sizeof(TErrLog)];
        std::memcpy(record, bytes.data() + at, sizeof record);
        RecordCrypt(record, sizeof record);
        TErrLog r;
        std::memcpy(&r, record, sizeof r);
        s.list.push_back(r);
    }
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
