// Update download. A job's course:
//
//   queued --address neither https nor http--> last message: failed
//   queued --no verified HTTPS connection / status not 200 / temp file not writable--> last message: failed
//   queued --head read, 200--> progress(received 0) --each piece: progress--> ...
//   ... --the server closes, or the transfer fails-->
//       whole (the announced length exactly; without one, up to the server's close)--> temp renamed over the target
//       otherwise--> temp file removed
//   --> last message: complete when the target is in place, else failed
//   ... --the downloader is destroyed--> temp file removed, no last message
#include "service/UpdateDownloader.h"

#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "platform/ui/MessageQueue.h"
#include "service/ServiceSettings.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

namespace {

void SendProgress(const TDownTask& job, std::stop_token stop)
{
    platform::ui::SendMessageEx(job.window, WM_DOWNLOAD_PROGRESS, 0, 0, platform::ui::MakeValuePayload(job), stop,
                                platform::ui::kInfinite, nullptr);
}

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// One transfer's state, shared with libcurl's callbacks on the worker thread.
struct Transfer {
    TDownTask& job;
    std::stop_token stop;
    std::string temp;     // the temporary file's path (UTF-8)
    CURL* curl = nullptr;
    int fd = -1;          // the temporary file, open from the head of a 200 answer
    bool refused = false; // the answer is not the file (its status), or the file cannot be written
};

// At the blank line that ends the head: a 200 answer opens the file and
// tells the announced length; anything else ends the transfer.
size_t OnHeadLine(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!(n == 2 && data[0] == '\r') && !(n == 1 && data[0] == '\n'))
        return n;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        zqlog_write("升级文件下载: 服务器答 %ld", status);
        t.refused = true;
        return 0;
    }
    t.fd = open(t.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t.fd < 0) {
        t.refused = true;
        return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.job.total = length > 0 && length <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(length) : 0;
    SendProgress(t.job, t.stop);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t.fd < 0 || t.stop.stop_requested() ||
        n > static_cast<size_t>(std::numeric_limits<int32_t>::max() - t.job.received))
        return 0;
    // Written before it is counted, so the counts never promise bytes that
    // are not in the file.
    if (!WriteAll(t.fd, data, n)) {
        t.refused = true;
        return 0;
    }
    t.job.received += static_cast<int32_t>(n);
    SendProgress(t.job, t.stop);
    return n;
}

int OnTransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Non-zero aborts the transfer: the downloader is going away.
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

void GlobalInit()
{
    // curl_global_init is not thread safe; every first use goes through here.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Fetches the job's file into t.temp; CURLE_OK when the server sent its
// answer to the end.
CURLcode Fetch(Transfer& t, const std::string& address)
{
    GlobalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return CURLE_FAILED_INIT;
    t.curl = curl.get();
    const ServiceTiming timing = GetServiceTiming();
    const std::string caFile = GetHttpsCaFile();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timing.httpsConnectTimeoutMs));
    // No limit on the whole (a large file on a slow line takes its time), but
    // a server that sends nothing for as long as the plain transport waits
    // for a byte has stopped.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(timing.receiveTimeoutMs / 1000)));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeadLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnTransferProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(c);
    t.curl = nullptr;
    return rc;
}

} // namespace

std::string HttpsUpdateAddress(const std::string& url)
{
    if (StartsWithNoCase(url, "https://"))
        return url.size() > 8 ? url : std::string();
    if (StartsWithNoCase(url, "http://"))
        return url.size() > 7 ? "https://" + url.substr(7) : std::string();
    return {};
}

UpdateDownloader::~UpdateDownloader()
{
    std::jthread worker;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        worker = std::move(m_worker);
    }
    // jthread's destruction requests the stop and joins.
}

void UpdateDownloader::AddTask(TDownTask task)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_tasks.push_back(std::move(task));
    if (m_running)
        return;
    // A worker that has cleared m_running takes the lock no more: joining it
    // here cannot wait on us.
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    m_worker = std::jthread([this](std::stop_token stop) { WorkerMain(stop); });
}

size_t UpdateDownloader::PendingTasks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tasks.size();
}

void UpdateDownloader::WorkerMain(std::stop_token stop)
{
    for (;;) {
        if (!stop.stop_requested())
            Download(stop);
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_tasks.empty() || stop.stop_requested()) {
            m_running = false;
            return;
        }
    }
}

bool UpdateDownloader::Download(std::stop_token stop)
{
    TDownTask job;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_tasks.empty())
            return false;
        job = m_tasks.front();
    }
    const std::string address = HttpsUpdateAddress(job.url);
    if (address.empty()) {
        zqlog_write("升级文件地址不能安全下载, 未下载:%s", job.url.c_str());
    } else {
        CreateFolderPath(job.filePath);
        const std::string target = platform::FsPath(job.filePath).string();
        Transfer t{job, stop, target + ".part"};
        const CURLcode rc = Fetch(t, address);
        bool written = !t.refused;
        if (t.fd >= 0) {
            written = close(t.fd) == 0 && written;
            // Whole: exactly the announced length, or, without one, everything
            // up to the server's clean close (an empty body is no file).
            const bool whole = job.total > 0 ? job.received == job.total : rc == CURLE_OK && job.received > 0;
            job.complete = written && whole && !stop.stop_requested() && rename(t.temp.c_str(), target.c_str()) == 0;
            if (!job.complete)
                unlink(t.temp.c_str());
        }
        if (!job.complete && !stop.stop_requested())
            zqlog_write("升级文件下载失败:%s, %s", address.c_str(), curl_easy_strerror(rc));
    }
    // The last message comes once the file is in place (or known not to be).
    job.failed = !job.complete;
    if (!stop.stop_requested())
        SendProgress(job, stop);

    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_tasks.empty())
        m_tasks.pop_front();
    return !m_tasks.empty();
}
