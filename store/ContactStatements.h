// Every statement the program sends to contact.db, as SqlFormat formats
// (store/SqlQuote.h): %q is a text value inside its single quotes, %d a
// number, %% a percent sign. Fill them only through SqlFormat.
#pragma once

namespace contact_sql {

// Tables, in the order they are created.
inline constexpr const char* kCreateHistory =
    "CREATE TABLE History(id INTEGER PRIMARY KEY, contactID INTEGER, numberType TEXT, kuaipin TEXT, pinyin TEXT, "
    "nickname TEXT, number TEXT, moment TEXT, duration TEXT);";
inline constexpr const char* kCreateFamily = "CREATE TABLE Family(id INTEGER PRIMARY KEY, nickname TEXT, phonenumber TEXT);";
inline constexpr const char* kCreateContact =
    "CREATE TABLE Contact(id INTEGER PRIMARY KEY, usergroup TEXT, kuaipin TEXT, pinyin TEXT, nickname TEXT, mobile "
    "TEXT, fixphone TEXT, qq TEXT, email TEXT, company TEXT, remark TEXT);";

// Seed rows of a new contact.db: (service phone, operator QQ, operator company); (service QQ, company name).
inline constexpr const char* kSeedService =
    "INSERT INTO Contact(id, usergroup, kuaipin, pinyin, nickname, mobile, fixphone, qq, email, company, remark) "
    "VALUES(1, 'system', 'KFZX', 'kefuzhongxin', '客服中心','','%q', '%q','','%q','客服中心')";
inline constexpr const char* kSeedVoiceTest =
    "INSERT INTO Contact(id, usergroup, kuaipin, pinyin, nickname, mobile, fixphone, qq, email, company, remark) "
    "VALUES(2, 'system', 'YYCS', 'yuyinceshi', '语音测试','','8801', '%q','','%q','请呼叫我，以便测试您的通话声音!')";

// Contacts: the ten texts in column order; update adds the id.
inline constexpr const char* kInsertContact =
    "INSERT INTO Contact(id, usergroup, kuaipin, pinyin, nickname, mobile, fixphone, qq, email, company, remark) "
    "VALUES(NULL, '%q', '%q', '%q', '%q','%q','%q', '%q','%q','%q','%q')";
inline constexpr const char* kUpdateContact =
    "UPDATE Contact SET usergroup='%q', kuaipin='%q', pinyin='%q', nickname='%q', mobile='%q', fixphone='%q', "
    "qq='%q', email='%q', company='%q', remark='%q' WHERE id = %d";
inline constexpr const char* kUpdateHistoryNames =
    "UPDATE History SET kuaipin='%q', pinyin='%q', nickname='%q' WHERE contactID = %d";
inline constexpr const char* kDeleteContact = "DELETE FROM Contact WHERE id = %d";
inline constexpr const char* kDeleteHistoryOfContact = "DELETE FROM History WHERE contactID = %d";

// Search keys rebuilt when the readings behind them change: the version of
// the keys a file holds is its user_version.
inline constexpr const char* kKeysVersion = "PRAGMA user_version";
inline constexpr const char* kSetKeysVersion = "PRAGMA user_version = %d";
inline constexpr const char* kNormalContacts = "SELECT * FROM Contact WHERE usergroup <> 'system'";
inline constexpr const char* kUpdateContactKeys = "UPDATE Contact SET kuaipin='%q', pinyin='%q' WHERE id = %d";
inline constexpr const char* kUpdateHistoryKeys = "UPDATE History SET kuaipin='%q', pinyin='%q' WHERE contactID = %d";
// Calls to family numbers told apart from the contacts' calls (once).
inline constexpr const char* kDirectCallsOfContacts =
    "SELECT * FROM History WHERE contactID >= 1 AND duration NOT IN ('1', '0', '?')";
inline constexpr const char* kSetHistoryContactId = "UPDATE History SET contactID = %d WHERE id = %d";

// Family numbers.
inline constexpr const char* kInsertFamily = "INSERT INTO Family(id, nickname, phonenumber) VALUES(NULL,'%q', '%q')";
inline constexpr const char* kUpdateFamily = "UPDATE Family SET nickname='%q', phonenumber='%q' WHERE id = %d";
inline constexpr const char* kClearFamily = "DELETE FROM Family";

// Sign-in: service-number refresh and contact count.
inline constexpr const char* kContactById = "SELECT * FROM Contact WHERE id = %d";
inline constexpr const char* kCountContacts = "Select * From Contact";

// Contact download and family-number check.
inline constexpr const char* kAllContacts = "SELECT * FROM Contact";
inline constexpr const char* kAllFamily = "SELECT * FROM Family";

// Dial pad and callback page: the contact of a called number, the history row, recent numbers.
inline constexpr const char* kContactOfNumber = "SELECT * FROM Contact WHERE mobile = '%q' OR fixphone = '%q' LIMIT 1";
inline constexpr const char* kInsertHistory =
    "INSERT INTO History(id, contactID, numberType, kuaipin, pinyin, nickname, number, moment, duration) "
    "VALUES(NULL, %d, '%q', '%q', '%q','%q','%q', '%q','%q')";
inline constexpr const char* kRecentHistory = "select * from History order by moment desc limit 20";

// Tip bar.
inline constexpr const char* kTipContacts = "select * from Contact";

// Contacts page.
inline constexpr const char* kContactsByPinyin = "select * from Contact ORDER BY pinyin ASC";
inline constexpr const char* kFamilyByName = "select * from Family ORDER BY nickname ASC";
inline constexpr const char* kSearchContactName = "SELECT * FROM Contact WHERE nickname LIKE '%q%%' ORDER BY pinyin ASC";
inline constexpr const char* kSearchContactNumber =
    "SELECT * FROM Contact WHERE mobile LIKE '%q%%' OR fixphone LIKE '%q%%' ORDER BY pinyin ASC";
inline constexpr const char* kSearchContactLetters =
    "SELECT * FROM Contact WHERE kuaipin LIKE '%q%%' OR pinyin LIKE '%q%%' ORDER BY pinyin ASC";
inline constexpr const char* kContactForEditor = "SELECT * FROM Contact WHERE id = %d LIMIT 1";
inline constexpr const char* kNewestContact = "SELECT * FROM Contact ORDER BY id DESC LIMIT 1";
inline constexpr const char* kAttachHistory =
    "UPDATE History SET contactID=%d, numberType='%q', kuaipin='%q', pinyin='%q', nickname='%q' WHERE number='%q' "
    "AND contactID = 0";

// History page.
inline constexpr const char* kHistoryNewestFirst = "SELECT * FROM History ORDER BY id DESC";
inline constexpr const char* kSearchHistoryName = "SELECT * FROM History WHERE nickname LIKE '%q%%' ORDER BY id DESC";
inline constexpr const char* kSearchHistoryNumber = "SELECT * FROM History WHERE number LIKE '%q%%' ORDER BY id DESC";
inline constexpr const char* kSearchHistoryLetters =
    "SELECT * FROM History WHERE kuaipin LIKE '%q%%' OR pinyin LIKE '%q%%' ORDER BY id DESC";
inline constexpr const char* kDeleteHistoryRow = "DELETE FROM History WHERE id = %d";
inline constexpr const char* kDeleteHistoryOfNumber = "DELETE FROM History WHERE number = '%q'";
inline constexpr const char* kDeleteAllHistory = "DELETE FROM History";

// Dial-pad lists and the search while dialling.
inline constexpr const char* kDialContacts = "SELECT * FROM Contact ORDER BY pinyin ASC";
inline constexpr const char* kDialHistory = "select * from History ORDER BY id DESC";
inline constexpr const char* kDialSearchName = "SELECT * FROM Contact WHERE nickname LIKE '%q%%'";
inline constexpr const char* kDialSearchNumber = "SELECT * FROM Contact WHERE mobile LIKE '%q%%' OR fixphone LIKE '%%%q%%'";
inline constexpr const char* kDialSearchLetters = "SELECT * FROM Contact WHERE kuaipin LIKE '%q%%' OR pinyin LIKE '%q%%'";
inline constexpr const char* kDialAllContacts = "select * from Contact";

} // namespace contact_sql
