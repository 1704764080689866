// The update dialog's course:
//
//   1 checking --"CheckUpdate" failed / another task's result--> 4 failed
//   1 checking --new version and address, system.ini update != "none"--> 3, download at once --> 5
//   1 checking --new version and address, update == "none"--> 6 (the package is already here)
//   1 checking --no new version, or no address--> 2 up to date
//   5 downloading --last job whole and in place (its last message says complete)--> 6 done
//   5 downloading --the job failed (no verified connection, not whole)--> 7 not fetched
//   6 done --close--> updater started: IDOK
//   6 done --close, the updater did not start--> 8 not started (stays open)
//   any other state --close--> IDCANCEL
#include "ui/popups/UIUpdate.h"

#include "app/zqresource.h"
#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "app/zqutil.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowIcon.h"
#include "service/UpdateDownloader.h"
#include "service/ZQmobrv.h"
#include "ui/popups/PopupControls.h"
#include "ui/framework/ResourcePicture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

using platform::ui::OnCommand;
using platform::ui::OnMessage;

namespace {

constexpr int kWidth = 336, kHeight = 247;  // pixels
constexpr char kUpdaterFile[] = "ZQUpdate.exe";
constexpr char kJobName[] = "新版程序";

// A multi-line edit control breaks lines only at "\r\n", so each bare "\n" in the text is widened
// to that pair.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace

// Only state 3 uses the version and description; for example, version "2.1" gives a first line
// ending in "v2.1!". Any number outside 1–8 gives empty text.
std::string UpdateStateText(int state, const std::string& newVersion, const std::string& description)
{
    switch (state) {
    case kUpdateChecking: return "正在检查新版本信息...";
    case kUpdateUpToDate: return "当前已经是最新版本!";
    case kUpdateNewVersion: return CrLf("发现新版本v" + newVersion + "!\n" + description);
    case kUpdateFailed: return "连接服务器失败!\n请检查网络连接。";
    case kUpdateDownloading: return "正在下载新版本...";
    case kUpdateDone: return "更新已完成!\n请重新启动程序。";
    case kUpdateNotFetched: return "无法通过安全连接下载新版本!\n更新没有进行。";
    case kUpdateNotStarted: return "升级程序无法启动!\n更新没有进行。";
    default: return {};
    }
}

// Wraps the three values as given, without escaping, in info, src, dst and processname elements,
// in that order.
std::string UpdaterHandOff(const std::string& source, const std::string& target, const std::string& processName)
{
    return "<info><src>" + source + "</src><dst>" + target + "</dst><processname>" + processName +
           "</processname></info>";
}

// The three close-type buttons share one handler that sends WM_CLOSE, so every way of closing
// passes through OnClose and its state check.
const platform::ui::MessageMap* UIUpdate::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIUpdate::OnPaint>(WM_PAINT),
        OnMessage<&UIUpdate::OnTaskResult>(WM_TASK_RESULT),
        OnMessage<&UIUpdate::OnProgress>(WM_DOWNLOAD_PROGRESS),
        OnMessage<&UIUpdate::OnClose>(WM_CLOSE),
        OnCommand<&UIUpdate::OnDownload>(kDownloadId),
        OnCommand<&UIUpdate::OnCloseButtons>(kCloseId),
        OnCommand<&UIUpdate::OnCloseButtons>(kOkId),
        OnCommand<&UIUpdate::OnCloseButtons>(kCancelId),
    };
    static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

UIUpdate::UIUpdate(CWnd* owner) : UIDialog(kDialogPopupTemplate, owner)
{
    m_nWidth = kWidth;
    m_nHeight = kHeight;
}

// Stops the check and the download before the window they report to is destroyed.
UIUpdate::~UIUpdate()
{
    StopWork();
    DestroyWindow();
}

// A function-local static shared by every dialog in the process, empty until a test sets it;
// StartHook works the same way.
std::function<void(HWND)>& UIUpdate::CheckHook()
{
    static std::function<void(HWND)> hook;
    return hook;
}

std::function<int(const std::string&, const std::string&)>& UIUpdate::StartHook()
{
    static std::function<int(const std::string&, const std::string&)> hook;
    return hook;
}

std::string UIUpdate::UpdaterPath()
{
    // Creates the temporary folder when it is missing.
    return GetDocumentsPath(gValue.mTempFolder + kUpdaterFile);
}

// "确定" and "取消" share one rectangle, and their state sets are disjoint and together cover states
// 1–8, so exactly one of them shows at a time. The close button always shows.
bool UIUpdate::ButtonShown(UINT id) const
{
    switch (id) {
    case kDownloadId: return m_state == kUpdateNewVersion;
    case kOkId:
        return m_state == kUpdateUpToDate || m_state == kUpdateFailed || m_state == kUpdateDone ||
               m_state == kUpdateNotFetched || m_state == kUpdateNotStarted;
    case kCancelId: return m_state == kUpdateChecking || m_state == kUpdateNewVersion || m_state == kUpdateDownloading;
    case kCloseId: return true;
    default: return false;
    }
}

