#include "service/ContactTasks.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "service/SignedRequest.h"
#include "store/ContactStatements.h"
#include "store/zqcontact.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

// The first element of an array member when it is a string.
bool FirstString(const Json::Value& obj, const char* key, std::string& out)
{
    const Json::Value* v = JsonMember(obj, key);
    if (!v || !v->isArray() || v->empty() || !(*v)[0].isString())
        return false;
    out = (*v)[0].asString();
    return true;
}

std::string Without(std::string text, std::string_view chars)
{
    std::erase_if(text, [&](char c) { return chars.find(c) != std::string_view::npos; });
    return text;
}

int FamilyAnswer(TaskRun& run, const std::string& data, const char* path, const char* logWord)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", data, path, logWord, answer);
    if (head != 0)
        return head;
    std::string number;
    if (JsonString(answer, "number", number))
        gValue.mFamilyNumberList.Set(number);
    return 0;
}

std::atomic<long long> gFamilyChangesByUser{0};

} // namespace

void NoteFamilyChangeByUser()
{
    ++gFamilyChangesByUser;
}

long long FamilyChangesByUser()
{
    return gFamilyChangesByUser;
}

std::string InputCheckFamilyNumber()
{
    return std::to_string(FamilyChangesByUser());
}

std::string InputRecall()
{
    return "callee=" + gValue.mCallee;
}

int TaskRecall(TaskRun& run)
{
    Json::Value answer;
    return SignedJsonRequest(run, "uid", run.Input(), "/call", "Recall", answer);
}

int TaskCheckContact(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", "", "/contacts/info", "CheckContact", answer);
    if (head != 0)
        return head;
    JsonString(answer, "contactnum", gValue.mContactNum);
    return 0;
}

int TaskUploadContact(TaskRun& run)
{
    // The backup carries no contacts: the service takes the fixed word.
    Json::Value answer;
    return SignedJsonRequest(run, "key", "vcard_contacts", "/contacts/backup", "UploadContact", answer);
}

int StoreDownloadedContacts(const Json::Value& answer)
{
    const Json::Value* list = JsonMember(answer, "contactlist");
    if (!list || !list->isArray())
        return 0;
    // The whole run holds the store: the local contacts read here are the
    // ones the inserts are compared with, and no statement of another thread
    // lands between them.
    ContactTransaction transaction;
    std::vector<TContact> local;
    if (!transaction.Active() || zqcontact_query(contact_sql::kAllContacts, local) != 0)
        return kContactsNotStored;
    int inserted = 0;
    int failed = 0;
    for (const Json::Value& item : *list) {
        if (!item.isObject())
            break;
        TContact c;
        c.usergroup.clear();
        if (FirstString(item, "mobileGeneral", c.mobile))
            c.mobile = Without(c.mobile, " -");
        if (FirstString(item, "phoneHome", c.fixphone))
            c.fixphone = Without(c.fixphone, " -");
        if (c.mobile.empty() && c.fixphone.empty())
            continue;
        // Only contacts that were here before the download are compared.
        const bool known = std::any_of(local.begin(), local.end(), [&](const TContact& l) {
            return l.mobile == c.mobile && l.fixphone == c.fixphone;
        });
        if (known)
            continue;
        if (JsonString(item, "nickname", c.nickname))
            c.nickname = Without(c.nickname, " ,");
        FirstString(item, "qqGeneral", c.qq);
        FirstString(item, "emailGeneral", c.email);
        JsonString(item, "company", c.company);
        JsonString(item, "remark", c.remark);
        if (c.usergroup.empty())
            c.usergroup = "normal";
        if (zqcontact_insert(c) == 0)
            ++inserted;
        else
            ++failed;
    }
    // A contact whose text cannot be stored is skipped; a store that took
    // none of them, or cannot commit, has failed.
    if ((failed > 0 && inserted == 0) || transaction.Commit() != 0)
        return kContactsNotStored;
    return inserted;
}

int TaskDownloadContact(TaskRun& run)
{
    Json::Value answer;
    run.mInterface = "/contacts/down";
    SignedRequest(run, "uid", "", "/contacts/down", false);
    int head = PraseJsonHead(answer, run);
    if (head != 0) {
        zqlog_write("DownloadContact PraseJsonHead return!\n ");
        return head;
    }
    // Contacts that could not be stored are not downloaded: the caller hears it.
    if (StoreDownloadedContacts(answer) == kContactsNotStored) {
        zqlog_write("DownloadContact: the contacts could not be stored\n");
        return kDownloadNotStored;
    }
    return 0;
}

