// The login store over one SQLite connection, used from the UI thread; a
// lock still guards the handle so that a stray call from elsewhere cannot
// race a close.
#include "store/zqlogininfo.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "store/SecretStore.h"
#include "store/SqlQuote.h"
#include "store/StoreTrouble.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gMutex;         // guards gDb and gPath
sqlite3* gDb = nullptr;    // absent while closed
std::string gPath;         // GBK path of the open store: the secret store's attribute

// SQLite's messages may quote a fragment of the statement ('near "...":
// syntax error'), and login statements carry the password: every quoted
// fragment is blanked before the message reaches the log.
std::string RedactSqlMessage(const char* message)
{
    std::string out;
    if (!message)
        return out;
    char quote = 0;
    for (const char* p = message; *p; ++p) {
        if (quote) {
            if (*p == quote) {
                out += "...";
                out += *p;
                quote = 0;
            }
            continue;
        }
        out += *p;
        if (*p == '"' || *p == '\'')
            quote = *p;
    }
    if (quote)
        out += "...";
    return out;
}

void CloseLocked()
{
    if (gDb) {
        sqlite3_close(gDb);
        gDb = nullptr;
    }
    gPath.clear();
}

std::string OpenPath()
{
    std::lock_guard lock(gMutex);
    return gPath;
}

// What the row is to hold of a password to remember: nothing when the secret
// store took it, the password where no secret service runs.
std::string KeepRemembered(const std::string& store, const std::string& account, const std::string& password)
{
    switch (secret_store_put(store, account, password)) {
    case SecretResult::kDone:
        return {};
    case SecretResult::kNoService:
        return password;
    case SecretResult::kFailed:
        break;
    }
    // Not in clear in the file either; an older one kept for the account
    // must not come back in its place.
    zqlog_write("zqlogininfo: the secret store did not take the password; it is not remembered");
    secret_store_forget(store, account);
    return {};
}

// The newest row, the signed-in user's; false when there is none.
bool NewestRow(TLoginInfo& row)
{
    std::vector<TLoginInfo> rows;
    if (zqlogininfo_load(rows) != 0 || rows.empty())
        return false;
    row = rows.front();
    return true;
}

// The file holds passwords: only its owner may read it, in a folder only
// its owner may enter. SQLite gives its journal the database file's mode.
void RestrictAccess(const std::string& folder, const std::string& path)
{
    std::string dir = folder;
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    if (!dir.empty())
        chmod(platform::FsPath(dir).c_str(), 0700);
    int fd = open(platform::FsPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        close(fd);
    }
}

int zqlogininfo_row(void* context, int count, char** v, char** /*names*/)
{
    auto* list = static_cast<std::vector<TLoginInfo>*>(context);
    if (!list || count != 5 || !v)
        return 0;
    TLoginInfo row;
    row.id = SqlColumnInt(v[0]);
    row.account = v[1] ? v[1] : "";
    row.password = v[2] ? v[2] : "";
    row.rememberPW = v[3] ? v[3] : "";
    row.autologin = v[4] ? v[4] : "";
    list->push_back(std::move(row));
    return 0;
}

int QueryLocked(std::vector<TLoginInfo>* list, const std::string& sql)
{
    char* message = nullptr;
    int rc = SQLITE_MISUSE;
    if (gDb && !sql.empty())
        rc = sqlite3_exec(gDb, sql.c_str(), zqlogininfo_row, list, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? RedactSqlMessage(message) : std::string(sqlite3_errstr(rc));
        zqlog_write("zqlogininfo: select error, %s", text.c_str());
        if (store_rc_is_unwritable(rc)) {
            const char* file = sqlite3_db_filename(gDb, "main");
            store_trouble_report({StoreTrouble::kUnwritable, platform::Utf8ToGbk(file ? file : ""), {}});
        }
    }
    sqlite3_free(message);
    return rc == SQLITE_OK ? 0 : 1;
}

} // namespace

