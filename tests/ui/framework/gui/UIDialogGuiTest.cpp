// A skinned pop-up on a real X display: its frame pieces, cut corners and
// caption ellipsis as pixels, the shape on the screen, dragging by the
// caption and sizing by the corner through the input layer, Enter and
// Escape, maximising.

#include <gdk/gdk.h>

#include "gui/GuiFixture.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/NativeEdit.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIDialogGeometry.h"

using namespace platform::ui;

namespace {

// One colour per frame piece, each distinct, so a probed pixel tells which piece of the picture
// was drawn there.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255);
// kInside is what OnPaint fills the client area with, before the frame goes over it.
constexpr COLORREF kOrange = RGB(255, 128, 0), kPale = RGB(238, 238, 238), kInside = RGB(64, 64, 64);

// A 320 x 100 frame picture whose pieces each have their own colour.
std::shared_ptr<platform::Image> ColouredFrame() {
  // Caption pieces span rows 0-23 with a grey gap at 230-242; borders are single columns 0 and
  // 319; the bottom row splits 10 / 300 / 10 pixels.
  platform::Bitmap bmp(320, 100);
  platform::DC dc(bmp);
  dc.FillSolidRect(RECT{0, 0, 320, 100}, RGB(48, 48, 48));
  dc.FillSolidRect(RECT{0, 0, 110, 24}, kRed);
  dc.FillSolidRect(RECT{110, 0, 230, 24}, kGreen);
  dc.FillSolidRect(RECT{242, 0, 320, 24}, kBlue);
  dc.FillSolidRect(RECT{0, 24, 1, 99}, kMagenta);
  dc.FillSolidRect(RECT{319, 24, 320, 99}, kYellow);
  dc.FillSolidRect(RECT{0, 99, 10, 100}, kCyan);
  dc.FillSolidRect(RECT{10, 99, 310, 100}, kOrange);
  dc.FillSolidRect(RECT{310, 99, 320, 100}, kPale);
  return bmp.ToImage();
}

// Keeps the frame picture in a shared_ptr for as long as the dialog lives, because each WM_PAINT
// draws from it again.
class FramedDialog : public UIDialog {
 public:
  FramedDialog(int w, int h, std::shared_ptr<platform::Image> frame)
      : UIDialog(kDialogPopupTemplate), m_frame(std::move(frame)) {
    m_nWidth = w;
    m_nHeight = h;
  }
  CEdit m_edit;
  int m_paints = 0;

 protected:
  // The base runs first so the window exists before the edit is made as its child; the edit's
  // place (40, 60) is what the caption test's press at root (kX + 45, kY + 65) aims inside.
  BOOL OnInitDialog() override {
    UIDialog::OnInitDialog();
    CreateSkinEdit(m_edit, this, 10000, gSkin[kSkin_login_account], 0, 0, ES_AUTOHSCROLL | WS_CHILD | WS_VISIBLE);
    m_edit.MoveWindow(40, 60, 200, 30);
    return 1;
  }
  void OnPaint() {
    // Counted before any drawing, so a paint that draws nothing still shows up for
    // InvalidatingPaintsAgain.
    ++m_paints;
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, kInside);
    DrawFrame(dc, m_frame.get());
  }
  std::shared_ptr<platform::Image> m_frame;
  DECLARE_MESSAGE_MAP()
};

// Chained to UIDialog's map, so every message other than WM_PAINT still reaches the base dialog's
// handlers.
const MessageMap* FramedDialog::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {OnMessage<&FramedDialog::OnPaint>(WM_PAINT)};
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

// A pop-up that closes on Escape, as some of the program's pop-ups do.
class EscapeDialog : public FramedDialog {
 public:
  using FramedDialog::FramedDialog;
  int m_cancels = 0;

 protected:
  // Ends the dialog with IDCANCEL; the test expects one cancel and the window hidden after one
  // Escape.
  void OnCancel() override {
    ++m_cancels;
    EndDialog(IDCANCEL);
  }
};

// Size and screen position of every dialog Open makes, which the pixel and geometry checks below
// count from.
constexpr int kW = 400, kH = 200, kX = 100, kY = 120;

