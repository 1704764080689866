// The contact store over one SQLite connection shared by the UI thread and
// the task workers. Every statement runs under the store's recursive lock;
// ContactTransaction keeps it from BEGIN to COMMIT, and the thread that holds
// it may run further statements (the lock is recursive).
#include "store/zqcontact.h"

#include "app/zqlog.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/SearchColumns_internal.h"
#include "store/StoreTrouble.h"
#include "store/rc4.h"
#include "store/zqcontact_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct ContactStore {
    std::recursive_mutex mu;          // serialises every statement, and whole transactions
    sqlite3* db = nullptr;            // absent while closed
    sqlite3_stmt* byRowid = nullptr;  // the rows of kRowidsAtOnce rowids, prepared on first use
};

ContactStore& Store()
{
    static ContactStore store;
    return store;
}

// The record of the legacy contact file, enciphered record by record.
constexpr size_t kRecordSize = 1252; // bytes
struct FieldSpan {
    size_t offset; // bytes into the record
    size_t width;  // bytes
};
constexpr FieldSpan kNickname{68, 128}, kMobile{196, 128}, kFixphone{324, 128}, kQq{452, 32}, kEmail{484, 128},
    kCompany{612, 128}, kRemark{740, 512};

// Runs one statement text (GBK) with the store's lock already held.
int ExecLocked(const std::string& sql, std::string* error = nullptr)
{
    ContactStore& s = Store();
    if (!s.db || sql.empty())
        return 1;
    std::string utf8 = platform::GbkToUtf8(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(s.db, utf8.c_str(), nullptr, nullptr, &message);
    if (error && message)
        *error = message;
    sqlite3_free(message);
    if (store_rc_is_unwritable(rc)) {
        const char* file = sqlite3_db_filename(s.db, "main");
        store_trouble_report({StoreTrouble::kUnwritable, platform::Utf8ToGbk(file ? file : ""), {}});
    }
    return rc == SQLITE_OK ? 0 : 1;
}

int Exec(const std::string& sql)
{
    std::lock_guard lock(Store().mu);
    return ExecLocked(sql);
}

void CloseLocked()
{
    ContactStore& s = Store();
    if (s.db) {
        // Every statement of the connection goes first, or sqlite3_close
        // refuses and leaves the connection open.
        ContactSearchColumns().Detach();
        sqlite3_finalize(s.byRowid);
        s.byRowid = nullptr;
        sqlite3_close(s.db);
        s.db = nullptr;
    }
}

std::string Field(const unsigned char* record, FieldSpan f)
{
    const char* p = reinterpret_cast<const char*>(record + f.offset);
    return std::string(p, strnlen(p, f.width));
}

std::string StripDashesAndBlanks(std::string number)
{
    // '-' and ' ' are below every GBK trail byte, so no character is split.
    number.erase(std::remove(number.begin(), number.end(), '-'), number.end());
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    return number;
}

bool HasDotDotComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// What a file's user_version says it holds.
// The readings behind the search keys: a file whose user_version is lower
// holds keys of older readings (广州 keyed anzhou) and gets them rebuilt
// when it is opened, so a search by the letters users expect finds the
// contacts stored before. 0: each character's alphabetically first reading;
// 1: its customary reading, and the key builder's words.
constexpr int kKeysVersion = 1;
// 2: also, the History rows of family-number calls carry their own kind of
// id (FamilyCallId); a file of version 1 has them under the family row's own
// id, which names a contact, and gets them told apart once.
constexpr int kFamilyCallsVersion = 2;
constexpr int kStoreVersion = kFamilyCallsVersion;

int KeysVersionLocked()
{
    sqlite3_stmt* st = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(Store().db, contact_sql::kKeysVersion, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

template <class T>
int Query(const std::string& sql, std::vector<T>& list);

// Rebuilds the keys of the user's contacts and their History rows in one
// transaction; the built-in rows keep their fixed keys. A failure leaves the
// file as it was, to be tried again at the next open.
void RebuildKeysLocked()
{
    std::vector<TContact> contacts;
    if (Query(contact_sql::kNormalContacts, contacts) != 0 || ExecLocked("BEGIN;") != 0)
        return;
    bool ok = true;
    for (const TContact& c : contacts) {
        std::string kuaipin, pinyin;
        zqcontact_pinyin_key(c.nickname.c_str(), true, kuaipin);
        zqcontact_pinyin_key(c.nickname.c_str(), false, pinyin);
        if (kuaipin == c.kuaipin && pinyin == c.pinyin)
            continue;
        ok = ExecLocked(SqlFormat(contact_sql::kUpdateContactKeys, kuaipin, pinyin, c.id)) == 0 &&
             ExecLocked(SqlFormat(contact_sql::kUpdateHistoryKeys, kuaipin, pinyin, c.id)) == 0;
        if (!ok)
            break;
    }
    ok = ok && ExecLocked(SqlFormat(contact_sql::kSetKeysVersion, kKeysVersion)) == 0;
    if (!ok || ExecLocked("COMMIT;") != 0) {
        ExecLocked("ROLLBACK;");
        zqlog_write("zqcontact: search keys not rebuilt");
        return;
    }
    zqlog_write("zqcontact: search keys of %d contacts rebuilt", static_cast<int>(contacts.size()));
}

// Calls to family numbers were stored with the Family row's id as their
// contactID, which is also a contact's id (1 and 2 are the built-in rows, 3
// the first of the user's): the contact's icon opened, and renaming or
// deleting that contact renamed or deleted them. This tells them apart once,
// in one transaction, and gives them their own kind of id; no row is deleted.
// A direct call's row that names contact C is C's own when:
//   - C exists (deleting a contact deleted its calls with it), and
//   - the number called is one of C's numbers, or the row carries C's name
//     and keys (a contact's calls are renamed with it) and no family number
//     is the one called.
// Anything else is a family call. Callback rows ("1", "0", "?") name the contact
// found by their number and are left alone. A failure leaves the file as it
// was, to be tried again at the next open.
void SeparateFamilyCallsLocked()
{
    std::vector<THistory> rows;
    std::vector<TContact> contacts;
    std::vector<TFamily> family;
    if (Query(contact_sql::kDirectCallsOfContacts, rows) != 0 ||
        Query(contact_sql::kAllContacts, contacts) != 0 || Query(contact_sql::kAllFamily, family) != 0 ||
        ExecLocked("BEGIN;") != 0)
        return;
    std::unordered_map<int, const TContact*> byId;
    for (const TContact& c : contacts)
        byId.emplace(c.id, &c);
    auto familyNumber = [&](const std::string& number) {
        return std::any_of(family.begin(), family.end(), [&](const TFamily& f) {
            return StripDashesAndBlanks(f.phonenumber) == StripDashesAndBlanks(number);
        });
    };
    bool ok = true;
    int moved = 0;
    for (const THistory& h : rows) {
        const auto it = byId.find(h.contactID);
        bool contactsOwn = false;
        if (it != byId.end()) {
            const TContact& c = *it->second;
            const std::string number = StripDashesAndBlanks(h.number);
            const bool itsNumber = !number.empty() && (number == StripDashesAndBlanks(c.mobile) ||
                                                       number == StripDashesAndBlanks(c.fixphone));
            const bool itsName = h.nickname == c.nickname && h.kuaipin == c.kuaipin && h.pinyin == c.pinyin;
            contactsOwn = itsNumber || (itsName && !familyNumber(h.number));
        }
        if (contactsOwn)
            continue;
        ok = ExecLocked(SqlFormat(contact_sql::kSetHistoryContactId, FamilyCallId(h.contactID), h.id)) == 0;
        if (!ok)
            break;
        ++moved;
    }
    ok = ok && ExecLocked(SqlFormat(contact_sql::kSetKeysVersion, kFamilyCallsVersion)) == 0;
    if (!ok || ExecLocked("COMMIT;") != 0) {
        ExecLocked("ROLLBACK;");
        zqlog_write("zqcontact: family calls not told apart");
        return;
    }
    if (moved > 0)
        zqlog_write("zqcontact: %d calls to family numbers told apart from the contacts' calls", moved);
}

// The one-time migration of contact.dat into a new Contact table. The file
// is deleted once every record is stored; when an insert fails it stays, so
// the contacts are not lost with it.
void ImportContactFile(const std::string& folder, const std::string& key)
{
    std::string path = folder + "contact.dat";
    std::ifstream in(platform::FsPath(path), std::ios::binary);
    if (!in || key.empty())
        return;
    bool allStored = true;
    unsigned char record[kRecordSize];
    while (in.read(reinterpret_cast<char*>(record), kRecordSize) && size_t(in.gcount()) == kRecordSize) {
        rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), record, kRecordSize, key.size());
        TContact c;
        c.usergroup = "normal";
        c.nickname = Field(record, kNickname);
        c.mobile = Field(record, kMobile);
        c.fixphone = Field(record, kFixphone);
        c.qq = Field(record, kQq);
        c.email = Field(record, kEmail);
        c.company = Field(record, kCompany);
        c.remark = Field(record, kRemark);
        if (zqcontact_insert(c) != 0)
            allStored = false;
    }
    in.close();
    if (allStored)
        platform::DeleteFile(path);
    else
        zqlog_write("zqcontact: import of 'contact.dat' incomplete, file kept");
}

// A text column of the current row (up to its first NUL; NULL as empty),
// converted into `out`.
void Column(sqlite3_stmt* st, int i, std::string& out)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    if (!p) {
        out.clear();
        return;
    }
    platform::Utf8ToGbk(std::string_view(p), &out);
}

