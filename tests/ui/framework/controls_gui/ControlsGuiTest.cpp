// The skinned controls on a display: the button's state rows and caption
// colours as pixels, a list whose parent paints its rows, the list's click
// and wheel handling through the input layer, and the cue texts and colours
// of edits and combos.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/GuiFixture.h"
#include "platform/Text.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/NativeWindow.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UICombo.h"
#include "ui/framework/UIDialog.h"
#include "ui/framework/UIEdit.h"
#include "ui/framework/UIList.h"

using namespace platform::ui;

namespace {

// Host size; OnPaint fills the whole of it with kHostBack, and Render captures a bitmap of the
// same size.
constexpr int kW = 400, kH = 320;
constexpr COLORREF kHostBack = 0x303030;
// OnDrawItem picks a row colour by index % 3, replaces it with kSelectedRow when the row is
// selected, and replaces that with kHoverRow when it is hovered, so hover wins over selection.
constexpr COLORREF kRowColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
constexpr COLORREF kSelectedRow = 0x00FFFF;
constexpr COLORREF kHoverRow = 0xFF00FF;

// A pop-up that paints list rows and records what its children tell it.
class Host : public UIDialog {
 public:
  Host() : UIDialog(kDialogPopupTemplate) {
    m_nWidth = kW;
    m_nHeight = kH;
  }
  // WM_COMMAND is split into (LOWORD, HIWORD) of wParam, which the button tests compare with
  // (control id, notification code).
  std::vector<std::pair<UINT, UINT>> m_commands;        // (id, code)
  // Forwarded list messages are stored as they arrive: the list tests read wParam as the list's id
  // and the y in lParam as rewritten for a row.
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> m_mouse;  // forwarded list messages
  std::vector<std::pair<int, unsigned>> m_rows;          // (index, state) painted
  // This runs after the press has been recorded, so a test can act from inside the list's own
  // click forwarding.
  std::function<void()> m_onClick;                       // runs inside a forwarded click

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(RECT{0, 0, kW, kH}, kHostBack);
  }
  void OnControl(WPARAM wParam, LPARAM) { m_commands.emplace_back(LOWORD(wParam), HIWORD(wParam)); }
  // wParam carries a TDrawItem pointer. The fill is inset 2 pixels on the left, 1 at the top and
  // bottom and 10 on the right, so the background stays visible between rows for the pixel checks.
  LRESULT OnDrawItem(WPARAM wParam, LPARAM) {
    auto* item = reinterpret_cast<TDrawItem*>(wParam);
    m_rows.emplace_back(item->index, item->state);
    COLORREF c = kRowColours[item->index % 3];
    if (item->state & kDrawItemSelected) c = kSelectedRow;
    if (item->state & kDrawItemHover) c = kHoverRow;
    item->hdc->FillSolidRect(RECT{item->rc.left + 2, item->rc.top + 1, item->rc.right - 10, item->rc.bottom - 1}, c);
    return 0;
  }
  void OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    m_mouse.emplace_back(WM_LBUTTONDOWN, wParam, lParam);
    if (m_onClick) m_onClick();
  }
  void OnMouseHover(WPARAM wParam, LPARAM lParam) { m_mouse.emplace_back(WM_MOUSEHOVER, wParam, lParam); }
  DECLARE_MESSAGE_MAP()
};

// Chaining to UIDialog's map lets messages not listed here reach the dialog's own handling.
const MessageMap* Host::ClassMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      OnMessage<&Host::OnPaint>(WM_PAINT),
      OnMessage<&Host::OnControl>(WM_COMMAND),
      OnMessage<&Host::OnDrawItem>(WM_UI_DRAWITEM),
      OnMessage<&Host::OnLButtonDown>(WM_LBUTTONDOWN),
      OnMessage<&Host::OnMouseHover>(WM_MOUSEHOVER),
  };
  static const MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

// The image is four rows stacked top to bottom, each rowH high and filled with rows[r]. The DC is
// closed in its own block before the bitmap is turned into an image.
std::shared_ptr<platform::Image> Strip(int w, int rowH, const COLORREF (&rows)[4]) {
  platform::Bitmap bmp(w, rowH * 4);
  {
    platform::DC dc(bmp);
    for (int r = 0; r < 4; ++r) dc.FillSolidRect(RECT{0, r * rowH, w, (r + 1) * rowH}, rows[r]);
  }
  return bmp.ToImage();
}

