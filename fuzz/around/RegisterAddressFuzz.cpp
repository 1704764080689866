// Any address: the verdict's credentials are pieces of the address, a
// hand-over only with both long enough, and the log line never holds the
// password of a sign-in address.
#include "ui/main/RegisterAddress.h"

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
        // Every param2 value in the log line is left out.
        const std::string logged = RegisterAddressForLog(address);
        for (size_t p = logged.find("param2="); p != std::string::npos; p = logged.find("param2=", p + 1)) {
            if (logged.compare(p + 7, 3, "***") != 0)
                std::abort();
            const size_t after = p + 10;
            if (after < logged.size() && logged.compare(after, 8, "&param3=") != 0)
                std::abort();
        }
    } else if (!v.account.empty() || !v.password.empty()) {
        std::abort();
    }
    if (v.refused && (v.resizeWidth != 0 || v.signIn))
        std::abort();
    return 0;
}
