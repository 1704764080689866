// Key and button state translation, without a display.

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdk.h>

#include "platform/ui/Input.h"

namespace {

// Each case pairs a toolkit keyval with the virtual key it must become: lower-case 'a' maps to
// 'A', keypad 5 to VK_NUMPAD0 + 5, both Enter keys to VK_RETURN, ISO_Left_Tab to VK_TAB, F5 to
// VK_F1 + 4, right Control to the side-less VK_CONTROL, and a dead key to 0.
TEST(InputKeys, ToolkitKeysBecomeVirtualKeys) {
  struct Case {
    unsigned keyval;
    UINT vk;
  } cases[] = {
      {GDK_KEY_a, 'A'},          {GDK_KEY_Z, 'Z'},          {GDK_KEY_0, '0'},        {GDK_KEY_9, '9'},
      {GDK_KEY_KP_5, VK_NUMPAD0 + 5}, {GDK_KEY_Return, VK_RETURN}, {GDK_KEY_KP_Enter, VK_RETURN},
      {GDK_KEY_Escape, VK_ESCAPE}, {GDK_KEY_BackSpace, VK_BACK}, {GDK_KEY_Delete, VK_DELETE},
      {GDK_KEY_ISO_Left_Tab, VK_TAB}, {GDK_KEY_F5, VK_F1 + 4}, {GDK_KEY_Down, VK_DOWN},
      {GDK_KEY_Control_R, VK_CONTROL}, {GDK_KEY_dead_acute, 0},
  };
  // The keyval is streamed so that a failing case names its key.
  for (const Case& c : cases) EXPECT_EQ(platform::ui::VirtualKeyFromKeyval(c.keyval), c.vk) << c.keyval;
}

// Button and modifier bits combine flag by flag whatever their order, and an empty state gives no
// flags.
TEST(InputKeys, ButtonAndModifierStateBecomesMouseKeys) {
  using platform::ui::MouseKeysFromState;
  EXPECT_EQ(MouseKeysFromState(0), 0u);
  EXPECT_EQ(MouseKeysFromState(GDK_BUTTON1_MASK | GDK_SHIFT_MASK), MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(MouseKeysFromState(GDK_BUTTON3_MASK | GDK_CONTROL_MASK | GDK_BUTTON2_MASK),
            MK_RBUTTON | MK_CONTROL | MK_MBUTTON);
}

}  // namespace
