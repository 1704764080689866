// Static controls painted with the DC.

#include "platform/ui/Static.h"

#include "platform/ui/Font.h"
#include "platform/ui/NativeControl_internal.h"
#include "platform/ui/NativeWindow.h"

using namespace platform::ui;

const MessageMap* CStatic::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&CStatic::OnPaint>(WM_PAINT),
      OnMessage<&CStatic::OnLButtonUp>(WM_LBUTTONUP),
  };
  // Messages not listed here fall through to CWnd's map, which is the base of this one.
  static const MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
  return &kMap;
}

// Destroys the window only when it still has one.
CStatic::~CStatic() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CStatic::Create(std::string_view textGbk, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  // WS_CHILD is always added, whatever style the caller passes.
  return CreateEx(0, style | WS_CHILD, rc, parent, id, textGbk);
}

void CStatic::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  // The transparent background lets the parent show through. DT_WORDBREAK wraps long text, and
  // DT_NOPREFIX shows '&' as itself.
  dc.SetBkMode(TRANSPARENT);
  dc.SelectFont(platform::DefaultGuiFont());
  const unsigned format = (GetStyle() & SS_CENTER) ? DT_CENTER : DT_LEFT;
  dc.DrawText(GetWindowText(), rc, format | DT_WORDBREAK | DT_NOPREFIX);
}

void CStatic::OnLButtonUp(WPARAM, LPARAM) {
  // Without SS_NOTIFY a click does nothing.
  if (GetStyle() & SS_NOTIFY) detail::NotifyParent(m_hWnd, STN_CLICKED);
}