// The button tests read rows 0 to 3 of each strip as the normal, hover, pressed and disabled
// looks.
constexpr COLORREF kNormalRows[4] = {0x0000C0, 0x00C000, 0xC00000, 0x808080};
constexpr COLORREF kCheckedRows[4] = {0x00C0C0, 0xC000C0, 0xC0C000, 0x404040};

class ControlsGui : public guitest::GuiTest {
 protected:
  // When the base fixture skips the test, the host is never created, which is why TearDown checks
  // m_hWnd before destroying it.
  void SetUp() override {
    guitest::GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(m_host.Create(kDialogPopupTemplate, nullptr));
    // Only the position changes; SWP_NOSIZE keeps the kW x kH size set in Host's constructor.
    m_host.SetWindowPos(nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (m_host.m_hWnd) m_host.DestroyWindow();
    guitest::GuiTest::TearDown();
  }
  platform::Bitmap& Render() {
    guitest::PumpFor(30);  // sizes settle before the toolkit draws
    // A fresh bitmap is made on every call, and m_bmp keeps only the latest one, which tests read
    // again after Render.
    m_bmp = std::make_unique<platform::Bitmap>(kW, kH);
    EXPECT_TRUE(RenderWindow(m_host.m_hWnd, *m_bmp));
    return *m_bmp;
  }
  // Only a press carries MK_LBUTTON; moves, releases, double presses and wheel turns are sent with
  // no keys held.
  static void Mouse(HWND w, MouseInput::Kind kind, int x, int y, int wheel = 0) {
    MouseInput in;
    in.kind = kind;
    in.x = x;
    in.y = y;
    in.wheelDelta = wheel;
    in.keys = kind == MouseInput::kPress ? MK_LBUTTON : 0;
    DeliverMouseInput(w, in);
  }
  // Pixels of exactly this colour in the rectangle.
  static int CountColour(const platform::Bitmap& b, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += b.GetPixel(x, y) == c;
    return n;
  }
  Host m_host;
  std::unique_ptr<platform::Bitmap> m_bmp;
};

TEST_F(ControlsGui, ButtonShowsEachStatesRowAndCaptionColour) {
  UIButton button;
  const RECT rc{20, 20, 140, 44};  // 24 high; rows of 12 sit at y 6..18
  ASSERT_TRUE(button.Create("WWWW", WS_CHILD | WS_VISIBLE, rc, &m_host, 10000));
  button.m_imgNormal = Strip(16, 12, kNormalRows);
  button.m_imgChecked = Strip(16, 12, kCheckedRows);
  button.m_colors = ButtonColors{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0x00FFFF};
  button.m_clrFill = 0xFFFFFF;
  button.Invalidate(0);

  // The caption area starts 30 pixels right of the button's left edge, past the 16-pixel strip
  // column sampled at x 8.
  const RECT text{rc.left + 30, rc.top, rc.right, rc.bottom};
  // Each check renders again and samples the strip row at y 12, inside the centred row band 6..18.
  // It also samples the fill at y 2, above that band, and needs more than 3 pixels of the caption
  // colour.
  auto expectState = [&](COLORREF row, COLORREF caption, const char* what) {
    const platform::Bitmap& b = Render();
    EXPECT_EQ(b.GetPixel(rc.left + 8, rc.top + 12), row) << what;
    EXPECT_EQ(b.GetPixel(rc.left + 8, rc.top + 2), 0xFFFFFFu) << what << ": fill above the row";
    EXPECT_GT(CountColour(b, text, caption), 3) << what << ": caption colour";
  };
  expectState(kNormalRows[0], 0x0000FF, "normal");

  // Hover is entered by sending the message straight to the button, not by moving the mouse.
  button.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_TRUE(button.IsHover());
  expectState(kNormalRows[1], 0x00FF00, "hover");

  Mouse(button.m_hWnd, MouseInput::kPress, 60, 12);
  EXPECT_TRUE(button.IsPressed());
  expectState(kNormalRows[2], 0xFF0000, "pressed");
  // Leaving while pressed drops the hover at once; the press still shows.
  button.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(button.IsHover());
  expectState(kNormalRows[2], 0xFF0000, "pressed after leaving");
  // A release inside the button after a press sends the owner exactly one BN_CLICKED carrying id
  // 10000.
  Mouse(button.m_hWnd, MouseInput::kRelease, 60, 12);
  EXPECT_FALSE(button.IsPressed());
  ASSERT_EQ(m_host.m_commands.size(), 1u);
  EXPECT_EQ(m_host.m_commands[0], (std::pair<UINT, UINT>{10000, BN_CLICKED}));

  // A checked button takes its rows from the checked strip and uses the fourth caption colour.
  // Hover keeps the checked strip but uses the hover caption colour, and disabled uses row 3 with
  // the fifth colour, checked or not.
  button.SetCheck(1);
  expectState(kCheckedRows[0], 0xFFFF00, "checked");
  button.SendMessage(WM_MOUSEHOVER, 0, 0);
  expectState(kCheckedRows[1], 0x00FF00, "checked and hovered: hover colour, checked strip");
  button.EnableWindow(0);
  expectState(kCheckedRows[3], 0x00FFFF, "disabled checked");
  button.SetCheck(0);
  expectState(kNormalRows[3], 0x00FFFF, "disabled");
}

TEST_F(ControlsGui, ButtonReleasedOutsideDoesNotClick) {
  UIButton button;
  ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE, RECT{20, 20, 100, 44}, &m_host, 10001));
  Mouse(button.m_hWnd, MouseInput::kPress, 10, 10);
  // Moving outside while pressed clears the press at once, so the later release sends no command.
  Mouse(button.m_hWnd, MouseInput::kMove, 200, 10);
  EXPECT_FALSE(button.IsPressed());
  Mouse(button.m_hWnd, MouseInput::kRelease, 200, 10);
  EXPECT_TRUE(m_host.m_commands.empty());
}

