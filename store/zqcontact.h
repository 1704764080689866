// The contact store: contact.db in the signed-in user's folder, holding the
// address book (Contact), the call history (History) and the family numbers
// (Family). Opened after each sign-in, closed at sign-out; nothing but the
// connection lives between calls.
//
// Every function returns 0 on success and a non-zero code on failure; while
// the store is closed every query and statement returns 1 and does nothing.
// Statement texts are GBK; the store converts them to UTF-8 for SQLite and
// the rows back to GBK. Values go into statements only through SqlFormat
// (store/SqlQuote.h); store/ContactStatements.h holds the texts.
//
// Threads: one connection serves the UI thread and the task workers (contact
// download, family numbers). One lock runs statements one at a time; a
// ContactTransaction holds it from BEGIN to COMMIT, so no other thread's
// statement lands inside the transaction, and zqcontact_close waits for the
// transaction to end. Call nothing that waits on another thread of the store
// while holding a transaction.
#pragma once

#include "store/TContact.h"

#include <mutex>
#include <string>
#include <vector>

// What a new contact.db is seeded with. The lead fills these from gValue.
struct ZQContactOptions {
    bool callService = false;     // brand switch pc_call_service is "1": seed the customer-service row (id 1)
    std::string servicePhone;     // mServicePhone (pc_service_phome): fixphone of row 1, GBK
    std::string serviceQQ;        // mServiceQQ (pc_service_qq): qq of row 2
    std::string companyName;      // mCompanyName: company of row 2
    std::string operatorQQ = "800018000";       // the operator's customer-service QQ: qq of row 1
    std::string operatorCompany = "Tarvo网络"; // the operator's company name: company of row 1
    std::string recordKey;        // the 22-byte record key that enciphers contact.dat; empty skips the import
};

enum ZQContactResult {
    kContactOk = 0,
    kContactOpenFailed = 1,   // contact.db cannot be opened (also: query or statement failed)
    kContactCreateFailed = 2, // a table cannot be created
    kContactBadUser = 3,      // the user id cannot be a folder name
};

// Builds "{dataRoot}{uid}/" (dataRoot ends with '/') and creates it (0700).
// A uid that is empty, ".", "..", or holds '/', '\\' or a control byte is
// refused with kContactBadUser, so a server-given id cannot leave dataRoot.
int zqcontact_user_folder(const std::string& dataRoot, const std::string& uid, std::string& folder);

// Opens or creates "{folder}contact.db" (folder ends with '/'), creates the
// three tables and, only when this call created Contact, seeds it and imports
// contact.dat of the same folder once. An open store is closed first.
int zqcontact_open(const std::string& folder, const ZQContactOptions& options);
// Closes the connection (sign-out); waits for a running statement or transaction.
void zqcontact_close();
bool zqcontact_is_open();

// Runs one SELECT * on one table and appends its rows to the list; rows of
// another table's shape are skipped. The list is never cleared; rows
// delivered before a failure stay.
int zqcontact_query(const std::string& sql, std::vector<TContact>& list);
int zqcontact_query(const std::string& sql, std::vector<THistory>& list);
int zqcontact_query(const std::string& sql, std::vector<TFamily>& list);
// Runs one statement or several separated by semicolons; rows are discarded.
int zqcontact_exec(const std::string& sql);

// Insert computes the keys and strips '-' and ' ' from the numbers; the id is ignored.
int zqcontact_insert(const TContact& contact);
// Rewrites the row with contact.id (keys recomputed, numbers as given) and,
// when that succeeds, the name fields of its History rows.
int zqcontact_update(const TContact& contact);
// Deletes the row with contact.id and, when that succeeds, its History rows.
int zqcontact_delete(const TContact& contact);
int zqcontact_insert_family(const TFamily& family); // strips '-' and ' ' from the number
int zqcontact_update_family(const TFamily& family);
int zqcontact_clear_family();

// The search key of a GBK text: ASCII lower-cased, each hanzi replaced by its
// syllable from gPinyinTable (or only its first letter with initialsOnly);
// at most 127 characters. Returns 1 when the text ends in a lone lead byte
// (the key then holds what was built before it), else 0.
int zqcontact_pinyin_key(const char* text, bool initialsOnly, std::string& key);

// Holds the store's lock from BEGIN to COMMIT (or ROLLBACK when not
// committed), so the statements between run as one unit on this thread:
//   ContactTransaction t;  for (...) zqcontact_insert(c);  t.Commit();
class ContactTransaction {
public:
    ContactTransaction();
    ~ContactTransaction();
    ContactTransaction(const ContactTransaction&) = delete;
    ContactTransaction& operator=(const ContactTransaction&) = delete;

    // False when BEGIN failed (store closed); statements then fail as usual.
    bool Active() const { return m_active; }
    // Sends COMMIT; 0 success, 1 failure (the transaction is then rolled back).
    int Commit();

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_active = false;
};
