// Skin loader: config_tarvo.xml into gSkin, pictures from the shared
// resource folder.
//
// The file is read with the cursor discipline of a forward-only XML reader, which
// pages rely on through the file's layout:
//   root > MainFrame > login (the sign-in panel, first child) and then the
//   groups in the fixed order of zqskin_elements.inc; each group element is
//   searched after the previous group's element, so a group standing before
//   its predecessor is not found, and its children are then looked up in the
//   element found last (for the first group, in MainFrame's first child).

#include "ui/framework/zqskin.h"

#include "app/HexDigit.h"
#include "app/zqutil.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <strings.h>

std::array<TSkinElement, kSkinCount> gSkin;

namespace {

struct NameRow {
    const char* group;
    const char* name;
    bool spare;
};

constexpr NameRow kNames[] = {
#define SKIN_GROUP(g) {#g, "", false},
#define SKIN_ITEM(g, n) {#g, #n, false},
#define SKIN_SPARE(g, i) {#g, "spare" #i, true},
#include "ui/framework/zqskin_elements.inc"
#undef SKIN_GROUP
#undef SKIN_ITEM
#undef SKIN_SPARE
};
static_assert(std::size(kNames) == kSkinCount);

// Pictures decoded during one load, by path: elements naming the same file
// share one decoded picture.
std::map<std::string, std::shared_ptr<platform::Image>>* g_imageCache = nullptr;
// While a file loads: "<shared folder>/<picture folder>/", worked out once for
// all the records rather than for every picture attribute of each, and
// whether that folder is there at all (without it no picture can open, and
// none is tried).
const std::string* g_pictureFolder = nullptr;
bool g_pictureFolderThere = true;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal text to integer as atoi reads it: leading blanks, an optional
// sign, digits; anything else ends the number; no digits give 0. Values
// beyond int saturate instead of overflowing.
int ParseInt(const char* s)
{
    while (IsSpace(*s))
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = (*s++ == '-');
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > int64_t(INT_MAX) + 1)
            v = int64_t(INT_MAX) + 1;
    }
    if (neg)
        return static_cast<int>(-v); // INT_MIN at most
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// Colour text as strtol(s, 0, 16) reads it on the program's 32-bit long:
// leading blanks, optional sign, optional 0x, hex digits; "-1" is -1 (none),
// "FFFFFF" white. A value beyond the 32-bit range saturates (0x7FFFFFFF or
// -0x80000000), clamped here explicitly rather than cut by a cast.
int ParseColor(const char* s)
{
    while (IsSpace(*s))
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = (*s++ == '-');
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexDigitValue(s[2]) >= 0)
        s += 2;
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t v = 0;
    for (int d; (d = HexDigitValue(*s)) >= 0; ++s) {
        v = v * 16 + d;
        if (v > kLimit)
            v = kLimit;
    }
    if (neg)
        return static_cast<int>(-v); // INT32_MIN at most
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

// Characters of a GBK text (a double-byte character counts once).
size_t GbkChars(const std::string& s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
        if (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size())
            ++i;
    return n;
}

// The file says which encoding its values are in. pugixml does not convert
// by the declaration, so a GBK file's values arrive as GBK bytes, and a
// UTF-8 one's (the default) are converted here.
bool ValuesAreGbk(pugi::xml_node node)
{
    pugi::xml_node first = node.root().first_child();
    if (first.type() != pugi::node_declaration)
        return false;
    const char* enc = first.attribute("encoding").value();
    return strcasecmp(enc, "gbk") == 0 || strcasecmp(enc, "gb2312") == 0 || strcasecmp(enc, "gb18030") == 0
        || strcasecmp(enc, "cp936") == 0;
}

std::string Text(pugi::xml_node el, const char* attr, bool gbk)
{
    const char* v = el.attribute(attr).value();
    return gbk ? std::string(v) : platform::Utf8ToGbk(v);
}

// The path is built in the record's own field, whose buffer a reload keeps.
void LoadImage(pugi::xml_node el, const char* attr, bool gbk, std::shared_ptr<platform::Image>& image,
               std::string& path)
{
    if (g_pictureFolder)
        path.assign(*g_pictureFolder);
    else
        path.assign(platform::SharedResourceFolder() + "/" + kSkinResFolder + "/");
    const char* value = el.attribute(attr).value();
    if (gbk)
        path.append(value);
    else if (*value)
        path.append(platform::Utf8ToGbk(value));
    if (GbkChars(path) > TSkinElement::kMaxPathChars) {
        // Too long for the path field: the picture is not loaded.
        path.clear();
        image = platform::Image::FromSurface(nullptr);
        return;
    }
    if (g_imageCache) {
        auto it = g_imageCache->find(path);
        if (it != g_imageCache->end()) {
            image = it->second;
            return;
        }
    }
    image = g_pictureFolderThere ? platform::Image::FromFileOnUse(path) : platform::Image::FromSurface(nullptr);
    if (g_imageCache)
        g_imageCache->emplace(path, image);
}

} // namespace