// A double click arrives as the toolkit reports it: press, release, press,
// double press, release. The owner gets one click and then one double click,
// and the second press is not a click of its own.
TEST_F(ControlsGui, ButtonDoubleClickTellsTheOwnerOnce) {
  UIButton button;
  ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE, RECT{20, 20, 100, 44}, &m_host, 10002));
  // Five events in the toolkit's order for a double click; the second plain press must not add a
  // BN_CLICKED of its own.
  for (MouseInput::Kind kind : {MouseInput::kPress, MouseInput::kRelease, MouseInput::kPress,
                                MouseInput::kDoublePress, MouseInput::kRelease})
    Mouse(button.m_hWnd, kind, 10, 10);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(m_host.m_commands, (std::vector<std::pair<UINT, UINT>>{{10002, BN_CLICKED}, {10002, BN_DOUBLECLICKED}}));
  // A disabled button tells nothing.
  m_host.m_commands.clear();
  // After disabling, even a double press reaches the owner as nothing.
  button.EnableWindow(0);
  Mouse(button.m_hWnd, MouseInput::kDoublePress, 10, 10);
  EXPECT_TRUE(m_host.m_commands.empty());
}

TEST_F(ControlsGui, ParentPaintsTheListRowsAndGetsRowRelativeClicks) {
  UIList list;
  const RECT rc{20, 60, 220, 210};  // 200 x 150
  ASSERT_TRUE(UIList::CreateList(&list, &m_host, rc, 10002));
  list.m_nCount = 10;
  list.m_nSelected = 0;

  const platform::Bitmap& b = Render();
  // Row 0 is selected, so it is 40 + 20 = 60 high and y 30 falls inside it; row 1 covers 60..100
  // and row 2 covers 100..140. At y 100, the border between rows, the inset leaves the list
  // background showing.
  EXPECT_EQ(b.GetPixel(rc.left + 50, rc.top + 30), kSelectedRow) << "row 0, selected, 60 high";
  EXPECT_EQ(b.GetPixel(rc.left + 50, rc.top + 80), kRowColours[1]);
  EXPECT_EQ(b.GetPixel(rc.left + 50, rc.top + 120), kRowColours[2]);
  EXPECT_EQ(b.GetPixel(rc.left + 50, rc.top + 100), 0xF7F7F7u) << "background between rows";
  // Only rows 0 to 4 can appear in 150 pixels, because row 4 starts at 140.
  for (const auto& [index, state] : m_host.m_rows) EXPECT_LE(index, 4) << "only the visible rows are painted";
  EXPECT_TRUE(list.GetStyle() & WS_VSCROLL) << "ten rows do not fit: the scroll bar shows";

  // The pointer rests over row 1 (60..100); the next paint finds it.
  Mouse(list.m_hWnd, MouseInput::kMove, 50, 75);
  Render();
  // The hover index comes from the paint: after the move, nothing changes until Render has painted
  // again.
  EXPECT_EQ(list.m_nHoverIndex, 1);
  EXPECT_EQ(m_bmp->GetPixel(rc.left + 50, rc.top + 75), kHoverRow);

  // The press is forwarded to the host with the list's id as wParam and y made relative to row 1:
  // 75 - 40 = 35. The selection moves to that row.
  Mouse(list.m_hWnd, MouseInput::kPress, 50, 75);
  ASSERT_EQ(m_host.m_mouse.size(), 1u);
  const auto& [msg, wp, lp] = m_host.m_mouse[0];
  EXPECT_EQ(msg, WM_LBUTTONDOWN);
  EXPECT_EQ(wp, 10002u) << "wParam carries the list's id";
  EXPECT_EQ(GET_X_LPARAM(lp), 50);
  EXPECT_EQ(GET_Y_LPARAM(lp), 75 - 40 * 1) << "y inside the hovered row";
  EXPECT_EQ(list.m_nSelected, 1);

  // The wheel towards the user scrolls a page down.
  Mouse(list.m_hWnd, MouseInput::kWheel, 50, 75, -WHEEL_DELTA);
  // One wheel step toward the user moves a full page, which is the list's 150-pixel height.
  EXPECT_EQ(list.m_nScrollPos, 150);
}

