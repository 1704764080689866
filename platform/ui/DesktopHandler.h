// Whether the desktop has a program for an address or folder, asked before
// its opener (xdg-open) is started: where no desktop environment is named,
// xdg-open looks for one the slow way (a shell, many small programs, seconds
// on a busy machine) and only then says it found none. The same search done
// here from the desktop's own records tells it at once.
//
// It answers "none" only when xdg-open is sure to find none: under a named
// desktop environment that desktop's own opener decides from settings not
// read here, so anything may open it.
#pragma once

#include <string>

namespace platform::ui {

// address: a "scheme:" address (UTF-8 or GBK: only its scheme is read);
// folder: true for a folder's path. False only when nothing on this desktop
// would take it.
bool DesktopMayOpen(const std::string& address, bool folder);

}  // namespace platform::ui
