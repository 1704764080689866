// Message maps: a window class's static table from message number to member
// handler, chained to its base class's table. Stands in for MFC's
// BEGIN_MESSAGE_MAP / ON_MESSAGE / ON_COMMAND tables.
//
// A class declares its map with DECLARE_MESSAGE_MAP() and defines it in its
// .cpp as a static member function, which may name protected handlers:
//
//   const MessageMap* SNPhone::ClassMessageMap() {
//     static constexpr MessageMapEntry kEntries[] = {
//         OnMessage<&SNPhone::OnTimer>(WM_TIMER),
//         OnMessage<&SNPhone::OnTaskResult>(WM_TASK_RESULT),
//         OnCommand<&SNPhone::OnDial>(10005),
//     };
//     static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
//     return &kMap;
//   }
//
// Handlers are members of the class with one of these shapes:
//   LRESULT Fn(WPARAM, LPARAM)   void Fn(WPARAM, LPARAM)   LRESULT Fn()   void Fn()
// and, for OnCommand only, void Fn(UINT id) with the control id.
// A void handler answers 0. The first matching entry wins, the class's own
// table before its base's; a message no table maps goes to DefWindowProc.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/ui/Messages.h"

class CWnd;

namespace platform::ui {

using MessageThunk = LRESULT (*)(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;        // message number
  UINT idFirst;        // WM_COMMAND only: first control id (LOWORD of wParam)
  UINT idLast;         // WM_COMMAND only: last control id, inclusive
  bool byCommandId;    // true: match WM_COMMAND by control id range
  MessageThunk thunk;  // calls the member handler

  constexpr bool Matches(UINT msg, WPARAM wParam) const {
    if (msg != message) return false;
    if (!byCommandId) return true;
    const UINT id = LOWORD(wParam);
    return id >= idFirst && id <= idLast;
  }
};

struct MessageMap {
  const MessageMap* base;          // the base class's map, nullptr at the root
  const MessageMapEntry* entries;  // this class's own entries
  std::size_t count;               // number of entries

  template <std::size_t N>
  constexpr MessageMap(const MessageMap* baseMap, const MessageMapEntry (&table)[N])
      : base(baseMap), entries(table), count(N) {}
  constexpr MessageMap(const MessageMap* baseMap) : base(baseMap), entries(nullptr), count(0) {}

  // The entry that handles the message, searching this map then its bases.
  const MessageMapEntry* Find(UINT msg, WPARAM wParam) const {
    for (const MessageMap* m = this; m != nullptr; m = m->base) {
      for (std::size_t i = 0; i < m->count; ++i) {
        if (m->entries[i].Matches(msg, wParam)) return &m->entries[i];
      }
    }
    return nullptr;
  }
};

namespace detail {

template <class T>
struct MemberOf;
template <class R, class C, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <class R, class C, class... A>
struct MemberOf<R (C::*)(A...) noexcept> {
  using Class = C;
};

template <auto Fn>
LRESULT CallHandler(CWnd* wnd, UINT /*message*/, WPARAM wParam, LPARAM lParam) {
  using F = decltype(Fn);
  using C = typename MemberOf<F>::Class;
  static_assert(std::is_base_of_v<CWnd, C>, "a message handler must be a member of a window class");
  C* self = static_cast<C*>(wnd);
  if constexpr (std::is_invocable_v<F, C*, WPARAM, LPARAM>) {
    if constexpr (std::is_void_v<std::invoke_result_t<F, C*, WPARAM, LPARAM>>) {
      (self->*Fn)(wParam, lParam);
      return 0;
    } else {
      return static_cast<LRESULT>((self->*Fn)(wParam, lParam));
    }
  } else if constexpr (std::is_invocable_v<F, C*, UINT>) {
    (self->*Fn)(static_cast<UINT>(LOWORD(wParam)));
    return 0;
  } else {
    static_assert(std::is_invocable_v<F, C*>, "unsupported message handler shape");
    if constexpr (std::is_void_v<std::invoke_result_t<F, C*>>) {
      (self->*Fn)();
      return 0;
    } else {
      return static_cast<LRESULT>((self->*Fn)());
    }
  }
}

}  // namespace detail

// An entry for one message number.
template <auto Fn>
constexpr MessageMapEntry OnMessage(UINT message) {
  return MessageMapEntry{message, 0, 0, false, &detail::CallHandler<Fn>};
}

// An entry for WM_COMMAND from one control id (any notification code).
template <auto Fn>
constexpr MessageMapEntry OnCommand(UINT id) {
  return MessageMapEntry{WM_COMMAND, id, id, true, &detail::CallHandler<Fn>};
}

// An entry for WM_COMMAND from a range of control ids, inclusive.
template <auto Fn>
constexpr MessageMapEntry OnCommandRange(UINT firstId, UINT lastId) {
  return MessageMapEntry{WM_COMMAND, firstId, lastId, true, &detail::CallHandler<Fn>};
}

}  // namespace platform::ui

// In a window class's body: declares its map (defined in its .cpp).
#define DECLARE_MESSAGE_MAP()                                  \
 public:                                                       \
  static const ::platform::ui::MessageMap* ClassMessageMap();  \
                                                               \
 protected:                                                    \
  const ::platform::ui::MessageMap* GetMessageMap() const override { return ClassMessageMap(); }
