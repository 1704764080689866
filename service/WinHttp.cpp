#include "service/WinHttp.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "service/ServiceSettings.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

void GlobalInit()
{
    // curl_global_init is not thread safe; every first use goes through here.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Notes the blank line that ends an answer's head: a connection closed
// before it has delivered no answer, though the library may call it done.
size_t OnHeadLine(char* data, size_t size, size_t count, void* user)
{
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n")
        *static_cast<bool*>(user) = true;
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Non-zero aborts the transfer: the task's owner is going away.
    return static_cast<std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

bool HasHttpScheme(const std::string& url)
{
    auto lower = [&](size_t n) {
        std::string s = url.substr(0, n);
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(7) == "http://" || lower(8) == "https://";
}

bool IsCertificateRefusal(CURLcode rc)
{
    return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE || rc == CURLE_SSL_CERTPROBLEM ||
           rc == CURLE_SSL_ISSUER_ERROR || rc == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

WinHttp::WinHttp(std::stop_token stop) : m_stop(std::move(stop)) {}

int WinHttp::Request(const std::string& url, bool post)
{
    m_answer.clear();
    m_error.clear();
    m_nothingSent = true;
    GlobalInit();

    // The address must parse as http or https with a host, else 1 at once.
    std::string object;
    {
        CURLU* u = curl_url();
        if (!u)
            return kHttpsException;
        bool ok = HasHttpScheme(url) && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
        char* path = nullptr;
        if (ok && curl_url_get(u, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
            object = path;
            curl_free(path);
        }
        curl_url_cleanup(u);
        if (!ok)
            return kHttpsBadAddress;
    }

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        m_error = "Error: the client library could not start";
        return kHttpsException;
    }
    const ServiceTiming timing = GetServiceTiming();
    const std::string caFile = GetHttpsCaFile();

    // Every attempt starts from the preset line and adds one user-agent line.
    // curl's own Accept line is removed; the preset line carries the types.
    curl_slist* raw = nullptr;
    raw = curl_slist_append(raw, kPresetHeaders);
    std::string agent = gValue.mUserAgent.empty() ? std::string("user-agent;") : "user-agent:" + gValue.mUserAgent;
    raw = curl_slist_append(raw, agent.c_str());
    raw = curl_slist_append(raw, "Accept:");
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timing.httpsConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timing.httpsTotalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    if (post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &m_answer);
    bool headEnded = false;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeadLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &headEnded);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_stop);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(c);
    {
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        m_nothingSent = rc != CURLE_OK && connected == 0 &&
                        (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT ||
                         rc == CURLE_OPERATION_TIMEDOUT);
    }
    zqlog_write("WinHttp:%s\n", object.c_str());
    if (rc == CURLE_OK && !headEnded)
        rc = CURLE_GOT_NOTHING;
    if (rc == CURLE_OK) {
        zqlog_write("WinHttp: mHandle close !\n");
        // A server in trouble may send any body with its error status, a
        // success text included: only a 200 carries the answer.
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            zqlog_write("WinHttp: status %ld\n", status);
            m_answer.clear();
            return kHttpsBadStatus;
        }
        return kHttpsOk;
    }
    m_error = std::string("Error: ") + curl_easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_ABORTED_BY_CALLBACK) {
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        // The overall limit ran out (or the owner left): a failed attempt that
        // is retried. Never connecting at all ends like any failed exchange.
        if (connected > 0 || rc == CURLE_ABORTED_BY_CALLBACK) {
            zqlog_write("WinHttp: request timeout!\n");
            m_answer.clear();
            return kHttpsTimeout;
        }
    }
    zqlog_write("WinHttp: HttpsRequest exception:%s\n", m_error.c_str());
    m_answer.clear();
    // A refused certificate ends the exchange with no answer, which the caller
    // reads as "not JSON" (101): asking again would be refused the same way.
    if (IsCertificateRefusal(rc))
        return kHttpsOk;
    // A connection refused, cut or closed before a whole answer came is a
    // failed attempt, retried like any other: the next one may well get through.
    return kHttpsException;
}
