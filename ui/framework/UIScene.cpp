// The page base.

#include "ui/framework/UIScene.h"

using namespace platform::ui;

const MessageMap* UIScene::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIScene::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&UIScene::OnShowWindow>(WM_SHOWWINDOW),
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
