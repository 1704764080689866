// Stands in for starting a program hidden (ShellExecute / CreateProcess with
// SW_HIDE) whose result nobody looks at.
//
// No shell is involved: the program runs by its path with the given arguments.
// It runs detached: its own session, standard input and output on /dev/null,
// none of our descriptors but those three. It is started through an
// intermediate process that ends at once, so the program belongs to init and
// never stays behind as our zombie, and we need no thread to reap it.
//
// A start is a start only when the program's image replaced the child: the
// child tells its exec error through a close-on-exec pipe, which closes
// without a word when the exec worked, so a file that is no program this
// machine runs (ENOEXEC), a script whose interpreter is missing (ENOENT) or
// one the system refuses to run (EACCES) is a failure, not a start.
#pragma once

#include <string>
#include <vector>

namespace platform {

// path and args: GBK. Returns 0 when the program was started, ENOENT or
// EACCES (without starting anything) when there is no such executable file,
// else the errno code of the start that did not happen (the exec's own
// error, or ECHILD when the intermediate process failed). A missing program
// is for the caller to ignore.
int StartProcessHidden(const std::string& path, const std::vector<std::string>& args = {});

} // namespace platform
