// The login store: logininfo.db in the brand's data folder, one row per
// account that signed in on this computer, newest last. The sign-in page
// opens it once per run and closes it when its window goes; the settings
// page turns auto-login on and off for the newest row.
//
// Statements and rows are GBK as they stand (only the file path is converted
// to UTF-8). The password is stored as typed, because the sign-in form fills
// itself from it; the file is therefore 0600 in a 0700 folder, and no
// password or statement carrying one ever reaches a log.
#pragma once

#include <string>
#include <vector>

// A row of LoginInfo.
struct TLoginInfo {
    int id = 0;             // row id; the largest is the account that signed in last
    std::string account;    // as typed, trimmed of white space
    std::string password;   // as typed
    std::string rememberPW; // "true"/"false": fill the form with the password
    std::string autologin;  // "true"/"false": sign in with this row at start
};

namespace logininfo_sql {
inline constexpr const char* kCreate =
    "create table LoginInfo(id INTEGER PRIMARY KEY autoincrement, account TEXT, password TEXT, rememberPW TEXT, "
    "autologin TEXT);";
inline constexpr const char* kLoad = "select * from LoginInfo order by id desc";
inline constexpr const char* kDeleteAccount = "delete from LoginInfo where account = '%q'";
inline constexpr const char* kInsert =
    "insert into LoginInfo(id, account, password, rememberPW, autologin) values(NULL, '%q','%q','%q','%q');";
inline constexpr const char* kAutoLoginOn =
    "UPDATE LoginInfo SET rememberPW = 'true', autologin = 'true' WHERE id = (SELECT MAX(id) FROM LoginInfo)";
inline constexpr const char* kAutoLoginOff =
    "UPDATE LoginInfo SET autologin = 'false' WHERE id = (SELECT MAX(id) FROM LoginInfo)";
} // namespace logininfo_sql

// Opens or creates "{folder}logininfo.db" (folder ends with '/'; missing
// folders are created). 0 ready, 1 the file cannot be opened, 2 the table
// cannot be created. An open store is closed first.
int zqlogininfo_open(const std::string& folder);
void zqlogininfo_close();

// Runs one statement built with SqlFormat (store/SqlQuote.h); with a list,
// appends each five-column row. 0 success, 1 failure or store not open.
int zqlogininfo_query(std::vector<TLoginInfo>* list, const std::string& sql);

// The statements above, ready made.
int zqlogininfo_load(std::vector<TLoginInfo>& list); // newest first
// Delete the account's rows, then insert it anew (so it becomes the newest).
int zqlogininfo_save(const TLoginInfo& row);
int zqlogininfo_set_autologin(bool on);
