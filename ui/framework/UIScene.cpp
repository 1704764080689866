// The page base.

#include "ui/framework/UIScene.h"

#include "platform/ui/NativeWindow.h"

using namespace platform::ui;

const MessageMap* UIScene::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIScene::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&UIScene::OnShowWindow>(WM_SHOWWINDOW),
      OnMessage<&UIScene::OnSetFocus>(WM_SETFOCUS),
  };
  static const MessageMap kMap(CDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

UIScene::UIScene() : CDialog(kDialogChildTemplate) {}

UIScene::~UIScene() {
  if (m_hWnd != nullptr) DestroyWindow();
}

LRESULT UIScene::OnEraseBkgnd() { return 1; }

void UIScene::OnShowWindow(WPARAM wParam, LPARAM) { m_bShow = static_cast<int>(wParam); }

void UIScene::OnSetFocus(WPARAM wParam, LPARAM) {
  // A field of this page that had the focus keeps it (the page's own showing
  // may have chosen it); else the first field takes it.
  const HWND previous = reinterpret_cast<HWND>(wParam);
  const HWND field = ::IsTextFieldIn(previous, m_hWnd) ? previous : ::FirstTextFieldIn(m_hWnd);
  if (field != nullptr) ::SetFocus(field);
}