class UIDialogGui : public guitest::GuiTest {
 protected:
  // D needs a (width, height, frame) constructor; EXPECT rather than ASSERT because gtest's ASSERT
  // only works in functions returning void, so a failed Create still hands back the dialog.
  template <class D = FramedDialog>
  std::unique_ptr<D> Open(std::string_view caption) {
    auto dlg = std::make_unique<D>(kW, kH, ColouredFrame());
    EXPECT_TRUE(dlg->Create(kDialogPopupTemplate, nullptr));
    dlg->SetWindowText(caption);
    dlg->SetWindowPos(nullptr, kX, kY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg->ShowWindow(SW_SHOW);
    return dlg;
  }
};

// Above 180 on all channels: anti-aliased caption text counts, while the red, green, blue and
// inside colours never do.
bool IsWhite(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) > 180 && GetBValue(c) > 180; }

TEST_F(UIDialogGui, RendersFramePiecesCutCornersAndCaptionEllipsis) {
  const std::string caption = "网络电话 这是一段很长很长的标题文字,它比标题栏还要宽得多,所以结尾必须是省略号";
  auto dlg = Open(caption);
  platform::Bitmap bmp(kW, kH);
  // Rendered off screen, so no other window can cover these pixels.
  ASSERT_TRUE(RenderWindow(dlg->m_hWnd, bmp));
  bmp.SavePng(TARVO_BINARY_ROOT "/uidialog-frame.png");

  // The pieces, where the caption text does not reach (row 1) and on the edges.
  struct Probe {
    int x, y;
    COLORREF want;
    const char* what;
  } probes[] = {
      {5, 1, kRed, "caption left"},       {200, 1, kGreen, "caption middle (stretched)"},
      {360, 1, kBlue, "caption right"},   {0, 100, kMagenta, "left border"},
      {kW - 1, 100, kYellow, "right border"}, {3, kH - 1, kCyan, "bottom left"},
      {200, kH - 1, kOrange, "bottom middle"}, {kW - 4, kH - 1, kPale, "bottom right"},
      {200, 150, kInside, "inside"},      {0, kH - 1, kCyan, "square bottom-left corner"},
  };
  // At kW = 400 the probes expect red at 5, green at 200 and blue at 360, and pale within the last
  // 10 pixels of the bottom row.
  for (const Probe& p : probes) EXPECT_EQ(bmp.GetPixel(p.x, p.y), p.want) << p.what;

  // Rows 0, 1, 2 lose 3, 2, 1 pixels at both ends.
  const int cut[] = {3, 2, 1, 0};
  // Transparency is read from the alpha byte; e.g. row 1 has cut 2, so x 0, 1, 398 and 399 are
  // clear and x 2 and 397 are opaque.
  for (int row = 0; row < 4; ++row) {
    for (int x : {0, 1, 2, kW - 3, kW - 2, kW - 1}) {
      const bool outside = x < cut[row] || x >= kW - cut[row];
      EXPECT_EQ((bmp.PixelArgb(x, row) >> 24) == 0, outside) << "x " << x << " row " << row;
    }
  }
  // Only the top corners are cut.
  EXPECT_EQ(bmp.PixelArgb(kW - 1, kH - 1) >> 24, 0xFFu) << "bottom-right corner stays square";

  // The caption is white, stops before W - 31 and ends in an ellipsis.
  int inkBefore = 0, inkAfter = 0;
  for (int y = 3; y < 24; ++y) {
    // Scans x 340-399 over rows 3-23 and splits at kW - 31 = 369; any white at 369 or beyond
    // counts as caption past its limit.
    for (int x = kW - 60; x < kW; ++x) (x < kW - 31 ? inkBefore : inkAfter) += IsWhite(bmp.GetPixel(x, y));
  }
  EXPECT_GT(inkBefore, 0);
  EXPECT_EQ(inkAfter, 0);
  platform::Bitmap probe(1, 1);
  platform::DC measure(probe);
  measure.SelectFont(dlg->DialogFont());
  // Without this the ellipsis checks could pass on a caption that simply fits.
  EXPECT_GT(measure.GetTextExtent(caption).cx, DialogCaptionRect(kW).Width()) << "the caption must be too long";
  // The text ends in an ellipsis: its last few columns of ink lie on a few
  // rows (dots on the baseline), where a glyph stands tall.
  auto inkRows = [&](int x0, int x1) {
    int rows = 0;
    for (int y = 3; y < 24; ++y) {
      bool any = false;
      for (int x = x0; x < x1; ++x) any = any || IsWhite(bmp.GetPixel(x, y));
      rows += any;
    }
    return rows;
  };
  // Walks left from x 368 to the last column with any white, stopping at 13 so an empty caption
  // cannot run off the start.
  int last = kW - 32;
  while (last > 13 && inkRows(last, last + 1) == 0) --last;
  // The dots sit on at most 3 rows; the columns further left, at last - 40 up to last - 15, must
  // have at least 8 rows of ink, as a glyph does.
  EXPECT_LE(inkRows(last - 8, last + 1), 3) << "dots";
  EXPECT_GE(inkRows(last - 40, last - 14), 8) << "glyphs before the dots";
}

