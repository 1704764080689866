/*
 * Finds the SIP server that answers best. Start or LaunchThread adds one to m_pending, and if no
 * detection thread is running it starts one; Run then takes pending detections one by one.
 * DetectOnce reads the server list from gValue, pairs every distinct address with every port into
 * at most 64 candidates, and probes them all at once, one thread each. It ranks them with
 * ZQDetectSelectBest, stores the result in m_candidates, m_best and gValue.mBest, and notifies the
 * window or the test hook. Shared fields are used under m_lock; each probe thread touches only its
 * own candidate.
 */
#include "src/sip/ZQDetect.h"

#include "src/sip/SipProbe.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "platform/ui/Messages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A steady clock, so delays and waits are not moved by changes to the wall clock.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps ms in short slices; false when a stop was asked.
bool SleepFor(std::stop_token st, int ms)
{
    // Slices of at most 50 ms let a stop end the sleep within about 50 ms.
    int64_t end = NowMs() + ms;
    while (!st.stop_requested()) {
        int64_t left = end - NowMs();
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
    }
    return false;
}

} // namespace

// Ranks by more replies, then smaller max_rtt_ms, then smaller total_ms. The comparisons are
// strict, so on a full tie the earlier candidate stays. Example: A has 5 replies at 80 ms and B
// has 5 replies at 60 ms, so B wins; C with 4 replies at 10 ms loses to both.
int ZQDetectSelectBest(const std::vector<TSipServer>& c)
{
    if (c.empty())
        return -1;
    int best = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        const TSipServer& a = c[i];
        const TSipServer& b = c[best];
        bool better = a.replies > b.replies || (a.replies == b.replies && a.max_rtt_ms < b.max_rtt_ms) ||
                      (a.replies == b.replies && a.max_rtt_ms == b.max_rtt_ms && a.total_ms < b.total_ms);
        if (better)
            best = static_cast<int>(i);
    }
    // Nobody answered: the first listed server, not whichever timed out a moment sooner.
    return c[best].replies == 0 ? 0 : best;
}

ZQDetect::ZQDetect() = default;

ZQDetect::~ZQDetect()
{
    Stop();
}

void ZQDetect::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    // Only Clear drops addresses: each detection appends the configured ones to those already
    // held.
    m_ips.clear();
    m_candidates.clear();
    m_best = 0;
    m_window = nullptr;
}

void ZQDetect::AddServerIp(const std::string& ip)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_ips.push_back(ip);
}

void ZQDetect::RemoveDuplicates()
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> kept;
    for (const std::string& ip : m_ips)
        if (std::find(kept.begin(), kept.end(), ip) == kept.end())
            kept.push_back(ip);
    m_ips = std::move(kept);
}

void ZQDetect::SetTiming(const ZQDetectTiming& timing)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_timing = timing;
}

void ZQDetect::SetNotify(std::function<void(LPARAM)> notify)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_notify = std::move(notify);
}

std::vector<TSipServer> ZQDetect::Candidates() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_candidates;
}

int ZQDetect::BestIndex() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_best;
}

int ZQDetect::ElapsedMs() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_elapsedMs;
}

void ZQDetect::SelectBest()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_best = ZQDetectSelectBest(m_candidates);
}

void ZQDetect::Start(HWND window)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_window = window;
        m_startMs = 0;
    }
    LaunchThread();
}

void ZQDetect::LaunchThread()
{
    std::lock_guard<std::mutex> g(m_lock);
    // The count rises even while a detection runs. Run takes it after the current detection, so
    // each Start made during a run adds one more detection.
    ++m_pending;
    if (m_running)
        return;  // the running thread takes the next detection after its own
    // A thread whose Run has returned must still be joined before m_thread is given a new thread.
    if (m_thread.joinable())
        m_thread.join();  // it has finished: m_running was cleared as its last step
    m_running = true;
    m_thread = std::jthread([this](std::stop_token st) { Run(st); });
}

void ZQDetect::Stop()
{
    // The join happens without m_lock, because Run takes m_lock as its last step.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    std::lock_guard<std::mutex> g(m_lock);
    // Queued detections are dropped, so a later Start begins a fresh count.
    m_pending = 0;
    m_running = false;
}

void ZQDetect::Run(std::stop_token st)
{
    while (!st.stop_requested()) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_pending == 0)
                break;
            --m_pending;
        }
        DetectOnce(st);
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_running = false;
}

