// What the registration dialog makes of the addresses its view goes to.
#include "ui/main/signin/UIRegister.h"

#include <gtest/gtest.h>

namespace {

constexpr char kSite[] = "http://web.tarvo.test:8080/pc";

TEST(RegisterRules, AddressesCloseResizeOrHandOverCredentials)
{
    struct Case {
        const char* address;
        bool refused, close, signIn;
        int width;
        const char* account;
        const char* password;
    } cases[] = {
        {"http://web.tarvo.test:8080/reg.act", false, false, false, 0, "", ""},
        {"http://web.tarvo.test:8080/sinawblogin.html?a=1", false, false, false, 606, "", ""},
        {"http://web.tarvo.test:8080/rrlogin.html?a=1", false, false, false, 604, "", ""},
        // The provider pages count only on the site's own host.
        {"http://evil.test/sinawblogin.html?a=1", false, false, false, 0, "", ""},
        {"http://web.tarvo.test:8080/ok?param1=user%40mail.test&param2=secret9&param3=x", false, true, true, 0,
         "user@mail.test", "secret9"},
        {"http://web.tarvo.test:8080/ok?param1=abcdef&param2=123456&param3=", false, true, true, 0, "abcdef", "123456"},
        // Five characters or fewer: dropped, the dialog still closes.
        {"http://web.tarvo.test:8080/ok?param1=abc&param2=123456&param3=", false, true, false, 0, "", ""},
        {"http://web.tarvo.test:8080/ok?param1=abcdef&param2=12345&param3=", false, true, false, 0, "", ""},
        // Out of order: not a sign-in page.
        {"http://web.tarvo.test:8080/ok?param2=123456&param1=abcdef&param3=", false, false, false, 0, "", ""},
        // The refusal closes before any resizing.
        {"http://web.tarvo.test:8080/sinawblogin.html?error=access_denied&error_description=The+end-user+or+"
         "authorization+server+denied+the+request.",
         true, true, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        const RegisterAddressVerdict v = JudgeRegisterAddress(c.address, kSite);
        EXPECT_EQ(v.refused, c.refused) << c.address;
        EXPECT_EQ(v.close, c.close) << c.address;
        EXPECT_EQ(v.signIn, c.signIn) << c.address;
        EXPECT_EQ(v.resizeWidth, c.width) << c.address;
        EXPECT_EQ(v.account, c.account) << c.address;
        EXPECT_EQ(v.password, c.password) << c.address;
    }
}

} // namespace
