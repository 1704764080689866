// The icon of a top-level window (WM_SETICON): what the desktop shows in its
// task bar and window switcher. The picture is given as its encoded bytes
// (PNG, as the program's icon resources are).
#pragma once

#include <string_view>

#include "platform/ui/WinTypes.h"

inline constexpr int ICON_SMALL = 0;
inline constexpr int ICON_BIG = 1;

// Sets the large (ICON_BIG) or small (ICON_SMALL) icon of the top-level
// window. False when hwnd is not a top-level window or the bytes are no
// picture; the window then keeps what it had.
bool SetWindowIcon(HWND hwnd, int which, std::string_view pictureBytes);
// The number of icons the window holds (0 to 2); for tests.
int WindowIconCount(HWND hwnd);