int ColumnInt(sqlite3_stmt* st, int i)
{
    return SqlColumnInt(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

void Fill(sqlite3_stmt* st, TContact& c)
{
    c.id = ColumnInt(st, 0);
    Column(st, 1, c.usergroup);
    Column(st, 2, c.kuaipin);
    Column(st, 3, c.pinyin);
    Column(st, 4, c.nickname);
    Column(st, 5, c.mobile);
    Column(st, 6, c.fixphone);
    Column(st, 7, c.qq);
    Column(st, 8, c.email);
    Column(st, 9, c.company);
    Column(st, 10, c.remark);
}

void Fill(sqlite3_stmt* st, THistory& h)
{
    h.id = ColumnInt(st, 0);
    h.contactID = ColumnInt(st, 1);
    Column(st, 2, h.numberType);
    Column(st, 3, h.kuaipin);
    Column(st, 4, h.pinyin);
    Column(st, 5, h.nickname);
    Column(st, 6, h.number);
    Column(st, 7, h.moment);
    Column(st, 8, h.duration);
}

void Fill(sqlite3_stmt* st, TFamily& f)
{
    f.id = ColumnInt(st, 0);
    Column(st, 1, f.nickname);
    Column(st, 2, f.phonenumber);
}

// Rowids that zqcontact_read_rowids asks for in one statement.
constexpr size_t kRowidsAtOnce = 32;

// Rows a single SELECT returns, counted by SQLite without reading them out:
// the list is then allocated once instead of growing (and moving every row)
// a dozen times. 0 when the text cannot be counted so.
size_t CountRows(sqlite3* db, const std::string& select)
{
    std::string counting = "SELECT count(*) FROM (" + select + ")";
    sqlite3_stmt* st = nullptr;
    size_t n = 0;
    if (sqlite3_prepare_v2(db, counting.c_str(), -1, &st, nullptr) == SQLITE_OK && st &&
        sqlite3_step(st) == SQLITE_ROW)
        n = static_cast<size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    return n;
}

constexpr int ColumnsOf(const TContact*) { return 11; }
constexpr int ColumnsOf(const THistory*) { return 9; }
constexpr int ColumnsOf(const TFamily*) { return 3; }

// Runs the statements of `sql` as sqlite3_exec would and reads each row of
// the right width straight from the statement into a new element of list: a
// search over a whole address book makes thousands of rows per keystroke.
template <class T>
int Query(const std::string& sql, std::vector<T>& list)
{
    std::lock_guard lock(Store().mu);
    ContactStore& s = Store();
    if (!s.db || sql.empty())
        return 1;
    std::string utf8 = platform::GbkToUtf8(sql);
    const char* next = utf8.c_str();
    while (*next) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(s.db, next, -1, &st, &next) != SQLITE_OK)
            return 1;
        if (!st)
            continue;  // blanks or a comment
        bool wide = sqlite3_column_count(st) == ColumnsOf(static_cast<T*>(nullptr));
        if (wide && !*next)
            list.reserve(list.size() + CountRows(s.db, utf8));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (wide)
                Fill(st, list.emplace_back());
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return 1;
    }
    return 0;
}

