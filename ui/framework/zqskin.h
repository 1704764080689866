// The skin: config_tarvo.xml in the program folder, read once at start-up
// into gSkin, and the pictures it names in the shared resource folder
// ("res_tarvo" under platform::SharedResourceFolder()).
//
// Elements are named by group and name (snphone/one). In code a record is
// gSkin[kSkin_snphone_one], or SkinElement("snphone", "one") where the name
// is only known at run time.
#pragma once

#include "ui/framework/TSkinElement.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Positions of the records in gSkin: kSkin_<group> for a group's own
// element, kSkin_<group>_<name> for its children.
enum SkinId : int {
#define SKIN_GROUP(g) kSkin_##g,
#define SKIN_ITEM(g, n) kSkin_##g##_##n,
#define SKIN_SPARE(g, i) kSkin_##g##_spare##i,
#include "ui/framework/zqskin_elements.inc"
#undef SKIN_GROUP
#undef SKIN_ITEM
#undef SKIN_SPARE
    kSkinCount
};

static_assert(kSkinCount == 263, "the skin holds 263 records");

// The name of the skin file inside the program folder.
inline constexpr const char* kSkinFileName = "config_tarvo.xml";
// The picture folder inside the shared resource folder.
inline constexpr const char* kSkinResFolder = "res_tarvo";

// The records, built with their defaults before anything else and filled
// once by zqskin_load. Read-only afterwards.
extern std::array<TSkinElement, kSkinCount> gSkin;

// Reads "<programFolder>/config_tarvo.xml" into gSkin. Reports nothing: a
// missing or unreadable file, or one without <root>, leaves every record at
// its defaults.
void zqskin_load(std::string_view programFolderGbk);
// The same from a given file (GBK path).
void zqskin_load_file(std::string_view skinFileGbk);
// The same from the file's bytes.
void zqskin_load_memory(std::string_view bytes);

// The record of group/name, or null when the skin has no such element.
// A group's own element has the empty name: SkinElement("snphone", "").
const TSkinElement* SkinElement(std::string_view group, std::string_view name);

// Group and element name of a record (name empty for a group's own element,
// "spareN" for the unfilled ones).
struct SkinName {
    const char* group;
    const char* name;
};
SkinName SkinNameOf(int id);
// True for the four records that the loader never fills.
bool SkinIsSpare(int id);
