// The login store: logininfo.db in the brand's data folder, one row per
// account that signed in on this computer, newest last. The sign-in page
// opens it once per run and closes it when its window goes; the settings
// page turns auto-login on and off for the newest row.
//
// Statements and rows are GBK as they stand (only the file path is converted
// to UTF-8). A password is kept only for a row whose user asked to remember
// it (rememberPW "true", which auto-login implies): the sign-in form fills
// itself from it and auto-login signs in with it. It is kept in the desktop's
// secret store (store/SecretStore.h) with the row's password left empty;
// only where no secret service runs does the row hold it. A secret service
// that runs but does not take it leaves it not remembered: never in the file
// then. Remembered passwords that earlier runs left in rows move to the
// secret store when the store opens where one runs. Other rows keep an empty
// password, and passwords left in such rows by earlier runs are cleared when
// the store opens; what is deleted is overwritten on disk. The file is 0600
// in a 0700 folder, and no password or statement carrying one ever reaches a
// log.
#pragma once

#include <string>
#include <vector>

// A row of LoginInfo.
struct TLoginInfo {
    int id = 0;             // row id; the largest is the account that signed in last
    std::string account;    // as typed, trimmed of white space
    std::string password;   // as typed; empty when not remembered or kept in the secret store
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
// Auto-login turned on with the signed-in user's password, which the row
// did not keep while it was not to be remembered.
inline constexpr const char* kAutoLoginOnWithPassword =
    "UPDATE LoginInfo SET rememberPW = 'true', autologin = 'true', password = '%q' WHERE id = (SELECT MAX(id) FROM "
    "LoginInfo)";
// Rows not to be remembered keep no password.
inline constexpr const char* kForgetPasswords = "UPDATE LoginInfo SET password = '' WHERE rememberPW <> 'true'";
inline constexpr const char* kSecureDelete = "PRAGMA secure_delete = ON";
inline constexpr const char* kAutoLoginOff =
    "UPDATE LoginInfo SET autologin = 'false' WHERE id = (SELECT MAX(id) FROM LoginInfo)";
// A remembered password kept in the row (no secret service runs).
inline constexpr const char* kSetNewestPassword =
    "UPDATE LoginInfo SET password = '%q' WHERE id = (SELECT MAX(id) FROM LoginInfo)";
inline constexpr const char* kLoadRememberedInFile =
    "select * from LoginInfo where rememberPW = 'true' and password <> ''";
inline constexpr const char* kClearRowPassword = "UPDATE LoginInfo SET password = '' WHERE id = %d";
// A password refused after the row was saved (the SIP server's 403): the
// newest row keeps its account but neither the password nor auto-login.
inline constexpr const char* kForgetRefusedPassword =
    "UPDATE LoginInfo SET password = '', autologin = 'false' WHERE id = (SELECT MAX(id) FROM LoginInfo)";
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
// The password is remembered only when rememberPW is "true" (see above);
// otherwise what the secret store kept for the account goes.
int zqlogininfo_save(const TLoginInfo& row);
// The remembered password of a loaded row: the row's own, or the secret
// store's; "" when it is not remembered or cannot be had now.
std::string zqlogininfo_password(const TLoginInfo& row);
// The signed-in user's password was changed: the newest row remembers the
// new one, when it remembers one.
int zqlogininfo_password_changed(const std::string& password);
// Auto-login on or off for the newest row (the signed-in user's). Turning it
// on also remembers the password: password, the signed-in user's, is then
// stored with it unless it is empty.
int zqlogininfo_set_autologin(bool on, const std::string& password = {});
// The newest row's password was refused: forget it and turn auto-login off
// (the account stays in the list).
int zqlogininfo_forget_refused_password();
