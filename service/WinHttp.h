// The HTTPS transport. Stands in for the WinINet request of the same name
// (MFC's internet classes), over libcurl.
//
// One exchange per Request: the preset header line and one user-agent line,
// no redirects followed, no cache, a connect limit of 10 s and an overall
// limit of one minute (ServiceSettings.h). Certificates are verified, unlike
// the original's: an untrusted authority, a wrong name or an expired date
// refuses the exchange (the CA file is a setting for tests). The exchange runs
// on the caller's thread; a stop_token cuts it short.
#pragma once

#include <stop_token>
#include <string>

// Results of WinHttp::Request.
enum WinHttpResult {
    kHttpsOk = 0,          // the exchange ran to its end (the answer is empty when the
                           // server's certificate was refused)
    kHttpsBadAddress = 1,  // the text is no http:// or https:// address
    kHttpsFlagsRead = 2,   // kept for its number
    kHttpsFlagsWrite = 3,  // kept for its number
    kHttpsTimeout = 4,     // the exchange did not finish within the overall limit
    kHttpsBadStatus = 5,   // the answer's status is not 200: its body is not the answer (Answer() is empty)
    kHttpsException = -1,  // the client library could not set the request up, or the
                           // connection was refused, cut or closed before a whole answer
};

class WinHttp {
public:
    explicit WinHttp(std::stop_token stop = {});

    int Request(const std::string& url, bool post);

    const std::string& Answer() const { return m_answer; }
    // The library's error text of the last failure ("Error: ..."), empty when none.
    const std::string& ErrorText() const { return m_error; }
    // True when the last Request failed before any byte of the request left
    // (a bad address, a name not resolved, no connection): asking again
    // cannot repeat what the server has done.
    bool NothingSent() const { return m_nothingSent; }

    // Exactly as sent before the user-agent line.
    static constexpr const char* kPresetHeaders =
        "Content-Type: application/x-www-form-urlencoded;Accept: text/xml, text/plain, text/html, text/htm";

private:
    std::stop_token m_stop;
    std::string m_answer; // answer body of the last Request
    std::string m_error;  // "Error: " + the library's message
    bool m_nothingSent = false;
};
