// Tooltips as GTK tooltip texts on the tool window's layout.

#include "platform/ui/Tooltip.h"

#include <gtk/gtk.h>

#include "platform/Text.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/NativeWindow_internal.h"

using namespace platform::ui::detail;

namespace platform::ui {

Tooltip::~Tooltip() {
  // Switching off before Apply clears the GTK tooltip, so the text does not outlive this object.
  m_active = false;
  Apply();
}

BOOL Tooltip::Create(CWnd* owner) {
  // Only records the owner's handle; nothing is created, and it always succeeds.
  m_owner = owner ? owner->m_hWnd : nullptr;
  return 1;
}

BOOL Tooltip::AddTool(CWnd* tool, std::string_view gbk) {
  // Fails when the tool has no native window. A new tool replaces the previous one, since only one
  // is kept.
  if (tool == nullptr || Native(tool->m_hWnd) == nullptr) return 0;
  m_tool = tool->m_hWnd;
  m_text = std::string(gbk);
  Apply();
  return 1;
}

void Tooltip::UpdateTipText(std::string_view gbk, CWnd* tool) {
  // A null tool keeps the current one and changes only the text.
  if (tool) m_tool = tool->m_hWnd;
  m_text = std::string(gbk);
  Apply();
}

void Tooltip::Activate(BOOL active) {
  m_active = active != 0;
  Apply();
}

void Tooltip::Apply() {
  NativeWindow* nw = Native(m_tool);
  if (nw == nullptr) return;
  const std::string utf8 = platform::GbkToUtf8(m_text);
  // Passing null clears the tooltip, which happens when the tooltip is inactive or the text is
  // empty. The hosted widget, when there is one, gets the same text.
  gtk_widget_set_tooltip_text(nw->area, m_active && !utf8.empty() ? utf8.c_str() : nullptr);
  if (nw->hosted) gtk_widget_set_tooltip_text(nw->hosted, m_active && !utf8.empty() ? utf8.c_str() : nullptr);
}

}  // namespace platform::ui
