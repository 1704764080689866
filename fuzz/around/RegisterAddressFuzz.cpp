// Any address: the verdict's credentials are pieces of the address, a
// hand-over only with both long enough, and the log line holds no value of
// the address's query.
#include "app/AddressForLog.h"
#include "ui/main/signin/RegisterAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string address(reinterpret_cast<const char*>(data), size);
    const RegisterAddressVerdict v = JudgeRegisterAddress(address, "http://web.tarvo.test:8080/pc");
    std::string decoded; // "%40" read as "@", as the dialog reads it
    for (size_t i = 0; i < address.size(); ++i) {
        if (address.compare(i, 3, "%40") == 0) {
            decoded += '@';
            i += 2;
        } else {
            decoded += address[i];
        }
    }
    if (v.signIn) {
        if (v.account.size() < 6 || v.password.size() < 6 || !v.close || v.refused)
            std::abort();
        if (decoded.find("?param1=" + v.account + "&param2=" + v.password + "&param3=") == std::string::npos)
            std::abort();
        // The dialog logs the address without any value of its query: when
        // the password holds no field of its own, nothing of it reaches the
        // line, whatever its characters are.
        const std::string logged = AddressForLog(address);
        const size_t at = decoded.find("&param2=", decoded.find("?param1=")) + 8;
        if (v.password.find_first_of("&#") == std::string::npos && decoded == address) {
            std::string other = address;
            for (size_t i = at; i < at + v.password.size(); ++i)
                other[i] = other[i] == 'x' ? 'y' : 'x';
            if (JudgeRegisterAddress(other, "http://web.tarvo.test:8080/pc").password.size() == v.password.size() &&
                AddressForLog(other) != logged)
                std::abort();
        }
        const size_t q = logged.find('?');
        if (q != std::string::npos && logged.find('=', q) != std::string::npos)
            std::abort();
    } else if (!v.account.empty() || !v.password.empty()) {
        std::abort();
    }
    if (v.refused && (v.resizeWidth != 0 || v.signIn))
        std::abort();
    return 0;
}
