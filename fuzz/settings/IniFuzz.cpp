// Feeds arbitrary bytes to the settings-file reader and writer. The input's
// first byte splits the rest into a file's text and a value to write into
// it. Besides not crashing, checks what must always hold: a read is cut to
// its buffer, a file the check accepts still passes it after any write (a
// value with control bytes or line breaks included), and the value read
// back holds no control byte but TAB.
#include "platform/Ini.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/tarvo-ini-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    const std::string text = rest.substr(0, cut);
    const std::string value = rest.substr(cut);
    const std::string file = Folder() + "/fuzz.ini";
    if (!platform::WriteFileAtomic(file, text))
        std::abort();

    const bool readable = platform::IniTextReadable(text);
    if (platform::IniRead(file, "system", "installtime", "", 16).size() > 15)
        std::abort();
    if (!platform::IniWrite(file, "system", "money", value))
        std::abort();
    std::string after;
    if (!platform::ReadFile(file, after))
        std::abort();
    if (readable && !platform::IniTextReadable(after))
        std::abort();
    for (unsigned char c : platform::IniRead(file, "system", "money", "", 4096))
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            std::abort();
    return 0;
}
