// Stands in for starting a program hidden (ShellExecute / CreateProcess with
// SW_HIDE) whose result nobody looks at.
//
// No shell is involved: the program runs by its path with the given arguments.
// It runs detached: its own session, standard input and output on /dev/null,
// none of our descriptors but those three. It is started through an
// intermediate process that ends at once, so the program belongs to init and
// never stays behind as our zombie, and we need no thread to reap it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// path and args: GBK. Returns 0 when the program was started, ENOENT or
// EACCES (without starting anything) when there is no such executable file,
// else an errno code. A missing program is for the caller to ignore.
int StartProcessHidden(const std::string& path, const std::vector<std::string>& args = {});

} // namespace platform
