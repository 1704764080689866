// Rows of contact.db: the address book, the call history and the family
// numbers. Every text is GBK in memory (the store converts to and from the
// UTF-8 that the database holds).
#pragma once

#include <string>

// A row of Contact.
struct TContact {
    int id = 0;                        // row id
    std::string usergroup = "normal";  // "normal", or "system" for the two built-in rows
    std::string kuaipin;               // initials of the nickname's syllables
    std::string pinyin;                // full syllables of the nickname
    std::string nickname;
    std::string mobile;
    std::string fixphone;
    std::string qq;
    std::string email;
    std::string company;
    std::string remark;
};

// A row of History: one call.
struct THistory {
    int id = -1;                         // row id
    int contactID = 0;                   // Contact row the number belongs to; 0 for none; below 0 a
                                         // family number's call: its Family row's id negated (FamilyCallId)
    std::string numberType = "fixphone"; // "mobile" or "fixphone": which number of the contact
    std::string kuaipin;                 // copy of the contact's keys and name (empty for none)
    std::string pinyin;
    std::string nickname;
    std::string number;                  // the number called
    std::string moment;                  // local time of the call, "%m/%d %H:%M:%S"
    std::string duration = "00:00:00";  // talk time "%02d:%02d:%02d"; a callback request: "1" accepted,
                                         // "0" refused, "?" its answer lost (it may have been placed)
};

// The contactID of a History row for a call to a family number: the Family
// row's id negated, so that it never names a Contact row (those count from
// 1, and the family rows from 1 too), nor the calls of a contact whose id it
// happens to share are renamed or deleted with that contact.
inline int FamilyCallId(int familyId) { return familyId > 0 ? -familyId : 0; }
inline bool IsFamilyCall(const THistory& row) { return row.contactID < 0; }

// A row of Family: a family number.
struct TFamily {
    int id = 0;
    std::string nickname;
    std::string phonenumber;
};