TEST_F(ControlsGui, ListClickActsOnTheRowUnderTheClickNotTheLastPaintedHover) {
  UIList list;
  const RECT rc{20, 60, 220, 210};
  ASSERT_TRUE(UIList::CreateList(&list, &m_host, rc, 10005));
  list.m_nCount = 3;
  // With no selection extra, every row is 40 high, so row 2 covers 80..120.
  list.m_nSelectedExtra = 0;
  // Painted with the pointer over row 0; the pointer then moves fast to row
  // 2 and clicks before the list paints again.
  Mouse(list.m_hWnd, MouseInput::kMove, 50, 10);
  Render();
  ASSERT_EQ(list.m_nHoverIndex, 0);
  // The press at y 95 is mapped from its own position to row 2, giving 95 - 80 = 15, even though
  // the last paint left the hover on row 0.
  Mouse(list.m_hWnd, MouseInput::kPress, 50, 95);
  ASSERT_EQ(m_host.m_mouse.size(), 1u);
  EXPECT_EQ(GET_Y_LPARAM(std::get<2>(m_host.m_mouse[0])), 95 - 40 * 2) << "y inside row 2";
  EXPECT_EQ(list.m_nSelected, 2);
  // A click on no row keeps the selection and says so by its position.
  Mouse(list.m_hWnd, MouseInput::kPress, 50, 140);
  ASSERT_EQ(m_host.m_mouse.size(), 2u);
  // Three rows end at 120, so y 140 hits no row: the forwarded y becomes y + 40 + scroll 0 = 180,
  // and the selection is unchanged.
  EXPECT_EQ(GET_Y_LPARAM(std::get<2>(m_host.m_mouse[1])), 140 + 40);
  EXPECT_EQ(list.m_nSelected, 2);
}

