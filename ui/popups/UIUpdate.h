// The update dialog: checks for a newer version ("CheckUpdate"), downloads
// the updater package and hands over to it. Run modally, alone at start-up
// for a forced update (RunForcedUpdateDialog) or from the main window; IDOK
// means the updater was started and the caller is to quit.
//
// States: 1 checking, 2 up to date, 3 new version, 4 failed, 5 downloading,
// 6 done, 7 the package could not be fetched over a verified connection,
// 8 the updater did not start. Only a file that arrived whole is ever
// started, and IDOK only once it really runs: a start that failed leaves the
// dialog open in state 8, and closing it then ends with IDCANCEL.
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UpdateDownloader;
class ZQmobrv;
struct TDownTask;

enum UpdateState {
    kUpdateChecking = 1,
    kUpdateUpToDate = 2,
    kUpdateNewVersion = 3,
    kUpdateFailed = 4,
    kUpdateDownloading = 5,
    kUpdateDone = 6,
    kUpdateNotFetched = 7,
    kUpdateNotStarted = 8,
};

// The text box's text of a state (GBK); the new version and the description
// only for state 3, whose "\n" become "\r\n".
std::string UpdateStateText(int state, const std::string& newVersion, const std::string& description);
// The updater hand-off text.
std::string UpdaterHandOff(const std::string& source, const std::string& target, const std::string& processName);

class UIUpdate : public UIDialog {
public:
    static constexpr UINT kCloseId = 10000;
    static constexpr UINT kDownloadId = 10001;
    static constexpr UINT kOkId = 10002;
    static constexpr UINT kCancelId = 10003;
    static constexpr UINT kTextId = 10004;

    explicit UIUpdate(CWnd* owner = nullptr);
    ~UIUpdate() override;

    int State() const { return m_state; }
    const std::string& Text() const { return m_text; }
    bool ButtonShown(UINT id) const;
    // True while a download job has not finished.
    bool Downloading() const;
    // Where the updater package goes: the temporary folder under the documents folder.
    static std::string UpdaterPath();

    // Test seams. The check: empty starts "CheckUpdate" with the dialog as
    // owner. The start: empty starts the file as a program with the hand-off
    // text as its one argument; returns 0 when started.
    static std::function<void(HWND owner)>& CheckHook();
    static std::function<int(const std::string& path, const std::string& handOff)>& StartHook();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint();
    LRESULT OnTaskResult(WPARAM, LPARAM);
    LRESULT OnProgress(WPARAM, LPARAM);
    void OnDownload();
    void OnCloseButtons();
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void SetState(int state);
    void StartDownload();
    bool StartUpdater();
    void StopWork();

    int m_state = kUpdateChecking;
    std::string m_text;                            // GBK: what the text box shows
    std::unique_ptr<ZQmobrv> m_task;               // "CheckUpdate"
    std::unique_ptr<UpdateDownloader> m_download;  // the package's download
    UIButton m_close, m_downloadButton, m_ok, m_cancel;
    UIEdit m_box;                                  // 10004
};

// The forced update at start-up: runs the dialog modally without an owner.
// On IDOK system.ini "update" is "none" again and the program is to end.
int RunForcedUpdateDialog();
