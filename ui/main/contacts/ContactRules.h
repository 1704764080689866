// What the contacts page and the two contact forms decide without a window:
// which statements fill the lists for a search text, what a saved form must
// hold, which number of a contact is called, where a click on a row lands
// and where the letter column's buttons sit. The pages apply these.
#pragma once

#include "platform/ui/DCTypes.h"
#include "store/TContact.h"

#include <functional>
#include <string>
#include <vector>

// ---- Lists and search ---------------------------------------------------

// The search box holds at most this many characters that count (bytes, GBK).
inline constexpr size_t kContactSearchMaxChars = 63;

// Fills both lists for the search box text (GBK): by name, by number or by
// pinyin keys (the leading run of the text), every contact and every family
// number when the text is none of those. A search leaves the family list
// empty. Both lists are emptied first. The search kind is returned
// ("name", "number", "kuaipin" or "unknown").
std::string LoadContactLists(const std::string& searchText, std::vector<TContact>& contacts,
                             std::vector<TFamily>& family);

// The customer-service contact (row 1) after a sign-in: when the operator's
// configuration delivered a service number (GBK; empty when none arrived) and
// row 1 holds another, row 1 is rewritten with that number and every other
// field as read, so its search keys stay as seeded. True when the row was
// rewritten.
bool RefreshServiceContact(const std::string& servicePhone);

// ---- Forms ----------------------------------------------------------------

// Spaces, tabs and line breaks cut from both ends.
std::string TrimBlank(const std::string& text);
// Non-empty and made of '0' to '9' only.
bool AllDigits(const std::string& text);

// A number as the contact store keeps it: without the spaces and dashes a
// download or a typed number may carry.
std::string NumberAsStored(const std::string& number);
// A contact's number the form takes: digits, with one leading '+' (a country
// code, as downloaded contacts carry), spaces and dashes anywhere.
bool StorableNumber(const std::string& number);

// The message that refuses a saved contact, or "" when it may be stored.
// The record's texts are trimmed in place first, and its numbers are put
// in the form the store keeps (NumberAsStored).
std::string CheckContactForm(TContact& contact);
// The message that refuses a field whose text holds characters the store
// cannot keep (GBK has no place for them: emoji, zero-width and direction
// marks); field is the field's name as the form shows it ("姓名").
std::string UnstorableTextMessage(const std::string& field);
// The message that refuses a saved family number, or "" (trimmed in place).
std::string CheckFamilyForm(TFamily& family);
// The family form's explanation (GBK) with the count of family numbers an
// account may hold: the service's limit when it named one (maxNumbers > 0)
// in place of the skin text's own figure, its first run of digits.
std::string FamilyLimitText(const std::string& skinText, int maxNumbers);

// ---- Calling a contact ------------------------------------------------------

// Index of the number to call: 1 the mobile, 2 the fixed number, 0 for a
// contact without numbers, -1 when the user closed the choice. choose is
// asked only when both numbers exist; it returns IDFIRSTCHOICE (100) for
// the mobile, IDSECONDCHOICE (101) for the fixed number, anything else to
// cancel.
using NumberChooser = std::function<int(const std::string& mobile, const std::string& fixphone)>;
int ChooseContactNumber(const TContact& contact, const NumberChooser& choose);
// The number of an index: the mobile for 1, the fixed number otherwise.
const std::string& NumberOfIndex(const TContact& contact, int index);

// ---- Rows and buttons ---------------------------------------------------------

enum class RowArea { kNone, kHead, kCall, kCallback };

// Where a row-relative click lands. Each area starts at its fixed place and
// is as wide as its picture and as tall as the whole picture (strip).
struct RowImageSizes {
    SIZE head{36, 36};
    SIZE call{32, 128};
    SIZE callback{32, 128};
};
RowArea HitRowArea(POINT pt, const RowImageSizes& sizes);

// Letter button i (1 for "A" to 26 for "Z") in the page's client area.
RECT LetterButtonRect(int i);