// Two rows fit in 150 pixels, so no scroll bar style is set and the wheel leaves the position at
// 0.
TEST_F(ControlsGui, ListThatFitsHidesItsBarAndIgnoresTheWheel) {
  UIList list;
  ASSERT_TRUE(UIList::CreateList(&list, &m_host, RECT{20, 60, 220, 210}, 10003));
  list.m_nCount = 2;
  Render();
  EXPECT_FALSE(list.GetStyle() & WS_VSCROLL);
  Mouse(list.m_hWnd, MouseInput::kWheel, 50, 20, -WHEEL_DELTA);
  EXPECT_EQ(list.m_nScrollPos, 0);
}

TEST_F(ControlsGui, ListCtrlMovesTheSelectionWithHoverAndForwardsIt) {
  UIListCtrl list;
  ASSERT_TRUE(UIList::CreateList(&list, &m_host, RECT{20, 60, 220, 210}, 10004));
  list.m_nCount = 3;
  // With no selection, row 2 covers 100..140, so y 110 lies on it.
  Mouse(list.m_hWnd, MouseInput::kMove, 50, 110);  // row 2 (100..140)
  // The resting pointer's own hover notice is forwarded too.
  EXPECT_TRUE(guitest::PumpUntil([&] { return !m_host.m_mouse.empty(); }));
  Render();
  ASSERT_EQ(list.m_nHoverIndex, 2);
  // UIListCtrl selects the row under the hover and forwards it with its id and a row-relative y of
  // 110 - 80 = 30.
  list.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(50, 110));
  EXPECT_EQ(list.m_nSelected, 2);
  EXPECT_EQ(std::get<0>(m_host.m_mouse.back()), WM_MOUSEHOVER);
  EXPECT_EQ(std::get<1>(m_host.m_mouse.back()), 10004u);
  EXPECT_EQ(GET_Y_LPARAM(std::get<2>(m_host.m_mouse.back())), 110 - 80);
  const size_t forwarded = m_host.m_mouse.size();
  // The plain list keeps hover to itself.
  UIList plain;
  ASSERT_TRUE(UIList::CreateList(&plain, &m_host, RECT{230, 60, 390, 210}, 10005));
  plain.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(m_host.m_mouse.size(), forwarded);
}

// The three channels must be equal and between 0x70 and 0x9F. Neither the host colour 0x303030 nor
// the edit background 0xE0F0FF passes this test.
bool IsCueGrey(COLORREF c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return r == g && g == b && r >= 0x70 && r <= 0x9F;
}

TEST_F(ControlsGui, EditCueAndColours) {
  UIEdit multi, single;
  TSkinElement el;
  el.rect = RECT{20, 20, 220, 50};
  el.DefText = "请输入号码";
  el.bgColor = 0xE0F0FF;
  el.fgCorlor = 0x0000FF;
  el.FontSize = -14;
  el.FontWeight = 400;
  el.FontType = "宋体";
  CreateSkinEdit(multi, &m_host, 10006, el, 0, 0, 0);  // multi-line: the cue is painted by the edit
  EXPECT_EQ(multi.CueText(), el.DefText);
  EXPECT_EQ(multi.m_clrBack, 0xE0F0FF);
  EXPECT_EQ(multi.m_clrText, 0x0000FF);
  guitest::PumpFor(50);
  // Only the left 100 pixels of the edit are scanned for cue ink.
  const RECT cue{el.rect.left, el.rect.top, el.rect.left + 100, el.rect.bottom};
  auto greyCount = [&] {
    const platform::Bitmap& b = Render();
    int n = 0;
    for (int y = cue.top; y < cue.bottom; ++y)
      for (int x = cue.left; x < cue.right; ++x) n += IsCueGrey(b.GetPixel(x, y));
    return n;
  };
  const int shown = greyCount();
  EXPECT_GT(shown, 10) << "grey cue text while empty and unfocused";
  // The sample sits near the bottom right corner, away from the cue text, so it shows the edit's
  // own background.
  EXPECT_EQ(m_bmp->GetPixel(el.rect.right - 5, el.rect.bottom - 3), 0xE0F0FFu) << "background colour";
  EXPECT_TRUE(multi.CueShownNow());
  // CueShownNow changes as soon as the text is set; the grey count needs a fresh render to show
  // the same change.
  multi.SetWindowText("1");
  EXPECT_FALSE(multi.CueShownNow());
  EXPECT_EQ(greyCount(), 0) << "text hides the cue";

  TSkinElement el2 = el;
  el2.rect = RECT{20, 60, 220, 84};
  // A single-line edit shows the cue as the entry's placeholder, converted from GBK to UTF-8
  // before comparison.
  CreateSkinEdit(single, &m_host, 10007, el2, 0, 0, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
  EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(single.Widget())), platform::GbkToUtf8(el.DefText).c_str());
  // A background of -1 is stored as it is and marks a background that is not painted.
  single.SetEditColors(-1, 0);
  EXPECT_EQ(single.BackgroundColor(), -1) << "a negative background is not painted";
}