void ZQDetect::DetectOnce(std::stop_token st)
{
    // Timing is copied once, so all probes of one detection use the same values even if SetTiming
    // runs in the meantime.
    ZQDetectTiming timing;
    {
        std::lock_guard<std::mutex> g(m_lock);
        timing = m_timing;
    }
    // One copy of both lists: the configuration answer replaces them whole.
    TSipServers servers = gValue.mSipServers.Get();
    // Waits in listWaitMs pauses until the list holds an address. A stop during the wait ends the
    // detection with no result and no notification.
    while (servers.mSipIp.empty()) {
        zqlog_write_vps("zqdetect:gValue.mSipIp size=0!");
        if (!SleepFor(st, timing.listWaitMs))
            return;
        servers = gValue.mSipServers.Get();
    }
    int64_t start = NowMs();
    const std::vector<int>& ports = servers.mSipPort;
    for (const std::string& ip : servers.mSipIp)
        AddServerIp(ip);
    RemoveDuplicates();
    // Without ports there are no candidates, and the detection ends without notifying.
    if (ports.empty()) {
        zqlog_write_vps("zqdetect:sipport count=0!");
        return;
    }
    std::vector<TSipServer> candidates;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_startMs = start;
        // Candidates follow address order, then port order: 3 addresses and 2 ports give 6
        // entries. The check before every push keeps the list at kDetectMaxCandidates.
        for (const std::string& ip : m_ips) {
            for (int port : ports) {
                if (candidates.size() == kDetectMaxCandidates) {
                    zqlog_write_vps("zqdetect:too many candidates, %zu probed", kDetectMaxCandidates);
                    break;
                }
                TSipServer s;
                std::snprintf(s.ip, sizeof s.ip, "%s", ip.c_str());
                s.port = static_cast<uint16_t>(port);
                candidates.push_back(s);
            }
        }
    }
    // The hook and the window are copied under m_lock and used after it is released, so a hook may
    // call Candidates or other methods that take the lock.
    auto notify = [this](LPARAM l) {
        std::function<void(LPARAM)> fn;
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            fn = m_notify;
            window = m_window;
        }
        if (fn)
            fn(l);
        else
            PostMessage(window, WM_DETECT_RESULT, 0, l);
    };
    // A throwaway socket checks that UDP sockets can be created at all. If not, the notification
    // carries lParam 1 and nothing is probed.
    int test = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (test < 0) {
        zqlog_write_vps("WSAStartup error!");
        notify(1);
        zqlog_write_vps("zqdetect:wastartup failure!");
        return;
    }
    close(test);
    zqlog_write_vps("zqdetect:Sip start!");
    {
        // Each thread gets a reference to its own element. candidates is not resized while the
        // threads run, so these references stay valid without a lock. The detector's token is
        // passed in, and the probe threads' own tokens are unused. Destroying the vector at the
        // end of the block joins all the threads.
        std::vector<std::jthread> probes;
        for (TSipServer& c : candidates)
            probes.emplace_back([st, &c, timing](std::stop_token) { Probe(st, &c, timing); });
    }  // joined here: every probe ends within its bounded waits
    // After a stop the probe results are discarded: m_candidates, m_best and gValue keep their
    // previous values, and nothing is posted.
    if (st.stop_requested())
        return;
    int best = ZQDetectSelectBest(candidates);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_elapsedMs = static_cast<int>(NowMs() - start);
        m_candidates = candidates;
        m_best = best;
    }
    // -1 comes only from an empty candidate list.
    if (best < 0)
        return;
    gValue.mBest.Set(TBestServer{candidates[best].ip, candidates[best].port});
    zqlog_write_vps("zqdetect:port over! best IP:port is [%s:%d]", candidates[best].ip, candidates[best].port);
    notify(0);
}

void ZQDetect::Probe(std::stop_token st, TSipServer* c, ZQDetectTiming timing)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(c->port);
    // total_ms counts from here, before the first send.
    int64_t start = NowMs();
    // An address that does not parse leaves the candidate with zero replies and zero total_ms, so
    // it ranks below any candidate that answered.
    if (inet_pton(AF_INET, c->ip, &to.sin_addr) != 1) {
        close(fd);
        return;
    }
    std::string text = SipProbeText(c->ip, c->port);
    // With the default timing, a server that never answers takes about 5 × 2000 + 4 × 300 = 11200
    // ms. That bounds how long the detection waits for its probe threads.
    for (int i = 0; i < timing.probes && !st.stop_requested(); ++i) {
        zqlog_write_vps("zqdetect:send = %s", text.c_str());
        int64_t sent = NowMs();
        // The text is sent with its terminating NUL. A failed send skips both the wait for a reply
        // and the pause before the next probe.
        if (sendto(fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            continue;
        // Wait for this probe's echo; anything else in the meantime is logged and not counted.
        while (!st.stop_requested()) {
            int64_t left = sent + timing.replyTimeoutMs - NowMs();
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            // Polls at most 100 ms at a time so a stop is noticed. A time-out or poll error just
            // loops back to recheck the deadline.
            if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100))) <= 0)
                continue;
            // Reading at most 128 bytes into 129 keeps a NUL at the end of the reply for the log
            // line.
            char buf[129] = {};
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fd, buf, 128, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            int delay = static_cast<int>(NowMs() - sent);
            char fromIp[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, fromIp, sizeof fromIp);
            zqlog_write_vps("zqdetect:recv = %s  from[%s:%d] 耗时 = %dms", buf, fromIp, ntohs(from.sin_port), delay);
            // Only a reply that SipProbeIsEcho accepts, judged by its sender and this candidate's
            // address, counts. It ends the wait for this probe, and its delay may raise
            // max_rtt_ms.
            if (SipProbeIsEcho(buf, static_cast<size_t>(n), from, c->ip, c->port)) {
                c->replies++;
                c->max_rtt_ms = std::max(c->max_rtt_ms, delay);
                break;
            }
        }
        if (i + 1 < timing.probes && !SleepFor(st, timing.gapMs))
            break;
    }
    c->total_ms = static_cast<int>(NowMs() - start);
    close(fd);
}
