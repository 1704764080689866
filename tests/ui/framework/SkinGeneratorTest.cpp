// The skin in res/skin is generated from tools/skin/layout.txt: a change to
// the layout that was not regenerated (or a hand edit of the output) fails here.

#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> PngSize(const fs::path& p)
{
    std::string b = Slurp(p);
    if (b.size() < 24)
        return {0, 0};
    auto be = [&](size_t i) {
        return (unsigned(uint8_t(b[i])) << 24) | (unsigned(uint8_t(b[i + 1])) << 16) | (unsigned(uint8_t(b[i + 2])) << 8)
            | unsigned(uint8_t(b[i + 3]));
    };
    return {be(16), be(20)};
}

std::set<std::string> Pngs(const fs::path& dir)
{
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png")
            names.insert(e.path().filename().string());
    return names;
}

TEST(SkinGenerator, CommittedSkinMatchesTheLayoutTable)
{
    tarvo_test::TempDir out;
    tarvo_test::TempDir talk; // the tool's own messages, shown when it fails
    fs::path src = TARVO_SOURCE_ROOT;
    std::string cmd = std::string("'") + TARVO_SKINGEN + "' '" + (src / "tools/skin/layout.txt").string() + "' '"
        + out.Path() + "' 2>'" + talk.File("stderr") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(talk.File("stderr"));

    fs::path shipped = src / "res/skin";
    EXPECT_EQ(Slurp(fs::path(out.Path()) / "config_tarvo.xml"), Slurp(shipped / "config_tarvo.xml"))
        << "regenerate: tarvo_skingen tools/skin/layout.txt res/skin";
    auto made = Pngs(fs::path(out.Path()) / "res_tarvo");
    EXPECT_EQ(made, Pngs(shipped / "res_tarvo"));
    for (const auto& name : made)
        EXPECT_EQ(PngSize(fs::path(out.Path()) / "res_tarvo" / name), PngSize(shipped / "res_tarvo" / name)) << name;
}

} // namespace
