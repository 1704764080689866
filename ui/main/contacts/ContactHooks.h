// Where the contacts page and its forms reach screens that other parts of
// the program build: the dial pad's call, the callback page, and the two-choice
// pop-up. Each hook is set once by whoever builds
// the other side (the main window's wiring); an empty hook does what its
// comment says. UI thread only.
#pragma once

#include "store/TContact.h"

#include <functional>
#include <string>

struct ContactHooks {
    // The dial pad's call of a contact: index 1 calls the mobile number,
    // any other the fixed number. Empty: no call is placed.
    static std::function<void(const TContact& contact, int index)>& CallContact();
    // The dial pad's call of a family number. Empty: no call is placed.
    static std::function<void(const TFamily& family)>& CallFamily();
    // The callback page, after gValue.mCallee was set and the page shown:
    // hide its keypad, show the callee in its number box and start "Recall"
    // on its own task object. Empty: the page is shown and nothing starts.
    static std::function<void(const std::string& callee)>& StartRecall();
    // The two-choice pop-up: IDFIRSTCHOICE (100) for the first text,
    // IDSECONDCHOICE (101) for the second, anything else for closed.
    // Empty: closed (no number is called without the user's choice).
    static std::function<int(const std::string& first, const std::string& second)>& ChooseNumber();
};