int zqlogininfo_open(const std::string& folder)
{
    std::lock_guard lock(gMutex);
    CloseLocked();
    platform::CreateFolderPath(folder);
    std::string gbkPath = folder + "logininfo.db";
    std::string path = platform::GbkToUtf8(gbkPath);
    // A damaged file is kept aside under a name that says so and a new one
    // made in its place, so that the next sign-in is remembered again.
    // An emptied file counts as damaged: it held the table once.
    for (bool setAside = false;; setAside = true) {
        if (setAside || !store_file_emptied(gbkPath)) {
            RestrictAccess(folder, gbkPath);
            int rc = sqlite3_open_v2(path.c_str(), &gDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK) {
                zqlog_write("zqlogininfo: filepath=%s", gbkPath.c_str());
                zqlog_write("zqlogininfo: open 'logininfo.db' error, ret = %d", rc);
                if (store_rc_is_unwritable(rc) && platform::FolderExists(folder))
                    store_trouble_report({StoreTrouble::kUnwritable, gbkPath, {}});
                CloseLocked();
                return 1;
            }
            if (!store_file_damaged(gDb))
                break;
            CloseLocked();
            if (setAside)
                return 1; // the new file is no better: something else is wrong
        }
        const std::string aside = store_set_aside(gbkPath);
        store_trouble_report({StoreTrouble::kDamaged, gbkPath, aside});
        if (aside.empty())
            return 1;
    }
    char* message = nullptr;
    int rc = sqlite3_exec(gDb, logininfo_sql::kCreate, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && !(message && std::string(message).find("already exists") != std::string::npos)) {
        zqlog_write("zqlogininfo: create table error, %s, ret = %d", RedactSqlMessage(message).c_str(), rc);
        sqlite3_free(message);
        CloseLocked();
        return 2;
    }
    sqlite3_free(message);
    // Deleted text is overwritten, not left in free pages; then the rows not
    // to be remembered lose what passwords earlier runs kept in them.
    QueryLocked(nullptr, logininfo_sql::kSecureDelete);
    QueryLocked(nullptr, logininfo_sql::kForgetPasswords);
    gPath = gbkPath;
    // Remembered passwords kept in the file (by an earlier run, or where no
    // secret service ran) move to the secret store where one runs now.
    std::vector<TLoginInfo> inFile;
    QueryLocked(&inFile, logininfo_sql::kLoadRememberedInFile);
    for (const TLoginInfo& row : inFile) {
        if (secret_store_put(gbkPath, row.account, row.password) != SecretResult::kDone)
            break;
        QueryLocked(nullptr, SqlFormat(logininfo_sql::kClearRowPassword, row.id));
    }
    return 0;
}

void zqlogininfo_close()
{
    std::lock_guard lock(gMutex);
    CloseLocked();
}

int zqlogininfo_query(std::vector<TLoginInfo>* list, const std::string& sql)
{
    std::lock_guard lock(gMutex);
    return QueryLocked(list, sql);
}

int zqlogininfo_load(std::vector<TLoginInfo>& list) { return zqlogininfo_query(&list, logininfo_sql::kLoad); }

int zqlogininfo_save(const TLoginInfo& row)
{
    const std::string store = OpenPath();
    if (store.empty())
        return 1;
    // The secret store is asked outside the lock: it may take its time.
    std::string password;
    if (row.rememberPW == "true")
        password = KeepRemembered(store, row.account, row.password);
    else
        secret_store_forget(store, row.account);
    std::lock_guard lock(gMutex);
    int rc = QueryLocked(nullptr, SqlFormat(logininfo_sql::kDeleteAccount, row.account));
    if (rc != 0)
        return rc;
    return QueryLocked(nullptr,
                       SqlFormat(logininfo_sql::kInsert, row.account, password, row.rememberPW, row.autologin));
}

std::string zqlogininfo_password(const TLoginInfo& row)
{
    if (row.rememberPW != "true")
        return {};
    if (!row.password.empty())
        return row.password;
    const std::string store = OpenPath();
    std::string secret;
    if (store.empty() || secret_store_get(store, row.account, secret) != SecretResult::kDone)
        return {};
    return secret;
}

int zqlogininfo_password_changed(const std::string& password)
{
    TLoginInfo newest;
    if (!NewestRow(newest))
        return 1;
    if (newest.rememberPW != "true")
        return 0;
    const std::string kept = KeepRemembered(OpenPath(), newest.account, password);
    return zqlogininfo_query(nullptr, SqlFormat(logininfo_sql::kSetNewestPassword, kept));
}

int zqlogininfo_forget_refused_password()
{
    TLoginInfo newest;
    if (NewestRow(newest))
        secret_store_forget(OpenPath(), newest.account);
    return zqlogininfo_query(nullptr, logininfo_sql::kForgetRefusedPassword);
}

int zqlogininfo_set_autologin(bool on, const std::string& password)
{
    if (!on)
        return zqlogininfo_query(nullptr, logininfo_sql::kAutoLoginOff);
    TLoginInfo newest;
    if (password.empty() || !NewestRow(newest))
        return zqlogininfo_query(nullptr, logininfo_sql::kAutoLoginOn);
    const std::string kept = KeepRemembered(OpenPath(), newest.account, password);
    return zqlogininfo_query(nullptr, SqlFormat(logininfo_sql::kAutoLoginOnWithPassword, kept));
}
