// Opens an operator page in the desktop's browser (the shell's "open" verb
// of the pages that leave the program), only for http and https addresses.
// Tests stand a recorder in.
#pragma once

#include <functional>
#include <string>

// 0 when the address was handed over; EINVAL for an address that is not
// http or https (nothing is started).
int OpenInBrowser(const std::string& addressGbk);

// Replaces the desktop's browser (empty: the desktop's browser again).
void SetBrowserOpenForTesting(std::function<int(const std::string& addressGbk)> open);