TEST_F(UIDialogGui, TheShapeCutsTheCornersOnTheScreen) {
  // An 8-row strip along the window's top edge, grabbed before the window exists so it holds what
  // lies beneath.
  const RECT area{kX, kY, kX + kW, kY + 8};
  platform::Bitmap before(area.Width(), area.Height()), after(area.Width(), area.Height());
  ASSERT_TRUE(GrabScreen(area, before));
  auto dlg = Open("网络电话");
  // Wait until the window's own pixels reach the screen.
  ASSERT_TRUE(guitest::PumpUntil([&] { return GrabScreen(area, after) && after.GetPixel(5, 1) == kRed; }));
  // Row 0 loses 3 pixels, row 2 loses 1; the first pixel kept must already be the red or blue
  // caption piece.
  for (int row = 0; row < 3; ++row) {
    const int cut = 3 - row;
    for (int x = 0; x < cut; ++x) {
      EXPECT_EQ(after.GetPixel(x, row), before.GetPixel(x, row)) << "left, row " << row << " x " << x;
      EXPECT_EQ(after.GetPixel(kW - 1 - x, row), before.GetPixel(kW - 1 - x, row)) << "right, row " << row;
    }
    EXPECT_EQ(after.GetPixel(cut, row), kRed) << "row " << row;
    EXPECT_EQ(after.GetPixel(kW - 1 - cut, row), kBlue) << "row " << row;
  }
}

TEST_F(UIDialogGui, DraggingTheCaptionMovesTheWindowOnTheScreen) {
  auto dlg = Open("网络电话");
  MouseInput in;
  in.kind = MouseInput::kPress;
  in.x = 60;
  // Client (60, 10) lies in the caption, so the press starts a move rather than reaching a
  // control.
  in.y = 10;
  in.xRoot = kX + 60;
  in.yRoot = kY + 10;
  DeliverMouseInput(dlg->m_hWnd, in);
  EXPECT_TRUE(IsMovingOrSizing());
  in.kind = MouseInput::kMove;
  // The two moves add up to (+70, +40), which the expected rectangle adds to kX and kY.
  in.xRoot += 40;
  in.yRoot += 25;
  DeliverMouseInput(dlg->m_hWnd, in);
  in.xRoot += 30;
  in.yRoot += 15;
  DeliverMouseInput(dlg->m_hWnd, in);
  in.kind = MouseInput::kRelease;
  DeliverMouseInput(dlg->m_hWnd, in);
  EXPECT_FALSE(IsMovingOrSizing());

  RECT rc;
  dlg->GetWindowRect(&rc);
  EXPECT_EQ(rc, (RECT{kX + 70, kY + 40, kX + 70 + kW, kY + 40 + kH}));
  // The X server agrees.
  GtkWidget* top = gtk_widget_get_toplevel(NativeLayoutOf(dlg->m_hWnd));
  int x = 0, y = 0;
  // GetWindowRect only tells what the window layer holds, so the X server's own origin is polled
  // until it matches.
  EXPECT_TRUE(guitest::PumpUntil([&] {
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    return x == kX + 70 && y == kY + 40;
  })) << x << "," << y;
}

