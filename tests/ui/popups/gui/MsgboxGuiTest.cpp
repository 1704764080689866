// The message box and the picker on a real display: the buttons, keys and
// close that end them, and how the box looks.
#include "PopupGui.h"

#include <utility>

#include "platform/ui/Image.h"
#include "ui/popups/PopupArt.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/UIMsgbox.h"
#include "ui/popups/UISelect.h"

using popupgui::Click;
using popupgui::Key;
using popupgui::ModalDriver;

namespace {

class MsgboxGui : public guitest::GuiTest {};

enum class Act { kOk, kYes, kNo, kEnter, kEscape, kClose };

void Do(UIMsgbox& box, Act act) {
  switch (act) {
    case Act::kOk: Click(box.m_btnOk, 48, 15); break;
    case Act::kYes: Click(box.m_btnYes, 48, 15); break;
    case Act::kNo: Click(box.m_btnNo, 48, 15); break;
    case Act::kEnter: Key(box, VK_RETURN); break;
    case Act::kEscape: Key(box, VK_ESCAPE); break;
    case Act::kClose: box.PostMessage(WM_CLOSE); break;
  }
}

TEST_F(MsgboxGui, EachModeEndsWithTheResultOfTheButtonKeyOrCloseThatEndedIt) {
  struct Case {
    int mode;
    Act act;
    int want;
  } cases[] = {
      {0, Act::kOk, IDOK},       {0, Act::kEnter, IDOK},     {0, Act::kEscape, IDOK},  {0, Act::kClose, IDOK},
      {1, Act::kYes, IDOK},      {1, Act::kNo, IDCANCEL},    {1, Act::kEnter, IDOK},   {1, Act::kEscape, IDCANCEL},
      {1, Act::kClose, IDCANCEL}, {4, Act::kYes, IDYES},     {4, Act::kNo, IDNO},      {4, Act::kEnter, IDYES},
      {4, Act::kEscape, IDNO},   {4, Act::kClose, IDNO},     {9, Act::kOk, IDOK},      {9, Act::kClose, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " act " + std::to_string(static_cast<int>(c.act)));
    ModalDriver<UIMsgbox> driver(UIMsgbox::Current, [&](UIMsgbox& box) { Do(box, c.act); });
    EXPECT_EQ(UIMsgbox::Show(c.mode, "确定要删除这个联系人吗?"), c.want);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(UIMsgbox::Current(), nullptr);
  }
}

// The program closing destroys a box that is still asking: Show answers as
// Escape would, so no caller takes a "yes" nobody gave.
TEST_F(MsgboxGui, ABoxDestroyedFromOutsideAnswersAsEscapeWould) {
  for (const auto& [mode, want] : {std::pair{0, IDOK}, {1, IDCANCEL}, {4, IDNO}}) {
    SCOPED_TRACE(mode);
    ModalDriver<UIMsgbox> driver(UIMsgbox::Current, [](UIMsgbox& box) { box.DestroyWindow(); });
    EXPECT_EQ(UIMsgbox::Show(mode, "正在通话中\r\n确定要退出程序吗?"), want);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(UIMsgbox::Current(), nullptr);
  }
}

TEST_F(MsgboxGui, ShowsItsPictureTheButtonsOfItsModeTheTextAndCutCorners) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    platform::Bitmap bmp(269, 183);
    bool rendered = false, okShown = false, yesShown = false;
    ModalDriver<UIMsgbox> driver(UIMsgbox::Current, [&](UIMsgbox& box) {
      rendered = RenderWindow(box.m_hWnd, bmp);
      okShown = box.m_btnOk.IsWindowVisible();
      yesShown = box.m_btnYes.IsWindowVisible() && box.m_btnNo.IsWindowVisible();
      box.PostMessage(WM_CLOSE);
    }, 300);
    UIMsgbox::Show(mode, "网络连接失败,请检查网络设置后重试。这是一段很长的提示文字,它要在框里折行显示");
    ASSERT_TRUE(rendered);
    bmp.SavePng(TARVO_BINARY_ROOT "/uiacct-msgbox-mode" + std::to_string(mode) + ".png");
    EXPECT_EQ(okShown, mode == 0);
    EXPECT_EQ(yesShown, mode == 1);

    // The program's own background: its band at the top, with a caption on
    // it (white ink at the band's left), not an empty bar.
    const auto back = PopupImage(kPngMsgboxBack);
    ASSERT_TRUE(back && back->Ok());
    const uint32_t argb = back->PixelArgb(134, 10);
    EXPECT_EQ(bmp.GetPixel(134, 10), RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF))
        << "title band of the background";
    int caption = 0;
    for (int y = 4; y < 26; ++y)
      for (int x = 8; x < 60; ++x) caption += bmp.GetPixel(x, y) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(caption, 20) << "the band carries its caption";
    // Between the two buttons of mode 1 lies the middle of mode 0's single button.
    const COLORREF middle = bmp.GetPixel(133, 141);
    if (mode == 0) {
      EXPECT_EQ(middle, 0xE09A4Au) << "OK button";
    } else {
      EXPECT_EQ(middle, 0xFAFAFAu) << "panel between Yes and No";
    }
    if (mode == 1) {
      EXPECT_EQ(bmp.GetPixel(35, 141), 0xE09A4Au) << "Yes button";
    }

    int ink = 0;
    for (int y = 60; y < 120; ++y)
      for (int x = 20; x < 244; ++x) ink += bmp.GetPixel(x, y) < 0x808080 ? 1 : 0;
    EXPECT_GT(ink, 50) << "the message is drawn in its box";
    // Three, two and one pixels gone at every corner.
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {1, 1}, {0, 2}, {268, 0}, {0, 182}, {268, 182}, {266, 182}, {268, 180}})
      EXPECT_EQ(bmp.PixelArgb(x, y) >> 24, 0u) << x << "," << y;
    for (auto [x, y] : {std::pair{3, 0}, {2, 1}, {1, 2}, {0, 3}, {265, 182}, {268, 179}})
      EXPECT_EQ(bmp.PixelArgb(x, y) >> 24, 0xFFu) << x << "," << y;
  }
}

TEST_F(MsgboxGui, ThePickerEndsWithTheChoiceOrCancel) {
  UISelect* open = nullptr;
  struct Case {
    int act;  // 1 first, 2 second, 3 close button, 4 Escape, 5 window closed
    int want;
  } cases[] = {{1, IDFIRSTCHOICE}, {2, IDSECONDCHOICE}, {3, IDCANCEL}, {4, IDCANCEL}, {5, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.act);
    UISelect select(nullptr, "按拼音排序", "按时间排序");
    open = &select;
    ModalDriver<UISelect> driver([&] { return open; }, [&](UISelect& s) {
      switch (c.act) {
        case 1: Click(s.m_btnFirst, 20, 10); break;
        case 2: Click(s.m_btnSecond, 20, 10); break;
        case 3: Click(s.m_btnClose, 48, 15); break;
        case 4: Key(s, VK_ESCAPE); break;
        default: s.PostMessage(WM_CLOSE); break;
      }
    });
    EXPECT_EQ(select.DoModal(), c.want);
    open = nullptr;
  }
}

}  // namespace
