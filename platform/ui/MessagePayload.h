// Data that travels with a message by value.
//
// On Windows a worker posts a pointer into its own object (the task name held
// by a task object) and hopes the object still exists when the window reads
// it. Here a message may carry an owned payload instead: the sender hands it
// over, the queue keeps it, and just before the handler runs the payload
// points wParam or lParam at its own data. The handler reads the parameter as
// it would on Windows (`reinterpret_cast<const char*>(wParam)`); the payload
// is freed when the handler returns, or when the message is dropped.
// The parameters themselves stay plain integers.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Messages.h"

namespace platform::ui {

class MessagePayload {
 public:
  virtual ~MessagePayload() = default;
  // Runs on the UI thread just before the handler: may point a parameter at
  // the payload's data, which stays valid until the handler returns.
  virtual void Bind(WPARAM& wParam, LPARAM& lParam) = 0;
  // Asked on the UI thread when a posted message's turn comes: a payload
  // whose message no longer means anything (the answer of a signed-in
  // session that has ended since) drops it undelivered.
  virtual bool Expired() const { return false; }
};

using PayloadPtr = std::unique_ptr<MessagePayload>;

// Which parameter a payload fills.
enum class ParamSlot { kWParam, kLParam };

// A GBK text; the slot gets a `const char*` to its NUL-terminated bytes.
class TextPayload final : public MessagePayload {
 public:
  TextPayload(std::string text, ParamSlot slot) : m_text(std::move(text)), m_slot(slot) {}
  void Bind(WPARAM& wParam, LPARAM& lParam) override;
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;  // GBK
  ParamSlot m_slot;
};

// A copy of any value; the slot gets a `T*` to the copy (a download job, an event record).
template <class T>
class ValuePayload final : public MessagePayload {
 public:
  ValuePayload(T value, ParamSlot slot) : m_value(std::move(value)), m_slot(slot) {}
  void Bind(WPARAM& wParam, LPARAM& lParam) override {
    if (m_slot == ParamSlot::kWParam) {
      wParam = reinterpret_cast<WPARAM>(&m_value);
    } else {
      lParam = reinterpret_cast<LPARAM>(&m_value);
    }
  }
  T& value() { return m_value; }

 private:
  T m_value;
  ParamSlot m_slot;
};

// The bytes of WM_COPYDATA; lParam gets a `COPYDATASTRUCT*` over a copy of them.
class CopyDataPayload final : public MessagePayload {
 public:
  CopyDataPayload(ULONG_PTR tag, std::string bytes) : m_bytes(std::move(bytes)), m_tag(tag) {}
  void Bind(WPARAM& wParam, LPARAM& lParam) override;

 private:
  std::string m_bytes;  // raw bytes, any content
  ULONG_PTR m_tag;      // COPYDATASTRUCT::dwData
  COPYDATASTRUCT m_record{};
};

// Shorthands for the usual cases.
inline PayloadPtr MakeTextPayload(std::string text, ParamSlot slot = ParamSlot::kWParam) {
  return std::make_unique<TextPayload>(std::move(text), slot);
}
template <class T>
PayloadPtr MakeValuePayload(T value, ParamSlot slot = ParamSlot::kWParam) {
  return std::make_unique<ValuePayload<T>>(std::move(value), slot);
}
inline PayloadPtr MakeCopyDataPayload(ULONG_PTR tag, std::string bytes) {
  return std::make_unique<CopyDataPayload>(tag, std::move(bytes));
}

// The text a TextPayload put into a parameter (never nullptr: "" for 0).
inline const char* MessageText(std::uintptr_t param) {
  return param ? reinterpret_cast<const char*>(param) : "";
}

}  // namespace platform::ui
