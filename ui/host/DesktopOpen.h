// The one way the screens hand an address to the desktop: web addresses to
// the user's browser, folders to its file manager, the customer-service chat
// link to its own handler.
// Addresses come from settings, the service and pushed messages, so each
// entry accepts only what it is for and refuses the rest (EINVAL, nothing
// started). Any thread.
#pragma once

#include <functional>
#include <string>

// An http or https address (GBK) in the desktop's browser. 0 when handed over.
int OpenInBrowser(const std::string& addressGbk);

// A page of the operator's site ("/paycenter") through the quick sign-in link
// (ZQValue::GetWebLink), in the browser. The link carries the session key.
int OpenOperatorPage(const std::string& page);

// A folder (an absolute path, GBK) in the desktop's file manager. 0 when
// handed over.
int OpenFolder(const std::string& folderGbk);

// The customer-service chat link: a "tencent:" address goes to its desktop
// handler, a web address to the browser, anything else is refused.
int OpenChatLink(const std::string& address);

// When the desktop cannot open a web address, folder or chat link (no
// opener, no program on the machine for it, which is known before the opener
// would start, or the opener failed within its first seconds), the log says
// why (an address as AddressForLog gives it) and the listener hears the words
// for the user (GBK): on the UI thread when the opener ended badly, on the
// calling thread when it was not started, so it must only hand the words on. Empty: nobody is told. An opener that waited for the program
// it started (the desktop's generic mode) and ended later with that program's
// status is only logged: the page or folder was opened.
void ListenForDesktopOpenFailure(std::function<void(const std::string& textGbk)> listener);

// Tests receive what would reach the desktop instead, after the checks above
// (empty: the desktop again).
void SetDesktopOpenForTesting(std::function<int(const std::string& address)> open);
