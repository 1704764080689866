// Any address, however written: the line a log gets holds no '=', no control
// byte, and is the same whatever the characters of a value are, so nothing a
// value carries (a session key, a password) can reach the log. Adding the
// program's fields never puts them anywhere but in the query.
#include "app/AddressForLog.h"
#include "app/AddressQuery.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

void CheckLine(const std::string& logged)
{
    for (unsigned char c : logged)
        if (c < 0x20 || c == 0x7F || c == '=')
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string address(reinterpret_cast<const char*>(data), size);
    const std::string logged = AddressForLog(address);
    CheckLine(logged);
    // Each value written after an '=', up to the next '&' (an '@' may end
    // user information, and the host after it is no value): its letters and
    // digits changed, the line stays the same.
    for (size_t eq = address.find('='); eq != std::string::npos; eq = address.find('=', eq + 1)) {
        std::string other = address;
        bool changed = false;
        for (size_t i = eq + 1; i < other.size() && other[i] != '&' && other[i] != '@'; ++i) {
            if (!IsAlnum(other[i]))
                continue;
            other[i] = other[i] == 'x' ? 'y' : 'x';
            changed = true;
        }
        if (changed && AddressForLog(other) != logged)
            std::abort();
    }
    // The program's own fields, after '?' or '&': none of their values logged.
    const std::string joined = WithQueryFields(address, "sessionkey=Q9Z8Q9Z8&rand=1");
    const std::string joinedLine = AddressForLog(joined);
    CheckLine(joinedLine);
    if (AddressForLog(WithQueryFields(address, "sessionkey=R7W6R7W6&rand=2")) != joinedLine)
        std::abort();
    if (joined.find('?') == std::string::npos)
        std::abort();
    return 0;
}
