// The integer types of window messages, and their packing helpers. Stands in
// for the basic Win32 type names (HWND, UINT, DWORD, BOOL, WPARAM, LPARAM,
// LRESULT) and LOWORD/HIWORD/MAKEWPARAM/MAKELPARAM/GET_X_LPARAM.
//
// Every part of the window layer takes these names from here; a file that
// needs them includes this header rather than declaring its own (an alias
// declared twice with another type, e.g. DWORD as unsigned long, would clash).
// TRUE and FALSE are not defined here: GLib defines them as macros.
#pragma once

#include <cstdint>

// A window handle is an id in the window registry, shaped as an opaque pointer
// so that code written for Windows (`if (!hwnd)`, casts to WPARAM) keeps
// working. It is never dereferenced; ids are never reused.
struct HWND__;
using HWND = HWND__*;

using UINT = unsigned int;
using DWORD = std::uint32_t;
using BOOL = int;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Parameter packing, as the Windows macros do it.
constexpr std::uint16_t LOWORD(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<WPARAM>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}
// Signed coordinates of mouse messages.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))); }

