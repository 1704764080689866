// Update download. A job's course:
//
//   queued --SendRequest fails / status not 200 / temp file not writable--> dropped, no message
//   queued --head read--> progress(received 0) --each piece: progress--> ...
//   ... --server closes or the receive fails-->
//       whole (the announced length exactly; without one, up to the server's close)--> temp renamed over the target
//       otherwise--> temp file removed
//   --> last progress, complete set when the target is in place
//   ... --the downloader is destroyed--> temp file removed
#include "service/UpdateDownloader.h"

#include "app/zqutil.h"
#include "platform/Paths.h"
#include "platform/ui/MessageQueue.h"
#include "service/ZQNet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr size_t kPiece = 1024; // bytes asked for per receive

void SendProgress(const TDownTask& job, std::stop_token stop)
{
    platform::ui::SendMessageEx(job.window, WM_DOWNLOAD_PROGRESS, 0, 0, platform::ui::MakeValuePayload(job), stop,
                                platform::ui::kInfinite, nullptr);
}

int32_t AnnouncedLength(const std::string& field)
{
    // "unknown" (no field) reads as 0, as does anything that is not a number.
    const long long value = strtoll(field.c_str(), nullptr, 10);
    if (value <= 0 || value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(value);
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

} // namespace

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
    CreateFolderPath(job.filePath);
    const std::string target = platform::FsPath(job.filePath).string();
    const std::string temp = target + ".part";

    ZQNet net(stop);
    int fd = -1;
    // The status line read as every answer of the service is: "HTTP/1.1 200"
    // without a reason is a success, and "200 OK" at the end of some header
    // line of a refusal is not.
    if (net.SendRequest(false, job.url, nullptr, 0) == kNetOk && net.Status() == 200)
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        job.total = AnnouncedLength(net.GetHeaderField("CONTENT-LENGTH:"));
        SendProgress(job, stop);
        bool closedByServer = false;
        bool written = true;
        char piece[kPiece];
        while (!stop.stop_requested()) {
            const long n = net.Receive(piece, sizeof piece);
            if (n <= 0 || n > std::numeric_limits<int32_t>::max() - job.received) {
                closedByServer = n == 0;
                break;
            }
            // Written before it is counted, so the counts never promise bytes
            // that are not in the file.
            if (!WriteAll(fd, piece, static_cast<size_t>(n))) {
                written = false;
                break;
            }
            job.received += static_cast<int32_t>(n);
            SendProgress(job, stop);
        }
        written = close(fd) == 0 && written;
        // Whole: exactly the announced length, or, without one, everything up
        // to the server's clean close (an empty body is no file).
        const bool whole = job.total > 0 ? job.received == job.total : closedByServer && job.received > 0;
        job.complete = written && whole && !stop.stop_requested() && rename(temp.c_str(), target.c_str()) == 0;
        if (!job.complete)
            unlink(temp.c_str());
        // The last message comes once the file is in place (or known not to be).
        if (!stop.stop_requested())
            SendProgress(job, stop);
    }
    net.Close();

    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_tasks.empty())
        m_tasks.pop_front();
    return !m_tasks.empty();
}
