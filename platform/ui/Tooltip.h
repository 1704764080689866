// Tooltips. Stands in for the common-control tooltip (CToolTipCtrl) as the
// program's controls use it: one tool per control window, its text set and
// changed, the whole tooltip switched on or off. Over GTK's own tooltips.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/WinTypes.h"

class CWnd;

namespace platform::ui {

class Tooltip {
 public:
  Tooltip() = default;
  ~Tooltip();
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  // Creates the tooltip for tools inside owner; non-zero on success.
  BOOL Create(CWnd* owner);
  // Shows the text (GBK) over the tool window. An empty text shows nothing.
  BOOL AddTool(CWnd* tool, std::string_view gbk);
  void UpdateTipText(std::string_view gbk, CWnd* tool);
  void Activate(BOOL active);
  // The toolkit watches the pointer itself; kept for the program's calls.
  void RelayEvent(const void*) {}
  const std::string& Text() const { return m_text; }  // GBK

 private:
  void Apply();
  HWND m_owner = nullptr;  // window the tooltip was created for
  HWND m_tool = nullptr;   // the one tool window
  std::string m_text;      // GBK
  bool m_active = true;
};

}  // namespace platform::ui

using CToolTipCtrl = platform::ui::Tooltip;