// Contacts and call history are the user's own: only the owner reads the
// file, one made by an earlier version included. SQLite gives its journal
// the database file's mode, and a damaged file set aside keeps it.
void OwnerOnly(const std::string& utf8Path)
{
    const int fd = open(utf8Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        close(fd);
    }
}

} // namespace

std::recursive_mutex& zqcontact_mutex() { return Store().mu; }

sqlite3* zqcontact_connection() { return Store().db; }

void zqcontact_read_rowids(const std::int64_t* rowids, size_t count, std::vector<std::optional<TContact>>& rows)
{
    std::lock_guard lock(Store().mu);
    ContactStore& s = Store();
    rows.assign(count, std::nullopt);
    if (!s.db)
        return;
    if (!s.byRowid) {
        std::string sql = "SELECT *, rowid FROM Contact WHERE rowid IN (?";
        for (size_t i = 1; i < kRowidsAtOnce; ++i)
            sql += ",?";
        sql += ")";
        if (sqlite3_prepare_v2(s.db, sql.c_str(), -1, &s.byRowid, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s.byRowid);
            s.byRowid = nullptr;
            return;
        }
    }
    // A statement per batch of rows, not per row: each statement outside a
    // transaction locks and checks the file afresh.
    for (size_t first = 0; first < count; first += kRowidsAtOnce) {
        const size_t n = std::min(kRowidsAtOnce, count - first);
        std::unordered_map<std::int64_t, size_t> at; // rowid -> index in rows
        for (size_t i = 0; i < kRowidsAtOnce; ++i) {
            if (i < n) {
                sqlite3_bind_int64(s.byRowid, static_cast<int>(i + 1), rowids[first + i]);
                at.emplace(rowids[first + i], first + i);
            } else {
                sqlite3_bind_null(s.byRowid, static_cast<int>(i + 1));
            }
        }
        // The width is checked after the step: a changed table re-prepares the statement there.
        const int width = ColumnsOf(static_cast<TContact*>(nullptr));
        while (sqlite3_step(s.byRowid) == SQLITE_ROW && sqlite3_column_count(s.byRowid) == width + 1) {
            auto it = at.find(sqlite3_column_int64(s.byRowid, width));
            if (it != at.end())
                Fill(s.byRowid, rows[it->second].emplace());
        }
        sqlite3_reset(s.byRowid);
    }
}

