// A folder that cannot be written, for tests of what the program does then.
// Root writes anywhere: as root the folder becomes another user's, open to
// reading only, and the calling thread gives up its override of file
// permissions while a WithoutOverride lives (the stores run their statements
// on the calling thread).
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace tarvo_test {

class WithoutOverride {
public:
    WithoutOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &m_header, lowered);
    }
    ~WithoutOverride() { syscall(SYS_capset, &m_header, m_saved); }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
};

// Makes the folder read-only: another user's as root, else the caller's own
// with its write bit cleared (which its owner may set again). True when done;
// `foreign` tells which of the two it became.
inline bool MakeFolderReadOnly(const std::string& folder, bool* foreign = nullptr)
{
    const bool root = geteuid() == 0;
    if (foreign)
        *foreign = root;
    if (root)
        return chown(folder.c_str(), 65534, 65534) == 0 && chmod(folder.c_str(), 0555) == 0;
    return chmod(folder.c_str(), 0500) == 0;
}

// Gives the folder back to its maker, writable (before it is removed).
inline void MakeFolderWritable(const std::string& folder)
{
    if (geteuid() == 0)
        (void)!chown(folder.c_str(), 0, 0);
    chmod(folder.c_str(), 0700);
}

} // namespace tarvo_test
