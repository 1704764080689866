// The update downloader: fetches files for the update dialog, one job after
// another on a worker thread, and tells the job's window of the progress with
// WM_DOWNLOAD_PROGRESS.
//
// What it fetches is started as a program, so it comes only over HTTPS with
// the server's certificate verified (libcurl's defaults, the CA-file setting
// of ServiceSettings.h): an "http://" address is asked for at the same host
// and port over HTTPS, any other address is refused, and no redirect is
// followed.
//
// The message is sent (the worker waits for the handler) with a copy of the
// job as its payload: wParam points at that copy (TDownTask*) while the
// handler runs, lParam is 0. The send is cancellable: destroying the window
// releases it, and destroying the downloader cancels both the send and the
// transfer, so neither side can deadlock the other.
//
// Only an answer whose status says 200 is saved. The body goes to a temporary
// file beside the target (target + ".part"), which replaces the target only
// when it arrived whole: exactly the length the server announced, or, when it
// announced none, everything up to its clean close. The last message of a job
// says how it ended: complete (the whole file is in place) or failed (nothing
// was saved: the address refused, no verified connection, not 200, the file
// not writable, the transfer cut short; the target is left as it was).
#pragma once

#include "platform/ui/Messages.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// A download job.
struct TDownTask {
    std::string name;      // shown in the progress line (GBK), e.g. "新版程序"
    std::string url;       // address of the file: https, or http asked for over https
    std::string filePath;  // where the file goes (GBK, '/'); missing folders are created
    HWND window = nullptr; // receiver of WM_DOWNLOAD_PROGRESS
    int32_t total = 0;     // bytes the server announced; 0 when it gave no length
    int32_t received = 0;  // bytes received so far
    bool complete = false; // in the last message only: the whole file is in place at filePath
    bool failed = false;   // in the last message only: nothing was saved
};

// The address a job is fetched from: an https address as it is, an http one
// with its scheme made https (same host and port); empty for anything else.
std::string HttpsUpdateAddress(const std::string& url);

class UpdateDownloader {
public:
    UpdateDownloader() = default;
    // Cancels the transfer and the progress send in progress and joins the worker.
    ~UpdateDownloader();
    UpdateDownloader(const UpdateDownloader&) = delete;
    UpdateDownloader& operator=(const UpdateDownloader&) = delete;

    // Appends the job; starts the worker unless one runs (one worker at a time
    // works through the list, oldest job first).
    void AddTask(TDownTask task);
    // Downloads the first job and removes it from the list; true while jobs remain.
    bool Download(std::stop_token stop = {});
    // Jobs not finished yet (the one in progress included).
    size_t PendingTasks();

private:
    void WorkerMain(std::stop_token stop);

    std::mutex m_lock;              // guards the two below
    std::deque<TDownTask> m_tasks;  // oldest first; the front one is in progress
    bool m_running = false;         // a worker runs and will look at the list again
    std::jthread m_worker;          // the download worker; joined at destruction
};