int zqcontact_user_folder(const std::string& dataRoot, const std::string& uid, std::string& folder)
{
    if (uid.empty() || uid == "." || uid == "..")
        return kContactBadUser;
    for (size_t i = 0; i < uid.size(); ++i) {
        auto b = static_cast<unsigned char>(uid[i]);
        if (b >= 0x80) {
            ++i; // the trail byte of a GBK character may be 0x5C; it is no separator
            continue;
        }
        if (b == '/' || b == '\\' || b < 0x20 || b == 0x7F)
            return kContactBadUser;
    }
    folder = dataRoot + uid + "/";
    platform::CreateFolderPath(folder);
    return kContactOk;
}

int zqcontact_open(const std::string& folder, const ZQContactOptions& options)
{
    ContactStore& s = Store();
    std::lock_guard lock(s.mu);
    CloseLocked();

    if (HasDotDotComponent(folder)) {
        zqlog_write("zqcontact: open 'contact.db' error, ret = %d", SQLITE_CANTOPEN);
        return kContactOpenFailed;
    }
    const std::string gbkPath = folder + "contact.db";
    const std::string path = platform::GbkToUtf8(gbkPath);
    // A damaged file is kept aside under a name that says so and a new one
    // made in its place, so the calls and contacts from now on are kept.
    // An emptied file counts as damaged: it held the tables once.
    for (bool setAside = false;; setAside = true) {
        if (setAside || !store_file_emptied(gbkPath)) {
            OwnerOnly(path);
            int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK) {
                zqlog_write("zqcontact: open 'contact.db' error, ret = %d", rc);
                if (store_rc_is_unwritable(rc) && platform::FolderExists(folder))
                    store_trouble_report({StoreTrouble::kUnwritable, gbkPath, {}});
                CloseLocked();
                return kContactOpenFailed;
            }
            if (!store_file_damaged(Store().db))
                break;
            CloseLocked();
            if (setAside)
                return kContactOpenFailed; // the new file is no better: something else is wrong
        }
        const std::string aside = store_set_aside(gbkPath);
        store_trouble_report({StoreTrouble::kDamaged, gbkPath, aside});
        if (aside.empty())
            return kContactOpenFailed;
    }
    ContactSearchColumns().Attach(s.db);

    bool contactCreated = false;
    for (const char* create : {contact_sql::kCreateHistory, contact_sql::kCreateFamily, contact_sql::kCreateContact}) {
        std::string error;
        if (ExecLocked(create, &error) == 0) {
            contactCreated = create == contact_sql::kCreateContact;
        } else if (error.find("already exists") == std::string::npos) {
            CloseLocked();
            return kContactCreateFailed;
        }
    }
    if (!contactCreated) {
        if (KeysVersionLocked() < kKeysVersion)
            RebuildKeysLocked();
        // Only after the keys: a file whose keys could not be rebuilt keeps
        // the version that has them rebuilt at the next open.
        if (KeysVersionLocked() == kKeysVersion)
            SeparateFamilyCallsLocked();
        return kContactOk;
    }

    ExecLocked(SqlFormat(contact_sql::kSetKeysVersion, kStoreVersion));
    if (options.callService)
        ExecLocked(SqlFormat(contact_sql::kSeedService, options.servicePhone, options.operatorQQ,
                             options.operatorCompany));
    ExecLocked(SqlFormat(contact_sql::kSeedVoiceTest, options.serviceQQ, options.companyName));
    ImportContactFile(folder, options.recordKey);
    return kContactOk;
}