void TSkinElement::Load(const char* tag, pugi::xml_node reader)
{
    LoadFrom(reader.child(tag));
}

void TSkinElement::LoadFrom(pugi::xml_node el)
{
    bool gbk = ValuesAreGbk(el);
    auto num = [&](const char* a) { return ParseInt(el.attribute(a).value()); };
    auto color = [&](const char* a) { return ParseColor(el.attribute(a).value()); };
    X = num("X");
    Y = num("Y");
    Width = num("Width");
    Higth = num("Higth");
    l = num("l");
    t = num("t");
    r = num("r");
    b = num("b");
    LoadImage(el, "bgImage", gbk, bgImage, bgImagePath);
    LoadImage(el, "bgImage2", gbk, bgImage2, bgImage2Path);
    FontSize = num("FontSize");
    FontWeight = num("FontWeight");
    FontType = Text(el, "FontType", gbk);
    DefText = Text(el, "DefText", gbk);
    TipText = Text(el, "TipText", gbk);
    // A sum beyond int saturates rather than wraps.
    auto add = [](int a, int b) {
        int64_t s = int64_t(a) + b;
        return static_cast<int>(std::clamp<int64_t>(s, INT_MIN, INT_MAX));
    };
    rect = {X, Y, add(X, Width), add(Y, Higth)};
    bCheck = num("bCheck");
    isCursor = num("isCursor");
    bgColor = color("bgColor");
    fgCorlor = color("fgCorlor");
    fgCorlor2 = color("fgCorlor2");
    fgCorlor3 = color("fgCorlor3");
    fgCorlor4 = color("fgCorlor4");
    fgCorlor5 = color("fgCorlor5");
    underline = num("underline");
    underlinectrl = color("underlinectrl");
}

void zqskin_load_file(std::string_view skinFileGbk)
{
    std::string bytes;
    if (!platform::ReadFile(skinFileGbk, bytes))
        bytes.clear();
    zqskin_load_memory(bytes);
}

void zqskin_load_memory(std::string_view bytes)
{
    // Copied from a blank record, the strings keep their buffers, which the
    // picture paths of the next load fill again.
    static const TSkinElement kBlank{};
    for (auto& e : gSkin)
        e = kBlank;
    if (bytes.empty())
        return;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration))
        return;
    pugi::xml_node root = doc.child("root");
    if (!root)
        return;

    std::map<std::string, std::shared_ptr<platform::Image>> cache;
    g_imageCache = &cache;
    const std::string pictureFolder = platform::SharedResourceFolder() + "/" + kSkinResFolder + "/";
    g_pictureFolder = &pictureFolder;
    g_pictureFolderThere = platform::FolderExists(pictureFolder);

    pugi::xml_node mainFrame = root.child("MainFrame");
    gSkin[kSkin_login].Load("login", mainFrame);

    // The panel's elements are searched in MainFrame's first child element,
    // which the file keeps as <login>.
    pugi::xml_node firstChild = mainFrame.first_child();
    while (firstChild && firstChild.type() != pugi::node_element)
        firstChild = firstChild.next_sibling();

    int id = kSkin_login + 1;
    for (; id < kSkinCount && std::strcmp(kNames[id].group, "login") == 0; ++id)
        gSkin[id].Load(kNames[id].name, firstChild);

    pugi::xml_node current; // the group element found last
    while (id < kSkinCount) {
        const char* group = kNames[id].group;
        pugi::xml_node found;
        for (pugi::xml_node n = current ? current.next_sibling() : mainFrame.first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), group) == 0) {
                found = n;
                break;
            }
        }
        if (found)
            current = found;
        gSkin[id].LoadFrom(found);
        pugi::xml_node container = current ? current : firstChild;
        for (++id; id < kSkinCount && std::strcmp(kNames[id].group, group) == 0; ++id) {
            if (!kNames[id].spare)
                gSkin[id].Load(kNames[id].name, container);
        }
    }
    g_imageCache = nullptr;
    g_pictureFolder = nullptr;
    g_pictureFolderThere = true;
}

void zqskin_load(std::string_view programFolderGbk)
{
    std::string path(programFolderGbk);
    path += "/";
    path += kSkinFileName;
    zqskin_load_file(path);
}

const TSkinElement* SkinElement(std::string_view group, std::string_view name)
{
    for (int i = 0; i < kSkinCount; ++i)
        if (!kNames[i].spare && group == kNames[i].group && name == kNames[i].name)
            return &gSkin[i];
    return nullptr;
}

SkinName SkinNameOf(int id)
{
    if (id < 0 || id >= kSkinCount)
        return {"", ""};
    return {kNames[id].group, kNames[id].name};
}

bool SkinIsSpare(int id)
{
    return id >= 0 && id < kSkinCount && kNames[id].spare;
}
