/*
 * Points a message parameter at storage the payload owns, so the pointer stays valid while the
 * payload lives.
 */
#include "platform/ui/MessagePayload.h"

namespace platform::ui {

void TextPayload::Bind(WPARAM& wParam, LPARAM& lParam) {
  if (m_slot == ParamSlot::kWParam) {
    wParam = reinterpret_cast<WPARAM>(m_text.c_str());
  } else {
    lParam = reinterpret_cast<LPARAM>(m_text.c_str());
  }
}

void CopyDataPayload::Bind(WPARAM&, LPARAM& lParam) {
  m_record.dwData = m_tag;
  m_record.cbData = static_cast<DWORD>(m_bytes.size());
  // Zero bytes give lpData nullptr with cbData 0.
  m_record.lpData = m_bytes.empty() ? nullptr : m_bytes.data();
  lParam = reinterpret_cast<LPARAM>(&m_record);
}

}  // namespace platform::ui
