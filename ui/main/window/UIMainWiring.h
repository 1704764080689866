// The main window's wiring: where the hooks the screens left for each other
// (MainHooks, ContactHooks, gListHooks, the account seams, the web pop-up
// maker, the pop-ups' hand-offs) are connected to the pages and pop-ups that
// UIMain::CreatePages made. UIMain::WireScreens sets them all at start and
// UIMain::UnwireScreens empties them again when the window goes, so no hook
// outlives the window it reaches.
//
// The dial pad, call panel and callback page are not wired here: their own
// hooks are set where those pages are made.
#pragma once

#include "ui/account/WebPopupHook.h"

#include <functional>
#include <memory>

class CWnd;
class UISelect;

// The web pop-up of the pop-ups (a UIBubbleTemplate) as the account and
// binding pages ask for it: framed and shown at once unless the request
// turns those off, created hidden from the request's dialog template with
// parent as parent.
std::unique_ptr<CWnd> MakeBubbleTemplatePopup(CWnd* parent, const WebPopupSpec& spec);

// Tests: called with the two-choice picker just before it runs modally
// (ContactHooks::ChooseNumber), so that a test can answer it.
std::function<void(UISelect&)>& WiredSelectOpening();
