// What of a web address reaches a log: scheme, host and path, and the names
// of the query's fields, never a value.
#include "app/AddressForLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AddressForLog, KeepsWhereTheAddressGoesAndNoValueOfItsQuery)
{
    const std::string longName(33, 'n');
    struct Case {
        std::string address, logged;
    } cases[] = {
        {"http://w.example/quickLogin.act?uid=7&account=a@b.c&accountType=email&sessionKey=S3CR3T&sessionKeyType=pwd"
         "&quickLink=/paycenter&brandid=tarvo&pform=mini&cversion=1.0&rand=77&psystem=mini",
         "http://w.example/quickLogin.act?uid&account&accountType&sessionKey&sessionKeyType&quickLink&brandid&pform"
         "&cversion&rand&psystem"},
        // A value that holds an address of its own, with a query of its own.
        {"http://w.example/a?next=http://b/?password=y&x=1", "http://w.example/a?next&x"},
        // User information before the host goes whole, an account with an '@' too.
        {"http://user:hunter2@w.example/p", "http://w.example/p"},
        {"http://me@mail.test:pw@w.example:8080/ok?param1=x", "http://w.example:8080/ok?param1"},
        // An '@' in the path is no user information.
        {"http://w.example/u/a@b?k=1", "http://w.example/u/a@b?k"},
        // No fragment: it may carry tokens.
        {"https://w.example/a?pwd=1&x=2#token=abc&y", "https://w.example/a?pwd&x"},
        {"https://w.example/cb#access_token=abc&expires=1", "https://w.example/cb"},
        // Only "name=value" fields with a plain name count: no piece without
        // '=', no escaped or odd name, no name longer than 32 characters.
        {"http://h/p?flag&%70wd=1&a b=2&=3&&ok=4&" + longName + "=5", "http://h/p?ok"},
        {"http://h/p?x=1?y=2&z", "http://h/p?x"},
        {"http://h/p?", "http://h/p?"},
        // A line break in the address cannot start a log line of its own.
        {"http://h/p\r\n[2026-01-01 00:00:00] forged?a=1", "http://h/p%0D%0A[2026-01-01 00:00:00] forged?a"},
        {std::string("http://h/p\x7f\x01", 12) + "?a=1", "http://h/p%7F%01?a"},
        // GBK text in the path stays as it is; '%' escapes too.
        {"http://h/\xD6\xD0\xCE\xC4/100%25.html", "http://h/\xD6\xD0\xCE\xC4/100%25.html"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"javascript:alert(document.cookie)", "javascript:alert(document.cookie)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string logged = AddressForLog(c.address);
        EXPECT_EQ(logged, c.logged);
        const size_t q = logged.find('?');
        if (q != std::string::npos) EXPECT_EQ(logged.find('=', q), std::string::npos);
    }
}

} // namespace
