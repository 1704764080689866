/*
 * Holds the record key under a lock and enciphers records with it; RecordCrypt copies the key
 * first, so a concurrent SetRecordKey cannot change it partway through a record.
 */
#include "store/zqrecordkey.h"

#include "store/rc4.h"

#include <mutex>

namespace {

std::mutex g_keyLock;
std::string g_key{kDefaultRecordKey}; // guarded by g_keyLock

} // namespace

std::string RecordKey()
{
    std::lock_guard<std::mutex> guard(g_keyLock);
    return g_key;
}

void SetRecordKey(std::string_view key)
{
    std::lock_guard<std::mutex> guard(g_keyLock);
    // An empty view restores the default instead of leaving a key of zero length.
    g_key.assign(key.empty() ? kDefaultRecordKey : key);
}

void RecordCrypt(unsigned char* record, size_t length)
{
    const std::string key = RecordKey();
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), record, length, key.size());
}
