/*
 * Holds the contacts page's rules: it searches the store by the kind of text typed, refreshes the
 * service contact's number, checks and normalises the contact and family forms, picks which of a
 * contact's numbers to call, and hit-tests a row's images and the letter column. The form checks
 * change their struct in place and return an empty string on success, or otherwise the note to
 * show.
 */
#include "ui/main/contacts/ContactRules.h"

#include "app/zqutil.h"
#include "platform/ui/Messages.h"
#include "store/ContactStatements.h"
#include "store/SqlQuote.h"
#include "store/zqcontact.h"

namespace {

// These are the six blanks that isspace knows in the C locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first n bytes of a GBK text, never ending inside a double-byte character.
std::string CutGbk(const std::string& text, size_t n)
{
    size_t i = 0;
    while (i < text.size()) {
        // A byte of 0x81 or above opens a two-byte character, unless it is the last byte. For
        // example, "a" followed by a two-byte character, cut at n=2, gives "a", because 1+2 > 2.
        const size_t len = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + len > n)
            break;
        i += len;
    }
    return text.substr(0, i);
}

} // namespace

// The key is first cut to kContactSearchMaxChars bytes, and GetSearchType then picks the query.
// Any kind other than name, number or kuaipin lists all contacts by pinyin plus the family list;
// the searches leave family empty. The kind is returned so the caller knows which lists were
// filled.
std::string LoadContactLists(const std::string& searchText, std::vector<TContact>& contacts,
                             std::vector<TFamily>& family)
{
    std::string key = CutGbk(searchText, kContactSearchMaxChars);
    const std::string kind = GetSearchType(key);
    contacts.clear();
    family.clear();
    if (kind == "name") {
        zqcontact_query(SqlFormat(contact_sql::kSearchContactName, key), contacts);
    } else if (kind == "number") {
        zqcontact_query(SqlFormat(contact_sql::kSearchContactNumber, key, key), contacts);
    } else if (kind == "kuaipin") {
        zqcontact_query(SqlFormat(contact_sql::kSearchContactLetters, key, key), contacts);
    } else {
        zqcontact_query(contact_sql::kContactsByPinyin, contacts);
        zqcontact_query(contact_sql::kFamilyByName, family);
    }
    return kind;
}

bool RefreshServiceContact(const std::string& servicePhone)
{
    // An answer without a number must not wipe the one the row holds.
    if (servicePhone.empty())
        return false;
    std::vector<TContact> rows;
    // Row id 1 is read. If it is missing or already holds this number, the store is left untouched
    // and false is returned.
    zqcontact_query(SqlFormat(contact_sql::kContactById, 1), rows);
    if (rows.empty() || rows[0].fixphone == servicePhone)
        return false;
    // Not zqcontact_update: that would recompute the seeded keys ("KFZX")
    // and touch the History rows, where only the number changed.
    const TContact& c = rows[0];
    // True only when the update statement returns 0.
    return zqcontact_exec(SqlFormat(contact_sql::kUpdateContact, c.usergroup, c.kuaipin, c.pinyin, c.nickname,
                                    c.mobile, servicePhone, c.qq, c.email, c.company, c.remark, c.id)) == 0;
}

