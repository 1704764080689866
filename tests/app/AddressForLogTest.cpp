// What of a web address reaches a log: scheme, host and path, and the names
// of the query's fields, never a value; and how the program adds its own
// fields to an address.
#include "app/AddressForLog.h"
#include "app/AddressQuery.h"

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
        // However the fields are written, no value: no '?' at all (the
        // operator's notice address with the program's fields after '&'),
        // '&' or ';' first, ';' between fields, a value in the path.
        {"http://127.0.0.1/notice&account=2002&accountType=uid&sessionkey=6f7a3ded&sessionKeyType=pwd&rand=1",
         "http://127.0.0.1/notice&account&accountType&sessionkey&sessionKeyType&rand"},
        {"http://h/p&pwd=1?x=2", "http://h/p&pwd"},
        {"http://h/p;jsessionid=S3CR3T", "http://h/p;jsessionid"},
        // A ';' inside a value parts nothing: what follows it is value too.
        {"http://h/p?a=1;sessionkey=S3CR3T&b=2", "http://h/p?a&b"},
        {"http://h/p;a=1;b=2&c=3", "http://h/p;a&c"},
        {"http://h/p/key=S3CR3T/more", "http://h/p/key"},
        {"javascript:x='S3CR3T'", "javascript:x"},
        // A separator written escaped may be read back as one.
        {"http://h/notice%26sessionkey%3DS3CR3T", "http://h/notice"},
        {"http://h/p%3fpwd%3dS3CR3T", "http://h/p"},
        {"http://h/p%23pwd%3dS3CR3T", "http://h/p"},
        // The authority ends where a browser ends it: an '@' in a value is
        // no end of user information; user information may hold '&' and '='.
        {"http://h?next=a@b/c", "http://h?next"},
        {"http://u:p&w=1@h/x", "http://h/x"},
        {"http://u:pw@h\\x?k=1", "http://h\\x?k"},
        // A "://" after the scheme's place is no scheme: an '@' in a value
        // takes no fields away as user information.
        {"h/p?a=1&b=http://q&c=2@z/", "h/p?a&b&c"},
        {"http://h/p?a=1&b=http://q&c=2@z/", "http://h/p?a&b&c"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"javascript:alert(document.cookie)", "javascript:alert(document.cookie)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string logged = AddressForLog(c.address);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(logged.find('='), std::string::npos);
        EXPECT_EQ(logged.find("S3CR3T"), std::string::npos);
    }
}

TEST(WithQueryFields, StartsTheQueryWithQuestionMarkOnlyWhenThereIsNone)
{
    struct Case {
        std::string address, fields, joined;
    } cases[] = {
        {"http://h/notice", "account=1&rand=2", "http://h/notice?account=1&rand=2"},
        {"http://h/notice?id=9", "account=1", "http://h/notice?id=9&account=1"},
        {"http://h/notice?", "account=1", "http://h/notice?account=1"},
        {"http://h/notice?id=9&", "account=1", "http://h/notice?id=9&account=1"},
        {"http://h/notice#top", "account=1", "http://h/notice?account=1#top"},
        {"http://h/notice?id=9#top", "account=1", "http://h/notice?id=9&account=1#top"},
        {"http://h/notice#a?b", "account=1", "http://h/notice?account=1#a?b"},
        {"http://h/notice", "", "http://h/notice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(WithQueryFields(c.address, c.fields), c.joined);
        // The fields' values never reach a log line of the result.
        EXPECT_EQ(AddressForLog(WithQueryFields(c.address, "sessionkey=S3CR3T")).find("S3CR3T"), std::string::npos);
    }
}

} // namespace
