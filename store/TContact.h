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
    int contactID = 0;                   // Contact row the number belongs to; 0 for none
    std::string numberType = "fixphone"; // "mobile" or "fixphone": which number of the contact
    std::string kuaipin;                 // copy of the contact's keys and name (empty for none)
    std::string pinyin;
    std::string nickname;
    std::string number;                  // the number called
    std::string moment;                  // local time of the call, "%m/%d %H:%M:%S"
    std::string duration = "00:00:00";  // talk time "%02d:%02d:%02d"; "1"/"0" for a callback request
};

// A row of Family: a family number.
struct TFamily {
    int id = 0;
    std::string nickname;
    std::string phonenumber;
};