std::string TrimBlank(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool AllDigits(const std::string& text)
{
    // An empty text is not all digits, so an empty number always fails.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Only spaces and hyphens are dropped; every other character is kept for the digit check.
std::string NumberAsStored(const std::string& number)
{
    std::string out;
    for (char c : number)
        if (c != ' ' && c != '-')
            out += c;
    return out;
}

bool StorableNumber(const std::string& number)
{
    const std::string n = NumberAsStored(number);
    // One leading '+' may precede the digits: "+86 139" becomes "+86139" and passes, while a lone
    // "+" is checked as it is and fails.
    return AllDigits(n.size() > 1 && n[0] == '+' ? n.substr(1) : n);
}

std::string UnstorableTextMessage(const std::string& field)
{
    return "\"" + field + "\"中有不能保存的字符(如表情符号),\r\n请删除后再保存!";
}

// Trims the fields in place, then returns the first failing rule's note. The number and email
// checks run only on fields that are not empty.
std::string CheckContactForm(TContact& c)
{
    for (std::string* field : {&c.nickname, &c.mobile, &c.fixphone, &c.qq, &c.email, &c.remark})
        *field = TrimBlank(*field);
    if (c.nickname.empty())
        return "\"姓名\"不能为空!";
    if (c.mobile.empty() && c.fixphone.empty())
        return "\"手机号\"和\"固定电话\"\r\n不能同时为空!";
    if ((!c.mobile.empty() && !StorableNumber(c.mobile)) || (!c.fixphone.empty() && !StorableNumber(c.fixphone)))
        return "号码格式错误,应该是数字";
    // Kept as the store keeps a number it takes in: a download's
    // "+86 139 1234 5678" is "+8613912345678" there, and a change saved from
    // the form stores the same form.
    c.mobile = NumberAsStored(c.mobile);
    c.fixphone = NumberAsStored(c.fixphone);
    // An email needs at least 3 bytes, an '@' and a '.', in any order.
    if (!c.email.empty() &&
        (c.email.size() < 3 || c.email.find('@') == std::string::npos || c.email.find('.') == std::string::npos))
        return "不合法的邮箱格式,请输入正确的邮箱名";
    // This check comes last, so a system contact has already been trimmed and normalised when it
    // is refused.
    if (c.usergroup == "system")
        return "不能修改特殊联系人!";
    return {};
}

std::string CheckFamilyForm(TFamily& f)
{
    f.nickname = TrimBlank(f.nickname);
    f.phonenumber = TrimBlank(f.phonenumber);
    if (f.nickname.empty())
        return "\"姓名\"不能为空!";
    if (f.phonenumber.empty())
        return "\"亲情号码\"不能为空!";
    if (!AllDigits(f.phonenumber))
        return "号码格式错误,应该是数字";
    return {};
}

// Replaces the first run of digits with maxNumbers; for example, "up to 5 numbers" with 8 gives
// "up to 8 numbers". When there are no digits, or maxNumbers ≤ 0, the text comes back unchanged.
std::string FamilyLimitText(const std::string& skinText, int maxNumbers)
{
    // ASCII digits never stand inside a double-byte GBK character (trail
    // bytes start at 0x40), so the first one found is a figure of the text.
    const size_t first = skinText.find_first_of("0123456789");
    if (maxNumbers <= 0 || first == std::string::npos)
        return skinText;
    const size_t end = skinText.find_first_not_of("0123456789", first);
    return skinText.substr(0, first) + std::to_string(maxNumbers) +
           (end == std::string::npos ? std::string() : skinText.substr(end));
}

// Returns 1 for the mobile, 2 for the fixed number, -1 when the pop-up was closed, and 0 when the
// contact has no number. The chooser is asked only when both numbers exist, and an empty chooser
// counts as closed.
int ChooseContactNumber(const TContact& contact, const NumberChooser& choose)
{
    const bool mobile = !contact.mobile.empty();
    const bool fixed = !contact.fixphone.empty();
    if (mobile && fixed) {
        const int answer = choose ? choose(contact.mobile, contact.fixphone) : IDCANCEL;
        if (answer == IDFIRSTCHOICE)
            return 1;
        if (answer == IDSECONDCHOICE)
            return 2;
        return -1;
    }
    if (mobile)
        return 1;
    if (fixed)
        return 2;
    return 0;
}

// Any index other than 1, including 0 and -1, gives the fixed number.
const std::string& NumberOfIndex(const TContact& contact, int index)
{
    return index == 1 ? contact.mobile : contact.fixphone;
}

// Tests the head at (10,7), then the call image at (230,10), then the callback image at (195,10),
// each sized by its image. Left and top edges are inside the area; right and bottom edges are not.
RowArea HitRowArea(POINT pt, const RowImageSizes& s)
{
    auto in = [&](int left, int top, SIZE size) {
        return pt.x >= left && pt.x < left + size.cx && pt.y >= top && pt.y < top + size.cy;
    };
    if (in(10, 7, s.head))
        return RowArea::kHead;
    if (in(230, 10, s.call))
        return RowArea::kCall;
    if (in(195, 10, s.callback))
        return RowArea::kCallback;
    return RowArea::kNone;
}

RECT LetterButtonRect(int i)
{
    const int top = static_cast<int>(40 + 16.2 * (i - 1));
    const int bottom = static_cast<int>(40 + 16.2 * i);
    return RECT{290, top, 318, bottom};
}
