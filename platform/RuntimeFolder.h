// The per-user folder for lock files and local sockets, standing in for the
// session namespace of Windows named objects (mutexes, window messages).
//
// $XDG_RUNTIME_DIR/tarvo when the session has a runtime folder, else
// /tmp/tarvo-<uid>. The folder is made 0700; an existing one is used only
// when it is a real folder (no symbolic link) owned by this user, so another
// user can neither pre-create it nor look into it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder (GBK, no trailing '/'), created when missing; empty when no safe
// folder can be had.
std::string RuntimeFolder();

// A name (brand id, mutex name) as a file-name part: letters, digits, '.', '_'
// and '-' stay, every other byte becomes %XX; the empty name becomes "%".
std::string SafeFileName(std::string_view gbkName);

} // namespace platform
