// Static controls. Stands in for the Win32 STATIC control (CStatic): a
// child window that shows its text (GBK) in the dialog font, left-aligned
// or centred (SS_CENTER), and, with SS_NOTIFY, tells its parent STN_CLICKED.
// Picture controls derive from it and paint themselves.
#pragma once

#include <string_view>

#include "platform/ui/CWnd.h"
#include "platform/ui/WinStyles.h"

class CStatic : public CWnd {
 public:
  CStatic() = default;
  ~CStatic() override;
  BOOL Create(std::string_view textGbk, DWORD style, const RECT& rc, CWnd* parent, UINT id);

 protected:
  void OnPaint();
  void OnLButtonUp(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
