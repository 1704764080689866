// Names of message numbers for log lines.

#include "platform/ui/Messages.h"

#include <array>

namespace platform::ui {

namespace {

// Pairs a message number with its log name, a string literal that lives for the whole program.
struct NamedMessage {
  UINT number;
  const char* name;
};

// Scanned first by MessageName; its numbers, 2024 and up, never overlap the system list below.
constexpr NamedMessage kProgramMessages[] = {
    {WM_UI_DRAWITEM, "WM_UI_DRAWITEM"},       {WM_DOWNLOAD_PROGRESS, "WM_DOWNLOAD_PROGRESS"},
    {WM_TRAY_NOTIFY, "WM_TRAY_NOTIFY"},       {WM_AUTO_LOGIN, "WM_AUTO_LOGIN"},
    {WM_UI_DRAWEMPTY, "WM_UI_DRAWEMPTY"},     {WM_TASK_RESULT, "WM_TASK_RESULT"},
    {WM_UI_DRAWEMPTY2, "WM_UI_DRAWEMPTY2"},   {WM_UI_WEBCOMPLETE, "WM_UI_WEBCOMPLETE"},
    {WM_VPS_REGISTERED, "WM_VPS_REGISTERED"}, {WM_DETECT_RESULT, "WM_DETECT_RESULT"},
    {WM_COUNTDOWN_END, "WM_COUNTDOWN_END"},   {WM_PRESS_RECHARGE, "WM_PRESS_RECHARGE"},
    {WM_RELOAD_HISTORY, "WM_RELOAD_HISTORY"}, {WM_ACCOUNT_CHANGED, "WM_ACCOUNT_CHANGED"},
    {WM_UI_DRAWITEM2, "WM_UI_DRAWITEM2"},     {WM_UI_WEBNAVIGATE, "WM_UI_WEBNAVIGATE"},
};

// Only these standard messages are named; any other, such as WM_KEYDOWN, gets nullptr.
constexpr NamedMessage kSystemMessages[] = {
    {WM_NULL, "WM_NULL"},       {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},       {WM_SIZE, "WM_SIZE"},             {WM_ENABLE, "WM_ENABLE"},
    {WM_PAINT, "WM_PAINT"},     {WM_CLOSE, "WM_CLOSE"},           {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_COPYDATA, "WM_COPYDATA"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_COMMAND, "WM_COMMAND"},
    {WM_TIMER, "WM_TIMER"},     {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
};

// Every meaning has its own number: two names on one number would make a
// window handle a message it never asked for.
constexpr bool ProgramNumbersDistinct() {
  // Each pair is compared once with i below j: 16 entries make 120 checks, done at compile time.
  for (std::size_t i = 0; i < std::size(kProgramMessages); ++i) {
    for (std::size_t j = i + 1; j < std::size(kProgramMessages); ++j) {
      if (kProgramMessages[i].number == kProgramMessages[j].number) return false;
    }
  }
  return true;
}
// Breaks the build when two program messages share a number; the system list is not checked.
static_assert(ProgramNumbersDistinct(), "two program messages share a number");

}  // namespace

// Linear search of both lists, first match wins; an unnamed number returns nullptr, so a log line
// needs its own fallback.
const char* MessageName(UINT message) {
  for (const auto& m : kProgramMessages) {
    if (m.number == message) return m.name;
  }
  for (const auto& m : kSystemMessages) {
    if (m.number == message) return m.name;
  }
  return nullptr;
}

}  // namespace platform::ui
