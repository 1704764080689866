// Window message numbers. Stands in for the message part of the Win32
// headers: the WM_* numbers the program uses, dialog result codes and the
// WM_COPYDATA record.
//
// Windows' numeric values are kept, because the program compares and stores
// them as numbers. The program's own messages start at WM_USER + 1000 (2024).
#pragma once

#include "platform/ui/WinTypes.h"

// Standard messages (Windows values).
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// The program's own messages, WM_USER + 1000 upward. The program gave 2033
// and 2034 a second meaning each (list painting of a second item group, web
// navigation); here every meaning has its own number, so a window never has
// to guess which one arrived.
inline constexpr UINT WM_UI_DRAWITEM = WM_USER + 1000;        // 2024 wParam TDrawItem*, lParam 0
inline constexpr UINT WM_DOWNLOAD_PROGRESS = WM_USER + 1001;  // 2025 wParam TDownTask*, lParam 0
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1002;        // 2026 wParam icon id, lParam mouse message
inline constexpr UINT WM_AUTO_LOGIN = WM_USER + 1007;         // 2031 0, 0
inline constexpr UINT WM_UI_DRAWEMPTY = WM_USER + 1008;       // 2032 wParam TDrawItem* (index -1), lParam 0
inline constexpr UINT WM_TASK_RESULT = WM_USER + 1009;        // 2033 wParam task name (GBK, NUL-ended), lParam result code
inline constexpr UINT WM_UI_DRAWEMPTY2 = WM_USER + 1010;      // 2034 wParam TDrawItem* (index -1), lParam 0
inline constexpr UINT WM_UI_WEBCOMPLETE = WM_USER + 1011;     // 2035 wParam address text, lParam 0
inline constexpr UINT WM_VPS_REGISTERED = WM_USER + 1012;     // 2036 0, 0
inline constexpr UINT WM_DETECT_RESULT = WM_USER + 1013;      // 2037 0, lParam 0 finished / 1 network start failed
inline constexpr UINT WM_COUNTDOWN_END = WM_USER + 1014;      // 2038 0, 0
inline constexpr UINT WM_PRESS_RECHARGE = WM_USER + 1015;     // 2039 0, 0
inline constexpr UINT WM_RELOAD_HISTORY = WM_USER + 1016;     // 2040 0, 0
inline constexpr UINT WM_ACCOUNT_CHANGED = WM_USER + 1018;    // 2042 0, 0
// Second meanings, moved off the shared numbers (the program used 2033 and 2034).
inline constexpr UINT WM_UI_DRAWITEM2 = WM_USER + 1019;       // 2043 wParam TDrawItem*, lParam 0
inline constexpr UINT WM_UI_WEBNAVIGATE = WM_USER + 1020;     // 2044 wParam address text, lParam the web view

// Dialog and message-box results (Windows values).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
// The program's own modal results: the two choices of the selection pop-up;
// the quit dialog ends with the second one ("quit").
inline constexpr int IDFIRSTCHOICE = 100;
inline constexpr int IDSECONDCHOICE = 101;
inline constexpr int IDQUIT = 101;

// GetWindow relations.
inline constexpr UINT GW_OWNER = 4;

// The record of WM_COPYDATA: lParam points at it while the handler runs.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;  // sender's tag
  DWORD cbData;      // bytes at lpData
  void* lpData;      // the copied bytes; valid only during the handler
};

namespace platform::ui {

// The name of a message number for log lines ("WM_TASK_RESULT"), or nullptr.
const char* MessageName(UINT message);

}  // namespace platform::ui
