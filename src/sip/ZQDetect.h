// SIP server detection: probes every server address and port of the
// operator's list at once over UDP, ranks the candidates (most exact echoes,
// then the smallest largest delay, then the shortest run), stores the best in
// gValue (mBestIp, mBestPort) and posts WM_DETECT_RESULT to a window.
//
// Threads: a detection runs on the detector's own std::jthread, which starts
// one probe thread per candidate and joins them all. A Start while one runs
// queues one more detection after it. Stop and the destructor ask the threads
// to stop and join them; every wait is bounded (receive time-out, sleeps in
// slices), so no thread is ever killed.
#pragma once

#include "platform/ui/MessageQueue.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

struct TSipServer {
    char ip[64] = {};     // IPv4 text
    uint16_t port = 0;
    int replies = 0;      // probes echoed exactly
    int total_ms = 0;     // ms from the first probe to the end of the fifth
    int max_rtt_ms = 0;   // largest delay between a probe and its reply, ms
};

// Index of the best candidate, -1 when there is none.
int ZQDetectSelectBest(const std::vector<TSipServer>& candidates);

struct ZQDetectTiming {
    int probes = 5;
    int replyTimeoutMs = 2000;  // wait for one reply
    int gapMs = 300;            // pause between probes
    int listWaitMs = 500;       // pause while the server list is still empty
};

constexpr size_t kDetectMaxCandidates = 64;  // candidates beyond are not probed

class ZQDetect {
public:
    ZQDetect();
    ~ZQDetect();
    ZQDetect(const ZQDetect&) = delete;
    ZQDetect& operator=(const ZQDetect&) = delete;

    void Clear();
    void AddServerIp(const std::string& ip);
    void RemoveDuplicates();
    // Remembers the window and starts a detection (after the running one, if any).
    void Start(HWND window);
    void LaunchThread();
    // Stops the detection and joins its threads.
    void Stop();
    void SelectBest();

    // Tests.
    void SetTiming(const ZQDetectTiming& timing);
    // Replaces the post of WM_DETECT_RESULT (lParam 0 finished, 1 network failure).
    void SetNotify(std::function<void(LPARAM)> notify);
    std::vector<TSipServer> Candidates() const;
    int BestIndex() const;
    int ElapsedMs() const;

private:
    void Run(std::stop_token st);
    void DetectOnce(std::stop_token st);
    static void Probe(std::stop_token st, TSipServer* candidate, ZQDetectTiming timing);

    mutable std::mutex m_lock;
    std::vector<std::string> m_ips;         // distinct server addresses
    std::vector<TSipServer> m_candidates;   // one per address and port
    int64_t m_startMs = 0;
    int m_elapsedMs = 0;                    // ms of the whole last detection
    int m_best = 0;
    HWND m_window = nullptr;
    int m_pending = 0;                      // detections asked and not yet started
    bool m_running = false;
    ZQDetectTiming m_timing;
    std::function<void(LPARAM)> m_notify;
    std::jthread m_thread;                  // the detection thread
};
