// The pop-up base.

#include "ui/framework/UIDialog.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Region.h"
#include "platform/ui/Screen.h"
#include "ui/framework/UIDialogGeometry.h"

using namespace platform::ui;

const MessageMap* UIDialog::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&UIDialog::OnCreate>(WM_CREATE),
      OnMessage<&UIDialog::OnDestroy>(WM_DESTROY),
      OnMessage<&UIDialog::OnSize>(WM_SIZE),
      OnMessage<&UIDialog::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&UIDialog::OnNcActivate>(WM_NCACTIVATE),
      OnMessage<&UIDialog::OnNcHitTest>(WM_NCHITTEST),
      OnMessage<&UIDialog::OnWindowPosChanging>(WM_WINDOWPOSCHANGING),
      OnMessage<&UIDialog::OnSetText>(WM_SETTEXT),
  };
  // Messages not listed here go on to CDialog's map.
  static const MessageMap kMap(CDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

UIDialog::UIDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

UIDialog::~UIDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
  m_font.reset();
}

// The base ignores page size and address; only web pop-ups keep them.
void UIDialog::SetPageSize(int, int) {}

void UIDialog::SetUrl(const std::string&) {}

void UIDialog::SetRegionFromBitmap(const platform::Bitmap* bitmap, COLORREF transparent, COLORREF tolerance) {
  // A null picture leaves the window's current shape as it is.
  if (bitmap == nullptr) return;
  const platform::Region region = platform::RegionFromBitmap(*bitmap, transparent, tolerance);
  ::SetWindowRgn(m_hWnd, &region, 1);
}

void UIDialog::SetCornerRegion() {
  RECT rc;
  GetClientRect(&rc);
  // The region is built from the client size, so SetCornerRegion must run again after every
  // resize.
  const platform::Region region = DialogCornerRegion(rc.Width(), rc.Height());
  ::SetWindowRgn(m_hWnd, &region, 1);
}

void UIDialog::DrawFrame(platform::DC& dc, const platform::Image* frame) {
  RECT rc;
  GetClientRect(&rc);
  const int w = rc.Width(), h = rc.Height();
  // Without a usable frame picture, only the caption text is painted.
  if (frame != nullptr && frame->Ok()) {
    // The picture over opaque black, then copied piece by piece.
    platform::Bitmap bmp(frame->Width(), frame->Height());
    {
      platform::DC mem(bmp);
      mem.FillSolidRect(RECT{0, 0, bmp.Width(), bmp.Height()}, 0x000000);
      mem.DrawImage(*frame, 0, 0);
    }
    // m_nHeight, the class's creation height, is passed as the side borders' height, not the
    // current client height.
    for (const FramePiece& p : DialogFramePieces(w, h, bmp.Width(), bmp.Height(), m_nHeight)) {
      dc.StretchBlt(p.dst.left, p.dst.top, p.dst.Width(), p.dst.Height(), bmp, p.src.left, p.src.top, p.src.Width(),
                    p.src.Height());
    }
  }
  RECT caption = DialogCaptionRect(w);
  // Saving and restoring the DC hands the caller back its own text colour, background mode and
  // font.
  const int saved = dc.SaveDC();
  dc.SetTextColor(0xFFFFFF);
  dc.SetBkMode(TRANSPARENT);
  dc.SelectFont(m_font);
  // DT_NOPREFIX makes '&' show as itself, and DT_END_ELLIPSIS cuts a long title within the caption
  // rectangle.
  dc.DrawText(GetWindowText(), caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.RestoreDC(saved);
}

LRESULT UIDialog::OnCreate(WPARAM wParam, LPARAM lParam) {
  // Default processing runs first, and its -1 aborts the creation.
  if (DefWindowProc(WM_CREATE, wParam, lParam) == -1) return -1;
  m_font = platform::Font::Create(-14, 400, "宋体");
  SendMessage(WM_SETFONT, 0, 0);
  ModifyStyle(WS_CAPTION, WS_SYSMENU | WS_MINIMIZEBOX);
  RECT rc;
  GetWindowRect(&rc);
  RECT pos = rc;
  // A child window is moved in its parent's client coordinates, so its screen position is
  // converted first. A top-level window keeps screen coordinates.
  if (CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & WS_CHILD)) {
    POINT origin{rc.left, rc.top};
    parent->ScreenToClient(&origin);
    pos.left = origin.x;
    pos.top = origin.y;
  }
  MoveWindow(pos.left, pos.top, m_nWidth, m_nHeight, 1);
  return 0;
}

void UIDialog::OnDestroy() {
  m_font.reset();
  DefWindowProc(WM_DESTROY, 0, 0);
}

void UIDialog::OnSize(WPARAM wParam, LPARAM lParam) {
  DefWindowProc(WM_SIZE, wParam, lParam);
  if (wParam == SIZE_MAXIMIZED) {
    // Maximised, the window fills the work area and leaves the panels visible.
    const RECT work = WorkArea();
    // A work area of zero width is ignored, and the window keeps the maximised size it was given.
    if (work.Width() > 0) {
      SetWindowPos(nullptr, work.left, work.top, work.Width(), work.Height(), SWP_NOZORDER | SWP_FRAMECHANGED);
    }
  }
  // A minimised window has no useful client size to shape. Invalidate then repaints everything
  // through the class's WM_PAINT.
  if (wParam != SIZE_MINIMIZED) SetCornerRegion();
  Invalidate(1);
}

// Returning 1 reports the background as erased, so nothing is painted under the class's WM_PAINT.
LRESULT UIDialog::OnEraseBkgnd() { return 1; }

// Skipping default processing keeps the system from painting non-client parts when activation
// changes.
LRESULT UIDialog::OnNcActivate() { return 1; }

LRESULT UIDialog::OnNcHitTest(WPARAM, LPARAM lParam) {
  RECT rc;
  GetWindowRect(&rc);
  return DialogHitTest(rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

void UIDialog::OnWindowPosChanging(WPARAM, LPARAM lParam) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
  // With SWP_NOSIZE set, cx and cy carry no size, so only real resizes are clamped.
  if (wp != nullptr && !(wp->flags & SWP_NOSIZE)) ClampDialogSize(wp->cx, wp->cy);
}

LRESULT UIDialog::OnSetText(WPARAM wParam, LPARAM lParam) {
  // The text is stored first, so the repaint's DrawFrame reads the new caption.
  const LRESULT result = DefWindowProc(WM_SETTEXT, wParam, lParam);
  Invalidate(1);
  return result;
}
