// Where the history page and the dial-pad lists hand a number on. The dial
// pad and the callback page are built apart from these lists; whoever builds
// them fills these in once (at the main window's start), and until then every
// hook does nothing. UI thread only.
#pragma once

#include "store/TContact.h"

#include <functional>
#include <string>

struct ListHooks {
    // The dial pad's number box shows this number (SNPhone::SetDialText).
    std::function<void(const std::string& number)> setDialText;
    // A direct call of a history row (SNPhone::Call with a THistory; the dial
    // pad stamps moment and duration anew).
    std::function<void(const THistory& row)> callHistory;
    // A direct call of a contact: index 1 its mobile number, 2 its fixed number.
    std::function<void(const TContact& contact, int index)> callContact;
    // The callback page hides its keypad on its next showing (mKeypadHidden = 1).
    std::function<void()> hideRecallKeypad;
    // The callback page shows the number and starts "Recall" with its own
    // task object and window (SNRecall::CallbackNumber).
    std::function<void(const std::string& number)> recallNumber;
    // The contact form, new from a history row or editing the row's contact
    // (SNInsert::AddFromHistory, SNInsert::EditFromHistory).
    std::function<void(const THistory& row)> addContactFromHistory;
    std::function<void(const THistory& row)> editContactFromHistory;
};

// The one set of hooks the lists use.
ListHooks& gListHooks();

// A callback request to the number, as the history page and the recent-calls
// list start it: the callback page's keypad hidden, the callback page shown,
// then the number handed to it (it sets mCallee itself, and only when no
// earlier callback is still waiting for its answer).
void StartCallbackTo(const std::string& number);