void zqcontact_close()
{
    std::lock_guard lock(Store().mu);
    CloseLocked();
}

bool zqcontact_is_open()
{
    std::lock_guard lock(Store().mu);
    return Store().db != nullptr;
}

int zqcontact_query(const std::string& sql, std::vector<TContact>& list) { return Query(sql, list); }
int zqcontact_query(const std::string& sql, std::vector<THistory>& list) { return Query(sql, list); }
int zqcontact_query(const std::string& sql, std::vector<TFamily>& list) { return Query(sql, list); }

int zqcontact_exec(const std::string& sql) { return Exec(sql); }

int zqcontact_insert(const TContact& c)
{
    std::string kuaipin, pinyin;
    zqcontact_pinyin_key(c.nickname.c_str(), true, kuaipin);
    zqcontact_pinyin_key(c.nickname.c_str(), false, pinyin);
    return zqcontact_exec(SqlFormat(contact_sql::kInsertContact, c.usergroup, kuaipin, pinyin, c.nickname,
                                    StripDashesAndBlanks(c.mobile), StripDashesAndBlanks(c.fixphone), c.qq, c.email,
                                    c.company, c.remark));
}

int zqcontact_update(const TContact& c)
{
    std::string kuaipin, pinyin;
    zqcontact_pinyin_key(c.nickname.c_str(), true, kuaipin);
    zqcontact_pinyin_key(c.nickname.c_str(), false, pinyin);
    // Both statements under one hold of the lock, so no other thread sees
    // the contact renamed while its history still carries the old name.
    std::lock_guard lock(Store().mu);
    int rc = zqcontact_exec(SqlFormat(contact_sql::kUpdateContact, c.usergroup, kuaipin, pinyin, c.nickname, c.mobile,
                                      c.fixphone, c.qq, c.email, c.company, c.remark, c.id));
    if (rc != 0)
        return rc;
    return zqcontact_exec(SqlFormat(contact_sql::kUpdateHistoryNames, kuaipin, pinyin, c.nickname, c.id));
}

int zqcontact_delete(const TContact& c)
{
    std::lock_guard lock(Store().mu);
    int rc = zqcontact_exec(SqlFormat(contact_sql::kDeleteContact, c.id));
    if (rc != 0)
        return rc;
    return zqcontact_exec(SqlFormat(contact_sql::kDeleteHistoryOfContact, c.id));
}

int zqcontact_insert_family(const TFamily& f)
{
    return zqcontact_exec(SqlFormat(contact_sql::kInsertFamily, f.nickname, StripDashesAndBlanks(f.phonenumber)));
}

int zqcontact_update_family(const TFamily& f)
{
    return zqcontact_exec(SqlFormat(contact_sql::kUpdateFamily, f.nickname, f.phonenumber, f.id));
}

int zqcontact_clear_family() { return zqcontact_exec(contact_sql::kClearFamily); }

ContactTransaction::ContactTransaction() : m_lock(Store().mu)
{
    m_active = ExecLocked("BEGIN;") == 0;
}

ContactTransaction::~ContactTransaction()
{
    if (m_active)
        ExecLocked("ROLLBACK;");
}

int ContactTransaction::Commit()
{
    if (!m_active)
        return 1;
    m_active = false;
    if (ExecLocked("COMMIT;") == 0)
        return 0;
    ExecLocked("ROLLBACK;");
    return 1;
}
