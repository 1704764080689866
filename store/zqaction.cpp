/*
 * Holds the action list in memory behind one mutex. zqaction_load records the path and reads whole
 * records through zqaction_parse; zqaction_add appends; zqaction_take removes the oldest ones;
 * zqaction_save writes what is left. Every record is passed through RecordCrypt on its own, both
 * when written and when read. The uid source is a separate atomic pointer, read without the list
 * lock.
 */
#include "store/zqaction.h"

#include "platform/Paths.h"
#include "store/zqrecordkey.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

// Records are copied with memcpy, so their int32_t fields reach the file in host byte order; the
// assert limits the build to little-endian hosts.
static_assert(std::endian::native == std::endian::little, "records are stored as they lie in memory");

namespace {

struct ActionStore {
    std::mutex lock;
    std::string path;          // GBK path of action.dat, kept by zqaction_load
    std::vector<TAction> list; // oldest first
};

ActionStore& Store()
{
    static ActionStore store;
    return store;
}

// Atomic, so the source can be installed while another thread is adding records.
std::atomic<ActionUidSource> g_uidSource{nullptr};

int SaveLocked(const ActionStore& s)
{
    if (s.path.empty())
        return -1;
    std::string bytes;
    bytes.reserve(s.list.size() * sizeof(TAction));
    for (const TAction& a : s.list) {
        // Each record is enciphered in a copy, and the list keeps plain records.
        unsigned char record[sizeof(TAction)];
        std::memcpy(record, &a, sizeof record);
        RecordCrypt(record, sizeof record);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    // Written beside the file and renamed over it: a failed write keeps the
    // previous content whole.
    return platform::WriteFileAtomic(s.path, bytes, 0600) ? 0 : -1;
}

// Whether a deciphered record holds what zqaction_add writes: random bytes
// pass all of it with a chance of about 2^-350.
bool RecordWhole(const TAction& a)
{
    // The uid must contain a zero byte, with only zeros after it. Before it, every byte must be
    // above space and not 0x7f; bytes above 0x7f are allowed.
    const void* end = std::memchr(a.uid, '\0', sizeof a.uid);
    if (!end)
        return false;
    for (const char* p = static_cast<const char*>(end); p != a.uid + sizeof a.uid; ++p)
        if (*p != '\0')
            return false;
    for (const char* p = a.uid; p != end; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || static_cast<unsigned char>(*p) == 0x7f)
            return false;
    return a.kind == 1 && a.usedtime == 0 &&
           std::all_of(std::begin(a.reserved), std::end(a.reserved), [](char c) { return c == '\0'; });
}

} // namespace

std::vector<TAction> zqaction_parse(std::string_view bytes)
{
    std::vector<TAction> list;
    // A trailing partial record is skipped: 150 bytes give two records (144 bytes), and the last 6
    // are ignored.
    for (size_t at = 0; at + sizeof(TAction) <= bytes.size(); at += sizeof(TAction)) {
        unsigned char record[sizeof(TAction)];
        std::memcpy(record, bytes.data() + at, sizeof record);
        RecordCrypt(record, sizeof record);
        TAction a;
        std::memcpy(&a, record, sizeof a);
        if (RecordWhole(a))
            list.push_back(a);
    }
    return list;
}

void zqaction_set_uid_source(ActionUidSource source)
{
    g_uidSource.store(source);
}

int zqaction_load(const char* path)
{
    ActionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // A null path leaves the path empty, so this load and later saves return -1.
    s.path = path ? path : "";
    s.list.clear();
    std::string bytes;
    // A file that cannot be read is replaced by an empty one, and that save's result is returned.
    if (s.path.empty() || !platform::ReadFile(s.path, bytes))
        return SaveLocked(s);
    // Records that fail the check are dropped here, so the next save writes only whole records.
    s.list = zqaction_parse(bytes);
    return 0;
}

int zqaction_save()
{
    ActionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return SaveLocked(s);
}

void zqaction_add(int adpid, int adid)
{
    TAction a;
    // Zeroing makes the uid's tail, the reserved bytes and any padding zero, which is what
    // RecordWhole demands on reload.
    std::memset(&a, 0, sizeof a);
    // The uid is fetched before the lock: the source belongs to another module.
    if (ActionUidSource source = g_uidSource.load()) {
        const std::string uid = source();
        // At most 19 bytes are copied, so a longer uid is cut short and the terminating zero
        // stays.
        std::memcpy(a.uid, uid.data(), std::min(uid.size(), sizeof a.uid - 1));
    }
    a.kind = 1;
    a.adpid = adpid;
    a.adid = adid;
    a.usedtime = 0;
    a.ctime = static_cast<int32_t>(std::time(nullptr));
    ActionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.list.push_back(a);
}

void zqaction_take(std::vector<TAction>& out)
{
    out.clear();
    ActionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // With 2500 records, one take moves the oldest 1000 and leaves 1500 for later takes.
    const size_t n = std::min(kActionTakeMax, s.list.size());
    out.assign(s.list.begin(), s.list.begin() + static_cast<std::ptrdiff_t>(n));
    s.list.erase(s.list.begin(), s.list.begin() + static_cast<std::ptrdiff_t>(n));
}