TEST_F(ControlsGui, EditTellsItsClickTargetFirst) {
  UIEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{20, 20, 220, 44}, &m_host, 10008));
  // The button-press signal is raised on the widget directly, with no real pointer. The host still
  // receives WM_LBUTTONDOWN with zero wParam and lParam.
  edit.m_hwndClickTarget = m_host.m_hWnd;
  GdkEventButton ev{};
  ev.type = GDK_BUTTON_PRESS;
  ev.button = 1;
  ev.window = gtk_widget_get_window(edit.Widget());
  gboolean handled = FALSE;
  g_signal_emit_by_name(edit.Widget(), "button-press-event", &ev, &handled);
  ASSERT_EQ(m_host.m_mouse.size(), 1u);
  EXPECT_EQ(m_host.m_mouse[0], (std::tuple<UINT, WPARAM, LPARAM>{WM_LBUTTONDOWN, 0, 0}));
}

TEST_F(ControlsGui, ComboCueColoursAndArrowRows) {
  UICombo combo;
  TSkinElement el;
  el.rect = RECT{20, 100, 220, 128};
  el.DefText = "选择线路";
  // A four-row strip of 28-pixel rows serves as the combo's arrow image; the check below compares
  // shared pointers, not pixels.
  el.bgImage = Strip(20, 28, kNormalRows);
  el.FontSize = -14;
  el.FontWeight = 400;
  el.FontType = "宋体";
  CreateSkinCombo(combo, &m_host, el, 10009);
  EXPECT_EQ(combo.ArrowImage(), el.bgImage);
  EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo.Widget())))),
               platform::GbkToUtf8(el.DefText).c_str());
  // No background is set on the element, and the combo starts out white until SetComboColors
  // changes it.
  EXPECT_EQ(combo.BackColor(), 0xFFFFFF) << "the combo's own default, not the element's";
  guitest::PumpFor(30);
  EXPECT_EQ(Render().GetPixel(el.rect.left + 150, el.rect.bottom - 4), 0xFFFFFFu);
  combo.SetComboColors(0xE0FFE0, 0x0000FF);
  guitest::PumpFor(50);
  const platform::Bitmap& b = Render();
  EXPECT_EQ(b.GetPixel(el.rect.left + 150, el.rect.bottom - 4), 0xE0FFE0u) << "combo background";
  // The arrow is sampled 10 pixels from the right edge and 14 down, inside the first 28-pixel row.
  const int arrowX = el.rect.right - 10, arrowY = el.rect.top + 14;
  EXPECT_EQ(b.GetPixel(arrowX, arrowY), kNormalRows[0]) << "arrow row 0";
  EXPECT_EQ(combo.ArrowRowNow(), 0);
  combo.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(combo.ArrowRowNow(), 1);
  combo.EnableWindow(0);
  // Disabling after hovering gives row 3, and the rendered arrow changes to that row of the strip.
  EXPECT_EQ(combo.ArrowRowNow(), 3) << "disabled wins whatever the mouse does";
  guitest::PumpFor(50);
  EXPECT_EQ(Render().GetPixel(arrowX, arrowY), kNormalRows[3]);
}

}  // namespace

