// What the user is told when a local store is damaged or the data folder
// cannot be written: the words of the message box, and the wiring that
// carries a store's report (from any thread) to the main window, which shows
// them (UIMain::OnStoreTrouble).
#pragma once

#include "platform/ui/Messages.h"
#include "store/StoreTrouble.h"

#include <string>

// Posted to the main window with the message's text (GBK) as a text payload.
inline constexpr UINT kMsgStoreTrouble = WM_APP + 2;

// The message box text (GBK) for a report.
std::string StoreTroubleText(const StoreTroubleReport& report);

// Sends every report of the stores to the window as kMsgStoreTrouble (and
// the reports made before, at once); a null window stops that.
void ListenForStoreTrouble(HWND mainWindow);
