// Dialogs on native windows and the modal loop.

#include "platform/ui/Dialog.h"

#include "platform/ui/ModalLoop.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/NativeWindow_internal.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"

using namespace platform::ui;

const MessageMap* CDialog::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&CDialog::OnInitDialogMessage>(WM_INITDIALOG),
      OnCommand<&CDialog::OnIdOk>(IDOK),
      OnCommand<&CDialog::OnIdCancel>(IDCANCEL),
      OnMessage<&CDialog::OnCloseMessage>(WM_CLOSE),
  };
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // Handlers of this class must not run on a half-destroyed object.
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, bool visible) {
  m_templateId = templateId;
  m_pParentWnd = parent;
  const DWORD kind = templateId == kDialogChildTemplate && parent != nullptr ? WS_CHILD : WS_POPUP;
  if (!CreateEx(0, kind | WS_CLIPCHILDREN, RECT{}, parent, 0)) return 0;
  SendMessage(WM_INITDIALOG, 0, 0);
  if (m_hWnd == nullptr) return 0;
  if (visible) ShowWindow(SW_SHOW);
  return 1;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return CreateFromTemplate(templateId, parent, false); }

namespace {

// The owner of a modal dialog made without one: the program's main window,
// its oldest top-level window that has no owner itself (the first window the
// program makes), as the application's main window owns such a dialog on
// Windows. It is disabled while the dialog runs and stays below it. A hidden
// window owns nothing new.
CWnd* DefaultOwner(HWND self) {
  HWND found = nullptr;
  for (HWND h : detail::TopLevelWindows()) {
    if (h != self && GetWindow(h, GW_OWNER) == nullptr && IsWindowVisible(h) && (found == nullptr || h < found))
      found = h;
  }
  return found != nullptr ? CWnd::FromHandle(found) : nullptr;
}

}  // namespace

int CDialog::DoModal() {
  m_modal = true;
  CWnd* ownerWnd = m_pParentWnd != nullptr ? m_pParentWnd : DefaultOwner(m_hWnd);
  if (!CreateFromTemplate(m_templateId == kDialogChildTemplate ? kDialogPopupTemplate : m_templateId, ownerWnd,
                          false)) {
    m_modal = false;
    return -1;
  }
  RECT rc;
  GetWindowRect(&rc);
  if (rc.left == 0 && rc.top == 0) {
    // Centre over the owner, or on the work area.
    RECT over = WorkArea();
    if (m_pParentWnd && m_pParentWnd->m_hWnd) m_pParentWnd->GetWindowRect(&over);
    const int x = over.left + (over.Width() - rc.Width()) / 2;
    const int y = over.top + (over.Height() - rc.Height()) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // A dialog that waits for an answer takes the keyboard as it shows, so
  // that Enter and Escape answer it; with no window manager nothing else
  // would give it the focus.
  const HWND before = ::GetForegroundWindow();
  const HWND owner = m_pParentWnd != nullptr ? detail::TopLevelOf(m_pParentWnd->m_hWnd) : nullptr;
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  const int result = RunModalLoop();
  const bool hadKeyboard = m_hWnd != nullptr && ::GetForegroundWindow() == m_hWnd;
  if (m_hWnd != nullptr) DestroyWindow();
  m_modal = false;
  // The keyboard goes back to the window that had it (else the owner): the
  // X server would hand it to the root window, where typing goes nowhere.
  const HWND back = before != nullptr ? before : owner;
  if ((hadKeyboard || before != nullptr) && back != nullptr && ::IsWindow(back) && ::IsWindowVisible(back) &&
      !::IsIconic(back))
    ::SetForegroundWindow(back);
  return result;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd == nullptr) return;
  if (m_modal) {
    EndModalLoop(result);
  } else {
    ShowWindow(SW_HIDE);
  }
}

LRESULT CDialog::OnInitDialogMessage(WPARAM, LPARAM) { return OnInitDialog(); }

void CDialog::OnIdOk(UINT) { OnOK(); }

void CDialog::OnIdCancel(UINT) { OnCancel(); }

void CDialog::OnCloseMessage() { OnCancel(); }