namespace {

// The digits of a family-number entry, or "" when the entry is no number.
std::string FamilyNumberOf(const Json::Value& entry)
{
    if (entry.isString()) {
        std::string digits = Without(entry.asString(), " -");
        const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        return allDigits ? digits : std::string();
    }
    // A whole number that is not negative, however the JSON wrote it (13900000002, 1.39e10).
    if (entry.isNumeric() && entry.isUInt64())
        return std::to_string(entry.asUInt64());
    return {};
}

} // namespace

FamilyCheckAnswer ReadFamilyCheckAnswer(const Json::Value& answer)
{
    FamilyCheckAnswer out;
    if (const Json::Value* list = JsonMember(answer, "number_list"); list && list->isArray()) {
        for (const Json::Value& entry : *list) {
            std::string number = FamilyNumberOf(entry);
            if (!number.empty() && std::find(out.numbers.begin(), out.numbers.end(), number) == out.numbers.end())
                out.numbers.push_back(std::move(number));
        }
    }
    if (const Json::Value* max = JsonMember(answer, "max_num")) {
        int n = 0;
        if (max->isNumeric() && max->isInt())
            n = max->asInt();
        else if (const char* text = max->isString() ? max->asCString() : nullptr) {
            const char* end = text + std::strlen(text);
            if (std::from_chars(text, end, n).ptr != end)
                n = 0; // "2x" is no count
        }
        out.maxNumbers = n > 0 ? n : 0;
    }
    return out;
}

void StoreFamilyNumbers(const std::vector<std::string>& serviceNumbers, long long changesSeen)
{
    ContactTransaction transaction;
    // Under the store's lock: the form stores the user's change after noting it.
    if (changesSeen >= 0 && changesSeen != FamilyChangesByUser()) {
        zqlog_write("CheckFamilyNumber: the user changed a family number since the check started; not stored\n");
        return;
    }
    if (serviceNumbers.empty()) {
        zqcontact_clear_family(); // the account has no family number
    } else {
        std::vector<TFamily> local;
        zqcontact_query(contact_sql::kAllFamily, local);
        // Older numbers stay; each of the service's numbers is added once,
        // unless a row holds it already.
        for (const std::string& number : serviceNumbers) {
            const bool held = std::any_of(local.begin(), local.end(), [&](const TFamily& f) {
                return f.phonenumber == number || Without(f.phonenumber, " -") == number;
            });
            if (held)
                continue;
            TFamily record {0, "亲情号", number};
            if (zqcontact_insert_family(record) == 0)
                local.push_back(record);
        }
    }
    if (transaction.Active())
        transaction.Commit();
}

int TaskCheckFamilyNumber(TaskRun& run)
{
    Json::Value answer;
    int head = SignedJsonRequest(run, "uid", "", "/fn/query", "CheckFamilyNumber", answer);
    if (head != 0)
        return head;
    const FamilyCheckAnswer check = ReadFamilyCheckAnswer(answer);
    // The limit is the account's, whatever the user changed meanwhile.
    if (check.maxNumbers > 0)
        gValue.mFamilyMax.Set(check.maxNumbers);
    const long long seen = run.Input().empty() ? -1 : std::atoll(run.Input().c_str());
    // An answer older than the user's last change leaves it alone.
    if (seen >= 0 && seen != FamilyChangesByUser())
        return 0;
    if (!check.numbers.empty())
        gValue.mFamilyNumberList.Set(check.numbers.front());
    StoreFamilyNumbers(check.numbers, seen);
    return 0;
}

std::string InputAddFamilyNumber()
{
    return "number=" + gValue.mFamilyNumber;
}

int TaskAddFamilyNumber(TaskRun& run)
{
    return FamilyAnswer(run, run.Input(), "/fn/add", "AddFamilyNumber");
}

std::string InputModifyFamilyNumber()
{
    // The number of the row being changed: the account may hold several, and
    // the one the service last named need not be this row's.
    return "old_number=" + gValue.mFamilyNumberOld + "&new_number=" + gValue.mFamilyNumberNew;
}

int TaskModifyFamilyNumber(TaskRun& run)
{
    return FamilyAnswer(run, run.Input(), "/fn/modify", "ModifyFamilyNumber");
}
