// The dial pad's search of the address book: the contacts whose name starts
// with the typed characters, whose name keys start with the typed letters, or
// whose mobile number starts with (or fixed number holds) the typed digits;
// every contact when nothing could be classified. The rows are exactly those
// of the statement (store/ContactStatements.h, kDialSearch*), in its order:
// the table's stored order.
#pragma once

#include "store/ContactList.h"

#include <string>

// How the typed text is compared (the caller classifies and trims it).
enum class DialMatch {
    kEvery,   // "select * from Contact"
    kName,    // nickname starts with the text (GBK double-byte characters)
    kNumber,  // mobile starts with, or fixphone holds, the text (digits)
    kLetters, // kuaipin or pinyin starts with the text (letters, any case)
};

// The statement whose rows a search gives.
std::string zqcontact_dial_statement(DialMatch match, const std::string& text);

// Fills `found` with the contacts of the search, as row ids read on demand
// where the store's copy of the search columns can answer it (every text the
// dial pad can classify, over a store of the program's own making), else as
// the statement's rows read out whole. 0 on success; 1 while the store is
// closed or when the statement failed (found then holds what was read).
int zqcontact_dial_search(DialMatch match, const std::string& text, ContactList& found);