bool UIUpdate::Downloading() const
{
    return m_download && m_download->PendingTasks() > 0;
}

void UIUpdate::StopWork()
{
    if (m_task)
        m_task->Stop();
    m_download.reset(); // cancels the transfer and its progress send, joins the worker
}

void UIUpdate::SetState(int state)
{
    // State and text are kept even before the window exists, so State() and Text() are correct
    // before DoModal creates it. The close button is never hidden.
    m_state = state;
    m_text = UpdateStateText(state, gValue.mNewVersion, gValue.mUpdateInfo);
    if (!m_hWnd)
        return;
    m_box.SetWindowText(m_text);
    m_downloadButton.ShowWindow(ButtonShown(kDownloadId) ? SW_SHOW : SW_HIDE);
    m_ok.ShowWindow(ButtonShown(kOkId) ? SW_SHOW : SW_HIDE);
    m_cancel.ShowWindow(ButtonShown(kCancelId) ? SW_SHOW : SW_HIDE);
}

BOOL UIUpdate::OnInitDialog()
{
    UIDialog::OnInitDialog();
    const unsigned char* icon = nullptr;
    size_t iconSize = 0;
    if (FindResource("ICON", kProgramIconId, &icon, &iconSize)) {
        const std::string_view bytes(reinterpret_cast<const char*>(icon), iconSize);
        SetWindowIcon(m_hWnd, ICON_BIG, bytes);
        SetWindowIcon(m_hWnd, ICON_SMALL, bytes);
    }
    SetWindowText("软件升级");
    RECT rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, kWidth, kHeight);

    CreatePopupButton(m_close, this, kCloseId, RECT{311, 2, 332, 23}, "", 184, 0x3D3DE8, "关闭");
    CreatePopupButton(m_downloadButton, this, kDownloadId, RECT{160, 217, 223, 244}, "下载", 234, 0xF67C2F);
    CreatePopupButton(m_ok, this, kOkId, RECT{230, 217, 293, 244}, "确定", 234, 0xF67C2F);
    CreatePopupButton(m_cancel, this, kCancelId, RECT{230, 217, 293, 244}, "取消", 234, 0xF67C2F);
    for (UIButton* b : {&m_downloadButton, &m_ok, &m_cancel})
        b->m_colors = ButtonColors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xC0C0C0};

    m_box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, RECT{80, 36, 320, 212}, this,
                 kTextId);
    m_box.SetLogFont(PopupFont(-13, 400, "宋体"));
    m_box.SetEditColors(0xFFFFFF, 0x333333);

    // The state is set before the check starts, so a result that arrives at once is matched
    // against state 1 in OnTaskResult.
    SetState(kUpdateChecking);
    // A test hook replaces the real "CheckUpdate" task and receives the window handle to report
    // to.
    if (CheckHook()) {
        CheckHook()(m_hWnd);
    } else {
        m_task = std::make_unique<ZQmobrv>();
        m_task->Start(m_hWnd, "CheckUpdate");
    }
    return 1;
}

LRESULT UIUpdate::OnTaskResult(WPARAM wParam, LPARAM lParam)
{
    // Only the first result counts: once the state has left 1, late or repeated results are
    // dropped.
    if (m_state != kUpdateChecking)
        return 0;
    const std::string name = platform::ui::MessageText(wParam);
    // wParam names the task and a nonzero lParam marks its failure; either mismatch counts as a
    // failed check.
    if (name != "CheckUpdate" || lParam != 0) {
        SetState(kUpdateFailed);
        return 0;
    }
    // A new version needs both a version number and an address; if either is empty, the dialog
    // reports up to date.
    if (!gValue.mNewVersion.empty() && !gValue.mUpdateAddr.empty()) {
        std::string update;
        zqsyscfg_read("update", update);
        // "none" means the package is already here, so the dialog goes straight to state 6, and
        // closing it starts the updater. Otherwise state 3 is set and StartDownload moves on to
        // state 5 at once.
        if (update != "none") {
            SetState(kUpdateNewVersion);
            StartDownload();
        } else {
            SetState(kUpdateDone);
        }
        return 0;
    }
    SetState(kUpdateUpToDate);
    return 0;
}

void UIUpdate::OnDownload()
{
    // The button is ignored in any other state, so a second click during a download adds no job.
    if (m_state == kUpdateNewVersion)
        StartDownload();
}