namespace {

// The factory's buttons: the skin's login button and the page-title button.
TEST_F(ControlsGui, FactoryButtonsFromTheShippedSkin) {
  UIButton login, title;
  // The shipped login element is copied and moved to (20, 200) inside the host, keeping its width
  // and height.
  TSkinElement el = gSkin[kSkin_login_login];
  el.rect = RECT{20, 200, 20 + el.rect.right - el.rect.left, 200 + el.rect.bottom - el.rect.top};  // inside the host
  CreateSkinButton(login, &m_host, el, 10020, 1);
  ASSERT_NE(login.m_hWnd, nullptr);
  EXPECT_EQ(login.GetWindowText(), el.DefText);
  EXPECT_EQ(login.m_imgNormal, el.bgImage) << "the strip is shared with the element";
  EXPECT_EQ(login.m_format, kButtonDefaultFormat) << "centred";
  EXPECT_EQ(login.TipText(), el.TipText);
  // The pixel check needs a loaded strip. Each row is a quarter of the image height and is centred
  // vertically at top + H/2 - h/2. The comparison is made only for an opaque pixel with no element
  // fill that could change it.
  if (el.bgImage && el.bgImage->Ok()) {
    // Row 0 of the strip is what the button shows at rest.
    const int h = el.bgImage->Height() / 4;
    const int H = el.rect.bottom - el.rect.top;
    const int x = 3, y = 3;  // a corner of row 0, clear of the centred caption
    const uint32_t want = el.bgImage->PixelArgb(x, y);
    const platform::Bitmap& b = Render();
    if ((want >> 24) == 0xFF && el.bgColor <= 0) {
      EXPECT_EQ(b.PixelArgb(el.rect.left + x, el.rect.top + H / 2 - h / 2 + y) & 0xFFFFFF, want & 0xFFFFFF);
    }
  }

  // The title button's width must match kTitleButtonRect, and both its normal and disabled caption
  // colours are kTitleButtonColor.
  CreateTitleButton(title, &m_host, "账户信息", 10021);
  RECT rc;
  title.GetClientRect(&rc);
  EXPECT_EQ(rc.right - rc.left, kTitleButtonRect.right - kTitleButtonRect.left);
  EXPECT_EQ(title.m_colors.normal, static_cast<COLORREF>(kTitleButtonColor));
  EXPECT_EQ(title.m_colors.disabled, static_cast<COLORREF>(kTitleButtonColor));
  EXPECT_EQ(title.GetFont()->LogFont().lfWeight, 600);
  EXPECT_TRUE(title.m_imgNormal && title.m_imgNormal->Ok()) << "the title's picture is the program's own";

  // The caption is drawn at the size of the account pages' other text:
  // characters about twelve pixels high, not the eight or nine of a line
  // box squeezed into twelve.
  const platform::Bitmap& b = Render();
  // Grey pixels within 0x18 of 0x71 count as caption ink. Their topmost and bottommost rows give
  // the height of the text, which must span at least 11 pixels.
  int top = kH, bottom = -1;
  for (int y = kTitleButtonRect.top; y < kTitleButtonRect.bottom; ++y)
    for (int x = kTitleButtonRect.left; x < kTitleButtonRect.right; ++x) {
      const COLORREF c = b.GetPixel(x, y);
      if (std::abs(int(GetRValue(c)) - 0x71) <= 0x18 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  ASSERT_GE(bottom, top) << "no caption ink";
  EXPECT_GE(bottom - top + 1, 11) << top << ".." << bottom;
}

}  // namespace

namespace {

// A page may close the list's owner in its click handler: the list must not
// touch itself after the parent deleted it.
TEST_F(ControlsGui, ParentDeletingTheListInItsClickHandlerIsSafe) {
  // The list is created on the heap so the click handler can delete it; its handle is saved first
  // because the pointer is nulled.
  auto* list = new UIList;
  ASSERT_TRUE(UIList::CreateList(list, &m_host, RECT{20, 60, 220, 210}, 10030));
  list->m_nCount = 3;
  const HWND hwnd = list->m_hWnd;
  // The pointer is captured by reference so that the delete inside the handler is visible to the
  // test as nullptr.
  m_host.m_onClick = [&list] {
    delete list;
    list = nullptr;
  };
  Mouse(hwnd, MouseInput::kPress, 50, 20);
  EXPECT_EQ(list, nullptr);
  // After the delete, no window object is mapped to the saved handle any more.
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  // The callback captures a local of this test, so it is cleared before that local goes out of
  // scope.
  m_host.m_onClick = nullptr;
}

}  // namespace