TEST_F(UIDialogGui, ControlsAreNotCaptionAndTheCornerSizesDownToTheSmallestSize) {
  auto dlg = Open("网络电话");
  // A press on the edit does not move the window.
  MouseInput in;
  in.kind = MouseInput::kPress;
  in.x = 5;
  in.y = 5;
  // Root coordinates are the edit's place (40, 60) plus the local (5, 5).
  in.xRoot = kX + 45;
  in.yRoot = kY + 65;
  DeliverMouseInput(dlg->m_edit.m_hWnd, in);
  EXPECT_FALSE(IsMovingOrSizing());
  in.kind = MouseInput::kRelease;
  DeliverMouseInput(dlg->m_edit.m_hWnd, in);

  // The bottom-right square sizes; never below 200 x 10.
  EXPECT_EQ(dlg->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(kX + kW - 2, kY + kH - 2)), HTBOTTOMRIGHT);
  in = MouseInput{};
  in.kind = MouseInput::kPress;
  // Two pixels in from the bottom-right corner, which WM_NCHITTEST just reported as HTBOTTOMRIGHT.
  in.x = kW - 2;
  in.y = kH - 2;
  in.xRoot = kX + kW - 2;
  in.yRoot = kY + kH - 2;
  DeliverMouseInput(dlg->m_hWnd, in);
  in.kind = MouseInput::kMove;
  // Dragging by (-350, -300) would leave 50 x -100, so the rectangle expected is the 200 x 10
  // floor.
  in.xRoot -= 350;
  in.yRoot -= 300;
  DeliverMouseInput(dlg->m_hWnd, in);
  in.kind = MouseInput::kRelease;
  DeliverMouseInput(dlg->m_hWnd, in);
  RECT rc;
  dlg->GetWindowRect(&rc);
  EXPECT_EQ(rc, (RECT{kX, kY, kX + 200, kY + 10}));
  // The corner shape follows the new size.
  platform::Region shape;
  ASSERT_TRUE(GetWindowRgn(dlg->m_hWnd, &shape));
  EXPECT_EQ(shape.Bounds(), (RECT{0, 0, 200, 10}));
  // Row 0 loses 3 pixels at each end, so x 197-199 are out and x 196 is in.
  EXPECT_FALSE(shape.Contains(199, 0));
  EXPECT_TRUE(shape.Contains(196, 0));
}

TEST_F(UIDialogGui, EnterAndEscapeDoNothingUnlessTheDialogSaysSo) {
  auto plain = Open("网络电话");
  // Both keys are taken, yet the plain dialog keeps showing.
  EXPECT_TRUE(DeliverKeyInput(plain->m_hWnd, KeyInput{true, VK_ESCAPE, 0}));
  EXPECT_TRUE(DeliverKeyInput(plain->m_hWnd, KeyInput{true, VK_RETURN, 0}));
  EXPECT_TRUE(plain->IsWindowVisible());

  auto closing = Open<EscapeDialog>("网络电话");
  DeliverKeyInput(closing->m_hWnd, KeyInput{true, VK_RETURN, 0});
  EXPECT_TRUE(closing->IsWindowVisible());
  DeliverKeyInput(closing->m_hWnd, KeyInput{true, VK_ESCAPE, 0});
  EXPECT_EQ(closing->m_cancels, 1);
  EXPECT_FALSE(closing->IsWindowVisible());
}

TEST_F(UIDialogGui, MaximisingFillsTheWorkAreaAndReshapes) {
  auto dlg = Open("网络电话");
  dlg->ShowWindow(SW_MAXIMIZE);
  const RECT work = WorkArea();
  ASSERT_GT(work.Width(), 0);
  RECT rc;
  dlg->GetWindowRect(&rc);
  EXPECT_EQ(rc, work);
  platform::Region shape;
  ASSERT_TRUE(GetWindowRgn(dlg->m_hWnd, &shape));
  EXPECT_EQ(shape.Bounds(), (RECT{0, 0, work.Width(), work.Height()}));
  // The cut corners follow the work area's width too.
  EXPECT_FALSE(shape.Contains(work.Width() - 1, 0));
}

TEST_F(UIDialogGui, InvalidatingPaintsAgain) {
  auto dlg = Open("网络电话");
  // Waits for the first paint, so the count compared next cannot be satisfied by the window's
  // first appearance alone.
  ASSERT_TRUE(guitest::PumpUntil([&] { return dlg->m_paints > 0; }));
  const int before = dlg->m_paints;
  dlg->SetWindowText("新标题");  // the caption is painted, so the window repaints
  EXPECT_TRUE(guitest::PumpUntil([&] { return dlg->m_paints > before; }));
  EXPECT_EQ(dlg->GetWindowText(), "新标题");
}

}  // namespace