void UIUpdate::StartDownload()
{
    SetState(kUpdateDownloading);
    TDownTask job;
    job.name = kJobName;
    job.url = gValue.mUpdateAddr;
    job.filePath = UpdaterPath();
    job.window = m_hWnd;
    // The downloader is created once and reused, and progress for the job is reported to this
    // dialog's window.
    if (!m_download)
        m_download = std::make_unique<UpdateDownloader>();
    m_download->AddTask(std::move(job));
}

LRESULT UIUpdate::OnProgress(WPARAM wParam, LPARAM)
{
    // wParam points to the reported job; a zero pointer, or a report outside state 5, is ignored.
    if (m_state != kUpdateDownloading || wParam == 0)
        return 0;
    const auto* job = reinterpret_cast<const TDownTask*>(wParam);
    char line[512];
    // Each report appends one line. For example, 524288 of 1048576 bytes adds
    // "新版程序(512KB/1024KB)"; sizes are whole kilobytes, rounded down.
    std::snprintf(line, sizeof line, "\r\n%s(%dKB/%dKB)", job->name.c_str(), job->received / 1024, job->total / 1024);
    m_text += line;
    if (m_hWnd)
        m_box.SetWindowText(m_text);
    // Done once the last job's file is whole and in place; the counts alone
    // cannot tell it when the server announced no length.
    const bool lastJob = !m_download || m_download->PendingTasks() <= 1;
    // With at most one pending task, no job remains besides the one reported here. A failed job
    // moves to state 7 whether or not other jobs remain.
    if (lastJob && job->complete)
        SetState(kUpdateDone);
    else if (job->failed)
        SetState(kUpdateNotFetched);
    return 0;
}

bool UIUpdate::StartUpdater()
{
    const std::string path = UpdaterPath();
    std::error_code ec;
    // Nothing is started unless a regular file sits at the package path; a missing file is logged
    // with that path.
    if (!std::filesystem::is_regular_file(platform::FsPath(path), ec)) {
        zqlog_write("升级文件不存在:%s", path.c_str());
        return false;
    }
    std::string fileName, folder;
    // The fileName and folder filled by SplitModulePath give the hand-off's target (folder plus
    // file name) and its process name (the file name).
    SplitModulePath(fileName, folder);
    const std::string handOff = UpdaterHandOff(path, folder + fileName, fileName);
    int started;
    if (StartHook()) {
        started = StartHook()(path, handOff);
    } else {
        // Sets the owner's read, write and execute bits on the downloaded file before it is run as
        // a hidden process.
        chmod(platform::FsPath(path).c_str(), 0700);
        started = platform::StartProcessHidden(path, {handOff});
    }
    // The hook or the process start returns 0 on success; any other value is logged and counts as
    // not started.
    if (started != 0) {
        zqlog_write("升级程序启动失败:%d", started);
        return false;
    }
    return true;
}

void UIUpdate::OnCloseButtons()
{
    // Sent, not posted, so OnClose runs before this command handler returns.
    SendMessage(WM_CLOSE);
}

// Enter presses the button the state shows: "下载", else "确定" or "取消",
// which both close.
void UIUpdate::OnOK()
{
    if (ButtonShown(kDownloadId))
        OnDownload();
    else
        SendMessage(WM_CLOSE);
}

void UIUpdate::OnCancel()
{
    SendMessage(WM_CLOSE);
}

void UIUpdate::OnClose()
{
    // Only state 6 tries to start the updater. On success it clears the "update" setting, stops
    // the remaining work and ends with IDOK.
    if (m_state == kUpdateDone) {
        if (StartUpdater()) {
            zqsyscfg_write("update", "none");
            StopWork();
            EndDialog(IDOK);
            return;
        }
        // Nothing runs that would replace the program: it goes on as it
        // was, and the user hears why nothing happened.
        SetState(kUpdateNotStarted);
        return;
    }
    // Every other state, state 8 included, stops the work and ends with IDCANCEL.
    StopWork();
    EndDialog(IDCANCEL);
}

void UIUpdate::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    // When the picture resource is missing, the dialog paints a white body, a 28-pixel caption
    // band and the title instead.
    if (const auto background = PngResourcePicture(166)) {
        dc.DrawImage(*background, 0, 0, rc.right, rc.bottom, 0, 0, background->Width(), background->Height());
    } else {
        dc.FillSolidRect(rc, 0xFFFFFF);
        dc.FillSolidRect(RECT{0, 0, rc.right, 28}, 0xF67C2F);
        RECT caption{10, 0, rc.right - 40, 28};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(0xFFFFFF);
        dc.DrawText("软件升级", caption, DT_SINGLELINE | DT_VCENTER);
    }
}

int RunForcedUpdateDialog()
{
    UIUpdate dialog;
    const int result = dialog.DoModal();
    // OnClose has already written "none" on IDOK; this writes it once more before the result is
    // returned.
    if (result == IDOK)
        zqsyscfg_write("update", "none");
    return result;
}
